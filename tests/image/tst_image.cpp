/*
 * Tests the configuration image: how ParGen.xml and sdo.xml compile into the two bank images and
 * the parameter block, how strictly each value and row is read, which XML the reader accepts or
 * refuses, and how bank files are saved, by the library, the main window's update command and the
 * command-line tool. The helpers at the top are shared by most tests. putFiles and compileIn write
 * the two files into a temporary folder and compile them. blockBytes, fieldText and setFieldText
 * serialise the block or reach one of its fields by name through forEachParameterField. readingOf
 * renders a parsed document as a single comparable line. Data-driven slots pair a _data function,
 * which fills rows, with a test that QFETCHes them.
 */
#include "core/configuration/configurationfolder.h"
#include "ui/app/program.h"
#include "ui/app/mainwindow.h"
#include "configfixture.h"
#include "hostilefiles.h"
#include "core/image/configimage.h"
#include "core/image/parameterblock.h"
#include "ui/kit/messagebox.h"
#include "messageboxscript.h"
#include "programfixture.h"
#include "testutil.h"
#include "core/app/appstate.h"
#include "core/app/settings.h"
#include "core/xml/xmlread.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTimer>
#include <QElapsedTimer>
#include <QStringDecoder>
#include <functional>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <sys/stat.h>

using namespace ru;
using namespace ru::test;

namespace {

using MaybeFile = std::optional<QByteArray>;

// Writes (or removes) the two files of a configuration folder.
void putFiles(const QString &dir, const MaybeFile &parGen, const MaybeFile &sdo)
{
    const QString pg = dir + QStringLiteral("/ParGen.xml"), access = dir + QStringLiteral("/sdo.xml");
    // Both files are removed first, so a nullopt leaves that file absent instead of keeping what
    // an earlier call wrote there.
    QFile::remove(pg);
    QFile::remove(access);
    // A failing QVERIFY here returns only from putFiles; the caller still goes on to compile, and
    // the test is already marked failed.
    if (parGen)
        QVERIFY(writeFile(pg, *parGen));
    if (sdo)
        QVERIFY(writeFile(access, *sdo));
}

// Writes the two files under their fixed names and compiles from those paths; the Status comes
// back so callers can check ok() or print its fault words.
Status compileIn(ConfigImage &image, const QString &dir, const MaybeFile &parGen, const MaybeFile &sdo)
{
    putFiles(dir, parGen, sdo);
    return image.compile(dir + QStringLiteral("/ParGen.xml"), dir + QStringLiteral("/sdo.xml"));
}

// Round-trips content through the ParGen reader. On a read failure it logs the fault and returns
// an empty ParGenFile, so the test goes on and fails at its later comparisons.
ParGenFile parGenFile(const QString &path, const QByteArray &content)
{
    writeFile(path, content);
    const Result<ParGenFile> f = readParGenFile(path);
    if (!f) {
        qWarning("%s", qPrintable(test::faultWords(f)));
        return ParGenFile();
    }
    return *f;
}

// Same round trip for the access-table reader; the value is moved out of the Result rather than
// copied.
AccessFile accessFile(const QString &path, const QByteArray &content)
{
    writeFile(path, content);
    Result<AccessFile> f = readAccessFile(path);
    if (!f) {
        qWarning("%s", qPrintable(test::faultWords(f)));
        return AccessFile();
    }
    return std::move(f).value();
}

QByteArray blockBytes(const ParameterBlock &b)
{
    QByteArray bytes(kParameterBlockSize + 1, char(0x5A)); // one sentinel byte past the end
    // The writer gets the whole buffer, so the last byte stays 0x5A only if it writes no more than
    // kParameterBlockSize bytes; fieldLayout checks this.
    writeParameterBlock(b, reinterpret_cast<uchar *>(bytes.data()));
    return bytes;
}

// A named field as text: decimal, or dotted bytes for the address fields.
QString fieldText(const ParameterBlock &b, const QString &name)
{
    QString r;
    // forEachParameterField hands over every field with its name; the generic lambda is
    // instantiated separately for integer fields and for array fields.
    forEachParameterField(b, [&](const char *n, const auto &f) {
        // Fields visited with a null name can never match, so they are skipped.
        if (!n || name != QLatin1String(n))
            return;
        if constexpr (std::is_integral_v<std::decay_t<decltype(f)>>) {
            r = QString::number(f);
        } else {
            QStringList parts;
            for (auto x : f)
                parts << QString::number(x);
            r = parts.join(u'.');
        }
    });
    return r;
}

// The inverse of fieldText. An integer text is parsed as a long long and narrowed by T(...), so
// "65535" in a 16-bit field gives 0xFFFF, and a text that does not parse gives 0.
void setFieldText(ParameterBlock &b, const QString &name, const QString &text)
{
    forEachParameterField(b, [&](const char *n, auto &f) {
        if (!n || name != QLatin1String(n))
            return;
        using T = std::decay_t<decltype(f)>;
        if constexpr (std::is_integral_v<T>) {
            f = T(text.toLongLong());
        } else {
            // Each dotted part fills one array element in order; missing parts read as 0 and extra
            // parts are ignored, so "10.1" gives 10, 1, 0, 0 in a four-element field.
            const QStringList parts = text.split(u'.');
            for (size_t i = 0; i < f.size(); ++i)
                f[i] = typename T::value_type(parts.value(qsizetype(i)).toUInt());
        }
    });
}

// Line ends and tabs made visible, so a table row stays on one line.
QString shown(QString text)
{
    // Backslashes are doubled first, so the backslashes added for \n, \r and \t are not doubled
    // again, and a literal backslash-n stays distinct from a newline.
    return text.replace(QStringLiteral("\\"), QStringLiteral("\\\\"))
        .replace(QStringLiteral("\n"), QStringLiteral("\\n"))
        .replace(QStringLiteral("\r"), QStringLiteral("\\r"))
        .replace(QStringLiteral("\t"), QStringLiteral("\\t"));
}

// Appends one entry per element, parents before children, with depth counted from 0 at the root;
// the entry format is depth:name[attributes]{text}.
void dumpElement(pugi::xml_node e, int depth, QStringList &out)
{
    QStringList attrs;
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
        attrs << QString::fromUtf8(a.name()) + u'=' + shown(xmlString(a.value()));
    // Sorting the name=value strings makes the entry independent of the order in which the
    // attributes appear in the file.
    attrs.sort();
    QString text;
    // Only text and CDATA directly inside the element count. Comments are skipped, so the text on
    // either side of one joins; text of nested elements goes into their own entries.
    for (pugi::xml_node n = e.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            text += xmlString(n.value());
    out << QStringLiteral("%1:%2[%3]{%4}").arg(depth).arg(QString::fromUtf8(e.name()), attrs.join(u'|'), shown(text));
    // Only element children are recursed into; comments, instructions and text produce no entries.
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            dumpElement(c, depth + 1, out);
}

// The document as the reader gives it: one entry per element below the
// root, with its depth, name, attributes sorted by name and the text
// directly in it; "no root" when the first node is not an element; or the
// refusal, without the file name.
QString readingOf(const QByteArray &xml)
{
    // The fixed name f.xml lets the refusal text be cut right after it, so expected strings do not
    // depend on a path.
    const Result<XmlDocument> read = parseXml(xml, QStringLiteral("f.xml"));
    if (!read)
        return QStringLiteral("refused: ") + test::faultWords(read).section(QStringLiteral("f.xml "), 1);
    const XmlDocument &x = *read;
    // A document whose first node is a comment or an instruction parses, yet gives no root;
    // readingRules_data pins this as "no root".
    if (!x.root())
        return QStringLiteral("no root");
    QStringList out;
    dumpElement(x.root(), 0, out);
    return out.join(u' ');
}

} // namespace

namespace {

// Runs the update command; true when it went on to open the update dialog
// (which is closed again at once).
bool updateOpensDialog(MainWindow *w, int type)
{
    bool opened = false;
    // The timer lives on the stack for this call only, so it cannot fire into a later test.
    QTimer closer;
    // A zero-interval timer that is not single-shot fires whenever an event loop runs, including
    // the loop a modal dialog runs inside updateDevice.
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Any modal QDialog counts as opened. Rejecting it ends its loop, so updateDevice can
        // return and the test does not hang.
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            opened = true;
            d->reject();
        }
    });
    closer.start();
    // The int from the caller is cast to UpdateDialog::Kind; the tests pass 1 and 0.
    w->updateDevice(UpdateDialog::Kind(type));
    return opened;
}

} // namespace

// Needed so QTest::addColumn<MaybeFile> and QFETCH can carry the std::optional through QVariant.
Q_DECLARE_METATYPE(MaybeFile)

class TestImage : public QObject {
    Q_OBJECT
private Q_SLOTS:

    // QtTest runs each _data slot before the test of the same name and then runs that test once
    // per row it added.
    void fieldLayout_data();
    void fieldLayout();
    void defaultsResetEverything();
    void configurationWithoutFiles();
    void referenceConfiguration();
    void bank1Conversions_data();
    void bank1Conversions();
    void blockConversions_data();
    void blockConversions();
    void strictErrors_data();
    void strictErrors();
    void specialFileRefused();
    void rowsAreChildElements();
    void tableLimits();
    void lenientRowValues();
    void readingRules_data();
    void readingRules();
    void hostileFiles_data();
    void hostileFiles();
    void otherFormsReadTheSame();
    void recompileLeavesNoTrace();
    void checksumCoversBlockOnly();
    void saveBankFiles();
    void updateDevice();
};

void TestImage::fieldLayout_data()
{
    // Offsets and widths are in bytes within the serialised block; ranges not covered here belong
    // to fields this table does not name.
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("width");
    const struct {
        const char *name;
        int offset, width;
    } fields[] = {
        {"DN_Baud_Rate", 0, 4},
        {"DN_Baud_Rate_2", 4, 4},
        {"Serial_Baud_Rate", 12, 4},
        {"Serial_Data_Bits", 16, 2},
        {"Serial_Parity", 18, 2},
        {"Modbus_ID", 24, 4},
        {"DeviceNet_ID", 28, 4},
        {"IP_Address", 40, 4},
        {"Subnet_Mask", 44, 4},
        {"Gateway", 48, 4},
        {"Eth_Port_1", 52, 2},
        {"Eth_Port_2", 54, 2},
        {"Eth_Port_3", 56, 2},
        {"Eth_Port_4", 58, 2},
        {"Serial2_Baud_Rate", 60, 4},
        {"Serial2_Data_Bits", 64, 2},
        {"Serial2_Parity", 66, 2},
        {"Serial_Flags", 97, 1},
        {"DN_Bytes_In", 116, 4},
        {"DN_Bytes_Out", 120, 4},
        {"Table_In_Address", 360, 4},
        {"Table_Out_Address", 364, 4},
        {"Rows_In", 368, 4},
        {"Rows_Out", 372, 4},
    };
    // Each row is named after its field, so a failure names the field.
    for (const auto &f : fields)
        QTest::newRow(f.name) << QString::fromLatin1(f.name) << f.offset << f.width;
}

// Each named field, set to distinct bytes, lands at its offset in its width,
// low byte first, and nowhere else; the bytes read back into the same field.
void TestImage::fieldLayout()
{
    QFETCH(QString, field);
    QFETCH(int, offset);
    QFETCH(int, width);
    // A default-constructed block; the expected bytes below assume every other byte of it
    // serialises as zero.
    ParameterBlock b;
    bool seen = false;
    forEachParameterField(b, [&](const char *n, auto &f) {
        if (!n || field != QLatin1String(n))
            return;
        // seen proves the name is one that forEachParameterField actually gives, so a misspelt row
        // fails instead of passing vacuously.
        seen = true;
        using T = std::decay_t<decltype(f)>;
        if constexpr (std::is_integral_v<T>)
            f = T(0x04030201u); // bytes 01 02 03 04, cut to the width
        else
            for (size_t i = 0; i < f.size(); ++i) // octets, first one first
                f[i] = typename T::value_type(i + 1);
    });
    QVERIFY(seen);
    const QByteArray bytes = blockBytes(b);
    // Worked example: Eth_Port_1 at offset 52, width 2, receives 0x0201 and must serialise as byte
    // 52 = 01 and byte 53 = 02, with everything else 00.
    QByteArray expected(kParameterBlockSize, '\0');
    for (int i = 0; i < width; ++i)
        expected[offset + i] = char(i + 1);
    // Comparing hex with separators makes a mismatch show the exact byte.
    QCOMPARE(bytes.left(kParameterBlockSize).toHex(' '), expected.toHex(' '));
    QCOMPARE(bytes.at(kParameterBlockSize), char(0x5A));
    // Reading the bytes back must give an equal block, so reader and writer agree on every offset.
    QCOMPARE(readParameterBlock(reinterpret_cast<const uchar *>(bytes.constData())), b);
}

void TestImage::defaultsResetEverything()
{
    // setDefaultParameters and clearAccessTables together must overwrite every byte of the block
    // and every table entry.
    ConfigImage image;
    // Every byte of the block and the tables dirty, reserved fields included.
    forEachParameterField(image.parameters, [](const char *, auto &f) {
        using T = std::decay_t<decltype(f)>;
        if constexpr (std::is_integral_v<T>)
            f = T(~T(0));
        else
            f.fill(typename T::value_type(~typename T::value_type(0)));
    });
    // All bytes coming out as 0xFF shows that the visited fields cover the whole block, so a reset
    // that skipped any byte would be caught below.
    QCOMPARE(blockBytes(image.parameters).left(kParameterBlockSize), QByteArray(kParameterBlockSize, char(0xFF)));
    // Non-empty entries everywhere, so a table left unreset would fail the loop at the end.
    image.tableIn.fill({1, 2, 3});
    image.tableOut.fill({4, 5, 6});

    image.setDefaultParameters();
    image.clearAccessTables();
    // Expected is the block stored at offset 6144 of a bank2 compiled without files, with the two
    // table addresses at bytes 360..367 zeroed. The two calls alone leave those addresses zero,
    // while a compile sets them even without sdo.xml, as lenientRowValues shows for
    // loadAccessTables.
    QCOMPARE(blockBytes(image.parameters).left(kParameterBlockSize).toHex(' '),
             emptyConfigurationBank2().mid(6144, kParameterBlockSize).replace(360, 8, QByteArray(8, '\0')).toHex(' '));
    for (const AccessTable *t : {&image.tableIn, &image.tableOut})
        for (const AccessEntry &e : *t)
            QCOMPARE(e, AccessEntry());
}

void TestImage::configurationWithoutFiles()
{
    QTemporaryDir dir;
    ConfigImage image;
    // With neither file present the compile still succeeds.
    QVERIFY(compileIn(image, dir.path(), std::nullopt, std::nullopt));
    // An empty configuration gives bank1 of only these 8 bytes.
    QCOMPARE(image.bank1().toHex(' '), hexBytes("08 00 00 00 08 00 00 00").toHex(' '));
    QCOMPARE(image.bank2Length, 8192);
    QCOMPARE(image.bank2().toHex(), emptyConfigurationBank2().toHex());

    // Alone, each file gives its own section only.
    QVERIFY(compileIn(image, dir.path(), parGenXml(), std::nullopt));
    // With ParGen.xml alone, bank1 equals the first 20 bytes of the reference bank1, that is, no
    // row data.
    QCOMPARE(image.bank1(), kReferenceBank1.left(20));
    QVERIFY(compileIn(image, dir.path(), std::nullopt, sdoXml()));
    // With sdo.xml alone, the first 8 empty-configuration bytes are followed directly by the
    // reference rows from byte 20, so bytes 8..19 of ParGen values are absent.
    QCOMPARE(image.bank1().toHex(' '), (hexBytes("08 00 00 00 08 00 00 00") + kReferenceBank1.mid(20)).toHex(' '));
}

// The fixture files parGenXml() and sdoXml() must compile to exactly kReferenceBank1 and
// referenceBank2; other tests compare against this baseline.
void TestImage::referenceConfiguration()
{
    QTemporaryDir dir;
    ConfigImage image;
    const Status r = compileIn(image, dir.path(), parGenXml(), sdoXml());
    QVERIFY2(r.ok(), qPrintable(test::faultWords(r)));
    QCOMPARE(image.bank1().toHex(' '), kReferenceBank1.toHex(' '));
    QCOMPARE(image.bank2().toHex(), referenceBank2().toHex());
}

void TestImage::bank1Conversions_data()
{
    // element is the ParGen element changed, at its byte offset in bank1, and bytes the bytes
    // expected there.
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("at");
    QTest::addColumn<QByteArray>("bytes");
    // Reference bank.bin bytes 8..19: 03 02 01 00 00 05 01 04 00 02 00 00
    QTest::newRow("Ser_Par 1 copied") << "Ser_Par"
                                      << "1" << 9 << hexBytes("01");
    // Negative values keep their low byte, so -1 becomes FF.
    QTest::newRow("Ser_Baud -1 as FF") << "Ser_Baud"
                                       << "-1" << 8 << hexBytes("FF");
    QTest::newRow("Ser_Par -1 as FF") << "Ser_Par"
                                      << "-1" << 9 << hexBytes("FF");
    QTest::newRow("DN_Baud -1 as FF") << "DN_Baud"
                                      << "-1" << 14 << hexBytes("FF");
    QTest::newRow("Device_Type -1 as FF") << "Device_Type"
                                          << "-1" << 19 << hexBytes("FF");
    QTest::newRow("Device_Type 1") << "Device_Type"
                                   << "1" << 19 << hexBytes("01");
    // A missing or non-numeric Device_Type gives 00, while a missing DN_Baud or a Ser_ID of
    // letters makes the strict compile fail (see strictErrors_data).
    QTest::newRow("Device_Type missing") << "Device_Type" << QString() << 19 << hexBytes("00");
    QTest::newRow("Device_Type not a number") << "Device_Type"
                                              << "R2" << 19 << hexBytes("00");
    QTest::newRow("Ser_Type 0 is RS232") << "Ser_Type"
                                         << "0" << 11 << hexBytes("01");
    QTest::newRow("Ser_Type -1") << "Ser_Type"
                                 << "-1" << 11 << hexBytes("01");
    QTest::newRow("Ser_Type 257 low bits") << "Ser_Type"
                                           << "257" << 11 << hexBytes("00");
    // Of the Ser_Prot values listed, only 1 and 4 give 01.
    QTest::newRow("Ser_Prot 1 ASCII") << "Ser_Prot"
                                      << "1" << 12 << hexBytes("01");
    QTest::newRow("Ser_Prot 4 ASCII") << "Ser_Prot"
                                      << "4" << 12 << hexBytes("01");
    QTest::newRow("Ser_Prot 2") << "Ser_Prot"
                                << "2" << 12 << hexBytes("00");
    QTest::newRow("Ser_Prot 3") << "Ser_Prot"
                                << "3" << 12 << hexBytes("00");
    QTest::newRow("Ser_Prot 5 outside") << "Ser_Prot"
                                        << "5" << 12 << hexBytes("00");
    QTest::newRow("Ser_Prot -1 outside") << "Ser_Prot"
                                         << "-1" << 12 << hexBytes("00");
    // Both a 0x prefix and a $ prefix mean hex: 0x1F gives 1F and $F7 gives F7.
    QTest::newRow("Ser_ID hex") << "Ser_ID"
                                << "0x1F" << 10 << hexBytes("1F");
    QTest::newRow("Ser_ID dollar hex") << "Ser_ID"
                                       << "$F7" << 10 << hexBytes("F7");
    // Leading blanks are accepted: 63 is 0x3F.
    QTest::newRow("DN_ID leading blanks") << "DN_ID"
                                          << "  63" << 13 << hexBytes("3F");
    // Two-byte fields store low byte first: 455 = 0x01C7 gives C7 01.
    QTest::newRow("DN_NB_IN two bytes") << "DN_NB_IN"
                                        << "455" << 15 << hexBytes("C7 01");
    // 70000 − 65536 = 4464 = 0x1170, so the low 16 bits give 70 11.
    QTest::newRow("DN_NB_OUT low 16 bits") << "DN_NB_OUT"
                                           << "70000" << 17 << hexBytes("70 11");
    // Leading zeros read as decimal, not octal: 007 is 7.
    QTest::newRow("Ser_ID leading zeros") << "Ser_ID"
                                          << "007" << 10 << hexBytes("07");
}

// A full compile changes exactly the bytes of the converted value.
void TestImage::bank1Conversions()
{
    QFETCH(QString, element);
    QFETCH(QString, text);
    QFETCH(int, at);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    ConfigImage image;
    // The fixture with one element overridden; a null text, as in the missing rows, leaves the
    // element out.
    const Status r = compileIn(image, dir.path(), parGenXml({{element, text}}), sdoXml());
    QVERIFY2(r.ok(), qPrintable(test::faultWords(r)));
    // Expected is the reference bank1 with only the range [at, at + size) replaced, so a change to
    // any other byte fails.
    QCOMPARE(image.bank1().toHex(' '), QByteArray(kReferenceBank1).replace(at, bytes.size(), bytes).toHex(' '));
}

void TestImage::blockConversions_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("text"); // null: element missing
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("value");
    // A serial setting fills the fields of both serial ports, and DN_Baud fills both DeviceNet
    // rates, so each row checks two fields.
    const QStringList serialRate = {"Serial_Baud_Rate", "Serial2_Baud_Rate"};
    const QStringList parity = {"Serial_Parity", "Serial2_Parity"};
    const QStringList dnRate = {"DN_Baud_Rate", "DN_Baud_Rate_2"};

    // Ser_Baud is an index into a table of rates: 0 gives 1200, 6 gives 57600 and 8 gives 115200.
    // Out-of-range values, text and a missing element all give 115200.
    QTest::newRow("Ser_Baud 0") << "Ser_Baud"
                                << "0" << serialRate << "1200";
    QTest::newRow("Ser_Baud 6") << "Ser_Baud"
                                << "6" << serialRate << "57600";
    QTest::newRow("Ser_Baud 8") << "Ser_Baud"
                                << "8" << serialRate << "115200";
    QTest::newRow("Ser_Baud -1") << "Ser_Baud"
                                 << "-1" << serialRate << "115200";
    QTest::newRow("Ser_Baud text") << "Ser_Baud"
                                   << "abc" << serialRate << "115200";
    QTest::newRow("Ser_Baud missing") << "Ser_Baud" << QString() << serialRate << "115200";
    QTest::newRow("Ser_Par 0 none") << "Ser_Par"
                                    << "0" << parity << "0";
    // Ser_Par 1 becomes 2 in the block, while bank1 keeps the 1 as written (see
    // bank1Conversions_data).
    QTest::newRow("Ser_Par 1 even") << "Ser_Par"
                                    << "1" << parity << "2";
    QTest::newRow("Ser_Par 3 unchanged") << "Ser_Par"
                                         << "3" << parity << "3";
    // -1 is kept as its low 16 bits, 65535.
    QTest::newRow("Ser_Par -1") << "Ser_Par"
                                << "-1" << parity << "65535";
    // 65537 keeps the low 16 bits, 1, which is then mapped like "1" to 2.
    QTest::newRow("Ser_Par 65537 low bits") << "Ser_Par"
                                            << "65537" << parity << "2";
    QTest::newRow("Ser_Par missing") << "Ser_Par" << QString() << parity << "0";
    // DN_Baud maps 0 to 125000, 2 to 500000 and 3 or -1 to 250000; a missing element gives 500000.
    QTest::newRow("DN_Baud 0") << "DN_Baud"
                               << "0" << dnRate << "125000";
    QTest::newRow("DN_Baud 2") << "DN_Baud"
                               << "2" << dnRate << "500000";
    QTest::newRow("DN_Baud 3") << "DN_Baud"
                               << "3" << dnRate << "250000";
    QTest::newRow("DN_Baud -1") << "DN_Baud"
                                << "-1" << dnRate << "250000";
    QTest::newRow("DN_Baud missing") << "DN_Baud" << QString() << dnRate << "500000";
    // Ser_Type and Ser_Prot both set bits of Serial_Flags: Ser_Type 0 gives 1 and Ser_Prot 1 or 4
    // gives 2; recompileLeavesNoTrace checks that both together give 3.
    QTest::newRow("Ser_Type 0") << "Ser_Type"
                                << "0" << QStringList{"Serial_Flags"} << "1";
    QTest::newRow("Ser_Type -1") << "Ser_Type"
                                 << "-1" << QStringList{"Serial_Flags"} << "0";
    QTest::newRow("Ser_Type missing") << "Ser_Type" << QString() << QStringList{"Serial_Flags"} << "0";
    QTest::newRow("Ser_Prot 1") << "Ser_Prot"
                                << "1" << QStringList{"Serial_Flags"} << "2";
    QTest::newRow("Ser_Prot 4") << "Ser_Prot"
                                << "4" << QStringList{"Serial_Flags"} << "2";
    QTest::newRow("Ser_Prot 3") << "Ser_Prot"
                                << "3" << QStringList{"Serial_Flags"} << "0";
    QTest::newRow("Ser_ID missing") << "Ser_ID" << QString() << QStringList{"Modbus_ID"} << "1";
    // The 32-bit Modbus_ID keeps 300 whole, while bank1 holds Ser_ID in a single byte.
    QTest::newRow("Ser_ID 300 kept whole") << "Ser_ID"
                                           << "300" << QStringList{"Modbus_ID"} << "300";
    // The trailing blank that the strict compile refuses is not taken here, leaving 1.
    QTest::newRow("DN_ID trailing blank") << "DN_ID"
                                          << "7 " << QStringList{"DeviceNet_ID"} << "1";
    QTest::newRow("DN_NB_IN missing") << "DN_NB_IN" << QString() << QStringList{"DN_Bytes_In"} << "455";
    // An X prefix is also read as hex: X10 gives 16.
    QTest::newRow("DN_NB_OUT hex") << "DN_NB_OUT"
                                   << "X10" << QStringList{"DN_Bytes_Out"} << "16";
    // An octet out of range keeps its low 8 bits: 300 − 256 = 44.
    QTest::newRow("Eth_IP4 300") << "Eth_IP4"
                                 << "300" << QStringList{"IP_Address"} << "192.168.0.44";
    QTest::newRow("Eth_IP1 missing") << "Eth_IP1" << QString() << QStringList{"IP_Address"} << "192.168.0.10";
    QTest::newRow("Eth_IP1 text") << "Eth_IP1"
                                  << "ten" << QStringList{"IP_Address"} << "192.168.0.10";
    QTest::newRow("Eth_SUB4 -1") << "Eth_SUB4"
                                 << "-1" << QStringList{"Subnet_Mask"} << "255.255.255.255";
    QTest::newRow("Eth_EN_GAT 1") << "Eth_EN_GAT"
                                  << "1" << QStringList{"Gateway"} << "192.168.0.1";
    QTest::newRow("Eth_EN_GAT missing") << "Eth_EN_GAT" << QString() << QStringList{"Gateway"} << "255.255.255.255";
    QTest::newRow("Eth_EN_GAT true") << "Eth_EN_GAT"
                                     << "true" << QStringList{"Gateway"} << "192.168.0.1";
    QTest::newRow("Eth_EN_GAT blank 0") << "Eth_EN_GAT"
                                        << " 0" << QStringList{"Gateway"} << "192.168.0.1";
}

// The lenient loader: one value changes its own fields and nothing else.
void TestImage::blockConversions()
{
    QFETCH(QString, element);
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QFETCH(QString, value);
    QTemporaryDir dir;
    ConfigImage image;
    // Defaults first, so fields the reference file does not set still have defined values.
    image.setDefaultParameters();
    image.loadParameters(parGenFile(dir.filePath(QStringLiteral("ref.xml")), parGenXml()));
    // Expected is the reference block with only the listed fields set to the row's value.
    ParameterBlock expected = image.parameters;
    for (const QString &f : fields)
        setFieldText(expected, f, value);

    // Resetting again means nothing from the reference load carries over; any field the changed
    // file does not set must come out as in expected.
    image.setDefaultParameters();
    image.loadParameters(parGenFile(dir.filePath(QStringLiteral("ParGen.xml")), parGenXml({{element, text}})));
    for (const QString &f : fields)
        QCOMPARE(fieldText(image.parameters, f), value);
    // The whole block must equal expected, so no field other than the listed ones moved.
    QCOMPARE(blockBytes(image.parameters).toHex(' '), blockBytes(expected).toHex(' '));
}

void TestImage::strictErrors_data()
{
    QTest::addColumn<MaybeFile>("parGen");
    QTest::addColumn<MaybeFile>("sdo");
    QTest::addColumn<QString>("file");
    // Substrings the fault text must contain, besides the file's path.
    QTest::addColumn<QStringList>("named"); // what the error must name

    const MaybeFile pg = parGenXml(), sdo = sdoXml();
    QString manyAttributes; // 61 more than a row's four
    for (int i = 0; i < 61; ++i)
        manyAttributes += QStringLiteral(" x%1=''").arg(i);
    // The row's own "/>" is replaced by this text below, giving the row 65 attributes.
    manyAttributes += u"/>";
    QTest::newRow("DN_Baud missing") << MaybeFile(parGenXml({{"DN_Baud", QString()}})) << sdo << "ParGen.xml"
                                     << QStringList{"DN_Baud", "missing"};
    QTest::newRow("Ser_ID letters") << MaybeFile(parGenXml({{"Ser_ID", "abc"}})) << sdo << "ParGen.xml"
                                    << QStringList{"Ser_ID", "\"abc\""};
    QTest::newRow("Ser_Baud trailing blank") << MaybeFile(parGenXml({{"Ser_Baud", "3 "}})) << sdo << "ParGen.xml"
                                             << QStringList{"Ser_Baud", "\"3 \""};
    QTest::newRow("DN_NB_OUT empty") << MaybeFile(parGenXml({{"DN_NB_OUT", ""}})) << sdo << "ParGen.xml"
                                     << QStringList{"DN_NB_OUT", "\"\""};
    QTest::newRow("DN_ID line break") << MaybeFile(parGenXml({{"DN_ID", "5\n6"}})) << sdo << "ParGen.xml"
                                      << QStringList{"DN_ID", "\"5\\n6\""};
    QTest::newRow("DN_ID out of 32 bits") << MaybeFile(parGenXml({{"DN_ID", "4294967296"}})) << sdo << "ParGen.xml"
                                          << QStringList{"DN_ID", "\"4294967296\""};
    // A comment as first node leaves the reader without a root, so Ser_Baud is reported missing
    // although it is in the file.
    QTest::newRow("ParGen first node a comment")
        << MaybeFile("<!--x--><Par_Gen><Ser_Baud>3</Ser_Baud></Par_Gen>") << sdo << "ParGen.xml"
        << QStringList{"Ser_Baud", "missing"};
    // U+FEFF is not skipped as a blank; the value is not an integer.
    QTest::newRow("Ser_ID begins with U+FEFF") << MaybeFile(parGenXml({{"Ser_ID", QStringLiteral("\uFEFF1")}})) << sdo
                                               << "ParGen.xml" << QStringList{"Ser_ID", "not an integer"};
    // Par_Gen plus 64 a elements is 65 levels; "<Par_Gen>" is 9 characters and 63 × 3 = 189 more,
    // so the 64th <a> starts at column 199.
    QTest::newRow("ParGen 65 levels")
        << MaybeFile("<Par_Gen>" + QByteArray("<a>").repeated(64) + QByteArray("</a>").repeated(64) + "</Par_Gen>")
        << sdo << "ParGen.xml" << QStringList{"more than 64 deep", "line 1, column 199"};
    QTest::newRow("ParGen not well-formed") << MaybeFile("<Par_Gen><Ser_Baud>3</Par_Gen>") << sdo << "ParGen.xml"
                                            << QStringList{"line 1"};
    // With both files broken the error names ParGen.xml, so ParGen.xml is read first.
    QTest::newRow("ParGen error comes first") << MaybeFile("<Par_Gen>") << MaybeFile("<broken") << "ParGen.xml"
                                              << QStringList{};
    // A bad ParGen value is reported even though sdo.xml would also fail, so ParGen values are
    // checked before sdo.xml is parsed.
    QTest::newRow("ParGen value error before sdo parse")
        << MaybeFile(parGenXml({{"Ser_Par", "odd"}})) << MaybeFile("<broken") << "ParGen.xml"
        << QStringList{"Ser_Par", "\"odd\""};
    // Rows are numbered from 1 within their list, and the error names the list and the attribute.
    QTest::newRow("row High a letter")
        << pg << MaybeFile(sdoXml({{"1", "0", "1"}, {"2", "B", "3"}})) << "sdo.xml"
        << QStringList{"row 2", "DeviceNet_IN", "Add_DeviceNet_Hi", "\"B\""};
    // 0xFFFFFFFFF needs 36 bits, too wide for an address.
    QTest::newRow("row Address hex out of range") << pg << MaybeFile(sdoXml({}, {{"0xFFFFFFFFF", "0", "1"}}))
                                                  << "sdo.xml" << QStringList{"row 1", "DeviceNet_OUT", "Address"};
    QTest::newRow("row without Add_DeviceNet_Lo")
        << pg << MaybeFile(sdoXmlRaw("<row Address=\"1\" Add_DeviceNet_Hi=\"0\"/>", "")) << "sdo.xml"
        << QStringList{"row 1", "DeviceNet_IN", "Add_DeviceNet_Lo"};
    QTest::newRow("DeviceNet_OUT missing")
        << pg << MaybeFile("<Serial_to_DeviceNet><DeviceNet_IN/></Serial_to_DeviceNet>") << "sdo.xml"
        << QStringList{"DeviceNet_OUT", "missing"};
    QTest::newRow("sdo first node a comment") << pg << MaybeFile("<!--c-->" + sdoXml()) << "sdo.xml"
                                              << QStringList{"DeviceNet_IN", "missing"};
    // Four attributes plus 61 gives 65, one over the limit, and the XML declaration does not
    // change that.
    QTest::newRow("sdo 65 attributes, declared")
        << pg << MaybeFile("<?xml version=\"1.0\"?>" + sdoXmlRaw("", rowsXml({{"1", "0", "1"}}).replace("/>", manyAttributes)))
        << "sdo.xml" << QStringList{"more than 64 attributes"};
    // 513 rows is one more than a table's 512; the error gives both numbers.
    QTest::newRow("513 rows") << pg << MaybeFile(sdoXml({}, numberedRows(513))) << "sdo.xml"
                              << QStringList{"DeviceNet_OUT", "513", "512"};
    QTest::newRow("sdo not well-formed") << pg << MaybeFile("<Serial_to_DeviceNet><DeviceNet_IN>") << "sdo.xml"
                                         << QStringList{};
}

// Each error names the file and what is wrong; neither image changes.
void TestImage::strictErrors()
{
    QFETCH(MaybeFile, parGen);
    QFETCH(MaybeFile, sdo);
    QFETCH(QString, file);
    QFETCH(QStringList, named);
    QTemporaryDir dir;
    ConfigImage image;
    // Compiles the reference first and snapshots both banks and the block, so the failed compile
    // can be shown to leave all three as they were.
    QVERIFY(compileIn(image, dir.path(), parGenXml(), sdoXml()));
    const QByteArray bank1 = image.bank1(), bank2 = image.bank2();
    const ParameterBlock block = image.parameters;

    putFiles(dir.path(), parGen, sdo);
    const Status r = image.compile(dir.filePath(QStringLiteral("ParGen.xml")), dir.filePath(QStringLiteral("sdo.xml")));
    QVERIFY(!r.ok());
    // The path is compared in native separators, as the fault text gives it.
    QVERIFY2(test::faultWords(r).contains(QDir::toNativeSeparators(dir.filePath(file))), qPrintable(test::faultWords(r)));
    for (const QString &n : named)
        QVERIFY2(test::faultWords(r).contains(n), qPrintable(test::faultWords(r) + QStringLiteral(" lacks ") + n));
    // The fault must be a single line.
    QVERIFY2(!test::faultWords(r).contains(u'\n'), qPrintable(test::faultWords(r)));
    QCOMPARE(image.bank1(), bank1);
    QCOMPARE(image.bank2(), bank2);
    QCOMPARE(image.parameters, block);
}

// A pipe in place of a configuration file is named, not waited on.
void TestImage::specialFileRefused()
{
    QTemporaryDir dir;
    putFiles(dir.path(), parGenXml(), std::nullopt);
    const QString sdo = dir.filePath(QStringLiteral("sdo.xml"));
    // Opening a FIFO for reading blocks until a writer appears, so a reader that opened it without
    // checking the file type would hang here.
    QCOMPARE(::mkfifo(QFile::encodeName(sdo).constData(), 0600), 0);
    ConfigImage image;
    const Status r = image.compile(dir.filePath(QStringLiteral("ParGen.xml")), sdo);
    QVERIFY(!r.ok());
    QVERIFY2(test::faultWords(r).contains(sdo) && test::faultWords(r).contains(QStringLiteral("not a regular file")), qPrintable(test::faultWords(r)));
}

// Rows are the list's child elements in document order, whatever their
// names; whitespace, comments, processing instructions and stray text are not.
void TestImage::rowsAreChildElements()
{
    QTemporaryDir dir;
    ConfigImage image;
    // Between the two rows: a comment, an instruction, stray text and CDATA. The second row is an
    // element named line with a comment inside it.
    const QString in = QStringLiteral(
        "\n  <!-- first -->\n  <row Address=\"1\" Add_DeviceNet_Hi=\"0\" Add_DeviceNet_Lo=\"1\" Mnemonic=\"\"/>"
        "<?pi data?> stray text <![CDATA[x]]>\n"
        "  <line Address=\"2\" Add_DeviceNet_Hi=\"2\" Add_DeviceNet_Lo=\"3\"><!--c--></line>\n");
    // Equality with the reference output shows that the row and line elements are read as the
    // reference rows and everything else is skipped.
    const Status r = compileIn(image, dir.path(), parGenXml(), sdoXmlRaw(in, rowsXml({{"10", "0", "1"}})));
    QVERIFY2(r.ok(), qPrintable(test::faultWords(r)));
    QCOMPARE(image.bank1().toHex(' '), kReferenceBank1.toHex(' '));
    QCOMPARE(image.bank2().toHex(), referenceBank2().toHex());
}

void TestImage::tableLimits()
{
    QTemporaryDir dir;
    ConfigImage image;
    // 512 rows, the size of a table, compile.
    const QList<RowText> full = numberedRows(512);
    Status r = compileIn(image, dir.path(), parGenXml(), sdoXml(full, {}));
    QVERIFY2(r.ok(), qPrintable(test::faultWords(r)));
    // 24 + 6 × 512 = 3096 bytes.
    QCOMPARE(image.bank1Length, 24 + 6 * 512);
    QCOMPARE(image.parameters.Rows_In, 512u);
    QCOMPARE(image.tableIn[511].Address, quint16(40511));
    // Entry 511 starts at 6 × 511 = 3066 in bank2; 40511 = 0x9E3F is stored low byte first as 3F
    // 9E.
    QCOMPARE(image.bank2().mid(3066, 6).toHex(' '), hexBytes("3F 9E 39 00 3F 00").toHex(' ')); // 40511, 57, 63

    // The lenient loader alone keeps past-the-end rows out of everything else.
    ConfigImage alone;
    alone.setDefaultParameters();
    alone.clearAccessTables();
    // 600 rows in the in list and one row in the out list.
    alone.loadAccessTables(accessFile(dir.filePath(QStringLiteral("big.xml")), sdoXml(numberedRows(600), {{"7", "1", "2"}})));
    // The lenient loader stops at 512, so Rows_In is capped there.
    QCOMPARE(alone.parameters.Rows_In, 512u);
    QCOMPARE(alone.tableIn[511].Address, quint16(40511));
    // The overflow of the in list leaves the out table to its own single row, and entry 1 stays
    // cleared.
    QCOMPARE(alone.parameters.Rows_Out, 1u);
    QCOMPARE(alone.tableOut[0], (AccessEntry{7, 1, 2}));
    QCOMPARE(alone.tableOut[1], AccessEntry());
}

void TestImage::lenientRowValues()
{
    QTemporaryDir dir;
    ConfigImage image;
    image.clearAccessTables();
    // Each triple is Address, Add_DeviceNet_Hi and Add_DeviceNet_Lo.
    const QByteArray sdo = sdoXml({{"70000", "x", "-1"}, {"$FFFF", " 12", ""}}, {{"5", "6", "7"}});
    image.loadAccessTables(accessFile(dir.filePath(QStringLiteral("sdo.xml")), sdo));
    QCOMPARE(image.parameters.Table_In_Address, 0x66800u);
    // 0x67400 − 0x66800 = 0xC00 = 3072 = 512 × 6, the size of a full table of six-byte entries.
    QCOMPARE(image.parameters.Table_Out_Address, 0x67400u); // 422,912
    QCOMPARE(image.parameters.Rows_In, 2u);
    // 70000 keeps its low 16 bits, 4464; "x" gives 0; "-1" gives 0xFFFF.
    QCOMPARE(image.tableIn[0], (AccessEntry{4464, 0, 0xFFFF}));
    // $FFFF is read as hex, " 12" with its leading blank is 12, and the empty text is 0.
    QCOMPARE(image.tableIn[1], (AccessEntry{0xFFFF, 12, 0}));

    // Without sdo.xml the addresses are set all the same and no row is.
    ConfigImage none;
    none.clearAccessTables();
    // An AccessFile holding only a path and no rows.
    AccessFile absent;
    absent.path = dir.filePath(QStringLiteral("absent.xml"));
    none.loadAccessTables(absent);
    QCOMPARE(none.parameters.Table_In_Address, 0x66800u);
    QCOMPARE(none.parameters.Table_Out_Address, 0x67400u);
    // Both row counts are zero, shown by their sum being 0.
    QCOMPARE(none.parameters.Rows_In + none.parameters.Rows_Out, 0u);

    // Strictly compiled, a value too wide keeps its low 16 bits in bank.bin too.
    QVERIFY(compileIn(image, dir.path(), std::nullopt, sdoXml({{"70000", "1", "2"}}, {})));
    // The row's three values follow as 70 11, 01 00 and 02 00, each two bytes with the low byte
    // first.
    QCOMPARE(image.bank1().toHex(' '), hexBytes("08 00 00 00 08 00 00 00 01 00 00 00 70 11 01 00 02 00").toHex(' '));
}

void TestImage::readingRules_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("reading");
    // Each row pairs an input with its expected readingOf result; an empty result means only that
    // the input must be accepted.
    const auto row = [](const char *name, const QByteArray &xml, const char *reading) {
        QTest::newRow(name) << xml << QString::fromUtf8(reading);
    };
    // White space between elements stays in the root's text, and \r\n becomes \n.
    row("layout between elements, white space kept", "<r>\r\n  <e a=\"1\"/>\n\t<e>x</e>\r\n</r>\r\n",
        "0:r[]{\\n  \\n\\t\\n} 1:e[a=1]{} 1:e[]{x}");
    // A lone \r also becomes \n in element text.
    row("line ends in text", "<r><e>1\r\n2\r3</e></r>", "0:r[]{} 1:e[]{1\\n2\\n3}");
    // In attribute values, tabs and line ends turn into spaces, and \r\n becomes a single space.
    row("attribute white space", "<r><e a=\"x\ty\nz\r\nw\rv\"/></r>", "0:r[]{} 1:e[a=x y z w v]{}");
    // Character references escape that normalisation: &#10; stays a line feed.
    row("attribute references", "<r><e a='&#10;&#9;&#13;&#x41;&amp;&lt;&gt;&quot;&apos;&#x1F600;'/></r>",
        "0:r[]{} 1:e[a=\\n\\t\\rA&<>\"'\xF0\x9F\x98\x80]{}");
    row("text entities", "<r><e>&amp;&lt;&gt;&quot;&apos; x&#32;</e></r>", "0:r[]{} 1:e[]{&<>\"' x }");
    row("white space alone", "<r><e> </e><f>\t\n</f></r>", "0:r[]{} 1:e[]{ } 1:f[]{\\t\\n}");
    // A no-break space is kept as text, not dropped as layout.
    row("Unicode white space alone", "<r><e>\xC2\xA0</e></r>", "0:r[]{} 1:e[]{\xC2\xA0}");
    row("comment first", "<!-- c --><r><e>1</e></r>", "no root");
    row("instruction first", "<?pi x?><r><e>1</e></r>", "no root");
    row("declaration and DOCTYPE are not nodes", "<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"r.dtd\">\n<r/>", "0:r[]{}");
    row("DOCTYPE with an internal subset without entities",
        "<!DOCTYPE r [<!ELEMENT r ANY><!-- <!ENTITY x 'y'> --><?pi <!ENTITY?>]><r/>", "0:r[]{}");
    // A comment after the root is accepted and adds nothing.
    row("comment after the root", "<r/><!--SW_VERSION = 2.003-->\n", "0:r[]{}");
    row("comment splits text", "<r><e>1<!--c-->2</e></r>", "0:r[]{} 1:e[]{12}");
    row("CDATA", "<r><e>a<![CDATA[<&amp;>]]>b</e></r>", "0:r[]{} 1:e[]{a<&amp;>b}");
    row("non-ASCII values", "<r><e a=\"Temp\xC3\xA9rature \xF0\x9F\x98\x80\">\xC3\xA9</e></r>",
        "0:r[]{} 1:e[a=Temp\xC3\xA9rature \xF0\x9F\x98\x80]{\xC3\xA9}");
    row("spaced tags", "<r ><e a = '1' b=\"2\"></e\n></r >", "0:r[]{} 1:e[a=1|b=2]{}");
    row("quotes and greater-than in values", "<r><e a=\"'\" b='\"' c='>'>-></e></r>", "0:r[]{} 1:e[a='|b=\"|c=>]{->}");
    row("U+FEFF starting texts",
        "<r><e a='\xEF\xBB\xBFx'>\xEF\xBB\xBF"
        "1</e></r>",
        "0:r[]{} 1:e[a=\xEF\xBB\xBFx]{\xEF\xBB\xBF"
        "1}");
    // A leading UTF-8 byte order mark is skipped.
    row("byte order mark", "\xEF\xBB\xBF<r/>", "0:r[]{}");
    row("prefixed names", "<r><ns:e ns:a='1'/></r>", "0:r[]{} 1:ns:e[ns:a=1]{}");
    // 63 a elements around e make 64 levels, the most accepted.
    const QByteArray deep = QByteArray("<a>").repeated(63) + "<e/>" + QByteArray("</a>").repeated(63);
    row("64 levels", deep, ""); // taken
    QByteArray wide = "<r><e";
    for (int i = 0; i < 64; ++i)
        wide += " a" + QByteArray::number(i) + "=''";
    row("64 attributes", wide + "/></r>", "");
    // ISO-8859-1 bytes come out as UTF-8: E9 gives C3 A9 and FF gives C3 BF, with \r\n again
    // turned into \n.
    row("ISO-8859-1", "<?xml version='1.0' encoding='ISO-8859-1'?><r a='\xE9'>\xFF\r\n</r>", "0:r[a=\xC3\xA9]{\xC3\xBF\\n}");
    // windows-1252 byte 80 is the euro sign (E2 82 AC in UTF-8) and 9C is œ (C5 93).
    row("windows-1252", "<?xml version='1.0' encoding='Windows-1252'?><r a='\x80'>\x9C</r>", "0:r[a=\xE2\x82\xAC]{\xC5\x93}");

    // Refused, with the reason and where.
    row("65 levels", "<r>" + deep + "</r>", "refused: is not well-formed XML: the elements nest more than 64 deep (line 1, column 193)");
    // The place given is where the element starts: <e begins at column 4 after "<r>".
    row("65 attributes", wide + " b=''/></r>", "refused: is not well-formed XML: an element has more than 64 attributes (line 1, column 4)");
    row("mismatched tags", "<r><e></f></r>", "refused: is not well-formed XML: an end tag that does not match its start tag, or none (line 1, column 9)");
    row("attribute twice", "<r>\n<e a='1' a='2'/></r>", "refused: is not well-formed XML: the attribute a is given twice (line 2, column 10)");
    row("attributes run together", "<r><e a='1'b='2'/></r>", "refused: is not well-formed XML: a malformed attribute (line 1, column 12)");
    row("CDATA end in text", "<r><e>]]></e></r>", "refused: is not well-formed XML: ']]>' in text (line 1, column 7)");
    row("double hyphen in comment", "<r><!-- a -- b --></r>", "refused: is not well-formed XML: '--' inside a comment (line 1, column 11)");
    row("comment ending in hyphen", "<r/><!-- a --->", "refused: is not well-formed XML: a comment ends in '--->' (line 1, column 12)");
    row("unknown entity", "<r><e>&foo;</e></r>", "refused: is not well-formed XML: the entity &foo; is not declared (line 1, column 7)");
    row("bare ampersand", "<r><e>a & b</e></r>", "refused: is not well-formed XML: '&' that begins no reference (line 1, column 9)");
    row("reference to NUL", "<r><e a='&#0;'/></r>", "refused: is not well-formed XML: the reference &#0; is to no character XML allows (line 1, column 10)");
    row("reference to a surrogate", "<r><e a='&#xD800;'/></r>", "refused: is not well-formed XML: the reference &#xD800; is to no character XML allows (line 1, column 10)");
    row("overlong UTF-8", "<r><e>\xC0\xAF</e></r>", "refused: is not well-formed XML: the bytes at this place are not UTF-8 (line 1, column 7)");
    row("UTF-8 surrogate", "<r><e>\xED\xA0\x80</e></r>", "refused: is not well-formed XML: the bytes at this place are not UTF-8 (line 1, column 7)");
    row("U+FFFE", "<r><e>\xEF\xBF\xBE</e></r>", "refused: is not well-formed XML: the character U+FFFE is not allowed in XML (line 1, column 7)");
    row("control character", "<r>\n\xC3\xA9\x01</r>", "refused: is not well-formed XML: the character U+0001 is not allowed in XML (line 2, column 2)");
    row("NUL byte", QByteArray("<r>\0</r>", 8), "refused: is not well-formed XML: the character U+0000 is not allowed in XML (line 1, column 4)");
    row("less-than in value", "<r><e a='<'/></r>", "refused: is not well-formed XML: '<' in an attribute value (line 1, column 10)");
    row("text after the root", "<r/>\xC2\xA0", "refused: is not well-formed XML: text outside the root element (line 1, column 5)");
    row("second root", "<r/><r/>", "refused: is not well-formed XML: a second root element (line 1, column 5)");
    row("unclosed root", "<r><e/>", "refused: is not well-formed XML: an end tag that does not match its start tag, or none (line 1, column 7)");
    row("empty", "", "refused: is not well-formed XML: there is no root element (line 1, column 1)");
    row("only a comment", "<!-- c -->", "refused: is not well-formed XML: there is no root element (line 1, column 11)");
    row("declaration not first", " <?xml version='1.0'?><r/>", "refused: is not well-formed XML: an XML declaration may only begin the file (line 1, column 2)");
    row("DOCTYPE after the root", "<r/><!DOCTYPE r>", "refused: is not well-formed XML: a DOCTYPE may only come once, before the root element (line 1, column 15)");
    // UTF-16 little endian without a byte order mark is refused, not guessed.
    row("UTF-16 without byte order mark", QByteArray("<\0r\0/\0>\0", 8), "refused: cannot be read: it looks like UTF-16 but has no byte order mark (line 1, column 1)");
    row("UTF-8 declared as UTF-16", "<?xml version='1.0' encoding='UTF-16'?><r/>", "refused: cannot be read: it declares the encoding UTF-16, which this program cannot read exactly (it reads UTF-8, UTF-16, ISO-8859-1 and windows-1252) (line 1, column 1)");
    row("undefined windows-1252 byte", "<?xml version='1.0' encoding='cp1252'?><r>\x81</r>", "refused: is not well-formed XML: the byte 0x81 stands for no character in windows-1252 (line 1, column 43)");
    row("declaration without version", "<?xml encoding='UTF-8'?><r/>", "refused: is not well-formed XML: the XML declaration is malformed (line 1, column 7)");
}

// The reading rules of every file: what the reader gives, or its refusal
// with the reason and the place.
void TestImage::readingRules()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, reading);
    const QString got = readingOf(xml);
    // Empty rows only check acceptance, as for the limit rows, whose full readings would be long.
    if (reading.isEmpty()) {
        QVERIFY2(!got.startsWith(u"refused"), qPrintable(got));
        return;
    }
    QCOMPARE(got, reading);
}

void TestImage::hostileFiles_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("reason"); // with the place, when there is one

    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n <!ENTITY l0 \"ha\">\n";
    for (int i = 1; i < 10; ++i)
        laughs += " <!ENTITY l" + QByteArray::number(i) + " \"" + ("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">\n";
    laughs += "]>\n<r>&l9;</r>";
    QTest::newRow("entity expansion") << laughs
                                      << "the DOCTYPE declares an entity, which this program does not read (line 3, column 2)";
    // 250,000 references to a 4000-byte entity would give 10^9 bytes; the declaration at column 20
    // is refused first.
    QTest::newRow("one entity referenced 250,000 times")
        << "<!DOCTYPE Par_Gen [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]><Par_Gen><Ser_ID>"
               + QByteArray("&e;").repeated(250000) + "</Ser_ID></Par_Gen>"
        << "the DOCTYPE declares an entity, which this program does not read (line 1, column 20)";
    QTest::newRow("parameter entity") << QByteArray("<!DOCTYPE r [%ext;]><r/>")
                                      << "the DOCTYPE refers to a parameter entity, which this program does not read (line 1, column 14)";
    QTest::newRow("attribute defaults") << QByteArray("<!DOCTYPE r [<!ATTLIST row Address CDATA \"1\">]><r/>")
                                        << "the DOCTYPE declares attributes, which this program does not read (line 1, column 14)";
    // Its tags hidden from every limit in UTF-7.
    QTest::newRow("declared UTF-7")
        << "<?xml version=\"1.0\" encoding=\"UTF-7\"?>" + QByteArray("+ADw-a+AD4-").repeated(100000)
        << "it declares the encoding UTF-7, which this program cannot read exactly";
    QTest::newRow("unknown encoding") << QByteArray("<?xml version='1.0' encoding='x-mystery'?><r/>")
                                      << "it declares the encoding x-mystery, which this program cannot read exactly";
    QTest::newRow("attribute given twice")
        << QByteArray("<Serial_to_DeviceNet>\n<DeviceNet_IN><row Address=\"1\" Address=\"2\"/></DeviceNet_IN></Serial_to_DeviceNet>")
        << "the attribute Address is given twice (line 2, column 32)";
    QTest::newRow("undeclared entity") << QByteArray("<Par_Gen><Ser_ID>&one;</Ser_ID></Par_Gen>")
                                       << "the entity &one; is not declared (line 1, column 18)";
    QTest::newRow("forbidden control character") << QByteArray("<Par_Gen><Ser_ID>\x1B[2J</Ser_ID></Par_Gen>")
                                                 << "the character U+001B is not allowed in XML (line 1, column 18)";
    QTest::newRow("forbidden character by reference") << QByteArray("<Par_Gen><Ser_ID>&#27;</Ser_ID></Par_Gen>")
                                                      << "the reference &#27; is to no character XML allows (line 1, column 18)";
    // Two million tags, refused at the 65th level: 64 × 3 = 192 characters come before the tag at
    // column 193.
    QTest::newRow("a million levels") << QByteArray("<a>").repeated(1000000) + QByteArray("</a>").repeated(1000000)
                                      << "the elements nest more than 64 deep (line 1, column 193)";
    // 16 MiB of spaces plus the 7 bytes of tags exceed the 16777216-byte limit.
    QTest::newRow("larger than 16 MiB") << QByteArray("<r>") + QByteArray(16 * 1024 * 1024, ' ') + "</r>"
                                        << "it is larger than 16777216 bytes";
}

// A hostile file in place of each file kind is refused at once by its
// reader, with the file, the reason and, where there is one, the place.
void TestImage::hostileFiles()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hostile.xml"));
    // The same file is given to every reader in turn.
    QVERIFY(writeFile(path, xml));
    const QString named = QDir::toNativeSeparators(path);

    // Each reader refuses within a second: a bound against hanging, far
    // above what a refusal takes.
    QElapsedTimer timer;
    // QVERIFY2 inside the lambda returns only from the lambda, so the test is marked failed but
    // goes on. Restarting the timer bounds each reader separately.
    const auto within = [&](const char *reader) {
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QStringLiteral("%1 took %2 ms").arg(reader).arg(timer.elapsed())));
        timer.start();
    };
    timer.start();
    const Result<ParGenFile> parGen = readParGenFile(path);
    const QString parGenError = test::faultWords(parGen);
    within("ParGen.xml");
    const Result<AccessFile> access = readAccessFile(path);
    within("sdo.xml");
    // The access editor's reading wraps the same reader's Result in wholeMap.
    const Result<AccessMap> sdo = wholeMap(readAccessFile(path));
    within("the access editor's");
    AppState settings;
    // A stale value shows whether a refused settings read keeps the old contents or replaces them.
    settings.lastIpAddress = QStringLiteral("stale");
    const bool settingsTaken = readSettings(settings, path).ok();
    within("settings");

    // Each of the three file readers' errors must name the file and the reason.
    for (const QString &error : {parGenError, test::faultWords(access), test::faultWords(sdo)}) {
        QVERIFY2(error.contains(named) && error.contains(reason), qPrintable(error));
        // One line under 400 characters, so even the 16 MiB file yields a short message.
        QVERIFY2(!error.contains(u'\n') && error.size() < 400, qPrintable(error.left(400)));
    }
    // A refusal must be told apart from a missing file: not ok and not missing.
    QVERIFY(!parGen.ok() && !parGen.missing());
    QVERIFY(!access.ok() && !access.missing());
    QVERIFY(!sdo.ok() && !sdo.missing());
    QVERIFY(!settingsTaken);
    // After the refused read, lastIpAddress holds the value compared here, not the stale one.
    QCOMPARE(settings.lastIpAddress, QStringLiteral("192.168.2.205"));
}

// A declaration, a byte order mark, CDATA sections and instructions change
// nothing in what compiles.
void TestImage::otherFormsReadTheSame()
{
    QTemporaryDir dir;
    ConfigImage image;
    // ParGen.xml gains a declaration. sdo.xml gains a byte order mark, a CDATA section between the
    // two in rows and an instruction before the out row.
    QVERIFY(compileIn(image, dir.path(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + parGenXml(),
                      QByteArray("\xEF\xBB\xBF") + sdoXmlRaw(rowsXml({{"1", "0", "1"}}) + "<![CDATA[x]]>" + rowsXml({{"2", "2", "3"}}), "<?pi?>" + rowsXml({{"10", "0", "1"}}))));
    QCOMPARE(image.bank1().toHex(' '), kReferenceBank1.toHex(' '));
    QCOMPARE(image.bank2().toHex(), referenceBank2().toHex());
}

void TestImage::recompileLeavesNoTrace()
{
    QTemporaryDir dir;
    // bin is made beforehand, so saveBanks writes into an existing folder.
    QDir().mkpath(dir.filePath(QStringLiteral("bin")));
    ConfigImage image;
    // Both saved files joined with a separator, so one comparison covers both.
    const auto saved = [&] {
        return readFile(dir.filePath(QStringLiteral("bin/bank.bin"))) + "|"
               + readFile(dir.filePath(QStringLiteral("bin/bank2.bin")));
    };
    QVERIFY(compileIn(image, dir.path(), parGenXml(), sdoXml()));
    QVERIFY(ConfigurationFolder(dir.path()).saveBanks(image));
    const QByteArray first = saved();
    // A second identical compile and save must give byte-identical files.
    QVERIFY(compileIn(image, dir.path(), parGenXml(), sdoXml()));
    QVERIFY(ConfigurationFolder(dir.path()).saveBanks(image));
    QCOMPARE(saved(), first);

    // A big map, then the reference map again: identical to a first compile.
    QVERIFY(compileIn(image, dir.path(), parGenXml({{"Ser_Type", "0"}, {"Ser_Prot", "4"}}),
                      sdoXml(numberedRows(455), numberedRows(455))));
    // Ser_Type 0 sets 1 and Ser_Prot 4 sets 2, giving 3.
    QCOMPARE(image.parameters.Serial_Flags, quint8(3));
    // 24 + 6 × (455 + 455) = 5484.
    QCOMPARE(image.bank1Length, 5484);
    QVERIFY(ConfigurationFolder(dir.path()).saveBanks(image));
    QVERIFY(compileIn(image, dir.path(), parGenXml(), sdoXml()));
    QVERIFY(ConfigurationFolder(dir.path()).saveBanks(image));
    // The reference map saved after the big one matches the first save exactly, so nothing of the
    // 910 rows or of the changed flags remains.
    QCOMPARE(saved(), first);

    // Files removed: back to the configuration without files.
    QVERIFY(compileIn(image, dir.path(), std::nullopt, std::nullopt));
    // Removing both files returns bank2 to the empty configuration, not to the last compile.
    QCOMPARE(image.bank2(), emptyConfigurationBank2());
}

void TestImage::checksumCoversBlockOnly()
{
    QTemporaryDir dir;
    ConfigImage image;
    // The checksum is the last four bytes of bank2.
    const auto checksum = [&] { return image.bank2().right(4).toHex(' '); };
    QVERIFY(compileIn(image, dir.path(), parGenXml(), sdoXml()));
    const QByteArray reference = checksum();
    // Different row contents with the same row count leave the checksum unchanged, so the tables
    // are outside it.
    QVERIFY(compileIn(image, dir.path(), parGenXml(), sdoXml({{"1000", "4", "3"}, {"2", "2", "3"}})));
    QCOMPARE(checksum(), reference);
    QVERIFY(compileIn(image, dir.path(), parGenXml(), sdoXml({{"1", "0", "1"}, {"2", "2", "3"}, {"3", "0", "0"}})));
    // A third row raises Rows_In from 2 to 3, and the checksum grows by exactly 1.
    QCOMPARE(checksum(), hexBytes("2C 0E 00 00").toHex(' ')); // Rows_In 3: one more
    // The largest block sum still fits the two low bytes.
    image.parameters = ParameterBlock();
    forEachParameterField(image.parameters, [](const char *, auto &f) {
        using T = std::decay_t<decltype(f)>;
        if constexpr (std::is_integral_v<T>)
            f = T(~T(0));
        else
            f.fill(typename T::value_type(~typename T::value_type(0)));
    });
    QByteArray buffer;
    // Writes the block at offset 0 of an empty buffer; the 2048 returned is compared as is.
    QCOMPARE(image.writeParameterBlock(0, buffer), 2048);
    // 95,880 = 0x017688 = 376 × 255, stored low byte first as 88 76 01 00.
    QCOMPARE(buffer.right(4).toHex(' '), hexBytes("88 76 01 00").toHex(' ')); // 95,880
}

void TestImage::saveBankFiles()
{
    QTemporaryDir dir;
    // The project folder exists without a bin folder.
    const QString project = dir.filePath(QStringLiteral("Conf"));
    const QString bin = project + QStringLiteral("/bin");
    QVERIFY(QDir().mkpath(project));
    ConfigImage image;
    QVERIFY(compileIn(image, project, parGenXml(), sdoXml()));

    // A missing bin folder is made again.
    SaveResult r = ConfigurationFolder(project).saveBanks(image);
    QVERIFY2(r.ok(), qPrintable(test::faultWords(r)));
    QCOMPARE(readFile(bin + QStringLiteral("/bank.bin")), kReferenceBank1);
    QCOMPARE(readFile(bin + QStringLiteral("/bank2.bin")), referenceBank2());

    // bank.bin cannot be written: named, and bank2.bin is left as it was.
    QVERIFY(QFile::remove(bin + QStringLiteral("/bank.bin")));
    // A folder in place of bank.bin makes writing bank.bin fail.
    QVERIFY(QDir().mkdir(bin + QStringLiteral("/bank.bin")));
    // Recompiling without files changes bank2, so a bank2.bin written despite the error would
    // differ from the reference.
    QVERIFY(compileIn(image, project, std::nullopt, std::nullopt));
    r = ConfigurationFolder(project).saveBanks(image);
    QVERIFY(!r.ok());
    QVERIFY2(test::faultWords(r).contains(QDir::toNativeSeparators(bin + QStringLiteral("/bank.bin"))), qPrintable(test::faultWords(r)));
    QCOMPARE(readFile(bin + QStringLiteral("/bank2.bin")), referenceBank2());

    // bank2.bin cannot be written: no new bank.bin either.
    QVERIFY(QDir(bin).rmdir(QStringLiteral("bank.bin")));
    QVERIFY(QFile::remove(bin + QStringLiteral("/bank2.bin")));
    // Now bank2.bin is a folder while bank.bin's path is free.
    QVERIFY(QDir().mkdir(bin + QStringLiteral("/bank2.bin")));
    r = ConfigurationFolder(project).saveBanks(image);
    QVERIFY(!r.ok());
    QVERIFY2(test::faultWords(r).contains(QDir::toNativeSeparators(bin + QStringLiteral("/bank2.bin"))), qPrintable(test::faultWords(r)));
    // bank.bin stays absent although it could have been written, so neither file is written when
    // one of them fails.
    QVERIFY(!QFileInfo::exists(bin + QStringLiteral("/bank.bin")));

    // A configuration folder that has gone is reported, not brought back.
    const QString gone = dir.filePath(QStringLiteral("Gone"));
    r = ConfigurationFolder(gone).saveBanks(image);
    QVERIFY(!r.ok());
    QVERIFY2(test::faultWords(r).contains(QStringLiteral("bank.bin")), qPrintable(test::faultWords(r)));
    // The missing folder is not created.
    QVERIFY(!QFileInfo::exists(gone));
    // An empty folder path is refused too.
    QVERIFY(!ConfigurationFolder(QString()).saveBanks(image).ok());
}

// "Update Device" compiles and saves exactly what the command-line tool
// writes, then opens the update dialog; a compile or save error shows one
// error box and the dialog stays shut.
void TestImage::updateDevice()
{
    // Records the message boxes the program would show so they can be counted and read.
    const test::MessageBoxScript boxes;
    test::TempProgram program;
    AppState &state = program->state;
    // The project folder lies in the program's projects folder and is activated by its name.
    const QString project = QDir(state.projectsDir).filePath(QStringLiteral("Line 1"));
    const QString bin = project + QStringLiteral("/bin");
    QVERIFY(QDir().mkpath(bin));
    state.activateProject(QStringLiteral("Line 1"));
    // Byte counts that the map's rows fit, so no check stands before the dialog.
    putFiles(project,
             parGenXml({{"Ser_Prot", "4"}, {"Eth_EN_GAT", "1"}, {"DN_NB_IN", "455"}, {"DN_NB_OUT", "455"}}),
             sdoXml(numberedRows(455), numberedRows(3)));

    // Kind 1 with valid files must reach the dialog without any box.
    QVERIFY(updateOpensDialog(program->mainWindow.get(), 1));
    QCOMPARE(boxes.shown().size(), 0);
    const QByteArray bank1 = readFile(bin + QStringLiteral("/bank.bin"));
    const QByteArray bank2 = readFile(bin + QStringLiteral("/bank2.bin"));
    // 24 + 6 × (455 + 3) = 2772 bytes.
    QCOMPARE(bank1.size(), 24 + 6 * 458);
    QCOMPARE(bank2.size(), 8192);

    // The same folder compiled by the tool, from a copy.
    const QString copy = program.dir.filePath(QStringLiteral("copy"));
    QVERIFY(QDir().mkpath(copy));
    QVERIFY(QFile::copy(project + QStringLiteral("/ParGen.xml"), copy + QStringLiteral("/ParGen.xml")));
    QVERIFY(QFile::copy(project + QStringLiteral("/sdo.xml"), copy + QStringLiteral("/sdo.xml")));
    QProcess cli;
    cli.start(binDir() + QStringLiteral("/ru40517-cli"), {QStringLiteral("compile"), copy});
    // waitForFinished waits up to its default 30 seconds; a hang there fails the test.
    QVERIFY(cli.waitForFinished());
    QCOMPARE(cli.exitCode(), 0);
    // The tool's files must equal the window's byte for byte.
    QCOMPARE(readFile(copy + QStringLiteral("/bin/bank.bin")), bank1);
    QCOMPARE(readFile(copy + QStringLiteral("/bin/bank2.bin")), bank2);

    // The serial button compiles the same way; bin is made again.
    QVERIFY(QDir(bin).removeRecursively());
    QVERIFY(updateOpensDialog(program->mainWindow.get(), 0));
    QCOMPARE(boxes.shown().size(), 0);
    QCOMPARE(readFile(bin + QStringLiteral("/bank2.bin")), bank2);

    // Compile error: its text in an error box, the files untouched.
    putFiles(project, parGenXml({{"DN_Baud", QString()}}), sdoXml());
    QVERIFY(!updateOpensDialog(program->mainWindow.get(), 1));
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown().at(0).kind, MessageBox::Error);
    QVERIFY(boxes.shown().at(0).text.contains(QStringLiteral("DN_Baud")));
    // The failed compile leaves the saved files as they were.
    QCOMPARE(readFile(bin + QStringLiteral("/bank.bin")), bank1);
    QCOMPARE(readFile(bin + QStringLiteral("/bank2.bin")), bank2);

    // Save error: named in an error box.
    boxes.clear();
    putFiles(project, parGenXml(), sdoXml());
    QVERIFY(QDir(bin).removeRecursively());
    // A regular file named bin blocks the folder the banks go into.
    QVERIFY(writeFile(bin, "not a folder"));
    QVERIFY(!updateOpensDialog(program->mainWindow.get(), 1));
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown().at(0).kind, MessageBox::Error);
    // The message names bank.bin's path in native separators and ends with the reason.
    QVERIFY2(boxes.shown().at(0).text.contains(QDir::toNativeSeparators(bin + QStringLiteral("/bank.bin"))),
             qPrintable(boxes.shown().at(0).text));
    QVERIFY2(boxes.shown().at(0).text.endsWith(QStringLiteral("bin is a file, not a folder")),
             qPrintable(boxes.shown().at(0).text));

    // bin a link to a folder elsewhere: refused in the same box, the folder
    // receives nothing.
    boxes.clear();
    QVERIFY(QFile::remove(bin));
    // A folder outside the project whose fingerprint shows whether anything was written into it.
    test::Decoy decoy(program.dir.filePath(QStringLiteral("outside")));
    const QByteArray before = decoy.fingerprint();
    // bin is replaced by a symbolic link to the decoy folder.
    QVERIFY(test::plantHostile(bin, test::Hostile::LinkOutside, &decoy, true));
    QVERIFY(!updateOpensDialog(program->mainWindow.get(), 1));
    QCOMPARE(boxes.shown().size(), 1);
    QVERIFY2(boxes.shown().at(0).text.endsWith(QDir::toNativeSeparators(bin)
                                               + QStringLiteral(" is a symbolic link, not a folder")),
             qPrintable(boxes.shown().at(0).text));
    // The link is refused and the decoy is unchanged.
    QCOMPARE(decoy.fingerprint(), before);
}

// Creates the application object the window tests need and runs every private slot; the moc
// include below provides the code for the Q_OBJECT class declared in this .cpp.
QTEST_MAIN(TestImage)
#include "tst_image.moc"
