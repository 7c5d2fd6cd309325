// A plant at once: checking 100 of the largest configurations (455 + 455
// rows) in one process, in process and as one ru40517-cli run, and the
// commissioning sheet of the largest configuration.
#include "benchutil.h"
#include "configfixture.h"
#include "testutil.h"

#include "core/access/sdo.h"
#include "core/lang/stringtable.h"
#include "core/pargen/pargen.h"
#include "core/configuration/compare.h"
#include "core/configuration/check.h"
#include "core/sheet/sheetdata.h"
#include "sheet/commissioningsheet.h"
#include "words/comparewords.h"
#include "words/sheetwords.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

using namespace ru;

namespace {

// Number of configuration folders made and checked together.
constexpr int kConfigurations = 100;

// False when either file cannot be written; the second file is not attempted once the first fails.
// DN_ID is variant % 64, so folders 0 and 64 share the same id.
bool makeConfiguration(const QString &conf, int variant)
{
    // Creates the folder together with any missing parents.
    QDir().mkpath(conf);
    // Each one a little different, as a plant's are.
    return test::writeFile(conf + QStringLiteral("/ParGen.xml"),
                           test::parGenXml({{"DN_NB_IN", "455"},
                                            {"DN_NB_OUT", "455"},
                                            {"DN_ID", QString::number(variant % 64)}}))
           && test::writeFile(conf + QStringLiteral("/sdo.xml"),
                              test::sdoXml(test::numberedRows(455), test::numberedRows(455)));
}

} // namespace

int main(int argc, char **argv)
{
    // A GUI application object rather than a core one, since the commissioning sheet is drawn as a
    // PDF.
    QGuiApplication app(argc, argv);
    QTemporaryDir diskDir;
    const bool haveMemory = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    // The configurations go into memory when /dev/shm is writable, else into a folder inside the
    // disk temporary folder.
    QTemporaryDir base(haveMemory ? QStringLiteral("/dev/shm/bench_plant-XXXXXX")
                                  : diskDir.filePath(QStringLiteral("m-XXXXXX")));
    QStringList folders;
    for (int i = 0; i < kConfigurations; ++i) {
        // Folder names are zero-padded to three digits: i = 7 gives P007, so P000 to P099.
        const QString conf = base.filePath(QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')));
        // Exit status 2 marks a failed setup.
        if (!makeConfiguration(conf, i))
            return 2;
        folders << conf;
    }
    // The same string table serves the diff and the sheet.
    StringTable lang;
    lang.reset();
    bool ok = true;
    const int runs = 21;

    // One run checks all 100 folders; any finding from a check aborts the bench. The 100 ms target
    // allows 1 ms per configuration.
    ok &= bench::report("check 100 x (455+455 rows), in process", bench::medianMicros(
                                                                      runs, [] {}, [&] {
                            for (const QString &f : folders) {
                                if (!checkConfiguration(f).isEmpty())
                                    std::abort();
                            } }),
                        100000);
    // This share and the ParGen.xml share are printed only, not held to a target.
    const double sdo = bench::medianMicros(
        runs, [] {}, [&] {
        for (const QString &f : folders) {
            (void)readAccessFile(f + QStringLiteral("/sdo.xml"));
        } });
    std::printf("%-48s median %10.1f us\n", "  of which reading 100 sdo.xml", sdo);
    const double parGen = bench::medianMicros(
        runs, [] {}, [&] {
        for (const QString &f : folders)
            (void)readParGen(f + QStringLiteral("/ParGen.xml")); });
    std::printf("%-48s median %10.1f us\n", "  of which reading 100 ParGen.xml", parGen);

    // With no binDir given, the tool is looked for two folders above this program's own.
    const QString cli = test::binDir().isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../..")
                                                 : test::binDir();
    std::vector<double> whole;
    // Five whole runs, each one process checking all 100 folders; the third in sorted order is
    // printed.
    for (int i = 0; i < 5; ++i) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(cli + QStringLiteral("/ru40517-cli"), QStringList{QStringLiteral("check")} + folders);
        // Any run that does not end within 60 s with exit code 0 stops the bench with status 2.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return 2;
        whole.push_back(t.nsecsElapsed() / 1000.0);
    }
    std::sort(whole.begin(), whole.end());
    std::printf("%-48s median %10.1f us\n", "  ru40517-cli check of the 100, whole process", whole[whole.size() / 2]);

    // Folders 0 and 1 differ only in DN_ID (0 and 1); their access maps are the same.
    ok &= bench::report("diff of two 455+455 configurations", bench::medianMicros(
                                                                  runs, [] {}, [&] { diffConfigurations(folders[0], folders[1], lang); }),
                        100000);

    // Starts as a fault, so it only tests true once a gather has succeeded.
    Result<SheetData> load = Fault();
    const double gather = bench::medianMicros(
        5, [] {}, [&] { load = loadSheetData(folders[0], lang, QDateTime::currentDateTime()); });
    // Only the last of the five gathers is checked and used for the drawing.
    if (!load)
        return 2;
    int pages = 0;
    // The drawing writes the page count into pages.
    const double paint = bench::medianMicros(
        5, [] {}, [&] { commissioningSheetPdf(*load, lang, SheetPaper::A4, &pages); });
    // The target holds the sum of the two medians, not a median of summed runs.
    ok &= bench::report("commissioning sheet of 455+455 rows (PDF)", gather + paint, 1000000);
    std::printf("%-48s median %10.1f us, %d pages\n", "  of which drawing the PDF", paint, pages);
    return ok ? 0 : 1;
}
