// The access map without widgets: sdo.xml, the check, the ParGen.xml byte
// counts and the row operations on plain lines of texts.
#include "core/access/accesscheck.h"
#include "core/access/gridlines.h"
#include "core/access/sdo.h"
#include "core/configuration/check.h"
#include "core/lang/faulttext.h"
#include "core/lang/stringtable.h"
#include "testutil.h"
#include "core/xml/xmlread.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace ru;
using Rows = QList<AccessRow>;

Q_DECLARE_METATYPE(AccessRow)
Q_DECLARE_METATYPE(AccessMap)

namespace {

// Fields in brace order: Address, DeviceNet High, DeviceNet Low, Mnemonic. High and Low default to
// "1" and "2" so that a call giving only an Address makes a line whose numbers pass a check with
// any byte count of 2 or more.
AccessRow row(const QString &a, const QString &hi = "1", const QString &lo = "2", const QString &m = {})
{
    return {a, hi, lo, m};
}

// Puts the IN list before the OUT list under the usual root. Each argument is pasted in as raw
// markup, so a test can put any children, comments or bad rows inside either list.
QByteArray sdoWithLists(const QByteArray &in, const QByteArray &out)
{
    return "<Serial_to_DeviceNet><DeviceNet_IN>" + in + "</DeviceNet_IN><DeviceNet_OUT>" + out
           + "</DeviceNet_OUT></Serial_to_DeviceNet>";
}

// Builds `n` rows whose Addresses count up from 0, with High 0, Low 1 and an empty Mnemonic. Every
// row carries all four attributes, so only the row count can make a reader refuse them.
QByteArray manyRows(int n)
{
    QByteArray rows;
    for (int i = 0; i < n; ++i)
        rows += "<row Address=\"" + QByteArray::number(i) + "\" Add_DeviceNet_Hi=\"0\" Add_DeviceNet_Lo=\"1\" Mnemonic=\"\"/>";
    return rows;
}

// `levels` elements, each inside the one before.
QByteArray nested(int levels)
{
    // For example, levels 3 gives "<a><a><a></a></a></a>": three levels of depth and no
    // attributes.
    return QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels);
}

// A row with `n` attributes in all, the four it needs among them.
QByteArray wideRow(int n)
{
    // The Mnemonic value "=/>" puts markup characters inside an attribute value, where they must
    // not be taken as a tag. The loop adds attributes x4 to x(n-1), so wideRow(64) holds 4 + 60 =
    // 64 attributes.
    QByteArray row = "<row Address=\"1\" Add_DeviceNet_Hi=\"1\" Add_DeviceNet_Lo=\"1\" Mnemonic=\"=/>\"";
    for (int i = 4; i < n; ++i)
        row += " x" + QByteArray::number(i) + "=''";
    return row + "/>";
}

} // namespace

class TestAccessCore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_lang.reset(); }

    void sdoRoundTrip_data();
    void sdoRoundTrip();
    void sdoLayout();
    void sdoReadAccepts_data();
    void sdoReadAccepts();
    void sdoReadRefuses_data();
    void sdoReadRefuses();
    void sdoWriteRefuses_data();
    void sdoWriteRefuses();
    void sdoWriteAtBounds();
    void listEndsAtBlankAddress();
    void linesLeftOut_data();
    void linesLeftOut();

    void check_data();
    void check();
    void checkTexts();
    void checkAllFaults();
    void longCellsInEveryCheck();
    void byteCount_data();
    void byteCount();

    void rowOperations_data();
    void rowOperations();
    void pasteSteps_data();
    void pasteSteps();
    void enterTarget_data();
    void enterTarget();

private:
    // Renders fault phrases as words for the comparisons with expected texts in check, checkTexts
    // and longCellsInEveryCheck.
    StringTable m_lang;
};

// ---- sdo.xml --------------------------------------------------------------

void TestAccessCore::sdoRoundTrip_data()
{
    QTest::addColumn<AccessMap>("map");
    QTest::newRow("both lists empty") << AccessMap{};
    // The Mnemonic holds both kinds of quote, an ampersand, a tag, "]]>" and an already escaped
    // "&amp;". All of these must come back exactly as typed, not unescaped a second time.
    QTest::newRow("markup characters")
        << AccessMap{{row("1", "2", "3", "\"quoted\" 'single' & <tag> ]]> &amp;")}, {row("7", "0", "0", "a>b")}};
    // An XML reader turns tabs and line breaks in attribute values into spaces unless they were
    // written as character references. These rows therefore come back only if the writer escapes
    // them.
    QTest::newRow("tabs and line breaks")
        << AccessMap{{row("1", "2", "3", "a\tb\nc\r\nd\re  "), row("\t5", " 1", "2", "\n")}, {}};
    QTest::newRow("non-ASCII") << AccessMap{{}, {row("1", "1", "1", QString::fromUtf8("Température °C – 温度 😀 ß"))}};
    // Leading and trailing blanks, "$" and "0x" hex forms and texts that are no numbers at all are
    // stored as typed: writing parses nothing.
    QTest::newRow("texts as typed")
        << AccessMap{{row(" 12", "$FF", "0x1", ""), row("12 ", "", "abc", "   ")}, {row("-1", "+3", "x10", "m")}};
}

void TestAccessCore::sdoRoundTrip()
{
    QFETCH(AccessMap, map);
    QTemporaryDir dir;
    const QString path = dir.filePath("sdo.xml");
    const SaveResult w = writeSdo(path, map);
    QVERIFY2(w.ok(), qPrintable(test::faultWords(w)));
    // wholeMap turns the file as read into an AccessMap, or passes on the read's fault so that
    // QVERIFY2 can print it.
    const Result<AccessMap> r = wholeMap(readAccessFile(path));
    QVERIFY2(r.ok(), qPrintable(test::faultWords(r)));
    // Each list is compared on its own, so a failure shows whether IN or OUT differs.
    QCOMPARE((*r)[ru::MapList::Read], map[ru::MapList::Read]);
    QCOMPARE((*r)[ru::MapList::Write], map[ru::MapList::Write]);
    // A second save of what was read changes no byte.
    QCOMPARE(sdoXml(*r), test::readFile(path));
}

void TestAccessCore::sdoLayout()
{
    // The second line gets the helper's empty Mnemonic, which is still written as Mnemonic=""
    // because every row carries all four attributes.
    const AccessMap map{{row("1", "2", "3", "a&b"), row("4", "5", "6")}, {}};
    // Shows the exact bytes: no XML declaration, "&" escaped in the value, an empty OUT list
    // written as a self-closing element, and a trailing comment and line feed after the root.
    QCOMPARE(sdoXml(map),
             QByteArray("<Serial_to_DeviceNet><DeviceNet_IN>"
                        "<row Address=\"1\" Add_DeviceNet_Hi=\"2\" Add_DeviceNet_Lo=\"3\" Mnemonic=\"a&amp;b\"/>"
                        "<row Address=\"4\" Add_DeviceNet_Hi=\"5\" Add_DeviceNet_Lo=\"6\" Mnemonic=\"\"/>"
                        "</DeviceNet_IN><DeviceNet_OUT/></Serial_to_DeviceNet><!--SW_VERSION = 2.003-->\n"));
    // Nothing before the root; the comment follows it at top level.
    const Result<XmlDocument> read = parseXml(sdoXml(map), "sdo.xml");
    QVERIFY2(read.ok(), qPrintable(test::faultWords(read)));
    const XmlDocument &doc = *read;
    QCOMPARE(QByteArray(doc.root().name()), "Serial_to_DeviceNet");
    QCOMPARE(doc.root().next_sibling().type(), pugi::node_comment);
    QCOMPARE(QByteArray(doc.root().next_sibling().value()), "SW_VERSION = 2.003");
}

void TestAccessCore::sdoReadAccepts_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("inRows");
    QTest::addColumn<int>("outRows");
    // A row is taken whatever its element name, and its attributes in any order. Comments and
    // whitespace between rows are skipped. The second row is checked field by field in
    // sdoReadAccepts.
    QTest::newRow("rows named otherwise, whitespace and comments between")
        << sdoWithLists(
               "\n <x Address=\"1\" Add_DeviceNet_Hi=\"1\" Add_DeviceNet_Lo=\"1\" Mnemonic=\"\"/>"
               "<!-- c --><row Mnemonic=\"m\" Add_DeviceNet_Lo=\"1\" Add_DeviceNet_Hi=\"1\" Address=\"2\"/>\n",
               "")
        << 2 << 0;
    // An XML declaration is accepted, the root's name is not checked, and the two lists may come
    // in either order.
    QTest::newRow("declaration, other root name, lists swapped")
        << QByteArray("<?xml version=\"1.0\"?>\n<Other><DeviceNet_OUT>" + manyRows(3)
                      + "</DeviceNet_OUT><DeviceNet_IN/></Other>")
        << 0 << 3;
    // Only direct children of the root are searched, so the IN list of five rows inside Other is
    // not seen. The first IN (one row) wins over the second (three rows). A row with a child
    // element still counts as one row.
    QTest::newRow("first list of each name, children of the root only")
        << QByteArray("<Serial_to_DeviceNet><Other><DeviceNet_IN>" + manyRows(5) +
                      "</DeviceNet_IN></Other>"
                      "<DeviceNet_IN>"
                      + manyRows(1) + "</DeviceNet_IN><DeviceNet_IN>" + manyRows(3)
                      +
                      "</DeviceNet_IN><DeviceNet_OUT><row Address=\"1\" Add_DeviceNet_Hi=\"1\" "
                      "Add_DeviceNet_Lo=\"1\" Mnemonic=\"\"><nested/></row></DeviceNet_OUT>"
                      "</Serial_to_DeviceNet>")
        << 1 << 1;
    // 455 rows in each list is the largest map that reads; one more is refused in sdoReadRefuses.
    QTest::newRow("455 rows fit") << sdoWithLists(manyRows(455), manyRows(455)) << 455 << 455;
    // Markup inside comments, values and instructions counts toward no limit.
    QTest::newRow("64 levels, 64 attributes")
        << sdoWithLists(wideRow(64) + "<row Address=\"2\" Add_DeviceNet_Hi=\"1\" Add_DeviceNet_Lo=\"1\" Mnemonic=\"m\">"
                            + nested(61) + "</row><!--" + wideRow(70) + "--><?pi " + nested(70) + "?>",
                        "")
        << 2 << 0;
}

void TestAccessCore::sdoReadAccepts()
{
    QFETCH(QByteArray, file);
    QFETCH(int, inRows);
    QFETCH(int, outRows);
    QTemporaryDir dir;
    const QString path = dir.filePath("sdo.xml");
    QVERIFY(test::writeFile(path, file));
    const Result<AccessMap> r = wholeMap(readAccessFile(path));
    QVERIFY2(r.ok(), qPrintable(test::faultWords(r)));
    QCOMPARE((*r)[ru::MapList::Read].size(), inRows);
    QCOMPARE((*r)[ru::MapList::Write].size(), outRows);
    // Only the first and last rows hold two IN lines. Their second line is the reordered row,
    // which shows attributes are read by name and not by position.
    if (inRows == 2)
        QCOMPARE((*r)[ru::MapList::Read][1], row("2", "1", "1", "m"));
}

void TestAccessCore::sdoReadRefuses_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("fault");
    // Both elements are left open.
    QTest::newRow("not well-formed") << QByteArray("<Serial_to_DeviceNet><DeviceNet_IN>") << "not well-formed";
    // XML does not allow a reference to the control character U+0001, so the parser refuses the
    // file even though every row is complete.
    QTest::newRow("illegal character reference")
        << sdoWithLists("<row Address=\"1\" Add_DeviceNet_Hi=\"1\" Add_DeviceNet_Lo=\"1\" Mnemonic=\"&#1;\"/>", "")
        << "not well-formed";
    QTest::newRow("no DeviceNet_IN")
        << QByteArray("<Serial_to_DeviceNet><DeviceNet_OUT/></Serial_to_DeviceNet>") << "DeviceNet_IN is missing";
    QTest::newRow("no DeviceNet_OUT")
        << QByteArray("<Serial_to_DeviceNet><DeviceNet_IN/></Serial_to_DeviceNet>") << "DeviceNet_OUT is missing";
    // Unlike a declaration, which is accepted, a comment before the root makes the file
    // unreadable.
    QTest::newRow("comment first") << QByteArray(
        "<!--x--><Serial_to_DeviceNet><DeviceNet_IN/><DeviceNet_OUT/>"
        "</Serial_to_DeviceNet>")
                                   << "first node is not an element";
    // Rows are numbered from 1 within their list: two good rows, then the third lacks Mnemonic.
    QTest::newRow("row without Mnemonic")
        << sdoWithLists("", manyRows(2) + "<row Address=\"1\" Add_DeviceNet_Hi=\"1\" Add_DeviceNet_Lo=\"1\"/>")
        << "row 3 of DeviceNet_OUT has no attribute Mnemonic";
    QTest::newRow("row without Address")
        << sdoWithLists("<row Add_DeviceNet_Hi=\"1\" Add_DeviceNet_Lo=\"1\" Mnemonic=\"\"/>", "")
        << "row 1 of DeviceNet_IN has no attribute Address";
    QTest::newRow("456 rows") << sdoWithLists(manyRows(456), "") << "DeviceNet_IN holds more than 455 rows";
    // Root, DeviceNet_IN and 63 nested elements make 65 levels. The 65th opens after 21 + 14 + 62
    // × 3 = 221 characters, hence column 222.
    QTest::newRow("65 levels") << sdoWithLists(nested(63), "") << "more than 64 deep (line 1, column 222)";
    QTest::newRow("65 attributes") << sdoWithLists(wideRow(65), "") << "more than 64 attributes";
    // The same 65-level file as UTF-16 with a byte-order mark, so the depth limit holds whatever
    // the file's encoding.
    const QString deep = QString::fromLatin1(sdoWithLists("", nested(63)));
    QTest::newRow("65 levels, UTF-16")
        << QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(deep.utf16()), deep.size() * 2)
        << "more than 64 deep";
}

void TestAccessCore::sdoReadRefuses()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, fault);
    QTemporaryDir dir;
    const QString path = dir.filePath("sdo.xml");
    QVERIFY(test::writeFile(path, file));
    const Result<AccessMap> r = wholeMap(readAccessFile(path));
    // A file that exists but is refused is a fault, not "missing". This separates it from the
    // absent file checked below.
    QVERIFY(!r.missing());
    QVERIFY(!r.ok());
    const QString error = test::faultWords(r);
    // Each fault names the file in the platform's native separators.
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    QVERIFY2(error.contains(fault), qPrintable(error));

    // A path that does not exist reads as missing, not as a fault.
    const Result<AccessMap> none = wholeMap(readAccessFile(dir.filePath("missing.xml")));
    QVERIFY(none.missing());
    // A NUL names nothing, not the shorter path before it.
    QVERIFY(wholeMap(readAccessFile(path + QChar(0) + QStringLiteral(".bak"))).missing());

    const QString pipe = dir.filePath("pipe.xml");
    // mkfifo makes a named pipe at the path. Opening it for reading with no writer could block, so
    // the reader must refuse it as not a regular file and return at once.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const Result<AccessMap> blocked = wholeMap(readAccessFile(pipe)); // must not wait for a writer
    QVERIFY(!blocked.missing() && !blocked.ok());
    QVERIFY2(test::faultWords(blocked).contains(QDir::toNativeSeparators(pipe))
                 && test::faultWords(blocked).contains("not a regular file"),
             qPrintable(test::faultWords(blocked)));
}

void TestAccessCore::sdoWriteRefuses_data()
{
    QTest::addColumn<AccessMap>("map");
    QTest::addColumn<QString>("fault");
    // Control character U+0001 in the second OUT line cannot go into an XML attribute. The fault
    // names the cell as the Mnemonic of row 2 of DeviceNet_OUT.
    QTest::newRow("control character")
        << AccessMap{{}, {row("1"), row("2", "1", "1", QStringLiteral("a\x01"))}} << "Mnemonic of row 2 of DeviceNet_OUT";
    // A lone high surrogate cannot be encoded as UTF-8, so the first IN line's Address is refused.
    QTest::newRow("lone surrogate") << AccessMap{{row(QString(QChar(0xD800)))}, {}} << "Address of row 1 of DeviceNet_IN";
    // 456 copies of one line, one over the row limit the reader enforces.
    QTest::newRow("456 rows") << AccessMap{Rows(456, row("1")), {}} << "DeviceNet_IN has 456 rows";
    // Every reader stops at 16 MiB: no cell and no file beyond what they take.
    QTest::newRow("a cell beyond the bound")
        << AccessMap{{row("1"), row("2", "1", "1", QString(kMaxCellChars + 1, u'&'))}, {}}
        << "Mnemonic of row 2 of DeviceNet_IN holds 1001 characters; a cell holds at most 1000";
    // Each quote is written as "&quot;". 910 lines × 4 cells × 1000 characters × 6 bytes come to
    // 21,840,000 bytes, well over the 8388608 bytes the fault names, although each cell is within
    // the cell bound.
    const QString quotes(kMaxCellChars, u'"'); // six bytes each in the file
    QTest::newRow("a file beyond the bound")
        << AccessMap{Rows(455, row(quotes, quotes, quotes, quotes)), Rows(455, row(quotes, quotes, quotes, quotes))}
        << "it may be at most 8388608 bytes";
}

void TestAccessCore::sdoWriteRefuses()
{
    QFETCH(AccessMap, map);
    QFETCH(QString, fault);
    QTemporaryDir dir;
    const QString path = dir.filePath("sdo.xml");
    // A valid file is stored first so that the test can prove a refused write leaves it byte for
    // byte as it was.
    const QByteArray stored = sdoXml({{row("9")}, {}});
    QVERIFY(test::writeFile(path, stored));
    const SaveResult r = writeSdo(path, map);
    QVERIFY(!r.ok());
    // Refusals start with "Cannot write" and the native path, then name the cause.
    QVERIFY2(test::faultWords(r).startsWith("Cannot write " + QDir::toNativeSeparators(path)), qPrintable(test::faultWords(r)));
    QVERIFY2(test::faultWords(r).contains(fault), qPrintable(test::faultWords(r)));
    QCOMPARE(test::readFile(path), stored);
}

// What is written at the bounds is read back whole.
void TestAccessCore::sdoWriteAtBounds()
{
    // Every cell of every Mnemonic is at the character bound and made of ampersands, which grow to
    // five bytes each when escaped. This is the largest file with both lists full that must still
    // pass sdoWritable, stay within kMaxSdoBytes and read back equal.
    const QString cell(kMaxCellChars, u'&');
    AccessMap map{Rows(kAccessListLines, row("1", "2", "3", cell)), Rows(kAccessListLines, row("4", "5", "6", cell))};
    QVERIFY(sdoWritable(map).ok());
    QTemporaryDir dir;
    const QString path = dir.filePath("sdo.xml");
    const SaveResult w = writeSdo(path, map);
    QVERIFY2(w.ok(), qPrintable(test::faultWords(w)));
    QVERIFY(QFileInfo(path).size() <= kMaxSdoBytes);
    const Result<AccessMap> back = wholeMap(readAccessFile(path));
    QVERIFY2(back.ok(), qPrintable(test::faultWords(back)));
    QCOMPARE(*back, map);
}

void TestAccessCore::listEndsAtBlankAddress()
{
    const Rows lines{row("1"), row("2"), row(" \t"), row("4")};
    QCOMPARE(listUpToBlankAddress(lines), (Rows{row("1"), row("2")}));
    // A first line with an empty Address gives an empty list.
    QCOMPARE(listUpToBlankAddress({row("")}), Rows{});
}

void TestAccessCore::linesLeftOut_data()
{
    QTest::addColumn<Rows>("lines");
    QTest::addColumn<int>("blankLine");
    QTest::addColumn<int>("inUse");
    // A line with all four cells empty.
    const AccessRow empty = row("", "", "", "");
    Rows full;
    for (int i = 0; i < kAccessListLines; ++i)
        full << row(QString::number(i));
    // blankLine is the 1-based number of the first line with a blank Address, or 0 when there is
    // none. inUse counts lines from there on that hold any non-blank text.
    QTest::newRow("no blank Address") << full << 0 << 0;
    QTest::newRow("only blank lines below") << Rows{row("1"), empty, row(" ", "\t", "", " ")} << 2 << 0;
    // The blank line's own Mnemonic counts, so inUse is 1 although no line lies below.
    QTest::newRow("the blank line itself holds a text") << Rows{row("1"), row("", "", "", "note")} << 2 << 1;
    QTest::newRow("lines in use below, empty ones skipped")
        << Rows{empty, row("2"), empty, row("", "", "9", "")} << 1 << 2;
}

void TestAccessCore::linesLeftOut()
{
    QFETCH(Rows, lines);
    QFETCH(int, blankLine);
    QFETCH(int, inUse);
    // The ru:: prefix is needed because the test slot has the same name as the function.
    const LinesLeftOut left = ru::linesLeftOut(lines);
    QCOMPARE(left.blankLine, blankLine);
    QCOMPARE(left.inUse, inUse);
}

// ---- the check ------------------------------------------------------------

void TestAccessCore::check_data()
{
    QTest::addColumn<Rows>("readLines");
    QTest::addColumn<Rows>("writeLines");
    QTest::addColumn<int>("byteIn");
    QTest::addColumn<int>("byteOut");
    // Otherwise the string-table number the fault must carry; line is that fault's 1-based line
    // within its list.
    QTest::addColumn<int>("message"); // -1: passes; 0: a character fault
    QTest::addColumn<int>("line");

    const AccessRow ok = row("1");
    // The write list's only line has a blank Address, so it ends before any check and the empty
    // read list passes.
    QTest::newRow("nothing to check") << Rows{} << Rows{row("")} << 455 << 455 << -1 << 0;
    // Both ends of the Address range are inclusive.
    QTest::newRow("address 0 and 65535 pass") << Rows{row("0"), row("65535")} << Rows{ok} << 455 << 455 << -1 << 0;
    QTest::newRow("address 65536") << Rows{ok, row("65536")} << Rows{} << 455 << 455 << 1335 << 2;
    QTest::newRow("address -1") << Rows{row("-1")} << Rows{} << 455 << 455 << 1335 << 1;
    // Leading blanks are allowed before a number; a trailing blank (next row) makes it no number.
    QTest::newRow("leading blank passes") << Rows{row(" 7", " 1", "  2")} << Rows{} << 455 << 455 << -1 << 0;
    QTest::newRow("trailing blank is not a number") << Rows{row("7 ")} << Rows{} << 455 << 455 << 1335 << 1;
    // "$FFFF" is 65535, still in range, "0x20" is 32, equal to the IN count of 32, and "X1F" is
    // 31: three hex notations are read.
    QTest::newRow("hex in range") << Rows{row("$FFFF", "0x20", "X1F")} << Rows{} << 32 << 455 << -1 << 0;
    QTest::newRow("hex out of range") << Rows{row("0x10000")} << Rows{} << 455 << 455 << 1335 << 1;
    // The byte bound is inclusive. The OUT count of 0 does not matter because the write list is
    // empty.
    QTest::newRow("high at the bound") << Rows{row("1", "32", "32")} << Rows{} << 32 << 0 << -1 << 0;
    QTest::newRow("high over the bound") << Rows{ok, ok, row("1", "33", "1")} << Rows{} << 32 << 455 << 1336 << 3;
    QTest::newRow("low over the bound") << Rows{row("1", "1", "33")} << Rows{} << 32 << 455 << 1337 << 1;
    QTest::newRow("empty high") << Rows{row("1", "", "1")} << Rows{} << 455 << 455 << 1336 << 1;
    QTest::newRow("negative low") << Rows{row("1", "0", "-1")} << Rows{} << 455 << 455 << 1337 << 1;
    QTest::newRow("bound 0: only 0 passes") << Rows{row("1", "0", "0"), row("2", "0", "1")} << Rows{} << 0 << 455
                                            << 1337 << 2;
    // The Address is checked before High in the same line, so only the Address fault is reported
    // although High is far beyond 4.
    QTest::newRow("address fault before high fault") << Rows{row("x", "999", "999")} << Rows{} << 4 << 4 << 1335 << 1;
    QTest::newRow("blank address hides lines below")
        << Rows{ok, row("  "), row("x", "x", "x")} << Rows{row("\t"), row("-5")} << 455 << 455 << -1 << 0;
    QTest::newRow("read fault hides write fault") << Rows{ok, row("1", "9")} << Rows{row("1", "x")} << 8 << 8 << 1336
                                                  << 2;
    QTest::newRow("write address") << Rows{ok} << Rows{row("70000")} << 455 << 455 << 1338 << 1;
    // Write lines are bounded by the OUT count: 5 fails against 4, although the read list's 9
    // passes against the IN count of 9.
    QTest::newRow("write high uses Byte_OUT") << Rows{row("1", "9", "9")} << Rows{ok, row("1", "5", "0")} << 9 << 4
                                              << 1339 << 2;
    QTest::newRow("write low") << Rows{} << Rows{row("1", "4", "5")} << 0 << 4 << 1340 << 1;
    // Repeated addresses and bytes are no fault of this check.
    QTest::newRow("same bytes and addresses repeat") << Rows{row("5", "3", "3"), row("5", "3", "3")} << Rows{} << 3
                                                     << 0 << -1 << 0;
    QTest::newRow("control character in a mnemonic")
        << Rows{ok, row("1", "1", "1", QStringLiteral("ok\x1b"))} << Rows{} << 455 << 455 << 0 << 2;
    // Number faults in both lists are found before character faults in either, so the write list's
    // High wins over the read list's control character.
    QTest::newRow("numbers of the write list before characters of the read list")
        << Rows{row("1", "1", "1", QStringLiteral("\x07"))} << Rows{row("1", "999")} << 455 << 455 << 1339 << 1;
    // The control character sits below a blank Address, a line the file will not hold, so it is
    // not checked.
    QTest::newRow("control character below a blank address is not stored")
        << Rows{row(""), row("1", "1", "1", QStringLiteral("\x07"))} << Rows{} << 455 << 455 << -1 << 0;
    // Tab, CR, LF and non-ASCII characters pass; only other control characters are faults.
    QTest::newRow("tab, line break and non-ASCII are fine")
        << Rows{row("1", "1", "1", QString::fromUtf8("a\tb\r\nc é 😀"))} << Rows{} << 455 << 455 << -1 << 0;
}

void TestAccessCore::check()
{
    QFETCH(Rows, readLines);
    QFETCH(Rows, writeLines);
    QFETCH(int, byteIn);
    QFETCH(int, byteOut);
    QFETCH(int, message);
    QFETCH(int, line);
    // An empty result means the lists pass; otherwise it is the first fault found in the order the
    // rows above set.
    const auto fault = firstAccessFault(readLines, writeLines, byteIn, byteOut);
    if (message < 0) {
        // Prints the unexpected fault in words so that a failure says what was found.
        QVERIFY2(!fault, fault ? qPrintable(phraseText(m_lang, fault->text)) : "");
        return;
    }
    QVERIFY(fault);
    QCOMPARE(fault->message, message);
    QCOMPARE(fault->line, line);
    const QString words = phraseText(m_lang, fault->text);
    // Whatever the fault, the words begin with "Error row" and the line number within its list.
    QVERIFY2(words.startsWith("Error row " + QString::number(line)), qPrintable(words));
}

void TestAccessCore::checkTexts()
{
    // Gives an empty text when the lists pass, so each QCOMPARE shows the whole phrase.
    auto text = [&](const Rows &r, const Rows &w, int in, int out) {
        const auto f = firstAccessFault(r, w, in, out);
        return f ? phraseText(m_lang, f->text) : QString();
    };
    const AccessRow ok = row("1");
    QCOMPARE(text({ok, ok, row("1", "40")}, {}, 32, 455),
             QStringLiteral("Error row 3!! [DeviceNet IN --> Modbus Read] Address DeviceNet High must be between 0 and 32"));
    QCOMPARE(text({}, {row("65536")}, 455, 455),
             QStringLiteral("Error row 1!! [Modbus Write --> DeviceNet OUT] Address Register must be between 0 and 65535"));
    // An empty Low is a fault, and the range quoted comes from the OUT count, which here is 0.
    QCOMPARE(text({}, {row("1", "0", "0"), row("1", "0", "")}, 455, 0),
             QStringLiteral("Error row 2!! [Modbus Write --> DeviceNet OUT] Address DeviceNet Low must be between 0 and 0"));
    // A fault the table has no text for still names the list, the line and the column.
    const QString c = text({}, {ok, ok, ok, row("1", "0", "0", QStringLiteral("x\x02"))}, 455, 455);
    QVERIFY2(c.startsWith("Error row 4") && c.contains("Modbus Write --> DeviceNet OUT") && c.contains("Mnemonic"),
             qPrintable(c));
}

void TestAccessCore::checkAllFaults()
{
    const Rows readLines{row("x", "1", "99"), row("1"), row("1", "-3", "1", QStringLiteral("\x01")), row(""),
                         row("x")};
    const Rows writeLines{row("1", "5", "5")};
    using F = AccessFault::Field;
    using L = MapList;
    QList<std::tuple<L, int, F>> got;
    // Collects list, line and field of each fault in the order they are returned.
    for (const AccessFault &f : allAccessFaults(readLines, writeLines, 10, 4))
        got.append({f.list, f.line, f.field});
    // Read number faults come first, then write number faults, then character faults. Within a
    // line the order is Address, High, Low.
    const QList<std::tuple<L, int, F>> expected{{L::Read, 1, F::Address}, {L::Read, 1, F::Low}, {L::Read, 3, F::High}, {L::Write, 1, F::High}, {L::Write, 1, F::Low}, {L::Read, 3, F::Character}};
    QCOMPARE(got, expected);
}

// A cell longer than sdo.xml takes is a fault of every check, in the same
// words, not first found when OK refuses to write it.
void TestAccessCore::longCellsInEveryCheck()
{
    // Length is counted in characters, not bytes: `wide` is 2002 bytes and 1001 characters, over
    // the bound; `fits` is 1800 bytes but 900 characters, within it.
    const QString huge(25000, u'M');
    const QString wide(1001, QChar(0x00E9)); // 2002 bytes, 1001 characters
    const QString fits(900, QChar(0x00E9));  // 1800 bytes, 900 characters
    const Rows readLines{row("1", "1", "2", fits), row("2", "1", "2", wide)};
    const Rows writeLines{row("1", "1", "2"), row("3", "1", "2", huge)};

    const QList<AccessFault> grid = allAccessFaults(readLines, writeLines, 10, 10);
    // The over-long read Mnemonic and the over-long write Mnemonic are the only faults; their
    // Address, High and Low values pass.
    QCOMPARE(grid.size(), 2);
    QCOMPARE(grid[0].list, MapList::Read);
    QCOMPARE(grid[0].line, 2);
    QCOMPARE(grid[0].field, AccessFault::Field::Length);
    // The Mnemonic is column 4 of the grid, after Address, High and Low.
    QCOMPARE(grid[0].column, 4);
    QCOMPARE(grid[1].list, MapList::Write);
    QCOMPARE(grid[1].line, 2);
    const QString words = phraseText(m_lang, grid[1].text);
    // The phrase quotes the cell's length and the bound.
    QVERIFY2(words.contains("25000") && words.contains("1000"), qPrintable(words));
    // OK stops at the same fault.
    const auto first = firstAccessFault(readLines, writeLines, 10, 10);
    QVERIFY(first);
    QCOMPARE(first->text, grid[0].text);
    QVERIFY(!sdoWritable({readLines, writeLines}));

    // The same file made by hand: the check of the file as read, and the
    // command line's check, find them in the same words.
    QTemporaryDir dir;
    QByteArray file = "<Serial_to_DeviceNet><DeviceNet_IN>";
    // Values are pasted in unescaped; these only hold digits, M and é, which need no escaping.
    for (const AccessRow &r : readLines)
        file += "<R Address=\"" + r.Address.toUtf8() + "\" Add_DeviceNet_Hi=\"1\" Add_DeviceNet_Lo=\"2\" Mnemonic=\""
                + r.Mnemonic.toUtf8() + "\"/>";
    file += "</DeviceNet_IN><DeviceNet_OUT>";
    for (const AccessRow &r : writeLines)
        file += "<R Address=\"" + r.Address.toUtf8() + "\" Add_DeviceNet_Hi=\"1\" Add_DeviceNet_Lo=\"2\" Mnemonic=\""
                + r.Mnemonic.toUtf8() + "\"/>";
    file += "</DeviceNet_OUT></Serial_to_DeviceNet>";
    QVERIFY(test::writeFile(dir.filePath("sdo.xml"), file));
    const Result<AccessFile> read = readAccessFile(dir.filePath("sdo.xml"));
    // The reader takes the over-long cells and reads the file whole, so the check can report them
    // in the same phrases instead of refusing the file.
    QVERIFY(read && read->whole());
    const QList<AccessFault> fromFile = allAccessFaults(*read, 10, 10);
    QCOMPARE(fromFile.size(), 2);
    QCOMPARE(fromFile[0].text, grid[0].text);
    QCOMPARE(fromFile[1].text, grid[1].text);
    // The configuration check of the whole folder reports faults of many files. Only sdo.xml's are
    // kept, as "list:line:field".
    const QList<CheckFault> checked = checkConfiguration(dir.path());
    QStringList fields;
    for (const CheckFault &f : checked)
        if (f.file == "sdo.xml")
            fields << f.list + ":" + QString::number(f.line) + ":" + f.field;
    QCOMPARE(fields, (QStringList{"DeviceNet_IN:2:Mnemonic", "DeviceNet_OUT:2:Mnemonic"}));
}

void TestAccessCore::byteCount_data()
{
    // An empty array means the test writes no file.
    QTest::addColumn<QByteArray>("file"); // empty: no file
    QTest::addColumn<int>("in");
    QTest::addColumn<int>("out");
    // Without a file both counts are 455.
    QTest::newRow("no file") << QByteArray() << 455 << 455;
    // "$10" is read as hex 16.
    QTest::newRow("both given") << QByteArray("<Par_Gen><DN_NB_IN>32</DN_NB_IN><DN_NB_OUT>$10</DN_NB_OUT></Par_Gen>")
                                << 32 << 16;
    // The first DN_NB_OUT wins with 0. The root's name is not checked. "7 " has a trailing blank
    // and is no number, so IN falls back to 455.
    QTest::newRow("each on its own")
        << QByteArray("<Any><DN_NB_OUT>0</DN_NB_OUT><DN_NB_IN>7 </DN_NB_IN><DN_NB_OUT>9</DN_NB_OUT></Any>") << 455 << 0;
    // A leading blank is allowed; the missing DN_NB_OUT gives 455.
    QTest::newRow("leading blank, missing element") << QByteArray("<Par_Gen><DN_NB_IN>  4</DN_NB_IN></Par_Gen>") << 4
                                                    << 455;
    // A comment before the root makes the file unreadable, as in sdo.xml, so both counts fall
    // back.
    QTest::newRow("comment first") << QByteArray("<!--c--><Par_Gen><DN_NB_IN>4</DN_NB_IN></Par_Gen>") << 455 << 455;
    QTest::newRow("not well-formed") << QByteArray("<Par_Gen><DN_NB_IN>4</DN_NB_IN>") << 455 << 455;
}

void TestAccessCore::byteCount()
{
    QFETCH(QByteArray, file);
    QFETCH(int, in);
    QFETCH(int, out);
    QTemporaryDir dir;
    const QString path = dir.filePath("ParGen.xml");
    if (!file.isEmpty())
        QVERIFY(test::writeFile(path, file));
    // Unreadable: no elements, as the map's readers take it.
    const Result<ParGenFile> read = readParGenFile(path);
    // A failed read is treated as a file with no elements, which gives the same counts as no file.
    const ParGenFile parGen = read ? *read : ParGenFile();
    QCOMPARE(byteCountFromParGen(parGen, MapList::Read), in);
    QCOMPARE(byteCountFromParGen(parGen, MapList::Write), out);
}

// ---- row operations -------------------------------------------------------

namespace {

// Header line 0, line numbers in column 0, data lines 1..5 holding "<n>a",
// "<n>b" (line 4 empty).
GridLines sampleGrid()
{
    // Six lines (0 to 5) and three columns (0 to 2).
    GridLines g(6, 3);
    for (int c = 0; c < 3; ++c)
        g.setCell(0, c, QStringLiteral("H%1").arg(c));
    for (int r = 1; r < 6; ++r) {
        g.setCell(r, 0, QString::number(r));
        if (r != 4) {
            g.setCell(r, 1, QStringLiteral("%1a").arg(r));
            g.setCell(r, 2, QStringLiteral("%1b").arg(r));
        }
    }
    return g;
}

// Which sample line each data line now holds ("-" for empty), checking that
// both data columns moved together and that line 0 and column 0 stayed.
QString signature(const GridLines &g)
{
    QStringList s;
    // Header cells must still read "H0" to "H2".
    for (int c = 0; c < 3; ++c)
        if (g.cell(0, c) != QStringLiteral("H%1").arg(c))
            return "header changed";
    for (int r = 1; r < g.rowCount(); ++r) {
        // Column 0 must still hold each line's own number.
        if (g.cell(r, 0) != QString::number(r))
            return "line numbers changed";
        const QString a = g.cell(r, 1), b = g.cell(r, 2);
        // Cells are "<n>a" and "<n>b"; without their last letter both must name the same sample
        // line, or one column moved without the other.
        if (a.chopped(a.isEmpty() ? 0 : 1) != b.chopped(b.isEmpty() ? 0 : 1))
            return "columns split";
        s << (a.isEmpty() ? "-" : a.chopped(1));
    }
    return s.join(' ');
}

} // namespace

void TestAccessCore::rowOperations_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("after");
    // Lines below move up one and the last line becomes empty.
    QTest::newRow("delete first") << false << 1 << "2 3 - 5 -";
    QTest::newRow("delete middle") << false << 3 << "1 2 - 5 -";
    // The last line has nothing below it, so deleting it leaves an empty line in place.
    QTest::newRow("delete last only empties it") << false << 5 << "1 2 3 - -";
    QTest::newRow("insert first pushes the last line out") << true << 1 << "- 1 2 3 -";
    QTest::newRow("insert middle") << true << 2 << "1 - 2 3 -";
    QTest::newRow("insert last only empties it") << true << 5 << "1 2 3 - -";
    QTest::newRow("header line is no data line") << true << 0 << "1 2 3 - 5";
    QTest::newRow("beyond the last line") << false << 6 << "1 2 3 - 5";
}

void TestAccessCore::rowOperations()
{
    QFETCH(bool, insert);
    QFETCH(int, line);
    QFETCH(QString, after);
    GridLines g = sampleGrid();
    QCOMPARE(signature(g), QStringLiteral("1 2 3 - 5"));
    if (insert)
        insertGridRow(g, line);
    else
        deleteGridRow(g, line);
    QCOMPARE(signature(g), after);
}

void TestAccessCore::pasteSteps_data()
{
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QStringList>("buffer");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("checkBoxColumn2");
    QTest::addColumn<int>("step");
    // Pasting needs a row copied from this grid. Otherwise the step says so whatever the target
    // holds.
    QTest::newRow("not copied from this grid") << false << QStringList{"x", "y"} << 4 << false << int(PasteStep::NotCopied);
    // The buffer must hold exactly one text per data column, two here; three or none are refused.
    QTest::newRow("buffer too long") << true << QStringList{"x", "y", "z"} << 4 << false << int(PasteStep::WrongLength);
    QTest::newRow("buffer empty") << true << QStringList{} << 4 << false << int(PasteStep::WrongLength);
    QTest::newRow("empty line") << true << QStringList{"x", "y"} << 4 << false << int(PasteStep::Paste);
    QTest::newRow("used line") << true << QStringList{"x", "y"} << 2 << false << int(PasteStep::AskOverwrite);
    // Blanks, tabs and a CR LF count as empty.
    QTest::newRow("blanks only") << true << QStringList{"x", "y"} << 3 << false << int(PasteStep::Paste);
    QTest::newRow("only a check box set") << true << QStringList{"x", "y"} << 5 << true << int(PasteStep::Paste);
    QTest::newRow("check box column not alone") << true << QStringList{"x", "y"} << 2 << true
                                                << int(PasteStep::AskOverwrite);
}

void TestAccessCore::pasteSteps()
{
    QFETCH(bool, copied);
    QFETCH(QStringList, buffer);
    QFETCH(int, target);
    QFETCH(bool, checkBoxColumn2);
    QFETCH(int, step);
    GridLines g(6, 3);
    g.setCell(2, 1, "used");
    g.setCell(3, 1, " \t ");
    g.setCell(3, 2, "\r\n");
    g.setCell(5, 2, "1");
    g.setCheckBoxColumn(2, checkBoxColumn2);
    QCOMPARE(int(pasteStep(g, target, copied, buffer)), step);
    if (step == int(PasteStep::Paste) || step == int(PasteStep::AskOverwrite)) {
        // Both Paste and AskOverwrite end in the same paste. Afterwards the data columns hold the
        // buffer and column 0 stays empty.
        pasteGridRow(g, target, buffer);
        QCOMPARE(g.dataTexts(target), buffer);
        QVERIFY(g.cell(target, 0).isEmpty());
    }
}

void TestAccessCore::enterTarget_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("toRow");
    QTest::addColumn<int>("toCol");
    QTest::newRow("next column") << 3 << 1 << 3 << 2;
    // From the last column Enter goes to column 1 of the next line, skipping the line-number
    // column.
    QTest::newRow("last column: next line") << 3 << 4 << 4 << 1;
    QTest::newRow("last column of last line: line 1") << 455 << 4 << 1 << 1;
    // A cell in the line-number column keeps its place.
    QTest::newRow("line-number column stays") << 7 << 0 << 7 << 0;
}

void TestAccessCore::enterTarget()
{
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(int, toRow);
    QFETCH(int, toCol);
    QCOMPARE(enterJumpTarget({row, col}, 456, 5), (CellPos{toRow, toCol}));
}

QTEST_GUILESS_MAIN(TestAccessCore)

#include "tst_accesscore.moc"
