// How long `ru40517-cli --version` and `ru40517-cli check DIR` take to start
// and end, against a program that links QtCore alone, in alternating turns
// (median of the turns' ratios). Target: at most 1.05 times: the network
// and sheet commands' libraries stay in their modules.
#include "configfixture.h"
#include "testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A turn's ratio spreads over about 8 % from the machine alone; the median
// of 60 turns moved by 1 % between runs, of 400 by a few tenths.
constexpr int kTurns = 400;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds from the start to the end of the program, output discarded.
double runMs(const std::vector<QByteArray> &args)
{
    std::vector<QByteArray> own = args;
    std::vector<char *> argv;
    for (QByteArray &a : own)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer t;
    t.start();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&fa);
    return t.nsecsElapsed() / 1e6;
}

// A copy of `program` in `dir`, executable, as an installation leaves it.
// The linker writes its output in small pieces, and the system keeps and
// maps a file written so in small pieces too: run from there, the CLI
// started 2 to 3 % slower than the same bytes installed, and the tiny
// yardstick not at all.
QByteArray installedCopy(const QString &dir, const QByteArray &program)
{
    const QString copy = dir + u'/' + QFileInfo(QString::fromLocal8Bit(program)).fileName();
    if (!QFile::copy(QString::fromLocal8Bit(program), copy)) {
        std::fprintf(stderr, "cannot copy %s\n", program.constData());
        std::exit(2);
    }
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QFile::encodeName(copy);
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Line1"));
    QDir().mkpath(folder);
    ru::test::writeFile(folder + QStringLiteral("/ParGen.xml"), ru::test::parGenXml());
    ru::test::writeFile(folder + QStringLiteral("/sdo.xml"),
                        ru::test::sdoXmlRaw(QStringLiteral("<row Address=\"100\" Add_DeviceNet_Hi=\"1\" Add_DeviceNet_Lo=\"2\" Mnemonic=\"Speed\"/>"),
                                            QStringLiteral("<row Address=\"200\" Add_DeviceNet_Hi=\"1\" Add_DeviceNet_Lo=\"2\" Mnemonic=\"Command\"/>")));
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QByteArray cli = installedCopy(bin, RU_CLI_PATH);
    const QByteArray yardstick = installedCopy(bin, RU_QTCORE_ONLY_PATH);
    struct Case {
        const char *label;
        std::vector<QByteArray> args;
        std::vector<double> ms, ratios;
    } cases[] = {{"ru40517-cli --version", {cli, "--version"}, {}, {}},
                 {"ru40517-cli check DIR", {cli, "check", folder.toUtf8()}, {}, {}},
                 // Not held to the target: what the module saves, and how
                 // much of check's time reading its two files alone takes,
                 // through QFile, and read and parsed without Qt's classes.
                 {"with QtNetwork, QtSerialPort", {installedCopy(bin, RU_QTNETWORK_LINKED_PATH)}, {}, {}},
                 {"reading the two files", {installedCopy(bin, RU_QTCORE_READS_PATH), folder.toUtf8()}, {}, {}},
                 {"reading, parsing them without Qt", {installedCopy(bin, RU_PLAIN_PARSE_PATH), folder.toUtf8()}, {}, {}}};
    std::vector<double> base;
    for (int turn = 0; turn < kTurns; ++turn) {
        for (Case &c : cases) {
            // The order within a turn alternates, so neither side always
            // runs right after the other.
            double y, m;
            if (turn % 2) {
                m = runMs(c.args);
                y = runMs({yardstick});
            } else {
                y = runMs({yardstick});
                m = runMs(c.args);
            }
            base.push_back(y);
            c.ms.push_back(m);
            c.ratios.push_back(m / y);
        }
    }
    bool ok = true;
    std::printf("%-34s median %6.2f ms\n", "QtCore-only program", median(base));
    for (const Case &c : cases) {
        const double r = median(c.ratios);
        const bool held = c.args.front() == cli;
        if (held)
            ok &= r <= 1.05;
        std::printf("%-34s median %6.2f ms  ratio %.3f  %s\n", c.label, median(c.ms), r,
                    !held ? "(QtCore-only program, not held to the target)" : r <= 1.05 ? "target 1.05  ok"
                                                                                        : "target 1.05  OVER");
    }
    return ok ? 0 : 1;
}
