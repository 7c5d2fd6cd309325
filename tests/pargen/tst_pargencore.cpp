// ParGen.xml and the checks before a save, without widgets.
#include "core/pargen/pargen.h"
#include "pargentestutil.h"
#include "core/xml/xmlread.h"
#include "testutil.h"

#include <QTemporaryDir>
#include <QTest>

using namespace ru;
using namespace ru::test;

Q_DECLARE_METATYPE(QList<int>)

namespace {

// Wraps the given children in a Par_Gen root.
QByteArray doc(const QByteArray &children)
{
    return "<Par_Gen>" + children + "</Par_Gen>";
}

// Builds `levels` nested elements, e.g. nested(2) gives <a><a></a></a>.
QByteArray nested(int levels)
{
    return QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels);
}

// Builds one empty element with n empty attributes a0 to a(n-1), e.g. n = 2 gives <X a0=""
// a1=""/>.
QByteArray withAttributes(int n)
{
    QByteArray e = "<X";
    for (int i = 0; i < n; ++i)
        e += " a" + QByteArray::number(i) + "=\"\"";
    return e + "/>";
}

} // namespace

class TestParGenCore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readingRules_data();
    void readingRules();
    void readingIgnoresOrderAndExtras();
    void missingAndDamagedFiles();
    void writerLayout();
    void roundTrip_data();
    void roundTrip();
    void refusesTextsXmlCannotCarry_data();
    void refusesTextsXmlCannotCarry();
    void checks_data();
    void checks();
    void firstFailureHidesLater();
};

void TestParGenCore::readingRules_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("expected");

    // List positions are read as integers. Leading blanks and the hex prefixes $ and 0x are
    // accepted, and a position past the list's items is kept. A trailing blank, letters or a
    // fraction leaves the default from kDefaultParGenXml: 7 for Ser_Baud, 2 for DN_Baud.
    QTest::newRow("list position") << doc("<Ser_Baud>3</Ser_Baud>") << "Ser_Baud"
                                   << "3";
    QTest::newRow("list position leading blanks") << doc("<Ser_Baud>  3</Ser_Baud>") << "Ser_Baud"
                                                  << "3";
    QTest::newRow("list position hex $") << doc("<Ser_Baud>$4</Ser_Baud>") << "Ser_Baud"
                                         << "4";
    QTest::newRow("list position hex 0x") << doc("<Ser_Par>0x2</Ser_Par>") << "Ser_Par"
                                          << "2";
    QTest::newRow("list position past the items kept") << doc("<Ser_Baud>9</Ser_Baud>") << "Ser_Baud"
                                                       << "9";
    QTest::newRow("list position letters") << doc("<Ser_Baud>abc</Ser_Baud>") << "Ser_Baud"
                                           << "7";
    QTest::newRow("list position trailing blank") << doc("<Ser_Baud>3 </Ser_Baud>") << "Ser_Baud"
                                                  << "7";
    QTest::newRow("list position fraction") << doc("<DN_Baud>1.5</DN_Baud>") << "DN_Baud"
                                            << "2";
    // An empty or missing element keeps its default, here Ser_Type 1 and DN_NB_IN 455.
    QTest::newRow("list position empty") << doc("<Ser_Type></Ser_Type>") << "Ser_Type"
                                         << "1";
    QTest::newRow("list position missing") << doc("<Ser_Baud>3</Ser_Baud>") << "Ser_Type"
                                           << "1";
    // Text values are taken as they stand, with no trimming and no conversion to numbers, so
    // leading zeros stay.
    QTest::newRow("text unchanged") << doc("<DN_ID>abc</DN_ID>") << "DN_ID"
                                    << "abc";
    QTest::newRow("text empty") << doc("<DN_ID></DN_ID>") << "DN_ID"
                                << "";
    QTest::newRow("text leading zeros") << doc("<Ser_ID>007</Ser_ID>") << "Ser_ID"
                                        << "007";
    QTest::newRow("text missing") << doc("<DN_ID>5</DN_ID>") << "DN_NB_IN"
                                  << "455";
    // The flag is on only for exactly "1"; "true", "01" and " 1" all read as off.
    QTest::newRow("flag 1") << doc("<Eth_EN_GAT>1</Eth_EN_GAT>") << "Eth_EN_GAT"
                            << "1";
    QTest::newRow("flag true") << doc("<Eth_EN_GAT>true</Eth_EN_GAT>") << "Eth_EN_GAT"
                               << "0";
    QTest::newRow("flag 01") << doc("<Eth_EN_GAT>01</Eth_EN_GAT>") << "Eth_EN_GAT"
                             << "0";
    QTest::newRow("flag blank 1") << doc("<Eth_EN_GAT> 1</Eth_EN_GAT>") << "Eth_EN_GAT"
                                  << "0";
    // The first of two elements with one name counts. Only direct children of the root are
    // searched, and the root's own name is not checked.
    QTest::newRow("first of two counts") << doc("<Ser_Par>2</Ser_Par><Ser_Par>1</Ser_Par>") << "Ser_Par"
                                         << "2";
    QTest::newRow("nested deeper is not found") << doc("<X><Ser_Par>2</Ser_Par></X>") << "Ser_Par"
                                                << "0";
    QTest::newRow("root of any name") << QByteArray("<Other><Ser_Par>2</Ser_Par></Other>") << "Ser_Par"
                                      << "2";
    // A leading declaration or DOCTYPE is passed over. A comment or processing instruction as the
    // first node makes the read still succeed, but with every value at its default.
    QTest::newRow("declaration is not the first node")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + doc("<Ser_Par>2</Ser_Par>") << "Ser_Par"
        << "2";
    QTest::newRow("comment first: all defaults")
        << QByteArray("<!--x-->") + doc("<Ser_Par>2</Ser_Par>") << "Ser_Par"
        << "0";
    // Root, X and 62 nested levels make exactly 64 levels, which is accepted, as are 64
    // attributes. missingAndDamagedFiles shows that 65 of either is refused.
    QTest::newRow("64 levels") << doc("<X>" + nested(62) + "</X><Ser_Par>2</Ser_Par>") << "Ser_Par"
                               << "2";
    QTest::newRow("64 attributes") << doc(withAttributes(64) + "<Ser_Par>2</Ser_Par>") << "Ser_Par"
                                   << "2";
    // Markup inside a DTD, comment, attribute value, CDATA section or processing instruction goes
    // far past both limits here, yet counts for neither, so the read succeeds.
    QTest::newRow("markup in comments, values, sections, instructions and DTD counts for no limit")
        << "<!DOCTYPE Par_Gen [<!ELEMENT Par_Gen ANY><!-- ]> <!ENTITY f '" + nested(70) + "'> -->]>"
               + doc("<!--" + nested(70) + withAttributes(70) + "--><X a=\"" + QByteArray("= />").repeated(70)
                     + "\"><![CDATA[" + nested(70) + "]]><?pi " + withAttributes(70) + "?></X><Ser_Par>2</Ser_Par>")
        << "Ser_Par"
        << "2";
    QTest::newRow("instruction first: all defaults")
        << QByteArray("<?app x?>") + doc("<DN_ID>9</DN_ID>") << "DN_ID"
        << "1";
    QTest::newRow("DOCTYPE is not the first node")
        << QByteArray("<!DOCTYPE Par_Gen SYSTEM \"x.dtd\">\n") + doc("<DN_ID>9</DN_ID>") << "DN_ID"
        << "9";
    // Text made only of white space is kept. Bare CR and CRLF become LF, while a &#13; reference
    // survives as CR. CDATA content is not unescaped, and the texts of nested elements are joined
    // around comments.
    QTest::newRow("white space alone kept") << doc("<DN_ID> \t\n </DN_ID>") << "DN_ID"
                                            << " \t\n ";
    QTest::newRow("line ends normalised") << doc("<DN_ID>1\r\n2\r3</DN_ID>") << "DN_ID"
                                          << "1\n2\n3";
    QTest::newRow("references and CDATA") << doc("<DN_ID>&lt;&#65;&#x42;<![CDATA[&amp;]]>&#13;</DN_ID>") << "DN_ID"
                                          << "<AB&amp;\r";
    QTest::newRow("nested texts") << doc("<DN_ID>1<b>2</b><!--c-->3</DN_ID>") << "DN_ID"
                                  << "123";
    // Single-byte encodings named in the declaration are decoded. Expected texts are written as
    // UTF-8 to keep the source ASCII.
    QTest::newRow("ISO-8859-1 declared")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + doc("<DN_ID>\xE9\x80</DN_ID>") << "DN_ID"
        << QString::fromUtf8("\xC3\xA9\xC2\x80");
    QTest::newRow("windows-1252 declared")
        << QByteArray("<?xml version='1.0' encoding='windows-1252'?>") + doc("<DN_ID>\x80\x9F\xE9</DN_ID>") << "DN_ID"
        << QString::fromUtf8("\xE2\x82\xAC\xC5\xB8\xC3\xA9");
    // The document as UTF-16 code units, built by widening each byte.
    const QString wide = QString::fromLatin1(doc("<DN_ID>\xE9</DN_ID>"));
    QTest::newRow("UTF-16 with byte order mark, little-endian")
        << QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2) << "DN_ID"
        << QString::fromUtf8("\xC3\xA9");
    QByteArray bigEndian = "\xFE\xFF";
    // Each code unit is written high byte first, declaration included.
    for (QChar c : QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + wide)
        bigEndian += char(c.unicode() >> 8), bigEndian += char(c.unicode() & 0xFF);
    QTest::newRow("UTF-16 with byte order mark, big-endian, declared") << bigEndian << "DN_ID"
                                                                       << QString::fromUtf8("\xC3\xA9");
    QTest::newRow("UTF-8 with byte order mark") << QByteArray("\xEF\xBB\xBF") + doc("<DN_ID>\xC3\xA9</DN_ID>") << "DN_ID"
                                                << QString::fromUtf8("\xC3\xA9");
}

void TestParGenCore::readingRules()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, element);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("ParGen.xml");
    QVERIFY(writeFile(path, xml));
    const Result<ParGenLoad> load = readParGen(path);
    // On failure the fault's words become the message, so a failing row shows why.
    QVERIFY2(load.ok(), qPrintable(faultWords(load)));
    // `exists` is true whenever a file was found, even when every value fell back to its default.
    QVERIFY(load->exists);
    QCOMPARE(encodedValue(load->values, element), expected);
}

void TestParGenCore::readingIgnoresOrderAndExtras()
{
    ParGen v;
    v.Device_Type = 1;
    v.Ser_Prot = 4;
    v.DN_NB_OUT = "12";
    v.Eth_GAT4 = "254";
    v.Eth_EN_GAT = true;
    // Children reversed, with unknown elements between them.
    const Result<ParGenFile> written = parseParGenFile(parGenXml(v), "ParGen.xml");
    QVERIFY(written.ok());
    QByteArray reversed;
    for (auto e = written->elements.crbegin(); e != written->elements.crend(); ++e)
        reversed += "<Extra a=\"1\">x</Extra><" + e->first.toLatin1() + ">" + e->second.toLatin1() + "</"
                    + e->first.toLatin1() + ">";
    // Of two elements of one name, the first counts.
    reversed += "<Ser_Prot>1</Ser_Prot><Eth_GAT4>9</Eth_GAT4>";
    const Result<ParGenLoad> load = parseParGen(doc(reversed), "ParGen.xml");
    QVERIFY(load.ok());
    QCOMPARE(load->values, v);
}

void TestParGenCore::missingAndDamagedFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ParGen.xml");
    // A missing file is not a fault: ok, `exists` false, and the defaults.
    const Result<ParGenLoad> none = readParGen(path);
    QVERIFY(none.ok());
    QVERIFY(!none->exists);
    QCOMPARE(none->values, ParGen::defaults());

    // DN_ID is never closed before </Par_Gen> on the third line. The fault must be
    // XmlNotWellFormed, and its words must name the native path, that line and a column.
    const QByteArray damaged = "<Par_Gen>\n<Ser_ID>5</Ser_ID>\n<DN_ID>1</Par_Gen>";
    QVERIFY(writeFile(path, damaged));
    const Result<ParGenLoad> bad = readParGen(path);
    QVERIFY(!bad.ok() && !bad.missing());
    QCOMPARE(bad.fault().kind, FaultKind::XmlNotWellFormed);
    QVERIFY2(faultWords(bad).contains(QDir::toNativeSeparators(path)), qPrintable(faultWords(bad)));
    QVERIFY2(faultWords(bad).contains("line 3"), qPrintable(faultWords(bad)));
    QVERIFY2(faultWords(bad).contains("column"), qPrintable(faultWords(bad)));
    // A failed read leaves the file byte for byte as it was.
    QCOMPARE(readFile(path), damaged);

    // Files the document builder would take seconds over.
    const QByteArray beyond[] = {doc("<X>" + nested(63) + "</X>"), doc(withAttributes(65))};
    for (const QByteArray &xml : beyond) {
        QVERIFY(writeFile(path, xml));
        const Result<ParGenLoad> refused = readParGen(path);
        QVERIFY(!refused.ok() && !refused.missing());
        QVERIFY2(faultWords(refused).contains(QDir::toNativeSeparators(path)), qPrintable(faultWords(refused)));
        QVERIFY2(faultWords(refused).contains("more than 64"), qPrintable(faultWords(refused)));
        QCOMPARE(readFile(path), xml);
    }
}

void TestParGenCore::writerLayout()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ParGen.xml");
    // Existing content is replaced entirely, not merged.
    QVERIFY(writeFile(path, "old content that must go"));
    QVERIFY(writeParGen(path, ParGen::defaults()).ok());
    QCOMPARE(readFile(path), kDefaultParGenXml);
    // 16 text elements, six lists and one flag.
    QCOMPARE(parGenElementNames().size(), 23);

    ParGen v;
    // The writer does no range checks: -1 is written as it stands, markup characters are escaped,
    // and the flag is written as 1.
    v.Ser_Baud = -1;
    v.Eth_EN_GAT = true;
    v.Eth_GAT1 = "a<b&c";
    const QByteArray xml = parGenXml(v);
    QVERIFY(xml.contains("<Ser_Baud>-1</Ser_Baud>"));
    QVERIFY(xml.contains("<Eth_GAT1>a&lt;b&amp;c</Eth_GAT1>"));
    QVERIFY(xml.contains("<Eth_EN_GAT>1</Eth_EN_GAT></Par_Gen><!--SW_VERSION = 2.003-->"));
}

void TestParGenCore::roundTrip_data()
{
    QTest::addColumn<QString>("gateway");
    QTest::newRow("letters") << "abc";
    // The reader turns a bare CR into LF and joins or reduces nothing else, so rows with CR, white
    // space only or markup characters pass only if the writer stores each text in a form that
    // reads back exactly.
    QTest::newRow("markup characters") << "<a href=\"x\">&amp;</a>]]>";
    QTest::newRow("blanks only") << "   ";
    QTest::newRow("tab only") << "\t";
    QTest::newRow("line feed only") << "\n";
    QTest::newRow("Unicode spaces only") << QStringLiteral("\u00A0\u3000\n\u2028");
    QTest::newRow("carriage return inside") << "1\r2";
    QTest::newRow("blanks with carriage return") << " \r ";
    QTest::newRow("no-break space with carriage return") << QStringLiteral("\u00A0\r");
    QTest::newRow("surrounding blanks") << " 7 ";
    QTest::newRow("accents and beyond") << QString::fromUtf8("ç€\xF0\x9F\x98\x80");
    QTest::newRow("empty") << "";
}

void TestParGenCore::roundTrip()
{
    QFETCH(QString, gateway);
    ParGen v;
    // Out-of-list positions such as -1 and odd texts such as "007", "x3F" or "+10" are written
    // without checks, so they must come back unchanged too.
    v.Device_Type = 1;
    v.Ser_Baud = 0;
    v.Ser_Par = 2;
    v.Ser_ID = "007";
    v.Ser_Type = -1;
    v.Ser_Prot = 3;
    v.DN_ID = "x3F";
    v.DN_Baud = 0;
    v.Eth_IP4 = "+10";
    v.Eth_GAT2 = gateway;
    // Two fields get different texts, so a mix-up between them would show.
    v.Eth_GAT4 = gateway + "z";
    QTemporaryDir dir;
    const QString path = dir.filePath("ParGen.xml");
    QVERIFY(writeParGen(path, v).ok());
    const Result<ParGenLoad> back = readParGen(path);
    QVERIFY2(back.ok(), qPrintable(faultWords(back)));
    QCOMPARE(back->values, v);
}

void TestParGenCore::refusesTextsXmlCannotCarry_data()
{
    QTest::addColumn<QString>("gateway");
    // Characters that XML 1.0 cannot hold in text: a control character other than tab, LF and CR,
    // and a lone surrogate.
    QTest::newRow("control character") << QStringLiteral("1\x01");
    QTest::newRow("vertical tab") << QStringLiteral("\x0b");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800));
}

void TestParGenCore::refusesTextsXmlCannotCarry()
{
    QFETCH(QString, gateway);
    QTemporaryDir dir;
    const QString path = dir.filePath("ParGen.xml");
    // Pre-filled, so the final comparison shows that a refused write leaves the old file alone.
    QVERIFY(writeFile(path, kDefaultParGenXml));
    ParGen v;
    v.Eth_GAT3 = gateway;
    QCOMPARE(firstParGenFault(v), 0); // the gateway is off: the checks let it through
    const Status r = writeParGen(path, v);
    QVERIFY(!r.ok());
    // The fault carries its kind, the path and the names of the elements that could not be stored.
    QCOMPARE(r.fault(), Fault(FaultKind::WriteNotXmlText, path, {QStringLiteral("Eth_GAT3")}));
    QVERIFY2(test::faultWords(r).contains(QDir::toNativeSeparators(path)) && test::faultWords(r).contains("Eth_GAT3"), qPrintable(test::faultWords(r)));
    QCOMPARE(readFile(path), kDefaultParGenXml);
}

void TestParGenCore::checks_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("gateway");
    QTest::addColumn<int>("message");

    // Ser_ID passes from 1 to 247. A leading blank is allowed but a trailing one is not. Hex
    // works: $F7 is 247 and passes, 0xF8 is 248 and fails. Empty, fractional, negative or mixed
    // text fails.
    QTest::newRow("modbus 0") << "Ser_ID"
                              << "0" << false << 496;
    QTest::newRow("modbus 1") << "Ser_ID"
                              << "1" << false << 0;
    QTest::newRow("modbus 247") << "Ser_ID"
                                << "247" << false << 0;
    QTest::newRow("modbus 248") << "Ser_ID"
                                << "248" << false << 496;
    QTest::newRow("modbus empty") << "Ser_ID"
                                  << "" << false << 496;
    QTest::newRow("modbus 7a") << "Ser_ID"
                               << "7a" << false << 496;
    QTest::newRow("modbus 1.5") << "Ser_ID"
                                << "1.5" << false << 496;
    QTest::newRow("modbus trailing blank") << "Ser_ID"
                                           << "7 " << false << 496;
    QTest::newRow("modbus leading blank") << "Ser_ID"
                                          << " 7" << false << 0;
    QTest::newRow("modbus hex F7") << "Ser_ID"
                                   << "$F7" << false << 0;
    QTest::newRow("modbus hex F8") << "Ser_ID"
                                   << "0xF8" << false << 496;
    QTest::newRow("modbus -1") << "Ser_ID"
                               << "-1" << false << 496;
    // DN_ID passes from 0 to 63, and both byte counts from 0 to 455. Each field has its own
    // message number.
    QTest::newRow("devicenet 0") << "DN_ID"
                                 << "0" << false << 0;
    QTest::newRow("devicenet 63") << "DN_ID"
                                  << "63" << false << 0;
    QTest::newRow("devicenet 64") << "DN_ID"
                                  << "64" << false << 1205;
    QTest::newRow("bytes in 0") << "DN_NB_IN"
                                << "0" << false << 0;
    QTest::newRow("bytes in 455") << "DN_NB_IN"
                                  << "455" << false << 0;
    QTest::newRow("bytes in 456") << "DN_NB_IN"
                                  << "456" << false << 1206;
    QTest::newRow("bytes out 456") << "DN_NB_OUT"
                                   << "456" << false << 1207;
    QTest::newRow("bytes out letters") << "DN_NB_OUT"
                                       << "abc" << false << 1207;
    // Every IP and mask byte passes from 0 to 255. Empty, negative, fractional or lettered text
    // fails with that byte's own number.
    QTest::newRow("ip 1 256") << "Eth_IP1"
                              << "256" << false << 435;
    QTest::newRow("ip 2 empty") << "Eth_IP2"
                                << "" << false << 436;
    QTest::newRow("ip 3 -1") << "Eth_IP3"
                             << "-1" << false << 437;
    QTest::newRow("ip 4 255") << "Eth_IP4"
                              << "255" << false << 0;
    QTest::newRow("ip 4 x100") << "Eth_IP4"
                               << "x100" << false << 438;
    QTest::newRow("mask 1 0") << "Eth_SUB1"
                              << "0" << false << 0;
    QTest::newRow("mask 1 256") << "Eth_SUB1"
                                << "256" << false << 439;
    QTest::newRow("mask 2 1.5") << "Eth_SUB2"
                                << "1.5" << false << 440;
    QTest::newRow("mask 3 300") << "Eth_SUB3"
                                << "300" << false << 441;
    QTest::newRow("mask 4 7a") << "Eth_SUB4"
                               << "7a" << false << 442;
    // The gateway bytes are checked only while Eth_EN_GAT is on. When it is off, "abc" and "256"
    // pass.
    QTest::newRow("gateway off letters") << "Eth_GAT1"
                                         << "abc" << false << 0;
    QTest::newRow("gateway off 256") << "Eth_GAT4"
                                     << "256" << false << 0;
    QTest::newRow("gateway on 1 letters") << "Eth_GAT1"
                                          << "abc" << true << 443;
    QTest::newRow("gateway on 2 256") << "Eth_GAT2"
                                      << "256" << true << 444;
    QTest::newRow("gateway on 3 empty") << "Eth_GAT3"
                                        << "" << true << 445;
    QTest::newRow("gateway on 4 256") << "Eth_GAT4"
                                      << "256" << true << 446;
    QTest::newRow("gateway on 4 255") << "Eth_GAT4"
                                      << "255" << true << 0;
}

void TestParGenCore::checks()
{
    QFETCH(QString, element);
    QFETCH(QString, text);
    QFETCH(bool, gateway);
    QFETCH(int, message);
    // The defaults pass, so only the one changed field can fail. A message of 0 means no fault.
    ParGen v;
    v.Eth_EN_GAT = gateway;
    QString *field = textValue(v, element);
    QVERIFY(field);
    *field = text;
    QCOMPARE(firstParGenFault(v), message);
    // With one faulty field the full list is just that number; with none, it is empty.
    QCOMPARE(allParGenFaults(v), message ? QList<int>{message} : QList<int>{});
}

void TestParGenCore::firstFailureHidesLater()
{
    ParGen v;
    // firstParGenFault stops at the first failing check. With Ser_ID and Eth_IP1 both wrong only
    // 496 is reported, and 435 appears once Ser_ID is fixed.
    QCOMPARE(firstParGenFault(v), 0); // the defaults pass
    v.Ser_ID = "0";
    v.Eth_IP1 = "300";
    QCOMPARE(firstParGenFault(v), 496);
    v.Ser_ID = "1";
    QCOMPARE(firstParGenFault(v), 435);

    // Lists are not checked, and every failure is listed in check order.
    ParGen w;
    w.Ser_Baud = -1;
    w.Device_Type = 9;
    w.Eth_EN_GAT = true;
    w.Eth_GAT3 = "a";
    w.Eth_SUB4 = "a";
    w.DN_ID = "a";
    w.Ser_ID = "a";
    QCOMPARE(allParGenFaults(w), (QList<int>{496, 1205, 442, 445}));
}

QTEST_GUILESS_MAIN(TestParGenCore)

#include "tst_pargencore.moc"
