#include "update/programrunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace ru {

QStringList splitParameterText(QStringView text)
{
    QStringList args;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (QChar c : text) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (inArgument)
                args.append(current);
            current.clear();
            inArgument = false;
        } else {
            current.append(c);
            inArgument = true;
        }
    }
    if (inArgument)
        args.append(current);
    return args;
}

namespace {

void pause(const RunOptions &o)
{
    if (o.keepWindowsPainted && QCoreApplication::instance()) {
        QEventLoop loop;
        QTimer::singleShot(o.pauseMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        ::usleep(static_cast<useconds_t>(o.pauseMs) * 1000);
    }
}

// A program we stop waiting for still has to be collected when it ends.
void reapLater(pid_t pid)
{
    std::thread([pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

QString startError(const QString &program, const QString &reason)
{
    return QStringLiteral("Cannot start %1: %2").arg(program, reason);
}

} // namespace

RunResult runProgramAndWait(const QString &program, const QString &parameter, const RunOptions &options)
{
    RunResult result;
    const QFileInfo info(program);
    if (!info.exists()) {
        result.error = startError(program, QStringLiteral("no such file"));
        return result;
    }
    if (!info.isFile() || !info.isExecutable()) {
        result.error = startError(program, QStringLiteral("not an executable file"));
        return result;
    }

    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> store;
    store.push_back(path);
    for (const QString &a : splitParameterText(parameter))
        store.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &a : store)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child starts with default signal handling and nothing blocked,
    // whatever this process has set up for itself.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, path.constData(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        result.error = startError(program, QString::fromLocal8Bit(std::strerror(rc)));
        return result;
    }
    result.pid = pid;

    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) {
            result.end = RunEnd::Ended;
            return result;
        }
        if (clock.elapsed() >= options.giveUpMs) {
            reapLater(pid);
            result.end = RunEnd::GaveUp;
            return result;
        }
        pause(options);
    }
}

} // namespace ru
