// The command line's CSV export and import of the access map, run as a
// process the way scripts run it.
#include "core/access/sdo.h"
#include "clirun.h"
#include "testutil.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace ru;
using namespace ru::test;

namespace {

using Run = CliRun;

// The CLI checks imports against these bounds: an IN byte must lie between 0 and DN_NB_IN, here 4,
// and the OUT list holds at most DN_NB_OUT rows, here 455.
const QByteArray kParGen = "<Par_Gen><DN_NB_IN>4</DN_NB_IN><DN_NB_OUT>455</DN_NB_OUT></Par_Gen>";
const QByteArray kHeader = "List,Address,DeviceNet High,DeviceNet Low,Mnemonic\r\n";
// Export quotes every field, so that spreadsheets keep each text as written.
const QByteArray kQuotedHeader = "\"List\",\"Address\",\"DeviceNet High\",\"DeviceNet Low\",\"Mnemonic\"\r\n";

// Builds a map whose cells are not all plain decimal (a leading blank, "$" and "0x" forms, an
// empty mnemonic, a doubled mnemonic joined by '|'), so a round trip must keep each cell's text as
// written; its two Read rows and one Write row give the "2 rows IN, 1 rows OUT" summary.
AccessMap hardMap(const QString &mnemonic)
{
    AccessMap map;
    map[ru::MapList::Read] = {{"1", "1", "2", mnemonic}, {" 2", "$3", "0x4", QString()}};
    map[ru::MapList::Write] = {{"$FFFF", "455", "0", mnemonic + u'|' + mnemonic}};
    return map;
}

} // namespace

// Runs the CLI as a separate process; each test works in a temporary Conf folder that holds a
// ParGen.xml and, where the test writes one, sdo.xml.
class TestCliMap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();

    void roundTrip_data();
    void roundTrip();
    void exportForms();
    void importRefuses_data();
    void importRefuses();
    void importNeedsAConfiguration();
    void folderRule_data();
    void folderRule();
    void exportRefuses();
    void usage_data();
    void usage();

private:
    // Held by pointer so init can replace the folder before each test and each data row; the
    // previous folder is deleted when it is replaced.
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_conf;
    QString m_sdo;
};

void TestCliMap::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    m_conf = m_tmp->filePath(QStringLiteral("Conf"));
    m_sdo = m_conf + QStringLiteral("/sdo.xml");
    // Every test needs the ParGen.xml bounds in place before it runs the CLI.
    QVERIFY(writeFile(m_conf + QStringLiteral("/ParGen.xml"), kParGen));
}

// Mnemonics covering CSV delimiters and quotes, each line-break form, leading and trailing blanks,
// XML markup, a character outside the Basic Multilingual Plane, and the empty string.
void TestCliMap::roundTrip_data()
{
    QTest::addColumn<QString>("mnemonic");
    QTest::newRow("plain") << "Speed";
    QTest::newRow("quotes") << "the \"main\" valve";
    QTest::newRow("separators") << "a,b;c";
    QTest::newRow("line breaks") << "one\ntwo\r\nthree\rfour";
    QTest::newRow("tab and blanks") << "  \ta b  ";
    QTest::newRow("non-ascii") << QStringLiteral("Füllstand € 温度 \U0001F321");
    QTest::newRow("markup") << "<&>\"'";
    QTest::newRow("empty") << "";
}

// export then import gives back the very same sdo.xml.
void TestCliMap::roundTrip()
{
    QFETCH(QString, mnemonic);
    QVERIFY(writeSdo(m_sdo, hardMap(mnemonic)).ok());
    // Kept as raw bytes, so the trip must rebuild sdo.xml byte for byte, not just an equal map.
    const QByteArray stored = readFile(m_sdo);
    const QString csvFile = m_tmp->filePath(QStringLiteral("map.csv"));

    const Run ex = runCli({"export", m_conf, csvFile});
    QCOMPARE(ex.code, 0);
    QVERIFY(ex.err.isEmpty());
    // Removing sdo.xml proves import writes it anew rather than leaving the old file in place.
    QVERIFY(QFile::remove(m_sdo));
    const Run im = runCli({"import", m_conf, csvFile});
    QVERIFY2(im.code == 0, im.err.constData());
    QVERIFY(im.out.contains("2 rows IN, 1 rows OUT"));
    QCOMPARE(readFile(m_sdo), stored);

    // The same through the standard output.
    const Run toStdout = runCli({"export", m_conf});
    QCOMPARE(toStdout.code, 0);
    const QString piped = m_tmp->filePath(QStringLiteral("piped.csv"));
    QVERIFY(writeFile(piped, toStdout.out));
    // Standard output carries no byte-order mark, so this pass also checks that import reads a CSV
    // without one; the empty map must be fully replaced.
    QVERIFY(writeSdo(m_sdo, {}).ok());
    QCOMPARE(runCli({"import", m_conf, piped}).code, 0);
    QCOMPARE(readFile(m_sdo), stored);
}

void TestCliMap::exportForms()
{
    AccessMap map;
    map[ru::MapList::Read] = {{"1", "2", "3", "a,b"}};
    QVERIFY(writeSdo(m_sdo, map).ok());
    // The Read list is written as "IN", and every field is quoted, the comma inside "a,b"
    // included.
    const QByteArray rows = kQuotedHeader + "\"IN\",\"1\",\"2\",\"3\",\"a,b\"\r\n";
    const Run toStdout = runCli({"export", m_conf});
    QCOMPARE(toStdout.out, rows);
    // A file carries the byte-order mark spreadsheets look for.
    const QString file = m_tmp->filePath(QStringLiteral("out.csv"));
    QCOMPARE(runCli({"export", m_conf, file}).code, 0);
    QCOMPARE(readFile(file), "\xEF\xBB\xBF" + rows);
    // No sdo.xml: the editor's empty lists.
    QVERIFY(QFile::remove(m_sdo));
    // Without sdo.xml, export gives the header alone, with no rows.
    QCOMPARE(runCli({"export", m_conf}).out, kQuotedHeader);
}

// lines lists the CSV line each fault must name, in order; reason need only appear in the first
// fault.
void TestCliMap::importRefuses_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<QByteArray>("reason"); // part of the first fault
    QTest::newRow("bad number") << kHeader + "IN,1,1,1,\r\nIN,1O,1,1,\r\n"
                                << QList<int>{3} << QByteArray("\"1O\"");
    // Byte 5 passes in the OUT row because DN_NB_OUT is 455 but fails in the IN row because
    // DN_NB_IN is 4.
    QTest::newRow("byte beyond DN_NB_IN") << kHeader + "OUT,1,5,5,\r\nIN,1,5,1,\r\n"
                                          << QList<int>{3}
                                          << QByteArray("between 0 and 4");
    QTest::newRow("too many lines") << kHeader + QByteArray("OUT,1,1,1,\r\n").repeated(457) << QList<int>{457, 458}
                                    << QByteArray("455 rows");
    QTest::newRow("wrong column count") << kHeader + "IN,1,1\r\nIN,1,1,1,x,y\r\n"
                                        << QList<int>{2, 3}
                                        << QByteArray("3 columns");
    QTest::newRow("unterminated quote") << kHeader + "IN,1,1,1,\"x\r\nIN,2,1,1,\r\n"
                                        << QList<int>{2}
                                        << QByteArray("never closed");
    // Code 7 is not a character XML 1.0 allows.
    QTest::newRow("xml-illegal character") << kHeader + QByteArray("IN,1,1,1,bell\x07\r\n") << QList<int>{2}
                                           << QByteArray("code 7");
    QTest::newRow("not a map") << QByteArray("a,b\r\n") << QList<int>{1} << QByteArray("header");
    // A cell beyond the bound would make a file every reader refuses.
    QTest::newRow("cell too long") << kHeader + "IN,1,1,1," + QByteArray(kMaxCellChars + 1, '&') + "\r\n"
                                   << QList<int>{2} << QByteArray("1001 characters; a cell holds at most 1000");
    QTest::newRow("a cell at the bound, another beyond")
        << kHeader + "IN,1,1,1," + QByteArray(kMaxCellChars, 'x') + "\r\nOUT," + QByteArray(kMaxCellChars + 1, '1')
               + ",1,1,\r\n"
        << QList<int>{3} << QByteArray("Address Register holds 1001 characters");
    // Faults quote the file; its escape sequences must not reach the terminal.
    QTest::newRow("escape sequences") << kHeader + "\x1b]0;owned\x07,1,1,1,\r\nIN,\x1b[2J,1,1,\r\n"
                                      << QList<int>{2, 3}
                                      << QByteArray("\\x1B]0;owned\\x07");
    // Only the head of the 5000-digit cell is quoted, keeping the whole error output under the
    // 2000-byte check.
    QTest::newRow("a huge cell is not quoted whole") << kHeader + "IN," + QByteArray(5000, '9') + ",1,1,\r\n"
                                                     << QList<int>{2} << QByteArray("99999...");
}

void TestCliMap::importRefuses()
{
    QFETCH(QByteArray, csv);
    QFETCH(QList<int>, lines);
    QFETCH(QByteArray, reason);
    QVERIFY(writeSdo(m_sdo, hardMap("kept")).ok());
    const QByteArray stored = readFile(m_sdo);
    const QString file = m_tmp->filePath(QStringLiteral("bad.csv"));
    QVERIFY(writeFile(file, csv));

    const Run r = runCli({"import", m_conf, file});
    QCOMPARE(r.code, 1);
    QVERIFY(r.out.isEmpty());
    // Trimming drops the final newline, so the split gives one entry per fault line.
    const QList<QByteArray> faults = r.err.trimmed().split('\n');
    QCOMPARE(faults.size(), lines.size());
    // Each fault starts with "path:line: ", the path in native separators as the CLI prints it.
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(faults[i].startsWith(QDir::toNativeSeparators(file).toLocal8Bit() + ':'
                                      + QByteArray::number(lines[i]) + ": "),
                 faults[i].constData());
    QVERIFY2(faults[0].contains(reason), faults[0].constData());
    // Escape and bell bytes from the file must appear only as escaped text such as \x1B.
    QVERIFY2(!r.err.contains('\x1b') && !r.err.contains('\x07'), r.err.constData());
    QVERIFY2(r.err.size() < 2000, "a fault quotes a whole cell");
    QCOMPARE(readFile(m_sdo), stored);
    // Hidden entries are listed too, so a leftover temporary file from a refused import would show
    // up.
    QCOMPARE(QDir(m_conf).entryList(QDir::Files | QDir::Hidden), (QStringList{"ParGen.xml", "sdo.xml"}));
}

// Import needs a configuration folder: a plain folder is refused, a new one holding only bin is
// accepted, and a missing CSV is reported.
void TestCliMap::importNeedsAConfiguration()
{
    const QString file = m_tmp->filePath(QStringLiteral("map.csv"));
    QVERIFY(writeFile(file, kHeader + "IN,1,1,1,x\r\n"));
    // A folder without any file of a configuration gets no sdo.xml.
    const QString plain = m_tmp->filePath(QStringLiteral("plain"));
    QVERIFY(QDir().mkpath(plain));
    const Run refused = runCli({"import", plain, file});
    QCOMPARE(refused.code, 1);
    QVERIFY(refused.err.contains("not a configuration folder"));
    // A refused import leaves the folder empty.
    QVERIFY(QDir(plain).isEmpty());
    // A configuration just created holds only its bin folder.
    const QString fresh = m_tmp->filePath(QStringLiteral("PROJECTS/Fresh"));
    QVERIFY(QDir().mkpath(fresh + QStringLiteral("/bin")));
    QCOMPARE(runCli({"import", fresh, file}).code, 0);
    // The single CSV row comes back as one Read row with its cells unchanged.
    const Result<AccessMap> back = wholeMap(readAccessFile(fresh + QStringLiteral("/sdo.xml")));
    QVERIFY(back.ok());
    QCOMPARE((*back)[ru::MapList::Read], (QList<AccessRow>{{"1", "1", "1", "x"}}));
    // A missing file.
    const Run missing = runCli({"import", fresh, m_tmp->filePath(QStringLiteral("none.csv"))});
    QCOMPARE(missing.code, 1);
    QVERIFY(missing.err.contains("no such file"));
}

// From these cases: import is accepted only into a folder directly under PROJECTS that holds
// nothing but a bin folder, empty or holding only bank.bin and update.log; compile is refused even
// then.
void TestCliMap::folderRule_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("content"); // below the temporary folder; a trailing "/" makes a folder
    QTest::addColumn<QString>("folder");      // the folder named on the command line
    QTest::addColumn<bool>("accepted");
    // A bin holding a program next to a lib folder, shaped like a system prefix.
    const QStringList usrLocal{"usr/local/bin/tool", "usr/local/lib/"};
    QTest::newRow("import into a folder with a bin of programs") << "import" << usrLocal << "usr/local" << false;
    // "." makes the temporary root itself the named folder.
    QTest::newRow("import into the root of a tree") << "import" << QStringList{"bin/", "etc/"} << "." << false;
    QTest::newRow("import into a bin folder alone") << "import" << QStringList{"x/bin/"} << "x" << false;
    QTest::newRow("import into a new configuration") << "import" << QStringList{"PROJECTS/New/bin/"} << "PROJECTS/New" << true;
    QTest::newRow("import into one with bank files") << "import" << QStringList{"PROJECTS/New/bin/bank.bin", "PROJECTS/New/bin/update.log"}
                                                     << "PROJECTS/New" << true;
    QTest::newRow("import into a PROJECTS folder with a strange bin")
        << "import" << QStringList{"PROJECTS/New/bin/tool"} << "PROJECTS/New" << false;
    QTest::newRow("import into PROJECTS itself") << "import" << QStringList{"PROJECTS/A/bin/"} << "PROJECTS" << false;
    QTest::newRow("import into a PROJECTS entry with other files")
        << "import" << QStringList{"PROJECTS/New/bin/", "PROJECTS/New/notes.txt"} << "PROJECTS/New" << false;
    QTest::newRow("compile a folder with a bin of programs") << "compile" << usrLocal << "usr/local" << false;
    QTest::newRow("compile a new configuration") << "compile" << QStringList{"PROJECTS/New/bin/"} << "PROJECTS/New" << false;
}

// One rule of every writing command: only a configuration is written into.
// Nothing is written anywhere else, whatever the folder holds.
void TestCliMap::folderRule()
{
    QFETCH(QString, command);
    QFETCH(QStringList, content);
    QFETCH(QString, folder);
    QFETCH(bool, accepted);
    // A separate root keeps the Conf folder out of the before-and-after listings.
    QTemporaryDir root;
    for (const QString &c : content)
        QVERIFY(c.endsWith(u'/') ? QDir(root.path()).mkpath(c) : writeFile(root.filePath(c), "x"));
    const QString csv = m_tmp->filePath(QStringLiteral("map.csv"));
    QVERIFY(writeFile(csv, kHeader + "IN,1,1,1,x\r\n"));
    // Recursive and sorted, so two listings of an unchanged tree compare equal.
    const auto listing = [&] {
        QStringList l;
        QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            l << it.next();
        l.sort();
        return l;
    };
    const QStringList before = listing();
    // cleanPath folds "root/." into root.
    const QString dir = QDir::cleanPath(root.filePath(folder));
    // compile takes the folder alone; import also takes the CSV.
    const Run r = runCli(command == u"import" ? QStringList{command, dir, csv} : QStringList{command, dir});
    if (accepted) {
        QCOMPARE(r.code, 0);
        // An accepted import must leave an sdo.xml that reads back as a whole map.
        QVERIFY(wholeMap(readAccessFile(dir + QStringLiteral("/sdo.xml"))).ok());
        return;
    }
    QCOMPARE(r.code, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains("is not a configuration folder"), r.err.constData());
    // Only import's message names the PROJECTS rule.
    if (command == u"import")
        QVERIFY2(r.err.contains("PROJECTS folder"), r.err.constData()); // the rule is named
    // A refusal leaves every entry of the tree as it was.
    QCOMPARE(listing(), before);
}

void TestCliMap::exportRefuses()
{
    // A damaged map is not exported as part of itself.
    QVERIFY(writeFile(m_sdo, "<Serial_to_DeviceNet><DeviceNet_IN><row Address=\"1\"/>"));
    const QString file = m_tmp->filePath(QStringLiteral("out.csv"));
    const Run damaged = runCli({"export", m_conf, file});
    QCOMPARE(damaged.code, 1);
    QVERIFY(!damaged.err.isEmpty());
    // No partial CSV is left behind when reading the map fails.
    QVERIFY(!QFile::exists(file));
    // The CSV never replaces a file of the configuration.
    QVERIFY(writeSdo(m_sdo, hardMap("x")).ok());
    const QByteArray stored = readFile(m_sdo);
    // Naming sdo.xml itself as the output must fail and leave its bytes unchanged.
    const Run own = runCli({"export", m_conf, m_sdo});
    QCOMPARE(own.code, 1);
    QCOMPARE(readFile(m_sdo), stored);
}

// Argument counts that fit neither export DIR [FILE] nor import DIR FILE.
void TestCliMap::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("export alone") << QStringList{"export"};
    QTest::newRow("export, three arguments") << QStringList{"export", "a", "b", "c"};
    QTest::newRow("import without file") << QStringList{"import", "a"};
    QTest::newRow("import, three arguments") << QStringList{"import", "a", "b", "c"};
}

void TestCliMap::usage()
{
    QFETCH(QStringList, args);
    const Run r = runCli(args);
    // Usage errors exit with 2, apart from the 1 that refusals give.
    QCOMPARE(r.code, 2);
    QVERIFY(r.err.contains("Try 'ru40517-cli --help'"));
    QVERIFY(runCli({"--help"}).out.contains("import DIR FILE"));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCliMap)
#include "tst_climap.moc"
