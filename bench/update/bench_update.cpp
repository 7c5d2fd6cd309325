// The checks before an update and the updater runner: the pre-flight of a
// full configuration, and an updater that prints 100,000 lines in a second,
// run through the runner (output taken live as the dialog takes it) against
// the same program alone.
#include "benchutil.h"
#include "configfixture.h"

#include "core/lang/stringtable.h"
#include "core/update/preflight.h"
#include "device/programrunner.h"
#include "words/checkwords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

using namespace ru;

namespace {

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// The program alone: its output to /dev/null, nothing reading it.
void runAlone(const QByteArray &program)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char *argv[] = {const_cast<char *>(program.constData()), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ) == 0)
        ::waitpid(pid, nullptr, 0);
    posix_spawn_file_actions_destroy(&actions);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool ok = true;
    StringTable lang;
    lang.reset();

    QTemporaryDir dir;
    const QString sound = dir.filePath("PROJECTS/Full");
    const QString lowered = dir.filePath("PROJECTS/Lowered");
    for (const QString &f : {sound, lowered})
        QDir().mkpath(f + "/bin");
    const QByteArray map = test::sdoXml(test::numberedRows(455), test::numberedRows(455));
    writeFile(sound + "/ParGen.xml", test::parGenXml({{"DN_NB_IN", "455"}, {"DN_NB_OUT", "455"}}));
    writeFile(sound + "/sdo.xml", map);
    // Number Byte IN lowered to 100: most read rows name bytes beyond it.
    writeFile(lowered + "/ParGen.xml", test::parGenXml({{"DN_NB_IN", "100"}, {"DN_NB_OUT", "455"}}));
    writeFile(lowered + "/sdo.xml", map);

    qsizetype faults = 0;
    // Each fault worded as the dialog lists it.
    const auto preflight = [&](const QString &folder) {
        for (const CheckFault &f : checkConfigurationFiles(folder).faults)
            faults += describeFault(f, lang).isEmpty() ? 0 : 1;
    };
    ok &= bench::report("pre-flight, 455 + 455 rows, sound",
                        bench::medianMicros(
                            41, [] {}, [&] { preflight(sound); }),
                        20000);
    ok &= bench::report("pre-flight, 455 + 455 rows, byte count lowered",
                        bench::medianMicros(
                            41, [] {}, [&] { preflight(lowered); }),
                        20000);
    if (faults == 0)
        std::printf("the lowered configuration showed no faults\n");

    const QByteArray talker = RU_TALKER;
    const double alone = bench::medianMicros(
        5, [] {}, [&] { runAlone(talker); });
    std::printf("%-48s median %10.1f us\n", "100,000 lines in 1 s, alone", alone);
    qint64 seen = 0;
    const double runner = bench::medianMicros(
        5, [] {}, [&] {
        RunOptions o;
        QByteArray shown;
        o.onOutput = [&](const QByteArray &chunk) {
            seen += chunk.size();
            shown += chunk;
            if (shown.size() > 64 * 1024)
                shown.remove(0, shown.size() - 16 * 1024);
        };
        runProgramAndWait(QString::fromLocal8Bit(talker), QStringList{}, o); });
    ok &= bench::report("100,000 lines in 1 s, through the runner", runner, alone * 1.10);
    return ok && seen > 0 ? 0 : 1;
}
