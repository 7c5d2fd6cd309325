#pragma once
// ru40517-cli run as a separate process, the way scripts run it.
#include "testutil.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace ru::test {

struct CliRun {
    int code = -1; // -1: did not finish normally within 30 s
    QByteArray out;
    QByteArray err;
};

inline CliRun runProgram(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    CliRun r;
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.code = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

inline CliRun runCli(const QStringList &args)
{
    return runProgram(binDir() + QStringLiteral("/ru40517-cli"), args);
}

} // namespace ru::test
