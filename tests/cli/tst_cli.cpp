// The command-line tool, run as a process the way scripts run it.
#include "configfixture.h"
#include "hostilefiles.h"
#include "testutil.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace ru::test;

namespace {

struct Run {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

Run runCli(const QStringList &args)
{
    QProcess p;
    p.start(binDir() + QStringLiteral("/ru40517-cli"), args);
    Run r;
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.code = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// A configuration folder; a null file is not written.
QString makeConfig(const QTemporaryDir &dir, const QByteArray &parGen, const QByteArray &sdo)
{
    const QString d = dir.filePath(QStringLiteral("Conf"));
    QDir().mkpath(d);
    if (!parGen.isNull())
        writeFile(d + QStringLiteral("/ParGen.xml"), parGen);
    if (!sdo.isNull())
        writeFile(d + QStringLiteral("/sdo.xml"), sdo);
    return d;
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versionAndHelp();
    void usageErrors_data();
    void usageErrors();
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
};

void TestCli::versionAndHelp()
{
    Run r = runCli({QStringLiteral("--version")});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QByteArray("2.003\n"));
    QVERIFY(r.err.isEmpty());
    r = runCli({QStringLiteral("--help")});
    QCOMPARE(r.code, 0);
    for (const char *part : {"compile DIR", "check DIR", "inspect FILE", "--version"})
        QVERIFY2(r.out.contains(part), part);
}

void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"build", "x"};
    QTest::newRow("unknown option") << QStringList{"-v"};
    QTest::newRow("compile without folder") << QStringList{"compile"};
    QTest::newRow("check with two folders") << QStringList{"check", "a", "b"};
    QTest::newRow("inspect without file") << QStringList{"inspect"};
    QTest::newRow("version with argument") << QStringList{"--version", "x"};
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, args);
    const Run r = runCli(args);
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY(r.err.contains("--help"));
}

void TestCli::compile()
{
    QTemporaryDir dir;
    const QString conf = makeConfig(dir, parGenXml(), sdoXml());
    // No bin folder yet: it is made.
    Run r = runCli({QStringLiteral("compile"), conf});
    QCOMPARE(r.code, 0);
    QVERIFY(r.err.isEmpty());
    QCOMPARE(readFile(conf + QStringLiteral("/bin/bank.bin")).toHex(' '), kReferenceBank1.toHex(' '));
    QCOMPARE(readFile(conf + QStringLiteral("/bin/bank2.bin")).toHex(), referenceBank2().toHex());

    // Only one of the two files: the other's defaults.
    QVERIFY(QFile::remove(conf + QStringLiteral("/ParGen.xml")));
    QVERIFY(writeFile(conf + QStringLiteral("/sdo.xml"), sdoXml({}, {})));
    r = runCli({QStringLiteral("compile"), conf});
    QCOMPARE(r.code, 0);
    QCOMPARE(readFile(conf + QStringLiteral("/bin/bank.bin")), hexBytes("08 00 00 00 08 00 00 00 00 00 00 00"));
    QCOMPARE(readFile(conf + QStringLiteral("/bin/bank2.bin")).toHex(), emptyConfigurationBank2().toHex());
}

void TestCli::compileErrorTouchesNothing()
{
    QTemporaryDir dir;
    const QString conf = makeConfig(dir, parGenXml(), sdoXml({{"1", "0", "1"}, {"2", "two", "3"}}));
    Run r = runCli({QStringLiteral("compile"), conf});
    QCOMPARE(r.code, 1);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY2(r.err.contains(QDir::toNativeSeparators(conf + QStringLiteral("/sdo.xml")).toLocal8Bit()), r.err);
    QVERIFY2(r.err.contains("\"two\""), r.err);
    QVERIFY(!QFileInfo::exists(conf + QStringLiteral("/bin")));

    // Bank files already there stay as they were.
    QVERIFY(writeFile(conf + QStringLiteral("/bin/bank.bin"), "old 1"));
    QVERIFY(writeFile(conf + QStringLiteral("/bin/bank2.bin"), "old 2"));
    r = runCli({QStringLiteral("compile"), conf});
    QCOMPARE(r.code, 1);
    QCOMPARE(readFile(conf + QStringLiteral("/bin/bank.bin")), QByteArray("old 1"));
    QCOMPARE(readFile(conf + QStringLiteral("/bin/bank2.bin")), QByteArray("old 2"));
}

void TestCli::compileCannotWrite()
{
    QTemporaryDir dir;
    const QString conf = makeConfig(dir, parGenXml(), sdoXml());
    QVERIFY(writeFile(conf + QStringLiteral("/bin"), "a file where the folder goes"));
    Run r = runCli({QStringLiteral("compile"), conf});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QDir::toNativeSeparators(conf + QStringLiteral("/bin/bank.bin")).toLocal8Bit()), r.err);

    QVERIFY2(r.err.contains("bin is a file, not a folder"), r.err);

    // A link in place of a bank file: refused, its target untouched.
    Decoy decoy(dir.filePath(QStringLiteral("outside")));
    const QByteArray before = decoy.fingerprint();
    QVERIFY(QFile::remove(conf + QStringLiteral("/bin")));
    QVERIFY(plantHostile(conf + QStringLiteral("/bin/bank.bin"), Hostile::LinkOutside, &decoy));
    r = runCli({QStringLiteral("compile"), conf});
    QCOMPARE(r.code, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(QDir::toNativeSeparators(conf + QStringLiteral("/bin/bank.bin: it is a symbolic link"))
                                .toLocal8Bit()),
             r.err);
    QCOMPARE(decoy.fingerprint(), before);
    QVERIFY(!QFileInfo::exists(conf + QStringLiteral("/bin/bank2.bin")));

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
    const QByteArray none;

    QTest::newRow("reference passes") << parGenXml() << sdoXml() << QStringList{};
    QTest::newRow("only sdo.xml") << none << sdoXml() << QStringList{};
    QTest::newRow("every fault of both checks")
        << parGenXml({{"Ser_ID", "0"}, {"Eth_IP1", "300"}, {"Eth_SUB4", "x"}})
        << sdoXml({{"65536", "0", "1"}, {"1", "5", ""}}, {{"1", "0", "3"}})
        << QStringList{
               "Error Modbus Slave!! ID Device must be between 1 and 247",
               "Error Ethernet!! IP Address 1 must be between 0 and 255",
               "Error Ethernet!! SUBNET Mask 4 must be between 0 and 255",
               "Error row 1!! [DeviceNet IN --> Serial Read] Address Register must be between 0 and 65535",
               "Error row 2!! [DeviceNet IN --> Serial Read] Address DeviceNet High must be between 0 and 4",
               "Error row 2!! [DeviceNet IN --> Serial Read] Address DeviceNet Low must be between 0 and 4",
               "Error row 1!! [Serial Write --> DeviceNet OUT] Address DeviceNet Low must be between 0 and 2",
           };
    QTest::newRow("gateway checked only when used")
        << parGenXml({{"Eth_GAT1", "256"}, {"Eth_GAT4", "gw"}}) << sdoXml() << QStringList{};
    QTest::newRow("gateway used")
        << parGenXml({{"Eth_EN_GAT", "1"}, {"Eth_GAT1", "256"}}) << sdoXml()
        << QStringList{"Error Ethernet!! GATEWAY IP 1 must be between 0 and 255"};
    QTest::newRow("bounds 455 without parameters")
        << none << sdoXml({{"1", "455", "456"}}, {})
        << QStringList{"Error row 1!! [DeviceNet IN --> Serial Read] Address DeviceNet Low must be between 0 and 455"};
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
    QTest::newRow("block byte changed") << 6168 << hexBytes("02") << "the checksum is 3627, the bytes sum to 3628";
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
    bank2.replace(at, bytes.size(), bytes);
    const QString path = dir.filePath(QStringLiteral("bank2.bin"));
    QVERIFY(writeFile(path, bank2));
    const Run r = runCli({QStringLiteral("inspect"), path});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.contains(fault.toUtf8()), r.out);
}

void TestCli::inspectRefuses_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<QString>("why");
    QTest::newRow("no file") << QByteArray() << "Cannot read";
    QTest::newRow("empty") << QByteArray("") << "neither";
    QTest::newRow("text") << QByteArray("<Par_Gen></Par_Gen>") << "neither";
    QTest::newRow("bank2 one byte short") << referenceBank2().chopped(1) << "neither";
    QTest::newRow("wrong row count") << QByteArray(kReferenceBank1).replace(20, 1, "\x03") << "need 48 bytes";
    QTest::newRow("access offset 12") << QByteArray(kReferenceBank1).replace(4, 1, "\x0C") << "neither";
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
        QVERIFY(plantHostile(path, Hostile(hostile)));
    }
    FifoGuard guard({path});
    QElapsedTimer clock;
    clock.start();
    const Run r = runCli({QStringLiteral("inspect"), path});
    const qint64 took = clock.elapsed();
    QVERIFY2(!guard.readerWaited(), "the reader waited on the pipe");
    QVERIFY2(took < 1000, qPrintable(QStringLiteral("took %1 ms").arg(took)));
    QCOMPARE(r.code, 1);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(r.err, QStringLiteral("Cannot read %1: it is not a regular file\n").arg(path).toLocal8Bit());
}

void TestCli::notAConfigurationFolder_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("content"); // names below the folder; a trailing "/" makes a folder
    QTest::newRow("compile empty") << "compile" << QStringList{};
    QTest::newRow("check empty") << "check" << QStringList{};
    QTest::newRow("compile a folder of configurations") << "compile" << QStringList{"A/ParGen.xml", "B/sdo.xml"};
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
    QCOMPARE(QString::fromLocal8Bit(r.err),
             QStringLiteral("%1 is not a configuration folder: it holds neither ParGen.xml nor sdo.xml\n")
                 .arg(QDir::toNativeSeparators(folder)));
    QCOMPARE(listing(), before);
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
