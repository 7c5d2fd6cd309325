// The command-line tool, run as a process the way scripts run it.
#include "configfixture.h"
#include "hostilefiles.h"
#include "clirun.h"
#include "testutil.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace ru::test;

namespace {

using Run = CliRun;

// A configuration folder; a null file is not written.
QString makeConfig(const QTemporaryDir &dir, const QByteArray &parGen, const QByteArray &sdo)
{
    // Always the folder "Conf" in dir. A null array leaves its file out, while an empty but
    // non-null one is still written, as inspectRefuses relies on with QByteArray("").
    const QString d = dir.filePath(QStringLiteral("Conf"));
    // Made even when both files are left out, which gives a folder that is no configuration.
    QDir().mkpath(d);
    if (!parGen.isNull())
        writeFile(d + QStringLiteral("/ParGen.xml"), parGen);
    if (!sdo.isNull())
        writeFile(d + QStringLiteral("/sdo.xml"), sdo);
    return d;
}

} // namespace

// Each test runs the built ru40517-cli as its own process through runCli or runProgram and checks
// exit code, standard output and standard error. Across the tests, 0 means done, 1 that a command
// ran and found faults or could not do its work, and 2 a usage error or an operand refused
// outright.
class TestCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versionAndHelp();
    void usageErrors_data();
    void usageErrors();
    void exactSpellings_data();
    void exactSpellings();
    void commandHelp();
    void manualPage();
    void compile();
    void compileErrorTouchesNothing();
    void compileCannotWrite();
    void check_data();
    void check();
    void inspectDecodes();
    void inspectFindsDamage_data();
    void inspectFindsDamage();
    void inspectRefuses_data();
    void inspectRefuses();
    void inspectSpecialFile_data();
    void inspectSpecialFile();
    void notAConfigurationFolder_data();
    void notAConfigurationFolder();
    void severalFolders();
    void checkJson();
    void inspectJson();
    void diffFolders();
    void diffJson();
    void diffBankFiles();
    void sheet();
    void sheetPaper_data();
    void sheetPaper();
    void sheetModule();
    void sheetModuleDamaged_data();
    void sheetModuleDamaged();
    void sheetModuleLinkedFromElsewhere();
    void outputFileRefused_data();
    void outputFileRefused();
    void dashIsStandardOutput();
    void standardOutputFull_data();
    void standardOutputFull();
    void folderNameNotUtf8();
    void controlCharactersShownAsCodes_data();
    void controlCharactersShownAsCodes();
};

void TestCli::versionAndHelp()
{
    Run r = runCli({QStringLiteral("--version")});
    QCOMPARE(r.code, 0);
    // The version is printed bare with one newline, and standard error stays empty.
    QCOMPARE(r.out, QByteArray("2.003\n"));
    QVERIFY(r.err.isEmpty());
    r = runCli({QStringLiteral("--help")});
    QCOMPARE(r.code, 0);
    // Each command's synopsis, options included, must appear in the --help text.
    for (const char *part : {"compile DIR", "check [--json] DIR", "diff [--json] A B", "diff --bin", "sheet [-o FILE.pdf] [--paper a4|letter] DIR",
                             "inspect [--json] FILE", "--version"})
        QVERIFY2(r.out.contains(part), part);
}

void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"build", "x"};
    QTest::newRow("unknown option") << QStringList{"-v"};
    QTest::newRow("compile without folder") << QStringList{"compile"};
    QTest::newRow("check without folder") << QStringList{"check", "--json"};
    QTest::newRow("check with an unknown option") << QStringList{"check", "--xml", "a"};
    QTest::newRow("diff with one folder") << QStringList{"diff", "a"};
    QTest::newRow("diff --bin without folder") << QStringList{"diff", "--bin"};
    QTest::newRow("sheet -o without file") << QStringList{"sheet", "a", "-o"};
    QTest::newRow("compile --json") << QStringList{"compile", "--json", "a"};
    QTest::newRow("inspect without file") << QStringList{"inspect"};
    QTest::newRow("version with argument") << QStringList{"--version", "x"};
}

// Every usage error exits 2, prints nothing on standard output and points to --help on standard
// error.
void TestCli::usageErrors()
{
    QFETCH(QStringList, args);
    const Run r = runCli(args);
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY(r.err.contains("--help"));
}

// Options are taken only as spelled: QCommandLineParser's other forms
// (--name=value, -oFILE, a single dash before a long name) are refused, and
// the first fault in the order given is the one named.
void TestCli::exactSpellings_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("value after =") << QStringList{"check", "--json=1", "a"} << "unknown option '--json=1'";
    QTest::newRow("long name after one dash") << QStringList{"check", "-json", "a"} << "unknown option '-json'";
    QTest::newRow("value glued to -o") << QStringList{"sheet", "-ox.pdf", "a"} << "unknown option '-ox.pdf'";
    QTest::newRow("--output=") << QStringList{"sheet", "--output=x.pdf", "a"} << "unknown option '--output=x.pdf'";
    // -o and --output count as one option, so giving both is the fault named, ahead of the unknown
    // --bogus after them.
    QTest::newRow("-o twice") << QStringList{"sheet", "-o", "x", "--output", "y", "--bogus", "a"}
                              << "--output takes one FILE";
    QTest::newRow("-- in lang check") << QStringList{"lang", "check", "--", "x"} << "unknown option '--'";
    QTest::newRow("operand of lang template") << QStringList{"lang", "template", "x"}
                                              << "lang template takes only -o FILE.lng";
    // Values are checked as the options are read, so the bad --tcp value is named before the
    // unknown option that follows it.
    QTest::newRow("simulate: bad value before unknown option")
        << QStringList{"simulate", "a", "--tcp", "x:y", "--bogus"} << "--tcp takes [ADDRESS:]PORT, not 'x:y'";
    QTest::newRow("simulate: second folder before unknown option")
        << QStringList{"simulate", "a", "b", "--bogus"} << "simulate takes one DIR";
    // Two transports given one after the other: the conflict is named before anything about
    // --serial's own value.
    QTest::newRow("simulate: transport before missing value")
        << QStringList{"simulate", "a", "--pty", "--serial"} << "give one of --serial, --pty and --tcp";
    // The operands each form declares, counted once the spellings are read.
    QTest::newRow("compile without folder") << QStringList{"compile"} << "compile takes one or more DIR";
    QTest::newRow("diff with one folder") << QStringList{"diff", "--json", "a"}
                                          << "diff takes two folders, or one and further ones to compare with it";
    QTest::newRow("diff --bin without folder") << QStringList{"diff", "--bin"} << "diff --bin takes one or more DIR";
    QTest::newRow("export with three operands") << QStringList{"export", "a", "b", "-c"} << "export takes a DIR and at most one FILE";
    QTest::newRow("import with one operand") << QStringList{"import", "a"} << "import takes exactly one DIR and one FILE";
    // tags counts its operands only after reading every spelling, so with two folders and --bogus
    // the unknown option is named; simulate and poll name their second folder first.
    QTest::newRow("tags: unknown option before the count") << QStringList{"tags", "a", "b", "--bogus"} << "unknown option '--bogus'";
    QTest::newRow("tags with two folders") << QStringList{"tags", "a", "b"} << "tags takes one DIR";
    QTest::newRow("lang alone") << QStringList{"lang"} << "lang needs check or template";
    QTest::newRow("lang check without file") << QStringList{"lang", "check", "--json"} << "lang check needs at least one language file";
    QTest::newRow("simulate without folder") << QStringList{"simulate", "--pty"} << "simulate takes a DIR";
    QTest::newRow("poll: second folder before unknown option") << QStringList{"poll", "a", "b", "--bogus"} << "poll takes one DIR";
    QTest::newRow("poll without transport") << QStringList{"poll", "a", "--once"} << "poll needs one of --serial DEV and --tcp HOST[:PORT]";
    // --timeout accepts 1 to 60000; 0 is below that and is named before --bogus.
    QTest::newRow("poll: bad value before unknown option")
        << QStringList{"poll", "a", "--timeout", "0", "--bogus"} << "--timeout takes 1 to 60000 milliseconds, not '0'";
    QTest::newRow("poll: option of a transport after another")
        << QStringList{"poll", "a", "--tcp", "h", "--serial", "d"} << "give one of --serial and --tcp";
    QTest::newRow("poll: rule between options") << QStringList{"poll", "a", "--tcp", "h", "--parity", "even"}
                                                << "--baud and --parity go with --serial";
    QTest::newRow("simulate: the serial line's options") << QStringList{"simulate", "a", "--pty", "--parity", "x"}
                                                         << "--parity takes none, even or odd, not 'x'";
    QTest::newRow("poll: the serial line's options") << QStringList{"poll", "a", "--serial", "d", "--baud", "10"}
                                                     << "--baud takes a rate in bit/s, not '10'";
    QTest::newRow("simulate: rule between options") << QStringList{"simulate", "a", "--tcp", "1", "--link", "x"}
                                                    << "--link goes with --pty";
}

void TestCli::exactSpellings()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Run r = runCli(args);
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.isEmpty());
    // The whole of standard error: the program name, the message, and the line pointing to --help,
    // nothing more.
    QCOMPARE(QString::fromUtf8(r.err), QStringLiteral("ru40517-cli: %1\nTry 'ru40517-cli --help'.\n").arg(message));
}

// Each command answers --help with its own lines of the usage text and its
// options, and does nothing else; an argument that only looks like --help
// stays an operand where operands are all a command takes.
void TestCli::commandHelp()
{
    // The general usage text, against which each command's own help is checked.
    const QString usage = QString::fromUtf8(runCli({QStringLiteral("--help")}).out);
    const QStringList commands{"compile", "check", "diff", "sheet", "inspect", "export", "import", "lang check",
                               "lang template", "simulate"};
    for (const QString &command : commands) {
        // Commands of two words, such as "lang check", are split into separate arguments before
        // --help is appended.
        const Run r = runCli(command.split(u' ') << QStringLiteral("--help"));
        QVERIFY2(r.code == 0, qPrintable(command));
        QVERIFY(r.err.isEmpty());
        const QString help = QString::fromUtf8(r.out);
        // Help starts "ru40517-cli check:" and then the command's first usage line indented by two
        // spaces, e.g. "  check ...".
        QVERIFY2(help.startsWith(QStringLiteral("ru40517-cli %1:\n  %1").arg(command)), qPrintable(help));
        QVERIFY2(help.contains(QLatin1String("--help")), qPrintable(help));
        // The command's first usage line, as the whole usage text has it.
        const QString first = help.section(u'\n', 1, 1);
        // The appended newline makes the line match whole in the usage text, not only as the start
        // of a longer line.
        QVERIFY2(usage.contains(first + u'\n'), qPrintable(first));
    }
    const Run check = runCli({QStringLiteral("check"), QStringLiteral("--help")});
    QVERIFY(check.out.contains("--json"));
    const Run sheet = runCli({QStringLiteral("sheet"), QStringLiteral("--help")});
    QVERIFY(sheet.out.contains("-o, --output FILE"));
    // export's second operand is the FILE, whatever its name.
    QTemporaryDir dir;
    // For export, --help in the second operand's place is taken as the FILE: the absent folder
    // makes it exit 1, and no help is printed.
    const Run exported = runCli({QStringLiteral("export"), dir.filePath(QStringLiteral("absent")), QStringLiteral("--help")});
    QCOMPARE(exported.code, 1);
    QVERIFY(exported.out.isEmpty());
}

// The manual page is made from doc/ru40517-cli.1.in with the build's
// version, and documents every command the usage text lists.
void TestCli::manualPage()
{
    QFile file(binDir() + QStringLiteral("/ru40517-cli.1"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QString page = QString::fromUtf8(file.readAll());
    const QString version = QString::fromUtf8(runCli({QStringLiteral("--version")}).out).trimmed();
    // The header line must carry the same version that --version prints.
    QVERIFY(page.startsWith(QStringLiteral(".TH RU40517-CLI 1 \"2026\" \"ru40517 %1\"").arg(version)));
    QVERIFY(!page.contains(u'@'));
    // The COMMANDS section runs from its .SH heading up to the next .SH heading.
    const QString commandsSection = page.section(QStringLiteral("\n.SH COMMANDS\n"), 1).section(QStringLiteral("\n.SH "), 0, 0);
    const QString usage = QString::fromUtf8(runCli({QStringLiteral("--help")}).out);
    // A command is a usage line indented by two spaces; a following "check" or "template" joins
    // the name, giving "lang check" and "lang template".
    const QRegularExpression command(QStringLiteral("^  ([a-z]+(?: (?:check|template))?)\\b"),
                                     QRegularExpression::MultilineOption);
    QStringList seen;
    for (auto it = command.globalMatch(usage); it.hasNext();) {
        const QString name = it.next().captured(1);
        seen << name;
        // Each command must open an entry in COMMANDS as a .B or .BI line, with or without a quote
        // before its name.
        const QRegularExpression entry(QStringLiteral("^\\.BI? \"?%1\\b").arg(QRegularExpression::escape(name)),
                                       QRegularExpression::MultilineOption);
        QVERIFY2(entry.match(commandsSection).hasMatch(), qPrintable(name));
    }
    // Export, import and lang template must be among the names found, so a pattern that reads too
    // little of the usage text fails here.
    QVERIFY2(seen.contains(QLatin1String("export")) && seen.contains(QLatin1String("import"))
                 && seen.contains(QLatin1String("lang template")),
             qPrintable(seen.join(u',')));

    // The synopsis is made from the declarations the usage text is made
    // from: each form reads the same, and no command lacks one.
    const QString synopsis = page.section(QStringLiteral("\n.SH SYNOPSIS\n"), 1).section(QStringLiteral("\n.SH "), 0, 0);
    // Runs of whitespace, newlines included, become one space, so line breaks in either text do
    // not matter.
    const auto collapsed = [](QString s) { return s.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")); };
    const QString usageWords = collapsed(usage);
    QStringList forms;
    // Each synopsis form is a block ended by a .br line.
    for (const QString &block : synopsis.split(QStringLiteral(".br\n"), Qt::SkipEmptyParts)) {
        QString plain = block;
        // Troff font changes and escaped dashes go, then the leading .B or .BR ru40517-cli and any
        // troff comment lines, leaving the form as the plain words the usage text shows.
        plain.remove(QRegularExpression(QStringLiteral("\\\\f[BIR]")));
        plain.replace(QLatin1String("\\-"), QLatin1String("-"));
        plain.remove(QRegularExpression(QStringLiteral("^\\.BR? ru40517-cli ?")));
        plain.remove(QRegularExpression(QStringLiteral("^\\.\\\\\".*$"), QRegularExpression::MultilineOption));
        plain = collapsed(plain).trimmed();
        // The --version form is not checked against the usage text.
        if (plain.contains(QLatin1String("--version")))
            continue;
        // The form's command: its first word, or its first two for lang, e.g. "lang check".
        forms << plain.section(u' ', 0, plain.startsWith(QLatin1String("lang ")) ? 1 : 0);
        // Spaces on both sides make the form match on word boundaries inside the collapsed usage.
        QVERIFY2(usageWords.contains(u' ' + plain + u' '), qPrintable(plain));
    }
    for (const QString &name : seen)
        QVERIFY2(forms.contains(name), qPrintable(name));
    // diff has two forms in the synopsis, as in the usage text, where both "diff [--json] A B" and
    // "diff --bin" appear.
    QCOMPARE(forms.count(QStringLiteral("diff")), 2);
}

void TestCli::compile()
{
    QTemporaryDir dir;
    const QString conf = makeConfig(dir, parGenXml(), sdoXml());
    // No bin folder yet: it is made.
    Run r = runCli({QStringLiteral("compile"), conf});
    QCOMPARE(r.code, 0);
    QVERIFY(r.err.isEmpty());
    // Compared as hex so a failure shows the differing bytes; bank.bin is checked against a
    // constant, bank2.bin against a computed reference.
    QCOMPARE(readFile(conf + QStringLiteral("/bin/bank.bin")).toHex(' '), kReferenceBank1.toHex(' '));
    QCOMPARE(readFile(conf + QStringLiteral("/bin/bank2.bin")).toHex(), referenceBank2().toHex());

    // Only one of the two files: the other's defaults.
    QVERIFY(QFile::remove(conf + QStringLiteral("/ParGen.xml")));
    // sdoXml({}, {}) gives both lists empty.
    QVERIFY(writeFile(conf + QStringLiteral("/sdo.xml"), sdoXml({}, {})));
    r = runCli({QStringLiteral("compile"), conf});
    QCOMPARE(r.code, 0);
    // With no ParGen.xml and both lists empty, bank.bin shrinks to these twelve bytes.
    QCOMPARE(readFile(conf + QStringLiteral("/bin/bank.bin")), hexBytes("08 00 00 00 08 00 00 00 00 00 00 00"));
    QCOMPARE(readFile(conf + QStringLiteral("/bin/bank2.bin")).toHex(), emptyConfigurationBank2().toHex());
}

void TestCli::compileErrorTouchesNothing()
{
    QTemporaryDir dir;
    // The second row's middle field is "two", not a number, which makes the compile fail.
    const QString conf = makeConfig(dir, parGenXml(), sdoXml({{"1", "0", "1"}, {"2", "two", "3"}}));
    Run r = runCli({QStringLiteral("compile"), conf});
    QCOMPARE(r.code, 1);
    QVERIFY(r.out.isEmpty());
    // Exactly one line of error, naming sdo.xml by its native path and quoting the bad value.
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY2(r.err.contains(QDir::toNativeSeparators(conf + QStringLiteral("/sdo.xml")).toLocal8Bit()), r.err);
    QVERIFY2(r.err.contains("\"two\""), r.err);
    // The bin folder is not even created when the sources fail.
    QVERIFY(!QFileInfo::exists(conf + QStringLiteral("/bin")));

    // Bank files already there stay as they were.
    QVERIFY(writeFile(conf + QStringLiteral("/bin/bank.bin"), "old 1"));
    QVERIFY(writeFile(conf + QStringLiteral("/bin/bank2.bin"), "old 2"));
    r = runCli({QStringLiteral("compile"), conf});
    QCOMPARE(r.code, 1);
    // The existing bank files keep their old content: a failed compile replaces neither.
    QCOMPARE(readFile(conf + QStringLiteral("/bin/bank.bin")), QByteArray("old 1"));
    QCOMPARE(readFile(conf + QStringLiteral("/bin/bank2.bin")), QByteArray("old 2"));
}

void TestCli::compileCannotWrite()
{
    QTemporaryDir dir;
    const QString conf = makeConfig(dir, parGenXml(), sdoXml());
    // A plain file named bin where the folder has to be made.
    QVERIFY(writeFile(conf + QStringLiteral("/bin"), "a file where the folder goes"));
    Run r = runCli({QStringLiteral("compile"), conf});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QDir::toNativeSeparators(conf + QStringLiteral("/bin/bank.bin")).toLocal8Bit()), r.err);

    // The message names the bank file and says why it cannot be written.
    QVERIFY2(r.err.contains("bin is a file, not a folder"), r.err);

    // A link in place of a bank file: refused, its target untouched.
    Decoy decoy(dir.filePath(QStringLiteral("outside")));
    // The decoy sits outside the configuration; its fingerprint, taken now and again after the
    // run, shows whether the link's target was written.
    const QByteArray before = decoy.fingerprint();
    QVERIFY(QFile::remove(conf + QStringLiteral("/bin")));
    // bin is removed as a file first so a real bin folder can hold bank.bin, planted as a link to
    // the decoy.
    QVERIFY(plantHostile(conf + QStringLiteral("/bin/bank.bin"), Hostile::LinkOutside, &decoy));
    r = runCli({QStringLiteral("compile"), conf});
    QCOMPARE(r.code, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(QDir::toNativeSeparators(conf + QStringLiteral("/bin/bank.bin: it is a symbolic link"))
                                .toLocal8Bit()),
             r.err);
    QCOMPARE(decoy.fingerprint(), before);
    // bank2.bin is not written either: refusing bank.bin stops the whole compile.
    QVERIFY(!QFileInfo::exists(conf + QStringLiteral("/bin/bank2.bin")));

    // An absent folder is named in the error and is not created by the attempt.
    r = runCli({QStringLiteral("compile"), dir.filePath(QStringLiteral("absent"))});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("absent"));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("absent"))));
}

void TestCli::check_data()
{
    QTest::addColumn<QByteArray>("parGen");
    QTest::addColumn<QByteArray>("sdo");
    QTest::addColumn<QStringList>("faults");
    // A null array, so makeConfig writes no ParGen.xml in the rows that use it.
    const QByteArray none;

    QTest::newRow("reference passes") << parGenXml() << sdoXml() << QStringList{};
    QTest::newRow("only sdo.xml") << none << sdoXml() << QStringList{};
    // Every fault is listed in file order: ParGen.xml's parameters first, then sdo.xml's DeviceNet
    // IN rows, then its DeviceNet OUT rows.
    QTest::newRow("every fault of both checks")
        << parGenXml({{"Ser_ID", "0"}, {"Eth_IP1", "300"}, {"Eth_SUB4", "x"}})
        << sdoXml({{"65536", "0", "1"}, {"1", "5", ""}}, {{"1", "0", "3"}})
        << QStringList{
               "Error Modbus Slave!! ID Device must be between 1 and 247",
               "Error Ethernet!! IP Address 1 must be between 0 and 255",
               "Error Ethernet!! SUBNET Mask 4 must be between 0 and 255",
               "Error row 1!! [DeviceNet IN --> Modbus Read] Address Register must be between 0 and 65535",
               "Error row 2!! [DeviceNet IN --> Modbus Read] Address DeviceNet High must be between 0 and 4",
               "Error row 2!! [DeviceNet IN --> Modbus Read] Address DeviceNet Low must be between 0 and 4",
               "Error row 1!! [Modbus Write --> DeviceNet OUT] Address DeviceNet Low must be between 0 and 2",
           };
    QTest::newRow("gateway checked only when used")
        << parGenXml({{"Eth_GAT1", "256"}, {"Eth_GAT4", "gw"}}) << sdoXml() << QStringList{};
    QTest::newRow("gateway used")
        << parGenXml({{"Eth_EN_GAT", "1"}, {"Eth_GAT1", "256"}}) << sdoXml()
        << QStringList{"Error Ethernet!! GATEWAY IP 1 must be between 0 and 255"};
    // Without ParGen.xml the range is 0 to 455: the high address 455 passes and the low address
    // 456 fails.
    QTest::newRow("bounds 455 without parameters")
        << none << sdoXml({{"1", "455", "456"}}, {})
        << QStringList{"Error row 1!! [DeviceNet IN --> Modbus Read] Address DeviceNet Low must be between 0 and 455"};
    // Reading stops at the row with a blank address, so the rows after it, with "x" and -1, are
    // never checked.
    QTest::newRow("list ends at a blank address")
        << parGenXml() << sdoXml({{"1", "0", "1"}, {" ", "x", "x"}, {"-1", "0", "0"}}, {}) << QStringList{};
}

void TestCli::check()
{
    QFETCH(QByteArray, parGen);
    QFETCH(QByteArray, sdo);
    QFETCH(QStringList, faults);
    QTemporaryDir dir;
    const Run r = runCli({QStringLiteral("check"), makeConfig(dir, parGen, sdo)});
    // Exit 1 exactly when faults are expected; standard output holds one line per fault.
    QCOMPARE(r.code, faults.isEmpty() ? 0 : 1);
    QCOMPARE(QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts), faults);
}

void TestCli::inspectDecodes()
{
    QTemporaryDir dir;
    const QString conf = makeConfig(dir, parGenXml({{"Ser_Type", "0"}, {"Ser_Prot", "1"}}), sdoXml());
    QCOMPARE(runCli({QStringLiteral("compile"), conf}).code, 0);

    Run r = runCli({QStringLiteral("inspect"), conf + QStringLiteral("/bin/bank2.bin")});
    QCOMPARE(r.code, 0);
    // simplified() folds the multi-line listing into single spaces, so an expectation may span
    // lines, as the table rows do.
    QString text = QString::fromUtf8(r.out).simplified();
    for (const char *expected :
         {"DN_Baud_Rate 250000 bit/s", "Serial_Baud_Rate 9600 bit/s", "Serial_Parity 1 odd", "Modbus_ID 1",
          "DeviceNet_ID 5", "IP_Address 192.168.0.10", "Subnet_Mask 255.255.255.0", "Gateway 255.255.255.255",
          "Eth_Port_1 10000", "Serial_Flags 0x03 RS232, ASCII framing", "DN_Bytes_In 4", "DN_Bytes_Out 2",
          "Table_In_Address 0x66800 (419840)", "Table_Out_Address 0x67400 (422912)",
          "Access_Table_In: 2 rows in use 1: Address 1, Add_DeviceNet_Hi 0, Add_DeviceNet_Lo 1 "
          "2: Address 2, Add_DeviceNet_Hi 2, Add_DeviceNet_Lo 3 Access_Table_Out: 1 row in use "
          "1: Address 10, Add_DeviceNet_Hi 0, Add_DeviceNet_Lo 1",
          "Checksum 3630"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);
    // The checksum must also be reported as verified.
    QVERIFY(text.contains(QStringLiteral("verified")));

    r = runCli({QStringLiteral("inspect"), conf + QStringLiteral("/bin/bank.bin")});
    QCOMPARE(r.code, 0);
    text = QString::fromUtf8(r.out).simplified();
    for (const char *expected :
         {"bank.bin, 42 bytes", "Ser_Baud 3 9600 bit/s", "Ser_Par 2 ODD", "serial interface 1 RS232",
          "ASCII framing 1 yes", "DN_Baud 1 250K", "DN_NB_IN 4", "Device_Type 0 ZO40517-R1",
          "DeviceNet_IN: 2 rows", "DeviceNet_OUT: 1 row 1: Address 10, Add_DeviceNet_Hi 0, Add_DeviceNet_Lo 1"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);

    // The bank.bin of a configuration without files.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("eight.bin")), hexBytes("08 00 00 00 08 00 00 00")));
    // Eight bytes alone are recognised as the bank.bin of a configuration without files, and the
    // decode says both source files were absent.
    r = runCli({QStringLiteral("inspect"), dir.filePath(QStringLiteral("eight.bin"))});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.contains("no ParGen.xml"));
    QVERIFY(r.out.contains("no sdo.xml"));
}

void TestCli::inspectFindsDamage_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fault");
    // Each row overwrites bytes of the reference bank2.bin at an offset; changing one byte moves
    // the sum by one, e.g. 3627 stored against 3628 summed.
    QTest::newRow("block byte changed") << 6168 << hexBytes("02") << "the checksum is 3627, the bytes sum to 3628";
    // Changing the stored checksum instead gives the same mismatch the other way round.
    QTest::newRow("checksum changed") << 8188 << hexBytes("2C") << "the checksum is 3628, the bytes sum to 3627";
    QTest::newRow("entry past the rows") << 3078 << hexBytes("01") << "Access_Table_Out has data in entry 2";
    QTest::newRow("rows past the table") << 6512 << hexBytes("01 02") << "Access_Table_In counts 513 rows";
}

void TestCli::inspectFindsDamage()
{
    QFETCH(int, at);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fault);
    QTemporaryDir dir;
    QByteArray bank2 = referenceBank2();
    // replace() keeps the file's length, so only its content is damaged.
    bank2.replace(at, bytes.size(), bytes);
    const QString path = dir.filePath(QStringLiteral("bank2.bin"));
    QVERIFY(writeFile(path, bank2));
    const Run r = runCli({QStringLiteral("inspect"), path});
    // Damage is a finding: exit 1, with the fault on standard output, not on standard error.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.contains(fault.toUtf8()), r.out);
}

void TestCli::inspectRefuses_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<QString>("why");
    // A null array means no file at all, as inspectRefuses checks before writing.
    QTest::newRow("no file") << QByteArray() << "Cannot read";
    QTest::newRow("empty") << QByteArray("") << "neither";
    QTest::newRow("text") << QByteArray("<Par_Gen></Par_Gen>") << "neither";
    // A bank2.bin one byte short matches neither kind of bank file.
    QTest::newRow("bank2 one byte short") << referenceBank2().chopped(1) << "neither";
    QTest::newRow("wrong row count") << QByteArray(kReferenceBank1).replace(20, 1, "\x03") << "need 48 bytes";
    QTest::newRow("access offset 12") << QByteArray(kReferenceBank1).replace(4, 1, "\x0C") << "neither";
    // One byte past 24 + 6 * 2 * 65535, a size beyond what either kind of bank file can be.
    QTest::newRow("longer than any bank") << QByteArray(24 + 6 * 2 * 65535 + 1, '\0') << "longer than either can be";
}

void TestCli::inspectRefuses()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("some.bin"));
    if (!content.isNull())
        QVERIFY(writeFile(path, content));
    const Run r = runCli({QStringLiteral("inspect"), path});
    QCOMPARE(r.code, 1);
    // Refusals go to standard error, never to standard output, and always name the file.
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(why.toUtf8()), r.err);
    QVERIFY(r.err.contains("some.bin"));
}

void TestCli::inspectSpecialFile_data()
{
    QTest::addColumn<QString>("path"); // empty: a pipe in a temporary folder
    QTest::addColumn<int>("hostile");
    QTest::newRow("pipe") << QString() << int(Hostile::Fifo);
    QTest::newRow("link to /dev/zero") << QString() << int(Hostile::DevZero);
    // -1 plants nothing: the path is the device itself.
    QTest::newRow("/dev/zero") << QStringLiteral("/dev/zero") << -1;
}

// A pipe would block the reader and a device never ends: refused at once,
// before reading.
void TestCli::inspectSpecialFile()
{
    QFETCH(QString, path);
    QFETCH(int, hostile);
    QTemporaryDir dir;
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("bank.bin"));
        // Planted at bank.bin in the temporary folder, either as a named pipe or as a link to
        // /dev/zero.
        QVERIFY(plantHostile(path, Hostile(hostile)));
    }
    // The guard over the path reports afterwards, through readerWaited, whether a reader waited on
    // the pipe.
    FifoGuard guard({path});
    QElapsedTimer clock;
    clock.start();
    const Run r = runCli({QStringLiteral("inspect"), path});
    const qint64 took = clock.elapsed();
    QVERIFY2(!guard.readerWaited(), "the reader waited on the pipe");
    // Under one second: the refusal has to come from looking at the file, not from a read that
    // gave up.
    QVERIFY2(took < 1000, qPrintable(QStringLiteral("took %1 ms").arg(took)));
    QCOMPARE(r.code, 1);
    QVERIFY(r.out.isEmpty());
    // The path is printed as given, even where it is a link.
    QCOMPARE(r.err, QStringLiteral("Cannot read %1: it is not a regular file\n").arg(path).toLocal8Bit());
}

void TestCli::notAConfigurationFolder_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("content"); // names below the folder; a trailing "/" makes a folder
    QTest::newRow("compile empty") << "compile" << QStringList{};
    QTest::newRow("check empty") << "check" << QStringList{};
    // Configurations in subfolders do not make their parent one.
    QTest::newRow("compile a folder of configurations") << "compile" << QStringList{"A/ParGen.xml", "B/sdo.xml"};
    // A lower-case pargen.xml does not count as ParGen.xml.
    QTest::newRow("compile a program folder") << "compile" << QStringList{"bin/", "ru40517", "pargen.xml"};
    QTest::newRow("check a program folder") << "check" << QStringList{"bin/", "ru40517"};
}

// A folder without either file is no configuration: compiling there would
// plant a bin folder in it. Refused, and nothing is written.
void TestCli::notAConfigurationFolder()
{
    QFETCH(QString, command);
    QFETCH(QStringList, content);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Folder"));
    QVERIFY(QDir().mkpath(folder));
    for (const QString &c : content)
        QVERIFY(c.endsWith(u'/') ? QDir(folder).mkpath(c) : writeFile(QDir(folder).filePath(c), "x"));
    // Every entry below the folder, hidden ones too, recursively and sorted, so comparing before
    // and after shows that no entry was added.
    const auto listing = [&] {
        QStringList l;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            l << it.next();
        l.sort();
        return l;
    };
    const QStringList before = listing();
    const Run r = runCli({command, folder});
    QCOMPARE(r.code, 1);
    QVERIFY(r.out.isEmpty());
    // Exactly one line, naming the folder by its native path.
    QCOMPARE(QString::fromLocal8Bit(r.err),
             QStringLiteral("%1 is not a configuration folder: it holds neither ParGen.xml nor sdo.xml\n")
                 .arg(QDir::toNativeSeparators(folder)));
    QCOMPARE(listing(), before);
}

// Several folders: each reported under its name, the worst status wins, a
// folder that is no configuration is skipped and nothing is written in it.
void TestCli::severalFolders()
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("Good"));
    const QString bad = dir.filePath(QStringLiteral("Bad"));
    const QString stray = dir.filePath(QStringLiteral("Stray"));
    QVERIFY(writeFile(good + QStringLiteral("/ParGen.xml"), parGenXml()));
    // DN_ID 64 lies outside 0 to 63, the fault expected below.
    QVERIFY(writeFile(bad + QStringLiteral("/ParGen.xml"), parGenXml({{"DN_ID", "64"}})));
    // Holds only a text file, so it is no configuration.
    QVERIFY(writeFile(stray + QStringLiteral("/notes.txt"), "not a configuration"));

    Run r = runCli({QStringLiteral("check"), good, bad, stray});
    QCOMPARE(r.code, 1);
    // Each line starts with its folder's path, in the order given; the skipped folder appears only
    // on standard error.
    QCOMPARE(QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts),
             (QStringList{good + QStringLiteral(": ok"),
                          bad + QStringLiteral(": Error DeviceNet Slave!! ID Device must be between 0 and 63")}));
    QCOMPARE(QString::fromUtf8(r.err),
             stray + QStringLiteral(": ") + stray
                 + QStringLiteral(" is not a configuration folder: it holds neither ParGen.xml nor sdo.xml\n"));

    // The same folder twice, once with a trailing slash, is still accepted: exit 0.
    r = runCli({QStringLiteral("check"), good, good + u'/'});
    QCOMPARE(r.code, 0);

    // compile goes on past a folder it cannot compile.
    QVERIFY(writeFile(bad + QStringLiteral("/sdo.xml"), sdoXml({{"1", "x", "1"}}, {})));
    // Bad's sdo.xml now holds "x" where a number belongs; the good folder comes last, so it must
    // still be compiled after two failures.
    r = runCli({QStringLiteral("compile"), bad, stray, good});
    QCOMPARE(r.code, 1);
    QVERIFY(QFileInfo::exists(good + QStringLiteral("/bin/bank2.bin")));
    // Neither the failing nor the stray folder gets a bin folder.
    QVERIFY(!QFileInfo::exists(bad + QStringLiteral("/bin")));
    QVERIFY(!QFileInfo::exists(stray + QStringLiteral("/bin")));
    QVERIFY2(r.err.contains((bad + QStringLiteral(": ")).toUtf8()) && r.err.contains("\"x\""), r.err);
    QVERIFY(r.err.contains((stray + QStringLiteral(": ")).toUtf8()));
}

void TestCli::checkJson()
{
    QTemporaryDir dir;
    // Two faults in this folder: one in ParGen.xml and one in row 1 of sdo.xml.
    const QString faulty = makeConfig(dir, parGenXml({{"Ser_ID", "0"}}), sdoXml({{"1", "9", "0"}}, {}));
    const QString clean = dir.filePath(QStringLiteral("Clean"));
    QVERIFY(writeFile(clean + QStringLiteral("/ParGen.xml"), parGenXml()));
    const QString empty = dir.filePath(QStringLiteral("Empty"));
    // An empty folder, which the JSON reports as skipped.
    QVERIFY(QDir().mkpath(empty));

    const Run r = runCli({QStringLiteral("check"), QStringLiteral("--json"), faulty, clean, empty});
    QCOMPARE(r.code, 1);
    // With --json even the skipped folder is reported inside the document, so standard error stays
    // empty.
    QVERIFY(r.err.isEmpty());
    QJsonParseError e;
    const QJsonObject doc = QJsonDocument::fromJson(r.out, &e).object();
    QVERIFY2(e.error == QJsonParseError::NoError, qPrintable(e.errorString()));
    QCOMPARE(doc.value("command").toString(), QStringLiteral("check"));
    QCOMPARE(doc.value("exitStatus").toInt(), 1);
    const QJsonArray folders = doc.value("folders").toArray();
    QCOMPARE(folders.size(), 3);

    const QJsonObject f0 = folders[0].toObject();
    QCOMPARE(f0.value("folder").toString(), faulty);
    QCOMPARE(f0.value("status").toString(), QStringLiteral("faults"));
    const QJsonArray faults = f0.value("faults").toArray();
    QCOMPARE(faults.size(), 2);
    // Each fault carries a message number and the element it concerns beside its text.
    QCOMPARE(faults[0].toObject().value("message").toInt(), 496);
    QCOMPARE(faults[0].toObject().value("element").toString(), QStringLiteral("Ser_ID"));
    QCOMPARE(faults[0].toObject().value("text").toString(),
             QStringLiteral("Error Modbus Slave!! ID Device must be between 1 and 247"));
    // A fault in sdo.xml is located by file, list, line and field instead of by element.
    const QJsonObject mapFault = faults[1].toObject();
    QCOMPARE(mapFault.value("message").toInt(), 1336);
    QCOMPARE(mapFault.value("file").toString(), QStringLiteral("sdo.xml"));
    QCOMPARE(mapFault.value("list").toString(), QStringLiteral("DeviceNet_IN"));
    QCOMPARE(mapFault.value("line").toInt(), 1);
    QCOMPARE(mapFault.value("field").toString(), QStringLiteral("Add_DeviceNet_Hi"));

    QCOMPARE(folders[1].toObject().value("status").toString(), QStringLiteral("ok"));
    QCOMPARE(folders[1].toObject().value("faults").toArray().size(), 0);
    // The skipped folder has status "skipped" and a reason.
    QCOMPARE(folders[2].toObject().value("status").toString(), QStringLiteral("skipped"));
    QVERIFY(folders[2].toObject().value("reason").toString().contains(QStringLiteral("not a configuration folder")));

    // A file that cannot be read: a fault without a message number.
    QVERIFY(writeFile(clean + QStringLiteral("/ParGen.xml"), "<Par_Gen>"));
    const Run broken = runCli({QStringLiteral("check"), QStringLiteral("--json"), clean});
    QCOMPARE(broken.code, 1);
    const QJsonObject f = QJsonDocument::fromJson(broken.out).object().value("folders")[0].toObject();
    // The unclosed root makes ParGen.xml unreadable; that fault's message number is null.
    QVERIFY(f.value("faults")[0].toObject().value("message").isNull());
}

void TestCli::inspectJson()
{
    QTemporaryDir dir;
    const QString conf = makeConfig(dir, parGenXml(), sdoXml());
    QCOMPARE(runCli({QStringLiteral("compile"), conf}).code, 0);
    QByteArray damaged = referenceBank2();
    // The same one-byte change as the first damage row, so the checksum no longer matches.
    damaged[6168] = 2;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("damaged.bin")), damaged));
    const Run r = runCli({QStringLiteral("inspect"), QStringLiteral("--json"), conf + QStringLiteral("/bin/bank.bin"),
                          dir.filePath(QStringLiteral("damaged.bin"))});
    QCOMPARE(r.code, 1);
    const QJsonObject doc = QJsonDocument::fromJson(r.out).object();
    const QJsonArray files = doc.value("files").toArray();
    QCOMPARE(files.size(), 2);
    // Finds a field by name in a file's fields array; an empty object when absent, so a missing
    // field fails the comparison instead of stopping the test.
    const auto field = [](const QJsonObject &file, const QString &name) {
        for (const QJsonValue &v : file.value("fields").toArray()) {
            if (v.toObject().value("name").toString() == name)
                return v.toObject();
        }
        return QJsonObject();
    };
    const QJsonObject bank1 = files[0].toObject();
    QCOMPARE(bank1.value("kind").toString(), QStringLiteral("bank.bin"));
    QCOMPARE(bank1.value("size").toInt(), 42);
    QCOMPARE(field(bank1, "Ser_Baud").value("value").toString(), QStringLiteral("3"));
    QCOMPARE(field(bank1, "Ser_Baud").value("meaning").toString(), QStringLiteral("9600 bit/s"));
    // Table fields are named list/row/field, rows counted from 1.
    QCOMPARE(field(bank1, "DeviceNet_IN/2/Add_DeviceNet_Lo").value("value").toString(), QStringLiteral("3"));
    // Each file has its own exitStatus; the document's is 1, taken from the damaged file.
    QCOMPARE(bank1.value("exitStatus").toInt(), 0);
    const QJsonObject bank2 = files[1].toObject();
    QCOMPARE(field(bank2, "Modbus_ID").value("value").toString(), QStringLiteral("2"));
    QCOMPARE(field(bank2, "Checksum").value("value").toString(), QStringLiteral("3627"));
    QCOMPARE(bank2.value("faults").toArray().first().toString(), QStringLiteral("the checksum is 3627, the bytes sum to 3628"));
    QCOMPARE(doc.value("exitStatus").toInt(), 1);
}

void TestCli::diffFolders()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("A"));
    const QString b = dir.filePath(QStringLiteral("B"));
    const QString c = dir.filePath(QStringLiteral("C"));
    QVERIFY(writeFile(a + QStringLiteral("/ParGen.xml"), parGenXml()));
    QVERIFY(writeFile(a + QStringLiteral("/sdo.xml"), sdoXml()));
    QVERIFY(writeFile(b + QStringLiteral("/ParGen.xml"), parGenXml()));
    QVERIFY(writeFile(b + QStringLiteral("/sdo.xml"), sdoXml()));
    QVERIFY(writeFile(c + QStringLiteral("/ParGen.xml"), parGenXml({{"Ser_Prot", "1"}})));
    // C differs in Ser_Prot and writes the second row's high address as "$2" instead of "2".
    QVERIFY(writeFile(c + QStringLiteral("/sdo.xml"), sdoXml({{"1", "0", "1"}, {"2", "$2", "3"}})));

    Run r = runCli({QStringLiteral("diff"), a, b});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QByteArray("The configurations are equal.\n"));

    r = runCli({QStringLiteral("diff"), a, c});
    QCOMPARE(r.code, 1);
    // A value spelled differently is still listed, marked as the same value, and the last line
    // says whether compiled bank files would differ.
    QCOMPARE(QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts),
             (QStringList{
                 "Modbus Slave / Protocol: 0 (Modbus RTU) | 1 (Modbus ASCII)",
                 "DeviceNet IN --> Modbus Read, line 2, Address DeviceNet High: 2 | $2  [same value, spelled differently]",
                 "The images would differ: bank.bin, bank2.bin",
             }));

    // One reference, several others: each under its name, the worst status.
    r = runCli({QStringLiteral("diff"), a, b, c, dir.filePath(QStringLiteral("absent"))});
    // The absent folder raises the whole run to 2, while B and C are still compared.
    QCOMPARE(r.code, 2);
    const QString out = QString::fromUtf8(r.out);
    QVERIFY2(out.contains(b + QStringLiteral(": The configurations are equal.")), qPrintable(out));
    QVERIFY2(out.contains(c + QStringLiteral(": Modbus Slave / Protocol")), qPrintable(out));
    QVERIFY2(r.err.contains("absent does not exist"), r.err);
}

void TestCli::diffJson()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("A"));
    const QString b = dir.filePath(QStringLiteral("B"));
    QVERIFY(writeFile(a + QStringLiteral("/ParGen.xml"), parGenXml()));
    QVERIFY(writeFile(a + QStringLiteral("/sdo.xml"), sdoXml()));
    // "$10" against "1" is a real difference; the third DeviceNet_IN row exists only in B.
    QVERIFY(writeFile(b + QStringLiteral("/ParGen.xml"), parGenXml({{"Ser_ID", "$10"}})));
    QVERIFY(writeFile(b + QStringLiteral("/sdo.xml"), sdoXml({{"1", "0", "1"}, {"2", "2", "3"}, {"16", "1", "1"}})));

    const Run r = runCli({QStringLiteral("diff"), QStringLiteral("--json"), a, b});
    QCOMPARE(r.code, 1);
    QJsonParseError e;
    const QJsonObject doc = QJsonDocument::fromJson(r.out, &e).object();
    QVERIFY2(e.error == QJsonParseError::NoError, qPrintable(e.errorString()));
    QCOMPARE(doc.value("command").toString(), QStringLiteral("diff"));
    QCOMPARE(doc.value("exitStatus").toInt(), 1);
    const QJsonObject c = doc.value("comparisons")[0].toObject();
    QCOMPARE(c.value("mode").toString(), QStringLiteral("configurations"));
    QCOMPARE(c.value("status").toString(), QStringLiteral("different"));
    QCOMPARE(c.value("images").toObject().value("bank.bin").toString(), QStringLiteral("differ"));
    const QJsonArray d = c.value("differences").toArray();
    QCOMPARE(d.size(), 2);
    const QJsonObject p = d[0].toObject();
    QCOMPARE(p.value("path").toString(), QStringLiteral("ParGen.xml/Ser_ID"));
    QCOMPARE(p.value("label").toString(), QStringLiteral("Modbus Slave / ID Device"));
    QCOMPARE(p.value("a").toString(), QStringLiteral("1"));
    QCOMPARE(p.value("b").toString(), QStringLiteral("$10"));
    QCOMPARE(p.value("kind").toString(), QStringLiteral("value"));
    // affectsImages is true: this difference changes the compiled bank files.
    QCOMPARE(p.value("affectsImages").toBool(), true);
    const QJsonObject row = d[1].toObject();
    QCOMPARE(row.value("path").toString(), QStringLiteral("sdo.xml/DeviceNet_IN/3"));
    QCOMPARE(row.value("kind").toString(), QStringLiteral("onlyInB"));
    QCOMPARE(row.value("a").toString(), QStringLiteral("(no row)"));
    // The added row's fields joined by " | ", its empty mnemonic last.
    QCOMPARE(row.value("b").toString(), QStringLiteral("16 | 1 | 1 | "));
}

void TestCli::diffBankFiles()
{
    QTemporaryDir dir;
    const QString conf = makeConfig(dir, parGenXml(), sdoXml());
    const QString bin = conf + QStringLiteral("/bin");

    // Never compiled: stale, both files missing.
    Run r = runCli({QStringLiteral("diff"), QStringLiteral("--bin"), conf});
    // Without bank files, each side shows the size expected against "(no file)".
    QCOMPARE(r.code, 1);
    QCOMPARE(QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts),
             (QStringList{"bank.bin: 42 bytes | (no file)", "bank2.bin: 8192 bytes | (no file)",
                          "The bank files are stale."}));

    QCOMPARE(runCli({QStringLiteral("compile"), conf}).code, 0);
    // A configuration and its bin folder may be given in either order; here the sources come
    // first.
    r = runCli({QStringLiteral("diff"), conf, bin});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QByteArray("The bank files are up to date.\n"));

    // Changed after the compile: the bank files are stale, decoded to names;
    // the bin folder given first takes side A.
    QVERIFY(writeFile(conf + QStringLiteral("/ParGen.xml"), parGenXml({{"Ser_Par", "1"}})));
    r = runCli({QStringLiteral("diff"), bin, conf});
    QCOMPARE(r.code, 1);
    // One change in ParGen.xml shows once in bank.bin, twice in bank2.bin, and in its checksum.
    QCOMPARE(QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts),
             (QStringList{"bank.bin Ser_Par: 2 (ODD) | 1 (EVEN)", "bank2.bin Serial_Parity: 1 (odd) | 2 (even)",
                          "bank2.bin Serial2_Parity: 1 (odd) | 2 (even)",
                          "bank2.bin Checksum: 3627 (verified) | 3629 (verified)", "The bank files are stale."}));

    const Run j = runCli({QStringLiteral("diff"), QStringLiteral("--bin"), QStringLiteral("--json"), conf});
    QCOMPARE(j.code, 1);
    const QJsonObject c = QJsonDocument::fromJson(j.out).object().value("comparisons")[0].toObject();
    QCOMPARE(c.value("mode").toString(), QStringLiteral("bankFiles"));
    QCOMPARE(c.value("bankFiles").toString(), QStringLiteral("stale"));
    QCOMPARE(c.value("differences")[0].toObject().value("path").toString(), QStringLiteral("bank.bin/Ser_Par"));
    // With --bin, side a is taken from the configuration's sources: the raw value 1, without its
    // name.
    QCOMPARE(c.value("differences")[0].toObject().value("a").toString(), QStringLiteral("1"));

    // Two bin folders cannot be compared here.
    r = runCli({QStringLiteral("diff"), bin, bin});
    // Two bin folders: usage error, exit 2.
    QCOMPARE(r.code, 2);
}

namespace {

// Text of a PDF, by poppler's pdftotext; null when the tool is missing.
QString pdfText(const QString &pdf)
{
    // -layout keeps columns in place and "-" sends the text to standard output; a failed run or
    // one over 30 seconds gives a null string.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The page count from pdfinfo's "Pages:" line; -1 when the tool fails or prints no such line.
int pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return -1;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

} // namespace

void TestCli::sheet()
{
    // A missing tool fails the test rather than skipping it.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext (poppler-utils) is missing: scripts/setup installs it");
    QTemporaryDir dir;
    // Angle brackets in the folder name and escaped markup in the mnemonic must both come out on
    // the sheet as literal text.
    const QString conf = dir.filePath(QStringLiteral("Line 7 <west>"));
    QVERIFY(writeFile(conf + QStringLiteral("/ParGen.xml"), parGenXml({{"Eth_EN_GAT", "1"}})));
    QVERIFY(writeFile(conf + QStringLiteral("/sdo.xml"),
                      sdoXmlRaw(QStringLiteral("<row Address=\"40001\" Add_DeviceNet_Hi=\"1\" Add_DeviceNet_Lo=\"2\" "
                                               "Mnemonic=\"Tank &lt;b&gt;level&lt;/b&gt;\"/>"),
                                QString())));
    QVERIFY(writeFile(conf + QStringLiteral("/bin/bank.bin"), "stale"));
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    Run r = runCli({QStringLiteral("sheet"), conf, QStringLiteral("-o"), pdf});
    QCOMPARE(r.code, 0);
    // Standard output names the PDF and its page count.
    QCOMPARE(r.out, (pdf + QStringLiteral(": 2 pages\n")).toUtf8());
    QCOMPARE(pdfPages(pdf), 2);
    const QString text = pdfText(pdf);
    const QString flat = text.simplified();
    for (const QString &expected : {
             QStringLiteral("Commissioning Sheet"),
             QStringLiteral("Configuration Line 7 <west>"),
             QStringLiteral("Program Version 2.003"),
             QStringLiteral("Modbus Slave Parity ODD"),
             QStringLiteral("DeviceNet Slave Number Byte IN 4"),
             QStringLiteral("IP ADDRESS 192.168.0.10"),
             QStringLiteral("GATEWAY 192.168.0.1 (enabled)"),
             QStringLiteral("DeviceNet IN --> Modbus Read"),
             QStringLiteral("40001 1 2 Tank <b>level</b>"),
             QStringLiteral("Modbus Write --> DeviceNet OUT"),
             QStringLiteral("(no rows)"),
             // Recompiled: the stale bank.bin in bin does not count.
             QStringLiteral("bank.bin 30 bytes"),
             QStringLiteral("bank2.bin 8192 bytes"),
             QStringLiteral("Signatures"),
             QStringLiteral("Commissioned by"),
             QStringLiteral("Page 2 of 2"),
         })
        QVERIFY2(flat.contains(expected), qPrintable(expected + QStringLiteral("\n---\n") + text));
    QVERIFY(!flat.contains(QStringLiteral("stale")));

    // The largest map runs over many pages, each with its page number.
    const QString big = dir.filePath(QStringLiteral("Big"));
    // numberedRows(455) fills both lists to the 455 rows that DN_NB_IN and DN_NB_OUT declare.
    QVERIFY(writeFile(big + QStringLiteral("/ParGen.xml"), parGenXml({{"DN_NB_IN", "455"}, {"DN_NB_OUT", "455"}})));
    QVERIFY(writeFile(big + QStringLiteral("/sdo.xml"), sdoXml(numberedRows(455), numberedRows(455))));
    QVERIFY(QDir::setCurrent(dir.path()));
    // absent makes the run exit 1, while both real sheets are still written.
    r = runCli({QStringLiteral("sheet"), big, conf, dir.filePath(QStringLiteral("absent"))});
    QCOMPARE(r.code, 1);
    const int pages = pdfPages(dir.filePath(QStringLiteral("Big.pdf")));
    QVERIFY2(pages > 10, qPrintable(QString::number(pages)));
    const QString bigText = pdfText(dir.filePath(QStringLiteral("Big.pdf")));
    QVERIFY(bigText.contains(QStringLiteral("Page %1 of %1").arg(pages)));
    QVERIFY(bigText.contains(QStringLiteral("40454")));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("Line 7 <west>.pdf"))));
    QVERIFY(r.err.contains("absent"));

    // Two configurations of one name: the second sheet would overwrite the
    // first, so it is refused.
    const QString twin = dir.filePath(QStringLiteral("other/Big"));
    QVERIFY(writeFile(twin + QStringLiteral("/ParGen.xml"), parGenXml()));
    r = runCli({QStringLiteral("sheet"), big, twin});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("already the sheet of another folder named Big"), r.err);
    // Big.pdf keeps the first sheet's page count: the refused second one wrote nothing.
    QCOMPARE(pdfPages(dir.filePath(QStringLiteral("Big.pdf"))), pages); // the first one's
}

// The sheet's paper: the locale's (LC_ALL, LC_PAPER, LANG in that order)
// unless --paper says; and every address also in decimal.
void TestCli::sheetPaper_data()
{
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("size");
    // Page sizes as pdfinfo prints them, in points, for A4 and Letter.
    const QString a4 = QStringLiteral("595 x 842 pts"), letter = QStringLiteral("612 x 792 pts");
    QTest::newRow("US locale") << QStringList{"LC_PAPER=en_US.UTF-8"} << QStringList{} << letter;
    // Letter from LANG alone, with neither LC_PAPER nor LC_ALL set.
    QTest::newRow("Canada, French") << QStringList{"LANG=fr_CA.UTF-8"} << QStringList{} << letter;
    QTest::newRow("German locale") << QStringList{"LC_PAPER=de_DE.UTF-8"} << QStringList{} << a4;
    QTest::newRow("LC_ALL wins") << QStringList{"LC_ALL=en_GB.UTF-8", "LC_PAPER=en_US.UTF-8"} << QStringList{} << a4;
    // The C locale gives A4.
    QTest::newRow("C locale") << QStringList{"LC_PAPER=C"} << QStringList{} << a4;
    QTest::newRow("--paper a4 under US") << QStringList{"LC_PAPER=en_US.UTF-8"} << QStringList{"--paper", "a4"} << a4;
    // "Letter" with a capital is accepted.
    QTest::newRow("--paper letter") << QStringList{"LC_PAPER=de_DE.UTF-8"} << QStringList{"--paper", "Letter"} << letter;
    // legal is refused: the empty size marks a usage error.
    QTest::newRow("--paper legal") << QStringList{} << QStringList{"--paper", "legal"} << QString();
}

void TestCli::sheetPaper()
{
    QFETCH(QStringList, env);
    QFETCH(QStringList, args);
    QFETCH(QString, size);
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        QFAIL("pdfinfo (poppler-utils) is missing: scripts/setup installs it");
    QTemporaryDir dir;
    const QString conf = dir.filePath(QStringLiteral("Conf"));
    QVERIFY(writeFile(conf + QStringLiteral("/ParGen.xml"), parGenXml({{"DN_NB_IN", "455"}})));
    QVERIFY(writeFile(conf + QStringLiteral("/sdo.xml"),
                      sdoXmlRaw(QStringLiteral("<row Address=\"$E77E\" Add_DeviceNet_Hi=\"0x10\" Add_DeviceNet_Lo=\"2\" Mnemonic=\"A\"/>"
                                               "<row Address=\"0xd1e4\" Add_DeviceNet_Hi=\"3\" Add_DeviceNet_Lo=\"4\" Mnemonic=\"B\"/>"
                                               "<row Address=\"053667\" Add_DeviceNet_Hi=\"5\" Add_DeviceNet_Lo=\"6\" Mnemonic=\"C\"/>"),
                                QString())));
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // All three locale variables are cleared first, so only the row's settings decide.
    for (const char *v : {"LC_ALL", "LC_PAPER", "LANG"})
        e.remove(QString::fromLatin1(v));
    for (const QString &kv : env)
        e.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
    p.setProcessEnvironment(e);
    // Started directly, not through runCli, so that this environment is the one used.
    p.start(binDir() + QStringLiteral("/ru40517-cli"), QStringList{QStringLiteral("sheet"), conf, QStringLiteral("-o"), pdf} + args);
    QVERIFY(p.waitForFinished(30000));
    if (size.isEmpty()) {
        // A refused paper exits 2 and no file is made.
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardError().contains("--paper takes a4 or letter, not legal"));
        QVERIFY(!QFileInfo::exists(pdf));
        return;
    }
    QCOMPARE(p.exitCode(), 0);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished(30000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY2(out.simplified().contains(QStringLiteral("Page size: ") + size), qPrintable(out));
    const QString flat = pdfText(pdf).simplified();
    // Each address also shown in decimal in brackets: $E77E as 59262, 0xd1e4 as 53732, and 053667,
    // with its leading zero, read as decimal 53667.
    for (const char *row : {"1 $E77E (59262) 0x10 (16) 2 A", "2 0xd1e4 (53732) 3 4 B", "3 053667 (53667) 5 6 C"})
        QVERIFY2(flat.contains(QString::fromUtf8(row)), qPrintable(flat));
}

// The sheet comes from a module loaded only for `sheet`: without it, or with
// a file that is no module, that command fails naming it, and the others
// still run. The module beside the program file counts, not beside a link.
void TestCli::sheetModule()
{
    QTemporaryDir dir;
    const QString conf = dir.filePath(QStringLiteral("Conf"));
    QVERIFY(writeFile(conf + QStringLiteral("/ParGen.xml"), parGenXml()));
    QVERIFY(writeFile(conf + QStringLiteral("/sdo.xml"), sdoXml()));
    const QString lone = dir.filePath(QStringLiteral("lone"));
    QVERIFY(QDir().mkpath(lone));
    // A copy of the program alone in a folder, with no module beside it.
    const QString program = lone + QStringLiteral("/ru40517-cli");
    QVERIFY(QFile::copy(binDir() + QStringLiteral("/ru40517-cli"), program));
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));

    CliRun r = runProgram(program, {QStringLiteral("sheet"), conf, QStringLiteral("-o"), pdf});
    QCOMPARE(r.code, 1);
    // The message lists the folders searched, the program's own first.
    QVERIFY2(r.err.startsWith("The commissioning sheet needs the module ru40517-sheet.so, which is in none of: "
                              + lone.toUtf8() + ", "),
             r.err);
    QVERIFY(!QFileInfo::exists(pdf));
    // Other commands still work without the module.
    QCOMPARE(runProgram(program, {QStringLiteral("check"), conf}).code, 0);

    // A file of the module's name that is no shared library.
    QVERIFY(writeFile(lone + QStringLiteral("/ru40517-sheet.so"), "not a library"));
    r = runProgram(program, {QStringLiteral("sheet"), conf, QStringLiteral("-o"), pdf});
    QCOMPARE(r.code, 1);
    // The error names the module by its path, not by a /proc/self/fd path.
    QVERIFY2(r.err.startsWith("Cannot load the sheet module " + lone.toUtf8() + "/ru40517-sheet.so: ")
                 && !r.err.contains("/proc/self/fd"),
             r.err);
    QVERIFY(!QFileInfo::exists(pdf));

    // A module others may change, or that belongs to another user, is not
    // run; the real one beside the copied program is.
    const QString module = lone + QStringLiteral("/ru40517-sheet.so");
    QVERIFY(QFile::remove(module));
    QVERIFY(QFile::copy(binDir() + QStringLiteral("/ru40517-sheet.so"), module));
    // Owner rwx, group rw, others r-x: mode 0765, which the message reports as group-writable.
    QVERIFY(QFile::setPermissions(module, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::WriteGroup | QFile::ReadOther | QFile::ExeOther));
    r = runProgram(program, {QStringLiteral("sheet"), conf, QStringLiteral("-o"), pdf});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.startsWith("The sheet module " + module.toUtf8() + " is not loaded: other users may change it (mode 0765)"),
             r.err);
    QVERIFY(!QFileInfo::exists(pdf));
    // Group write removed, leaving 0745, so only the owner check can still refuse it.
    QVERIFY(QFile::setPermissions(module, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::ReadOther | QFile::ExeOther));
    // Changing the owner needs root; as root the module goes to uid 65534 and is given back to
    // root afterwards.
    if (::geteuid() == 0) {
        QCOMPARE(::chown(QFile::encodeName(module).constData(), 65534, 65534), 0);
        r = runProgram(program, {QStringLiteral("sheet"), conf, QStringLiteral("-o"), pdf});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("is not loaded: it belongs to another user (uid 65534)"), r.err);
        QCOMPARE(::chown(QFile::encodeName(module).constData(), 0, 0), 0);
    }
    // Exactly the file checked is loaded, never one from a subfolder.
    QVERIFY(writeFile(lone + QStringLiteral("/haswell/ru40517-sheet.so"), "not a library"));
    // Broken modules in subfolders must not be picked up: the run succeeds with the real module
    // beside the program.
    QVERIFY(writeFile(lone + QStringLiteral("/x86-64-v3/ru40517-sheet.so"), "not a library"));
    r = runProgram(program, {QStringLiteral("sheet"), conf, QStringLiteral("-o"), pdf});
    QVERIFY2(r.code == 0, r.err);
    QVERIFY(QFile::remove(pdf));

    // A link to the built program finds the module beside the program.
    const QString link = lone + QStringLiteral("/linked-cli");
    QVERIFY(QFile::link(binDir() + QStringLiteral("/ru40517-cli"), link));
    r = runProgram(link, {QStringLiteral("sheet"), conf, QStringLiteral("-o"), pdf});
    QVERIFY2(r.code == 0, r.err);
    QVERIFY(QFileInfo(pdf).size() > 0);
}

namespace {

// A copy of the program with `module` beside it, in `dir`/lone.
QString programWithModule(const QTemporaryDir &dir, const QByteArray &module)
{
    // Empty when copying the program or writing the module fails; the callers check for that.
    const QString lone = dir.filePath(QStringLiteral("lone"));
    QDir().mkpath(lone);
    const QString program = lone + QStringLiteral("/ru40517-cli");
    if (!QFile::copy(binDir() + QStringLiteral("/ru40517-cli"), program) || !writeFile(lone + QStringLiteral("/ru40517-sheet.so"), module))
        return {};
    // Owner-only mode, so the mode check is not what refuses the module and only its content is
    // under test.
    QFile::setPermissions(lone + QStringLiteral("/ru40517-sheet.so"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return program;
}

} // namespace

void TestCli::sheetModuleDamaged_data()
{
    QTest::addColumn<int>("keep"); // bytes of the real module kept; negative: cut that many from its end
    QTest::addColumn<QByteArray>("why");
    // 64 bytes keep only the ELF header.
    QTest::newRow("the ELF header alone") << 64 << QByteArray("program headers lie beyond its end");
    QTest::newRow("cut in half") << -2 << QByteArray("cut short: segment");
    QTest::newRow("last byte missing") << -1 << QByteArray("cut short: segment");
    // Ten bytes are too short to be recognised as ELF at all.
    QTest::newRow("a few bytes") << 10 << QByteArray("not an ELF file");
}

// A module cut short would be mapped beyond its end, and the first touch of
// that page would kill the program: it is refused with a message instead.
void TestCli::sheetModuleDamaged()
{
    QFETCH(int, keep);
    QFETCH(QByteArray, why);
    QByteArray module = readFile(binDir() + QStringLiteral("/ru40517-sheet.so"));
    // The real module must be over 100000 bytes, so the cuts below fall inside it.
    QVERIFY(module.size() > 100000);
    // The end of the file holds no segment when section headers or debug
    // information follow the last one; cut into the last loaded segment.
    if (keep < 0) {
        QProcess readelf;
        // readelf -lW prints one program header per line; in LOAD lines the second field is the
        // file offset and the fifth the size in the file.
        readelf.start(QStringLiteral("readelf"), {QStringLiteral("-lW"), binDir() + QStringLiteral("/ru40517-sheet.so")});
        QVERIFY(readelf.waitForFinished(10000));
        qint64 end = 0;
        for (const QByteArray &line : readelf.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() > 5 && f[0] == "LOAD")
                end = std::max(end, f[1].toLongLong(nullptr, 16) + f[4].toLongLong(nullptr, 16));
        }
        QVERIFY(end > 0);
        // -2 keeps half of that end, -1 drops only its last byte.
        module.truncate(keep == -2 ? end / 2 : end - 1);
    } else
        module.truncate(keep);
    QTemporaryDir dir;
    const QString program = programWithModule(dir, module);
    QVERIFY(!program.isEmpty());
    const QString conf = makeConfig(dir, parGenXml(), sdoXml());
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    const CliRun r = runProgram(program, {QStringLiteral("sheet"), conf, QStringLiteral("-o"), pdf});
    QCOMPARE(r.code, 1); // a message, not a signal
    QVERIFY2(r.err.startsWith("Cannot load the sheet module ") && r.err.contains(why), r.err);
    QVERIFY(!QFileInfo::exists(pdf));
}

// The folder rule looks at the file loaded: a link in a safe folder to a
// module in a folder every user may write is refused.
void TestCli::sheetModuleLinkedFromElsewhere()
{
    QTemporaryDir dir;
    // The placeholder is replaced by a link below, so its content never matters.
    const QString program = programWithModule(dir, "placeholder");
    QVERIFY(!program.isEmpty());
    const QString open = dir.filePath(QStringLiteral("open"));
    QVERIFY(QDir().mkpath(open));
    QVERIFY(QFile::copy(binDir() + QStringLiteral("/ru40517-sheet.so"), open + QStringLiteral("/ru40517-sheet.so")));
    // The folder holding the real module is made writable by every user.
    QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    const QString beside = QFileInfo(program).path() + QStringLiteral("/ru40517-sheet.so");
    QVERIFY(QFile::remove(beside));
    // The module beside the program becomes a link into that open folder.
    QVERIFY(QFile::link(open + QStringLiteral("/ru40517-sheet.so"), beside));
    const QString conf = makeConfig(dir, parGenXml(), sdoXml());
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    const CliRun r = runProgram(program, {QStringLiteral("sheet"), conf, QStringLiteral("-o"), pdf});
    QCOMPARE(r.code, 1);
    // The refusal names the folder of the link's target, not the folder of the link.
    QVERIFY2(r.err.contains("every user may replace it in its folder " + open.toUtf8()), r.err);
    QVERIFY(!QFileInfo::exists(pdf));
}

void TestCli::outputFileRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("target"); // inside the configuration "Conf"; "@" starts a link there to the rest
    QTest::addColumn<QByteArray>("why");
    // Both commands that write a named file get the same six rows.
    for (const char *command : {"sheet", "export"}) {
        const QString c = QLatin1String(command);
        QTest::addRow("%s over ParGen.xml", command) << c << "Conf/ParGen.xml" << QByteArray("configuration's own file");
        QTest::addRow("%s over sdo.xml", command) << c << "Conf/sdo.xml" << QByteArray("configuration's own file");
        QTest::addRow("%s over bank2.bin", command) << c << "Conf/bin/bank2.bin" << QByteArray("in the bin folder of the configuration");
        QTest::addRow("%s as a new file in bin", command) << c << "Conf/bin/new.out" << QByteArray("in the bin folder");
        QTest::addRow("%s over another configuration's sdo.xml", command) << c << "Other/sdo.xml" << QByteArray("own file");
        // out.pdf is a new link to the compiled bank.bin, so writing through it would change the
        // bin folder.
        QTest::addRow("%s through a link to bank.bin", command) << c << "@out.pdf>Conf/bin/bank.bin" << QByteArray("bin folder");
    }
}

// A file named for output is never one of a configuration's own files.
void TestCli::outputFileRefused()
{
    QFETCH(QString, command);
    QFETCH(QString, target);
    QFETCH(QByteArray, why);
    QTemporaryDir dir;
    const QString conf = makeConfig(dir, parGenXml(), sdoXml());
    QCOMPARE(runCli({QStringLiteral("compile"), conf}).code, 0);
    QVERIFY(writeFile(dir.filePath(QStringLiteral("Other/sdo.xml")), sdoXml()));
    QString path = dir.filePath(target);
    // An "@" target is split at ">" into the link's name and what it points to.
    if (target.startsWith(u'@')) {
        const QStringList parts = target.mid(1).split(u'>');
        path = dir.filePath(parts[0]);
        QVERIFY(QFile::link(dir.filePath(parts[1]), path));
    }
    Decoy whole(dir.path()); // everything below the folder
    const QByteArray before = whole.fingerprint();
    // sheet names its output with -o; export takes it as its second operand.
    const Run r = command == u"sheet" ? runCli({command, conf, QStringLiteral("-o"), path}) : runCli({command, conf, path});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(why), r.err);
    // Nothing below the temporary folder has changed.
    QCOMPARE(whole.fingerprint(), before);
}

// "-" is standard output, for a pipe; never a file of that name.
void TestCli::dashIsStandardOutput()
{
    QTemporaryDir dir;
    const QString conf = makeConfig(dir, parGenXml(), sdoXml());
    // With this as the current folder, a dash taken as a name would leave a file "-" here.
    QVERIFY(QDir::setCurrent(dir.path()));
    Run r = runCli({QStringLiteral("export"), conf, QStringLiteral("-")});
    QCOMPARE(r.code, 0);
    // CSV header of quoted fields, ended by CR LF.
    QVERIFY(r.out.startsWith("\"List\",\"Address\",\"DeviceNet High\",\"DeviceNet Low\",\"Mnemonic\"\r\n"));
    r = runCli({QStringLiteral("sheet"), conf, QStringLiteral("-o"), QStringLiteral("-")});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.startsWith("%PDF-"));
    QVERIFY(r.err.isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("-"))));
    // Several sheets do not go to one stream.
    r = runCli({QStringLiteral("sheet"), conf, conf, QStringLiteral("-o"), QStringLiteral("-")});
    // Two sheets to standard output is a usage error.
    QCOMPARE(r.code, 2);
}

void TestCli::standardOutputFull_data()
{
    QTest::addColumn<QStringList>("args"); // "CONF": a configuration with a fault
    QTest::newRow("version") << QStringList{"--version"};
    QTest::newRow("check") << QStringList{"check", "CONF"};
    QTest::newRow("check --json") << QStringList{"check", "--json", "CONF"};
    QTest::newRow("export to -") << QStringList{"export", "CONF", "-"};
}

// Lines that never reached the disk are a failure, whatever the command
// found.
void TestCli::standardOutputFull()
{
    QFETCH(QStringList, args);
    // /dev/full refuses every write as out of space; without it the test cannot run.
    if (!QFileInfo(QStringLiteral("/dev/full")).exists())
        QSKIP("no /dev/full here");
    QTemporaryDir dir;
    // The configuration has a fault, so check exits 1 anyway; --version and export normally
    // succeed, so their exit 1 comes from the failed write.
    const QString conf = makeConfig(dir, parGenXml({{"DN_ID", "64"}}), sdoXml());
    args.replaceInStrings(QStringLiteral("CONF"), conf);
    QProcess p;
    p.setStandardOutputFile(QStringLiteral("/dev/full"));
    p.start(binDir() + QStringLiteral("/ru40517-cli"), args);
    QVERIFY(p.waitForFinished(30000));
    // The program ends by itself, not killed by a signal.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(p.readAllStandardError().endsWith("ru40517-cli: writing standard output failed: No space left on device\n"),
             qPrintable(args.join(u' ')));
}

// A folder from an archive made on Windows: named as such, not missing.
void TestCli::folderNameNotUtf8()
{
    QTemporaryDir dir;
    // A lone byte 0xE9 ends the name, so the name is not valid UTF-8.
    const QByteArray name = QFile::encodeName(dir.path()) + "/Conf\xe9";
    // Made through mkdir with the raw bytes, since QDir would go through a QString.
    QCOMPARE(::mkdir(name.constData(), 0755), 0);
    QProcess p;
    p.setProgram(binDir() + QStringLiteral("/ru40517-cli"));
    // The name goes as raw bytes through a shell, as a glob would pass it.
    p.setProgram(QStringLiteral("/bin/sh"));
    // $0 is the CLI and $1 the folder; the shell expands Conf* to the raw name, and exec replaces
    // the shell, so the exit code is the CLI's.
    p.setArguments({QStringLiteral("-c"), QStringLiteral("exec \"$0\" check \"$1\"/Conf*"), binDir() + QStringLiteral("/ru40517-cli"),
                    dir.path()});
    p.start();
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 1);
    const QByteArray err = p.readAllStandardError();
    ::rmdir(name.constData()); // beyond QTemporaryDir, which goes by texts
    // The byte is shown as \xE9 and the fault says why, instead of reporting the folder missing.
    QVERIFY2(err.contains("Conf\\xE9: the name is not valid UTF-8"), err.constData());
    QVERIFY(!err.contains("does not exist"));
}

void TestCli::controlCharactersShownAsCodes_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name");     // of the folder named on the command line
    QTest::addColumn<QString>("mnemonic"); // of a row that differs from the other folder's
    QTest::addColumn<QByteArray>("shown");
    // The folder name carries ESC and BEL, which must come out as \x1B and \x07.
    QTest::newRow("escape in a folder name") << "check" << QStringLiteral("x\x1b]0;owned\x07") << QString()
                                             << QByteArray("x\\x1B]0;owned\\x07");
    // A C1 control, U+009B, inside a mnemonic that diff prints.
    QTest::newRow("C1 control in a mnemonic") << "diff" << QStringLiteral("Conf") << QStringLiteral("a\u009b2Jb")
                                              << QByteArray("a\\x9B2Jb");
}

// What the CLI prints of a file or a name cannot retitle, clear or colour the
// terminal: control characters come out as visible codes.
void TestCli::controlCharactersShownAsCodes()
{
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(QString, mnemonic);
    QFETCH(QByteArray, shown);
    QTemporaryDir dir;
    const QString conf = dir.filePath(name);
    QStringList args{command, conf};
    // For diff, a second folder with the same row but an empty mnemonic makes the mnemonic the
    // difference printed.
    if (command == u"diff") {
        QVERIFY(writeFile(conf + QStringLiteral("/sdo.xml"),
                          sdoXmlRaw(QStringLiteral("<row Address=\"1\" Add_DeviceNet_Hi=\"0\" Add_DeviceNet_Lo=\"1\" Mnemonic=\"%1\"/>")
                                        .arg(mnemonic),
                                    QString())));
        const QString other = dir.filePath(QStringLiteral("Other"));
        QVERIFY(writeFile(other + QStringLiteral("/sdo.xml"), sdoXmlRaw(QStringLiteral("<row Address=\"1\" Add_DeviceNet_Hi=\"0\" "
                                                                                       "Add_DeviceNet_Lo=\"1\" Mnemonic=\"\"/>"),
                                                                        QString())));
        args << other;
    }
    const Run r = runCli(args);
    // Exit 1 in both rows: check fails on a folder that was never made, and diff finds a
    // difference.
    QVERIFY(r.code == 1);
    const QByteArray all = r.out + r.err;
    QVERIFY2(all.contains(shown), all.constData());
    // Every byte of either stream must be printable, a newline or a tab.
    for (char c : all)
        QVERIFY2(uchar(c) >= 0x20 || c == '\n' || c == '\t', all.toHex(' ').constData());
    QVERIFY2(!all.contains("\xc2\x9b"), all.constData()); // U+009B in UTF-8
}

// No GUI objects are needed: the CLI runs in child processes.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
