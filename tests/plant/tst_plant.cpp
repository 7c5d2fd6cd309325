// Comparing configurations with each other and with bank files, the check
// of a stored configuration, and the byte usage the sheet draws.
#include "configfixture.h"
#include "core/configuration/configurationfolder.h"
#include "testutil.h"

#include "core/lang/faulttext.h"
#include "core/image/configimage.h"
#include "core/lang/stringtable.h"
#include "core/access/accesscheck.h"
#include "core/access/byteusage.h"
#include "core/access/sdo.h"
#include "core/configuration/compare.h"
#include "core/configuration/check.h"
#include "core/configuration/folder.h"
#include "core/io/paths.h"
#include "core/sheet/sheetdata.h"
#include "words/comparewords.h"
#include "words/checkwords.h"
#include "words/sheetwords.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

using namespace ru;
using namespace ru::test;

namespace {

// One map row as four strings, kept as text so rows can carry spellings such as "$10", blanks or
// non-numbers that a numeric type could not hold.
struct Row4 {
    QString address, hi, lo, mnemonic;
};

// Builds the row elements of one list by joining one element per row. Each attribute is
// HTML-escaped so a quote or ampersand stays inside its attribute. An empty list gives an empty
// string.
QString rows4(const QList<Row4> &rows)
{
    QString xml;
    for (const Row4 &r : rows)
        xml += QStringLiteral("<row Address=\"%1\" Add_DeviceNet_Hi=\"%2\" Add_DeviceNet_Lo=\"%3\" Mnemonic=\"%4\"/>")
                   .arg(r.address.toHtmlEscaped(), r.hi.toHtmlEscaped(), r.lo.toHtmlEscaped(),
                        r.mnemonic.toHtmlEscaped());
    return xml;
}

// Baseline read and write lists. Configuration A in the tests is always built from them, so B
// differs from A only where a test passes other rows.
const QList<Row4> kIn = {{"1", "0", "1", "Temperature"}, {"2", "2", "3", "Pressure"}};
const QList<Row4> kOut = {{"16", "0", "1", "Valve"}};

// With no arguments this gives the baseline map. Other rows replace one list or both before the
// two strings go to sdoXmlRaw.
QByteArray sdo(const QList<Row4> &in = kIn, const QList<Row4> &out = kOut)
{
    return sdoXmlRaw(rows4(in), rows4(out));
}

// Creates the folder name under dir and writes the two files into it. A null QByteArray skips its
// file, so tests can build folders lacking ParGen.xml or sdo.xml. An empty but non-null array
// would still write the file.
QString makeConfig(const QTemporaryDir &dir, const QString &name, const QByteArray &parGen, const QByteArray &sdoXml)
{
    const QString d = dir.filePath(name);
    QDir().mkpath(d);
    if (!parGen.isNull())
        writeFile(d + QStringLiteral("/ParGen.xml"), parGen);
    if (!sdoXml.isNull())
        writeFile(d + QStringLiteral("/sdo.xml"), sdoXml);
    return d;
}

// Returns a table fresh from reset(). The sentences the tests expect, such as the summaries and
// difference lines, are written against the texts this table holds.
StringTable english()
{
    StringTable t;
    t.reset();
    return t;
}

// Renders each error of a diff with its built-in text. The tests use it as the QVERIFY2 failure
// message and to search an error for a file name or value.
QStringList errorWords(const ConfigDiff &d)
{
    QStringList words;
    for (const Fault &f : d.errors)
        words << builtinFaultText(f);
    return words;
}

} // namespace

// Each private slot is a QtTest case. A slot ending in _data fills a row table, and QtTest runs
// the slot of the same name once per row, where QFETCH reads the columns.
class TestPlant : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void diffConfigurations_data();
    void diffConfigurations();
    void diffEqualAndFileMissing();
    void diffBankFiles_data();
    void diffBankFiles();
    void checkNamesEachFault();
    void checkReadsTheFileAsTheEditorWould_data();
    void checkReadsTheFileAsTheEditorWould();
    void folderKinds();
    void cleanPathAsQDir_data();
    void cleanPathAsQDir();
    void byteUseClasses();
    void sheetDataTakesWhatTheCompileMakes();
};

using Kind = Difference::Kind;

void TestPlant::diffConfigurations_data()
{
    // Side B's two files come from the row. Side A is always the baseline, and each row changes
    // exactly one thing from it.
    QTest::addColumn<QByteArray>("parGenB");
    QTest::addColumn<QByteArray>("sdoB");
    // The one difference expected: path, label, A, B, kind, whether it
    // reaches the images; and whether the images differ.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("affects");
    QTest::addColumn<bool>("bank1Differs");
    QTest::addColumn<bool>("bank2Differs");

    // The baseline baud value shows as "3" on side A. Changing it to 7 is a value difference that
    // reaches both images.
    QTest::newRow("one parameter")
        << parGenXml({{"Ser_Baud", "7"}}) << sdo() << "ParGen.xml/Ser_Baud"
        << "Modbus Slave / Baudrate"
        << "3"
        << "7"
        << int(Kind::Value) << true << true << true;
    // This value reaches bank2.bin but not bank.bin. So affects is true while only bank2Differs is
    // set.
    QTest::newRow("an address byte, not in bank.bin")
        << parGenXml({{"Eth_IP4", "11"}}) << sdo() << "ParGen.xml/Eth_IP4"
        << "Ethernet / IP ADDRESS 4"
        << "10"
        << "11" << int(Kind::Value) << true << false << true;
    // The gateway field changes, but the row expects no image to change because the gateway is off
    // in the baseline.
    QTest::newRow("gateway typed while it is off")
        << parGenXml({{"Eth_GAT1", "10"}}) << sdo() << "ParGen.xml/Eth_GAT1"
        << "Ethernet / GATEWAY 1"
        << "192"
        << "10" << int(Kind::Value) << false << false << false;
    // "$5" reads as the same number as "5", so the kind is Spelling and neither image changes.
    QTest::newRow("number spelled differently")
        << parGenXml({{"DN_ID", "$5"}}) << sdo() << "ParGen.xml/DN_ID"
        << "DeviceNet Slave / ID Device"
        << "5"
        << "$5"
        << int(Kind::Spelling) << false << false << false;
    // An empty QString for the value; B's side is expected to read "(missing)". The kind stays
    // Value, yet no image is expected to change.
    QTest::newRow("an element missing")
        << parGenXml({{"Device_Type", QString()}}) << sdo() << "ParGen.xml/Device_Type"
        << "Hardware Type / Device"
        << "0"
        << "(missing)" << int(Kind::Value) << false << false << false;
    // Row 2's High byte goes from 2 to 4. The path names file, list, line and attribute; the label
    // names the list, line and column.
    QTest::newRow("one map cell")
        << parGenXml() << sdo({{"1", "0", "1", "Temperature"}, {"2", "4", "3", "Pressure"}})
        << "sdo.xml/DeviceNet_IN/2/Add_DeviceNet_Hi"
        << "DeviceNet IN --> Modbus Read, line 2, Address DeviceNet High"
        << "2"
        << "4" << int(Kind::Value) << true
        << true << true;
    // Hex $10 is 16, the baseline address, so only the spelling differs.
    QTest::newRow("only the spelling of a number: $10 and 16")
        << parGenXml() << sdo(kIn, {{"$10", "0", "1", "Valve"}}) << "sdo.xml/DeviceNet_OUT/1/Address"
        << "Modbus Write --> DeviceNet OUT, line 1, Address Register"
        << "16"
        << "$10" << int(Kind::Spelling) << false
        << false << false;
    // Hex $11 is 17, not 16, so this is a value difference that reaches both images.
    QTest::newRow("hex of another value")
        << parGenXml() << sdo(kIn, {{"$11", "0", "1", "Valve"}}) << "sdo.xml/DeviceNet_OUT/1/Address"
        << "Modbus Write --> DeviceNet OUT, line 1, Address Register"
        << "16"
        << "$11" << int(Kind::Value) << true
        << true << true;
    // 65552 is 65536 + 16, so its low 16 bits equal the baseline 16. The row expects a Value kind
    // with no image change.
    QTest::newRow("an address past 16 bits lands on the same word")
        << parGenXml() << sdo(kIn, {{"65552", "0", "1", "Valve"}}) << "sdo.xml/DeviceNet_OUT/1/Address"
        << "Modbus Write --> DeviceNet OUT, line 1, Address Register"
        << "16"
        << "65552" << int(Kind::Value) << false
        << false << false;
    // A mnemonic change has its own kind and never reaches the images here.
    QTest::newRow("only the mnemonic")
        << parGenXml() << sdo({{"1", "0", "1", "Temp"}, {"2", "2", "3", "Pressure"}})
        << "sdo.xml/DeviceNet_IN/1/Mnemonic"
        << "DeviceNet IN --> Modbus Read, line 1, Mnemonic"
        << "Temperature"
        << "Temp" << int(Kind::Mnemonic) << false << false << false;
    // B has a second write row that A lacks. A's side reads "(no row)" and B's lists the four
    // cells joined by " | ".
    QTest::newRow("one row more")
        << parGenXml() << sdo(kIn, kOut + QList<Row4>{{"11", "2", "0", "Pump"}}) << "sdo.xml/DeviceNet_OUT/2"
        << "Modbus Write --> DeviceNet OUT, line 2"
        << "(no row)"
        << "11 | 2 | 0 | Pump" << int(Kind::OnlyInB)
        << true << true << true;
}

// Builds A from the baseline and B from the row, then requires no errors and exactly one
// difference before checking its fields. The errors are shown on failure.
void TestPlant::diffConfigurations()
{
    QFETCH(QByteArray, parGenB);
    QFETCH(QByteArray, sdoB);
    QFETCH(QString, path);
    QFETCH(QString, label);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, kind);
    QFETCH(bool, affects);
    QFETCH(bool, bank1Differs);
    QFETCH(bool, bank2Differs);
    QTemporaryDir dir;
    const StringTable lang = english();
    const QString confA = makeConfig(dir, QStringLiteral("A"), parGenXml(), sdo());
    const QString confB = makeConfig(dir, QStringLiteral("B"), parGenB, sdoB);

    const ConfigDiff d = ru::diffConfigurations(confA, confB, lang);
    QVERIFY2(d.errors.isEmpty(), qPrintable(errorWords(d).join(u'\n')));
    QCOMPARE(d.differences.size(), 1);
    const Difference &x = d.differences.first();
    QCOMPARE(x.path, path);
    QCOMPARE(x.label, label);
    QCOMPARE(x.a, a);
    QCOMPARE(x.b, b);
    QCOMPARE(int(x.kind), kind);
    QCOMPARE(x.affectsImages, affects);
    // Both sides compile in every row, so the images are known and the bank flags are meaningful.
    QVERIFY(d.imagesKnown);
    QCOMPARE(d.bank1Differs, bank1Differs);
    QCOMPARE(d.bank2Differs, bank2Differs);
    // equal() is false even for a spelling-only difference, since the difference list is not
    // empty.
    QVERIFY(!d.equal());

    // Swapped, the sides swap and nothing else changes.
    const ConfigDiff back = ru::diffConfigurations(confB, confA, lang);
    // Only a and b trade places; affectsImages must not depend on the order.
    QCOMPARE(back.differences.size(), 1);
    QCOMPARE(back.differences.first().a, b);
    QCOMPARE(back.differences.first().b, a);
    QCOMPARE(back.differences.first().affectsImages, affects);
}

// Covers whole-comparison outcomes: equal folders, spelling-only changes, list items, a missing
// file, a side that fails to compile, and malformed XML.
void TestPlant::diffEqualAndFileMissing()
{
    QTemporaryDir dir;
    const StringTable lang = english();
    const QString a = makeConfig(dir, QStringLiteral("A"), parGenXml(), sdo());
    const QString same = makeConfig(dir, QStringLiteral("Same"), parGenXml(), sdo());
    ConfigDiff d = ru::diffConfigurations(a, same, lang);
    QVERIFY(d.equal());
    // Two folders written from the same inputs compare equal, and the summary says so.
    QCOMPARE(diffSummary(d, lang), QStringLiteral("The configurations are equal."));

    // Spelling alone: the files differ, the images do not.
    const QString spelled = makeConfig(dir, QStringLiteral("Spelled"), parGenXml({{"Ser_ID", " 1"}, {"DN_NB_IN", "0x4"}}),
                                       sdo());
    d = ru::diffConfigurations(a, spelled, lang);
    // One difference each for " 1" and "0x4", yet the summary says both images would be identical.
    QCOMPARE(d.differences.size(), 2);
    QCOMPARE(diffSummary(d, lang), QStringLiteral("The images bank.bin and bank2.bin would be identical."));
    // The line is label, A | B, then a spelling marker. B's value " 1" keeps its leading space,
    // hence the two spaces after the bar.
    QCOMPARE(differenceLine(d.differences[0], lang),
             QStringLiteral("Modbus Slave / ID Device: 1 |  1  [same value, spelled differently]"));

    // A list index shows the item it names.
    const QString parity = makeConfig(dir, QStringLiteral("Parity"), parGenXml({{"Ser_Par", "1"}}), sdo());
    d = ru::diffConfigurations(a, parity, lang);
    // value(0) returns a default Difference on an empty list, so a missing difference fails the
    // comparison instead of crashing.
    QCOMPARE(differenceLine(d.differences.value(0), lang), QStringLiteral("Modbus Slave / Parity: 2 (ODD) | 1 (EVEN)"));

    // One side without sdo.xml: one difference for the file, not one a row.
    const QString noMap = makeConfig(dir, QStringLiteral("NoMap"), parGenXml(), QByteArray());
    d = ru::diffConfigurations(a, noMap, lang);
    // The whole file counts as one difference, with path "sdo.xml" and B reading "(no file)". Both
    // images differ.
    QCOMPARE(d.differences.size(), 1);
    QCOMPARE(d.differences.first().path, QStringLiteral("sdo.xml"));
    QCOMPARE(d.differences.first().b, QStringLiteral("(no file)"));
    QVERIFY(d.bank1Differs && d.bank2Differs);

    // A side that does not compile: the fields are still compared, the
    // images are not known, and the error names the file.
    const QString broken = makeConfig(dir, QStringLiteral("Broken"), parGenXml({{"DN_Baud", "fast"}}), sdo());
    d = ru::diffConfigurations(a, broken, lang);
    // The DN_Baud field itself is the one difference, even though B does not compile.
    QCOMPARE(d.differences.size(), 1);
    QVERIFY(!d.imagesKnown);
    QCOMPARE(d.errors.size(), 1);
    // The error must say the side does not compile and quote the bad value.
    QVERIFY2(errorWords(d).first().contains(QStringLiteral("does not compile")) && errorWords(d).first().contains(u"\"fast\""),
             qPrintable(errorWords(d).first()));

    // A file that is not XML is an error, not a list of differences.
    const QString notXml = makeConfig(dir, QStringLiteral("NotXml"), parGenXml(), QByteArray("<Serial_to_DeviceNet>"));
    // An unclosed root element makes reading sdo.xml fail, and the error's text must name that
    // file.
    d = ru::diffConfigurations(a, notXml, lang);
    QVERIFY(!d.errors.isEmpty());
    QVERIFY(errorWords(d).first().contains(QStringLiteral("sdo.xml")));
}

void TestPlant::diffBankFiles_data()
{
    // Each row compiles bankParGen into bank files and then compares them with what configParGen
    // compiles to now.
    QTest::addColumn<QByteArray>("configParGen"); // compiled now
    QTest::addColumn<QByteArray>("bankParGen");   // what the bank files were compiled from; null: no bank files
    QTest::addColumn<QStringList>("paths");       // differences expected

    QTest::newRow("fresh") << parGenXml() << parGenXml() << QStringList{};
    // "$5" compiles the same as the baseline, so the bank files count as up to date.
    QTest::newRow("fresh, spelled differently")
        << parGenXml({{"DN_ID", "$5"}}) << parGenXml() << QStringList{};
    // A changed DeviceNet ID is expected in this order: the bank.bin field, the bank2.bin field,
    // then bank2.bin's checksum.
    QTest::newRow("stale: DeviceNet ID changed since")
        << parGenXml({{"DN_ID", "6"}}) << parGenXml()
        << QStringList{"bank.bin/DN_ID", "bank2.bin/DeviceNet_ID", "bank2.bin/Checksum"};
    // The IP address lives only in bank2.bin, so only that file's field and checksum differ.
    QTest::newRow("stale: IP address, bank2.bin only")
        << parGenXml({{"Eth_IP4", "11"}}) << parGenXml()
        << QStringList{"bank2.bin/IP_Address", "bank2.bin/Checksum"};
    // A null bankParGen writes no bank files, giving one difference per missing file.
    QTest::newRow("never compiled") << parGenXml() << QByteArray() << QStringList{"bank.bin", "bank2.bin"};
}

// Compiles a separate Old folder from bankParGen and saves its images into Conf, then compares
// Conf with the bin folder under it. Every row must produce no errors.
void TestPlant::diffBankFiles()
{
    QFETCH(QByteArray, configParGen);
    QFETCH(QByteArray, bankParGen);
    QFETCH(QStringList, paths);
    QTemporaryDir dir;
    const StringTable lang = english();
    const QString conf = makeConfig(dir, QStringLiteral("Conf"), configParGen, sdo());
    if (!bankParGen.isNull()) {
        const QString old = makeConfig(dir, QStringLiteral("Old"), bankParGen, sdo());
        ConfigImage image;
        QVERIFY(image.compile(old + QStringLiteral("/ParGen.xml"), old + QStringLiteral("/sdo.xml")));
        QVERIFY(ConfigurationFolder(conf).saveBanks(image));
    }
    const QString bin = conf + QStringLiteral("/bin");
    // Runs both orders; binFirst puts the bank files on side A. The paths and the summary must not
    // depend on the order.
    for (const bool binFirst : {false, true}) {
        const ConfigDiff d = diffWithBankFiles(conf, bin, binFirst, lang);
        QVERIFY2(d.errors.isEmpty(), qPrintable(errorWords(d).join(u'\n')));
        QStringList got;
        for (const Difference &x : d.differences)
            got << x.path;
        QCOMPARE(got, paths);
        QCOMPARE(diffSummary(d, lang), paths.isEmpty() ? QStringLiteral("The bank files are up to date.")
                                                       : QStringLiteral("The bank files are stale."));
        // Only the DeviceNet row checks values: the compiled "6" sits on the configuration's side
        // and the bank's "5" on the other, in either order.
        if (QByteArray(QTest::currentDataTag()).startsWith("stale: DeviceNet")) {
            // Decoded, with the compiled value on the configuration's side.
            const Difference &x = d.differences.first();
            QCOMPARE(binFirst ? x.b : x.a, QStringLiteral("6"));
            QCOMPARE(binFirst ? x.a : x.b, QStringLiteral("5"));
            QCOMPARE(x.aMeaning, QStringLiteral("DeviceNet ID"));
        }
    }
}

// Writes Ser_ID 0 and one read row with High byte 9 and no write rows. Exactly two faults are
// expected, ParGen.xml's first, each naming its file and location.
void TestPlant::checkNamesEachFault()
{
    QTemporaryDir dir;
    const StringTable lang = english();
    const QString conf = makeConfig(dir, QStringLiteral("C"), parGenXml({{"Ser_ID", "0"}}),
                                    sdo({{"1", "9", "1", ""}}, {}));
    const QList<CheckFault> faults = checkConfiguration(conf);
    QCOMPARE(faults.size(), 2);
    QCOMPARE(faults[0].file, QStringLiteral("ParGen.xml"));
    // message holds a StringTable text number; checkFaultText turns it into words.
    QCOMPARE(faults[0].message, 496);
    QCOMPARE(faults[0].element, QStringLiteral("Ser_ID"));
    QCOMPARE(faults[1].file, QStringLiteral("sdo.xml"));
    QCOMPARE(faults[1].message, 1336);
    QCOMPARE(faults[1].list, QStringLiteral("DeviceNet_IN"));
    QCOMPARE(faults[1].line, 1);
    QCOMPARE(faults[1].field, QStringLiteral("Add_DeviceNet_Hi"));
    // The expected text is pieced together from table texts 1334 and 1336, the line number 1, and
    // the digit 4.
    QCOMPARE(checkFaultText(lang, faults[1]), lang.text(1334) + u'1' + lang.text(1336) + u'4');

    // A file that cannot be read: its reader's words, no message number.
    writeFile(conf + QStringLiteral("/ParGen.xml"), "<Par_Gen>");
    const QList<CheckFault> broken = checkConfiguration(conf);
    QVERIFY(!broken.isEmpty());
    // A reader failure carries message 0, and its text must still name the file.
    QCOMPARE(broken[0].message, 0);
    QVERIFY(checkFaultText(lang, broken[0]).contains(QStringLiteral("ParGen.xml")));
}

// The check reads numbers as sdo.xml's reader parsed them, the editor from
// its cells: both must find the same faults, in the same words and order.
void TestPlant::checkReadsTheFileAsTheEditorWould_data()
{
    // faultCount is the number of sdo.xml faults expected.
    QTest::addColumn<QByteArray>("parGen");
    QTest::addColumn<QByteArray>("sdoXml");
    QTest::addColumn<int>("faultCount");
    // Covers leading blanks, "$", "x" and "0X" prefixes, plus and minus signs, the 65535/65536
    // boundary, a fraction, a non-ASCII digit, an empty cell and a word. The same rows go into
    // both lists, for 22 faults in all.
    const QList<Row4> spellings = {{" $10", "x3", "0X4", ""}, {"+7", " 1", "-0", ""}, {"65535", "0", "0", ""}, {"65536", "5", "0", ""}, {"-1", "1.5", "", ""}, {"\u0663", "", "4", ""}, {"0x10000", "$0004", "x", ""}};
    QTest::newRow("numbers in every spelling") << parGenXml() << sdo(spellings, spellings) << 22;
    // The second row's Address is only spaces and a tab, so the list ends there. The bad third row
    // is never checked, leaving no faults.
    QTest::newRow("up to the first blank Address")
        << parGenXml() << sdo({{"1", "0", "0", ""}, {" \t ", "99", "99", ""}, {"x", "x", "x", ""}}, {}) << 0;
    // U+00A0 is not taken as blank, so the row is read and faulted once.
    QTest::newRow("a no-break space is not blank")
        << parGenXml() << sdo({{QStringLiteral("\u00a0"), "0", "0", ""}}, {}) << 1;
    // With no ParGen.xml the counts fall back to 455 per list. 455 passes and 456 fails once in
    // each list.
    QTest::newRow("without counts High and Low reach 455")
        << QByteArray() << sdo({{"1", "455", "456", ""}}, {{"1", "456", "455", ""}}) << 2;
    QTest::newRow("a row without Mnemonic")
        << parGenXml() << sdoXmlRaw(QStringLiteral("<row Address=\"1\" Add_DeviceNet_Hi=\"0\" Add_DeviceNet_Lo=\"0\"/>"), {})
        << 1;
    // 456 identical rows give one fault in all, not one per extra row.
    QTest::newRow("more rows than lines")
        << parGenXml() << sdo(QList<Row4>(456, Row4{"1", "0", "0", ""}), {}) << 1;
    QTest::newRow("no write list") << parGenXml()
                                   << QByteArray("<Serial_to_DeviceNet><DeviceNet_IN/></Serial_to_DeviceNet>") << 1;
    QTest::newRow("not well-formed") << parGenXml() << QByteArray("<Serial_to_DeviceNet>") << 1;
}

void TestPlant::checkReadsTheFileAsTheEditorWould()
{
    QFETCH(QByteArray, parGen);
    QFETCH(QByteArray, sdoXml);
    QFETCH(int, faultCount);
    QTemporaryDir dir;
    const StringTable lang = english();
    const QString conf = makeConfig(dir, QStringLiteral("C"), parGen, sdoXml);

    QStringList got;
    for (const CheckFault &f : checkConfiguration(conf)) {
        if (f.file == QStringLiteral("sdo.xml"))
            got << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(f.list)
                       .arg(f.line)
                       .arg(f.field)
                       .arg(f.message)
                       .arg(checkFaultText(lang, f));
    }
    QStringList expected;
    const Result<AccessMap> load = wholeMap(readAccessFile(conf + QStringLiteral("/sdo.xml")));
    if (!load.ok()) {
        // On a failed load the expected line has an empty list and field with line and message 0.
        // It is followed by the reader's words, or nothing when the file is missing.
        expected << QStringLiteral(" 0  0 ") + (load.missing() ? QString() : test::faultWords(load));
    } else {
        const Result<ParGenLoad> p = readParGen(conf + QStringLiteral("/ParGen.xml"));
        // Counts come from ParGen.xml when it exists, and otherwise default to 455 lines per list.
        const int in = p && p->exists ? p->values.DN_NB_IN.toInt() : 455;
        const int out = p && p->exists ? p->values.DN_NB_OUT.toInt() : 455;
        // Indexed by int(f.field); the fourth, empty entry names no cell.
        const char *fields[] = {"Address", "Add_DeviceNet_Hi", "Add_DeviceNet_Lo", ""};
        for (const AccessFault &f : allAccessFaults((*load)[ru::MapList::Read], (*load)[ru::MapList::Write], in, out))
            expected << QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(f.list == MapList::Read ? "DeviceNet_IN" : "DeviceNet_OUT")
                            .arg(f.line)
                            .arg(QLatin1String(fields[int(f.field)]))
                            .arg(f.message)
                            .arg(phraseText(lang, f.text));
    }
    QCOMPARE(got, expected);
    // The count also proves the faults were found, since two empty lists would compare equal.
    QCOMPARE(got.size(), faultCount);
}

// A folder with only sdo.xml counts as a configuration, and one holding an 8192-byte bank2.bin as
// bank files. An empty folder is neither, while a missing path or a plain file is not a folder.
void TestPlant::folderKinds()
{
    QTemporaryDir dir;
    const QString conf = makeConfig(dir, QStringLiteral("Conf"), QByteArray(), sdo());
    QCOMPARE(folderKind(conf), FolderKind::Configuration);
    writeFile(dir.filePath(QStringLiteral("Bin/bank2.bin")), QByteArray(8192, '\0'));
    QCOMPARE(folderKind(dir.filePath(QStringLiteral("Bin"))), FolderKind::BankFiles);
    QDir().mkpath(dir.filePath(QStringLiteral("Empty")));
    QCOMPARE(folderKind(dir.filePath(QStringLiteral("Empty"))), FolderKind::Neither);
    QCOMPARE(folderKind(dir.filePath(QStringLiteral("Absent"))), FolderKind::NotAFolder);
    QCOMPARE(folderKind(conf + QStringLiteral("/sdo.xml")), FolderKind::NotAFolder);
    // A dangling link in place of a file still makes a configuration (its
    // reader reports it); a link to a folder is that folder; a name the
    // system cannot take names nothing.
    QDir().mkpath(dir.filePath(QStringLiteral("Linked")));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.xml")), dir.filePath(QStringLiteral("Linked/ParGen.xml"))));
    QCOMPARE(folderKind(dir.filePath(QStringLiteral("Linked"))), FolderKind::Configuration);
    QVERIFY(QFile::link(conf, dir.filePath(QStringLiteral("ToConf"))));
    QCOMPARE(folderKind(dir.filePath(QStringLiteral("ToConf"))), FolderKind::Configuration);
    // A name with an embedded NUL cannot name a path.
    QCOMPARE(folderKind(conf + QChar(0) + QStringLiteral("x")), FolderKind::NotAFolder);
    QCOMPARE(folderKind(QString()), FolderKind::NotAFolder);
    // The reason's words end with the phrase for each case. A configuration gives an ok result
    // with no reason.
    QVERIFY(test::faultWords(notAConfigurationReason(conf + QStringLiteral("/sdo.xml"), FolderKind::NotAFolder))
                .endsWith(QStringLiteral("is not a folder")));
    QVERIFY(notAConfigurationReason(conf, FolderKind::Configuration).ok());
    QVERIFY(test::faultWords(notAConfigurationReason(dir.filePath(QStringLiteral("Absent")), FolderKind::NotAFolder))
                .endsWith(QStringLiteral("does not exist")));
    // Trailing slashes are dropped from the name used in reports.
    QCOMPARE(reportName(QStringLiteral("PROJECTS/A//")), QStringLiteral("PROJECTS/A"));
}

void TestPlant::cleanPathAsQDir_data()
{
    QTest::addColumn<QString>("path");
    // Covers roots, dot and dot-dot segments, doubled slashes, a backslash and dotted names. The
    // empty path is tagged "empty" so its row has a readable name.
    for (const char *p : {"", "/", "a", "/a/b", "a//b", "./a", "a/.", "a/..", "../a", "a/b/../c", "/..", "//a", "a/", "/a/b/", ".",
                          "..", "a/./b", "a\\b", "/a/b.c/.d", "/a/..b", "...", "a/...", "/PROJECTS/Plant 1//"})
        QTest::newRow(*p ? p : "empty") << QString::fromUtf8(p);
}

// The answer without QDir, for a path already clean, is QDir's.
void TestPlant::cleanPathAsQDir()
{
    QFETCH(QString, path);
    // Each path must clean to exactly what QDir::cleanPath gives.
    QCOMPARE(cleanPath(path), QDir::cleanPath(path));
}

void TestPlant::byteUseClasses()
{
    const QList<AccessRow> rows = {
        {"1", "1", "2", ""},  // 1 once, 2 twice (with the next row)
        {"2", "2", "2", ""},  // one row naming 2 for both halves: once
        {"3", "0", "$5", ""}, // 0 names nothing; hex counts
        {"4", "7", "x", ""},  // 7 beyond the count of 6; x names nothing
        {" ", "3", "3", ""},  // the list ends here
        {"5", "4", "4", ""},
    };
    // A read list of 6 bytes. byteClass takes 1-based byte numbers, so the loop runs from 1 to
    // byteCount().
    ByteUsage u(MapList::Read, 6);
    u.setLines(rows);
    QList<ByteClass> classes;
    for (int b = 1; b <= u.byteCount(); ++b)
        classes << u.byteClass(b);
    // Byte 1 is used once and byte 2 twice. Byte 5 comes from "$5"; bytes 3, 4 and 6 are named
    // only after the blank Address or not at all.
    QCOMPARE(classes, (QList<ByteClass>{ByteClass::One, ByteClass::Several, ByteClass::Unused, ByteClass::Unused,
                                        ByteClass::One, ByteClass::Unused}));
    // 7 is the one byte named past the count of 6.
    QCOMPARE(u.bytesBeyond(), QList<int>{7});
}

void TestPlant::sheetDataTakesWhatTheCompileMakes()
{
    QTemporaryDir dir;
    const StringTable lang = english();
    // Eth_EN_GAT set to 1 turns the gateway on, which changes bank2.bin's checksum below.
    const QString conf = makeConfig(dir, QStringLiteral("Line 3"), parGenXml({{"Eth_EN_GAT", "1"}}), sdoXml());
    // Stale bank files in bin must not reach the sheet.
    writeFile(conf + QStringLiteral("/bin/bank.bin"), "stale");
    // A fixed timestamp keeps the sheet's contents the same on every run.
    const Result<SheetData> s = loadSheetData(conf, lang, QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
    // fault() is called only when the result failed, so the message is built only then.
    QVERIFY2(s.ok(), qPrintable(s.ok() ? QString() : faultText(lang, s.fault())));
    QCOMPARE(s->name, QStringLiteral("Line 3"));
    QCOMPARE(s->banks.size(), 2);
    // Length 42 and a hash matching kReferenceBank1 show the sheet used the freshly compiled
    // bank.bin, not the five-byte "stale" file.
    QCOMPARE(s->banks[0].length, 42);
    QCOMPARE(s->banks[0].sha256,
             QString::fromLatin1(QCryptographicHash::hash(kReferenceBank1, QCryptographicHash::Sha256).toHex()));
    QCOMPARE(s->banks[1].length, 8192);
    // The gateway in use adds 192+168+0+1 - 4*255 to the reference sum.
    QCOMPARE(s->banks[1].deviceChecksum, QStringLiteral("2968 (0x00000b98)"));
    // Thirteen parameters are listed. Index 3 shows the parity item by name, and index 12 the
    // gateway with its enabled state.
    QCOMPARE(s->parameters.size(), 13);
    QCOMPARE(s->parameters[3].label, QStringLiteral("Parity"));
    QCOMPARE(s->parameters[3].value, QStringLiteral("ODD"));
    QCOMPARE(s->parameters[12].value, QStringLiteral("192.168.0.1 (enabled)"));
    QCOMPARE(s->byteIn, 4);
    QCOMPARE(s->map[ru::MapList::Read].size(), 2);
    QVERIFY(s->faults.isEmpty());

    // A configuration that does not compile has no sheet.
    writeFile(conf + QStringLiteral("/ParGen.xml"), parGenXml({{"Ser_Baud", "fast"}}));
    const Result<SheetData> bad = loadSheetData(conf, lang, QDateTime::currentDateTime());
    // Changing Ser_Baud to "fast" makes the compile fail. No sheet results, and the fault text
    // quotes the bad value.
    QVERIFY(!bad.ok());
    QVERIFY2(faultText(lang, bad.fault()).contains(QStringLiteral("\"fast\"")), qPrintable(faultText(lang, bad.fault())));
}

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_GUILESS_MAIN(TestPlant)
#include "tst_plant.moc"
