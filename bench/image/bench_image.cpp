// Compiling the largest configuration the editors allow (455 rows in each
// list): in process, and as whole ru40517-cli runs against a run that does no
// work at all. Every save ends in a flush to the disk (atomic replacement);
// its latency belongs to the disk, so the targets are measured in a memory
// file system when there is one and the disk figures are shown beside them.
#include "benchutil.h"
#include "configfixture.h"
#include "core/configuration/configurationfolder.h"
#include "core/image/configimage.h"
#include "testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using namespace ru;

namespace {

// Wall time of one whole run of the tool, in microseconds; negative when it
// did not end with status 0.
double processMicros(const QString &exe, const QStringList &args)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(exe, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return t.nsecsElapsed() / 1000.0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString makeFullConfiguration(const QString &base)
{
    const QString conf = base + QStringLiteral("/Full");
    QDir().mkpath(conf + QStringLiteral("/bin"));
    if (!test::writeFile(conf + QStringLiteral("/ParGen.xml"), test::parGenXml({{"DN_NB_IN", "455"}, {"DN_NB_OUT", "455"}}))
        || !test::writeFile(conf + QStringLiteral("/sdo.xml"), test::sdoXml(test::numberedRows(455), test::numberedRows(455))))
        return {};
    return conf;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir diskDir;
    const bool haveMemory = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    QTemporaryDir memoryDir(haveMemory ? QStringLiteral("/dev/shm/bench_image-XXXXXX") : diskDir.filePath(QStringLiteral("m-XXXXXX")));
    const QString onDisk = makeFullConfiguration(diskDir.path());
    const QString inMemory = makeFullConfiguration(memoryDir.path());
    if (onDisk.isEmpty() || inMemory.isEmpty())
        return 2;
    const char *where = haveMemory ? "" : " (no memory file system: on disk)";

    const int runs = 201;
    bool ok = true;
    ConfigImage image;
    const auto compileIn = [&](const QString &conf) {
        if (!image.compile(conf + QStringLiteral("/ParGen.xml"), conf + QStringLiteral("/sdo.xml")))
            std::abort();
    };
    const auto saveIn = [&](const QString &conf) {
        if (!ConfigurationFolder(conf).saveBanks(image))
            std::abort();
    };

    ok &= bench::report("compile 455+455 rows", bench::medianMicros(
                                                    runs, [] {}, [&] { compileIn(inMemory); }),
                        1000);
    const double read = bench::medianMicros(
        runs, [] {}, [&] { (void)readAccessFile(inMemory + QStringLiteral("/sdo.xml")); });
    std::printf("%-48s median %10.1f us\n", "  of which reading sdo.xml", read);
    ok &= bench::report(qPrintable(QStringLiteral("compile and save 455+455 rows%1").arg(QLatin1String(where))),
                        bench::medianMicros(
                            runs, [] {}, [&] { compileIn(inMemory); saveIn(inMemory); }),
                        1000);
    std::printf("%-48s median %10.1f us\n", "compile and save on disk (with its flushes)",
                bench::medianMicros(
                    51, [] {}, [&] { compileIn(onDisk); saveIn(onDisk); }));

    // Whole processes, interleaved so drifts of the machine hit all alike.
    const QString exe = QCoreApplication::applicationDirPath() + QStringLiteral("/../../ru40517-cli");
    std::vector<double> version, memory, disk;
    for (int i = 0; i < 41; ++i) {
        const double v = processMicros(exe, {QStringLiteral("--version")});
        const double m = processMicros(exe, {QStringLiteral("compile"), inMemory});
        const double d = processMicros(exe, {QStringLiteral("compile"), onDisk});
        if (v < 0 || m < 0 || d < 0) {
            std::printf("ru40517-cli did not run: %s\n", qPrintable(exe));
            return 1;
        }
        version.push_back(v);
        memory.push_back(m);
        disk.push_back(d);
    }
    const double mv = median(version), mm = median(memory), md = median(disk);
    std::printf("%-48s median %10.1f us\n", "ru40517-cli --version (whole process)", mv);
    std::printf("%-48s median %10.1f us\n", "ru40517-cli compile 455+455 (whole process)", mm);
    std::printf("%-48s median %10.1f us\n", "ru40517-cli compile on disk (whole process)", md);
    const bool ratioOk = mm <= 1.2 * mv;
    std::printf("%-48s %10.3f   target 1.200   %s\n", "ratio compile / --version", mm / mv, ratioOk ? "ok" : "OVER");
    std::printf("%-48s %10.3f\n", "ratio compile on disk / --version", md / mv);
    ok &= ratioOk;
    return ok ? 0 : 1;
}
