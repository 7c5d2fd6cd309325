// The access map's CSV form, the byte picture's model and the blocks and
// ranges of lines behind the editor's clipboard and undo, without widgets.
#include "core/access/byteusage.h"
#include "core/access/gridblock.h"
#include "core/access/mapcsv.h"
#include "core/access/sdo.h"
#include "core/lang/stringtable.h"
#include "core/lang/texts.h"
#include "words/mapcsvwords.h"

#include <QRandomGenerator>
#include <QTest>

using namespace ru;

// Lets QFETCH carry MapLists and AccessRow values as test data.
Q_DECLARE_METATYPE(ru::MapLists)
Q_DECLARE_METATYPE(ru::AccessRow)

namespace {

AccessMap mapWithMnemonic(const QString &m)
{
    AccessMap map;
    // Each list mixes cells typed with blanks, "$", "0x" and "+", which must come back as typed.
    // The third read line doubles the Mnemonic so that the texts also meet within one cell.
    map[ru::MapList::Read] = {{"1", "1", "2", m}, {" 12", "$3", "0x4", QString()}, {"+7", "0", "0", m + m}};
    map[ru::MapList::Write] = {{"$FFFF", "5", "6", m}, {"65535", "0", "0", QStringLiteral("x")}};
    return map;
}

AccessMap fullMap()
{
    AccessMap map;
    for (int i = 0; i < kAccessListLines; ++i) {
        // Both lists are filled to kAccessListLines. `i % 455 + 1` keeps High between 1 and 455,
        // the byte count parseMapCsv is given. Read Mnemonics carry quotes, a comma, a semicolon
        // and "ü"; write Mnemonics carry a line feed.
        map[ru::MapList::Read].append({QString::number(i), QString::number(i % 455 + 1), "0", QStringLiteral("In \"%1\", ü;x").arg(i)});
        map[ru::MapList::Write].append({QString::number(40000 + i), "0", QString::number(i % 455), QStringLiteral("Out\n%1").arg(i)});
    }
    return map;
}

// Lines of a CSV after its header, joined with CR LF.
QByteArray csv(const QByteArray &lines, const QByteArray &header = "List,Address,DeviceNet High,DeviceNet Low,Mnemonic")
{
    return header + "\r\n" + lines;
}

// `n` records of the given list with Addresses counting up from 0, each ending in CR LF.
QByteArray rows(int n, const QByteArray &list)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += list + "," + QByteArray::number(i) + ",1,2,r\r\n";
    return out;
}

GridLines grid(const QList<QStringList> &lines, int rowCount = 8)
{
    // Row 0 and column 0 stay empty; line r of `lines` fills grid line r + 1 from column 1. With
    // the default row count there are 7 data lines and 4 data columns.
    GridLines g(rowCount, 5);
    for (int r = 0; r < lines.size(); ++r)
        for (int c = 0; c < lines[r].size(); ++c)
            g.setCell(r + 1, c + 1, lines[r][c]);
    return g;
}

QList<QStringList> texts(const GridLines &g)
{
    QList<QStringList> out;
    for (int r = 1; r < g.rowCount(); ++r)
        out.append(g.dataTexts(r));
    return out;
}

} // namespace

class TestAccessCsv : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_lang.reset(); }

    void roundTrip_data();
    void roundTrip();
    void roundTripFullMap();
    void exportLayout();
    void spreadsheetSafeExport_data();
    void spreadsheetSafeExport();
    void importNamesTheRecord();
    void importAccepts_data();
    void importAccepts();
    void importRefuses_data();
    void importRefuses();
    void importListsAtMostTwentyFaults();
    void hugeRefusalStaysShort_data();
    void hugeRefusalStaysShort();

    void byteClasses();
    void byteNotes();
    void byteUsageFollowsEdits();

    void tsvRoundTrip_data();
    void tsvRoundTrip();
    void tsvFromSpreadsheets_data();
    void tsvFromSpreadsheets();
    void blockPastePlan_data();
    void blockPastePlan();
    void lineRanges();

private:
    StringTable m_lang;
    // The faults as the user is shown them.
    QStringList shown(const MapCsvImport &r) const { return mapCsvFaultLines(r, m_lang); }
};

void TestAccessCsv::roundTrip_data()
{
    QTest::addColumn<QString>("mnemonic");
    QTest::newRow("plain") << "Motor speed";
    QTest::newRow("empty") << "";
    QTest::newRow("comma") << "a,b";
    QTest::newRow("semicolon") << "a;b";
    QTest::newRow("quotes") << "say \"hi\"";
    QTest::newRow("only quotes") << "\"\"";
    QTest::newRow("starts with quote") << "\"a";
    QTest::newRow("line feed") << "two\nlines";
    QTest::newRow("crlf") << "two\r\nlines";
    QTest::newRow("lone cr") << "a\rb";
    QTest::newRow("ends in line break") << "a\n";
    QTest::newRow("tab") << "a\tb";
    QTest::newRow("blanks around") << "  padded  ";
    QTest::newRow("only blanks") << "   ";
    QTest::newRow("non-ascii") << QStringLiteral("Drehzahl ä ö ü ß € 回転数");
    QTest::newRow("outside the BMP") << QStringLiteral("valve \U0001F6B0");
    // A U+FEFF at the start of a field must not be taken for the file's byte-order mark and
    // dropped.
    QTest::newRow("byte-order mark char") << QStringLiteral("\uFEFFstart");
    QTest::newRow("looks like a list") << "IN";
    // A formula is written with a leading apostrophe and comes back without it, as
    // spreadsheetSafeExport shows.
    QTest::newRow("formula") << "=SUM(A1:A3)";
    QTest::newRow("markup") << "<b>&amp;</b>";
    QTest::newRow("everything") << QStringLiteral("\"x\",;\r\n\t ü\"");
}

void TestAccessCsv::roundTrip()
{
    QFETCH(QString, mnemonic);
    const AccessMap map = mapWithMnemonic(mnemonic);
    QVERIFY(sdoWritable(map).ok());
    // Each separator with and without a byte-order mark must read back the same map. Comparing the
    // sdoXml bytes too proves that the imported map saves exactly as the original.
    for (QChar sep : {QChar(u','), QChar(u';')}) {
        for (bool bom : {false, true}) {
            const QByteArray file = mapCsv(map, MapLists::Both, {sep, bom});
            const MapCsvImport back = parseMapCsv(file, "m.csv", MapLists::Both, 455, 455);
            QVERIFY2(back.ok, qPrintable(shown(back).join('\n')));
            QCOMPARE(back.map, map);
            QCOMPARE(sdoXml(back.map), sdoXml(map));
        }
    }
    // One list at a time.
    const MapCsvImport in = parseMapCsv(mapCsv(map, MapLists::Read), "m.csv", MapLists::Read, 455, 455);
    QVERIFY(in.ok);
    QCOMPARE(in.map[ru::MapList::Read], map[ru::MapList::Read]);
    QVERIFY(in.map[ru::MapList::Write].isEmpty());
    const MapCsvImport out = parseMapCsv(mapCsv(map, MapLists::Write), "m.csv", MapLists::Write, 455, 455);
    QVERIFY(out.ok);
    QCOMPARE(out.map[ru::MapList::Write], map[ru::MapList::Write]);
    QVERIFY(out.map[ru::MapList::Read].isEmpty());
}

void TestAccessCsv::roundTripFullMap()
{
    const AccessMap map = fullMap();
    // Both lists full with awkward Mnemonics; equal saved bytes prove every cell came back.
    const MapCsvImport back = parseMapCsv(mapCsv(map), "m.csv", MapLists::Both, 455, 455);
    QVERIFY2(back.ok, qPrintable(shown(back).join('\n')));
    QCOMPARE(sdoXml(back.map), sdoXml(map));
    // An empty map is the header alone and comes back empty.
    const MapCsvImport empty = parseMapCsv(mapCsv({}), "m.csv", MapLists::Both, 0, 0);
    QVERIFY(empty.ok);
    QCOMPARE(empty.map, AccessMap());
}

void TestAccessCsv::exportLayout()
{
    AccessMap map;
    map[ru::MapList::Read] = {{"1", "2", "3", "a,b"}};
    map[ru::MapList::Write] = {{"4", "5", "6", " x"}};
    // Every field quoted: spreadsheets importing quoted fields as text keep them.
    QCOMPARE(mapCsv(map), QByteArray("\"List\",\"Address\",\"DeviceNet High\",\"DeviceNet Low\",\"Mnemonic\"\r\n"
                                     "\"IN\",\"1\",\"2\",\"3\",\"a,b\"\r\n"
                                     "\"OUT\",\"4\",\"5\",\"6\",\" x\"\r\n"));
    // With ';' and a byte-order mark the file starts with the UTF-8 mark EF BB BF, and a
    // Write-only export holds only OUT records.
    QCOMPARE(mapCsv(map, MapLists::Write, {u';', true}),
             QByteArray("\xEF\xBB\xBF\"List\";\"Address\";\"DeviceNet High\";\"DeviceNet Low\";\"Mnemonic\"\r\n"
                        "\"OUT\";\"4\";\"5\";\"6\";\" x\"\r\n"));
}

void TestAccessCsv::spreadsheetSafeExport_data()
{
    QTest::addColumn<QString>("mnemonic");
    QTest::addColumn<QByteArray>("field"); // as the file carries it
    // The rows show the pairing: an apostrophe goes in front of a text that starts with =, +, - or
    // @, or with an apostrophe followed by = or by another apostrophe. A lone apostrophe or one
    // before plain text is written as it is. Reading removes exactly what writing added.
    QTest::newRow("formula") << "=SUM(A1:A3)" << QByteArray("\"'=SUM(A1:A3)\"");
    QTest::newRow("plus") << "+49 pump" << QByteArray("\"'+49 pump\"");
    QTest::newRow("minus") << "-5 V" << QByteArray("\"'-5 V\"");
    QTest::newRow("at") << "@cmd" << QByteArray("\"'@cmd\"");
    QTest::newRow("apostrophe before a formula") << "'=x" << QByteArray("\"''=x\"");
    QTest::newRow("two apostrophes") << "''" << QByteArray("\"'''\"");
    QTest::newRow("apostrophe before text") << "'quoted'" << QByteArray("\"'quoted'\"");
    QTest::newRow("lone apostrophe") << "'" << QByteArray("\"'\"");
    // Time-, date-, exponent-, currency- and zero-padded texts get no apostrophe; the quoting
    // alone is relied on.
    QTest::newRow("time-like") << "12:30" << QByteArray("\"12:30\"");
    QTest::newRow("date-like") << "1/2" << QByteArray("\"1/2\"");
    QTest::newRow("exponent") << "1e5" << QByteArray("\"1e5\"");
    QTest::newRow("currency") << "$77" << QByteArray("\"$77\"");
    QTest::newRow("leading zeros") << "007" << QByteArray("\"007\"");
    // Inner quotes are doubled and the apostrophe still goes first.
    QTest::newRow("formula with quotes") << "=\"a\"" << QByteArray("\"'=\"\"a\"\"\"");
}

void TestAccessCsv::spreadsheetSafeExport()
{
    QFETCH(QString, mnemonic);
    QFETCH(QByteArray, field);
    AccessMap map;
    // Hex and zero-padded numbers travel as written too.
    map[ru::MapList::Read] = {{"$77", "007", "0x0A", mnemonic}};
    const QByteArray file = mapCsv(map);
    // The whole IN record is matched, so the Address, High and Low cells must travel unchanged
    // too.
    QVERIFY2(file.contains("\r\n\"IN\",\"$77\",\"007\",\"0x0A\"," + field + "\r\n"), file.constData());
    const MapCsvImport back = parseMapCsv(file, "m.csv", MapLists::Both, 455, 455);
    QVERIFY2(back.ok, qPrintable(shown(back).join('\n')));
    // Reading back removes the apostrophe again and gives the Mnemonic as typed.
    QCOMPARE(back.map, map);
}

void TestAccessCsv::importNamesTheRecord()
{
    // A quoted line break: the spreadsheet's row 3 starts on line 4 of the
    // file; where they agree only the line is named.
    const QByteArray file =
        "List,Address,DeviceNet High,DeviceNet Low,Mnemonic\r\n"
        "IN,1,2,3,\"two\r\nlines\"\r\n"
        "IN,x,2,3,m\r\n";
    const MapCsvImport r = parseMapCsv(file, "m.csv", MapLists::Both, 455, 455);
    QVERIFY(!r.ok);
    QCOMPARE(shown(r).size(), 1);
    QVERIFY2(shown(r)[0].startsWith("m.csv:4 (" + m_lang.text(Text::CsvRecordAt).arg(3) + "): "),
             qPrintable(shown(r)[0]));
    // LF-only endings and no quoted break: line and record agree, so only the line is named.
    const MapCsvImport plain = parseMapCsv("List,Address,DeviceNet High,DeviceNet Low,Mnemonic\nIN,x,2,3,m\n", "m.csv",
                                           MapLists::Both, 455, 455);
    QVERIFY2(shown(plain).value(0).startsWith("m.csv:2: "), qPrintable(shown(plain).value(0)));
}

void TestAccessCsv::importAccepts_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<AccessRow>>("in");
    QTest::addColumn<QList<AccessRow>>("out");
    const QList<AccessRow> one = {{"1", "2", "3", "m"}};
    QTest::newRow("semicolons") << QByteArray("List;Address;DeviceNet High;DeviceNet Low;Mnemonic\nIN;1;2;3;m\n")
                                << one << QList<AccessRow>();
    QTest::newRow("bom, lf, no final break")
        << QByteArray("\xEF\xBB\xBFList,Address,DeviceNet High,DeviceNet Low,Mnemonic\nIN,1,2,3,m") << one
        << QList<AccessRow>();
    QTest::newRow("header in other case, padded")
        << QByteArray(" list , ADDRESS,devicenet high,DeviceNet Low ,mnemonic\r\nin,1,2,3,m\r\n") << one
        << QList<AccessRow>();
    // Empty lines and a record of empty fields are skipped.
    QTest::newRow("empty lines skipped") << csv("\r\nIN,1,2,3,m\r\n,,,,\r\n\r\nOUT,1,2,3,m\r\n") << one << one;
    // Records of the two lists may alternate; each list keeps its own order.
    QTest::newRow("lists interleaved keep their order")
        << csv("OUT,9,0,1,\r\nIN,1,2,3,m\r\nOUT,8,1,0,\r\n") << one
        << QList<AccessRow>{{"9", "0", "1", ""}, {"8", "1", "0", ""}};
    // Blanks and hex forms are kept, and doubled quotes inside a quoted field become single
    // quotes.
    QTest::newRow("texts kept as typed") << csv("IN, 1,$2,0x3,\"  m \"\"q\"\" \"\r\n")
                                         << QList<AccessRow>{{" 1", "$2", "0x3", "  m \"q\" "}} << QList<AccessRow>();
    QTest::newRow("quoted numbers") << csv("\"IN\",\"1\",\"2\",\"3\",m\r\n") << one << QList<AccessRow>();
    // The expected lists are not built for this row; importAccepts checks only the count.
    QTest::newRow("455 rows") << csv(rows(455, "IN")) << QList<AccessRow>() << QList<AccessRow>();
}

void TestAccessCsv::importAccepts()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<AccessRow>, in);
    QFETCH(QList<AccessRow>, out);
    const MapCsvImport r = parseMapCsv(file, "m.csv", MapLists::Both, 455, 455);
    QVERIFY2(r.ok, qPrintable(shown(r).join('\n')));
    QCOMPARE(r.faultCount, 0);
    if (QByteArray(QTest::currentDataTag()) == "455 rows") {
        QCOMPARE(r.map[ru::MapList::Read].size(), 455);
        return;
    }
    QCOMPARE(r.map[ru::MapList::Read], in);
    QCOMPARE(r.map[ru::MapList::Write], out);
}

void TestAccessCsv::importRefuses_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<MapLists>("lists");
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<int>("message"); // the first fault's text
    QTest::addColumn<QString>("names");
    const auto both = MapLists::Both;
    QTest::newRow("no header") << QByteArray("IN,1,2,3,m\r\n") << both << QList<int>{1} << 1355 << "";
    QTest::newRow("empty file") << QByteArray() << both << QList<int>{1} << 1355 << "";
    // Tabs are no separator, so the header is not recognised.
    QTest::newRow("header with tabs") << QByteArray("List\tAddress\tDeviceNet High\tDeviceNet Low\tMnemonic\n") << both
                                      << QList<int>{1} << 1355 << "";
    QTest::newRow("address not a number") << csv("IN,1,2,3,\r\nIN,abc,2,3,\r\n") << both << QList<int>{3} << 1361
                                          << "\"abc\"";
    QTest::newRow("address trailing blank") << csv("OUT,1 ,2,3,\r\n") << both << QList<int>{2} << 1361 << "\"1 \"";
    QTest::newRow("address too large") << csv("IN,65536,2,3,\r\n") << both << QList<int>{2} << 1361 << "65536";
    QTest::newRow("address blank") << csv("IN,1,2,3,\r\nIN, ,2,3,m\r\n") << both << QList<int>{3} << 1360 << "";
    // High is bounded by the IN count, 32 here as importRefuses passes it; the fault names that
    // bound.
    QTest::newRow("high beyond the count") << csv("IN,1,33,3,\r\n") << both << QList<int>{2} << 1362 << "32";
    // An empty Low is refused, and OUT lines are bounded by the OUT count of 16.
    QTest::newRow("low empty") << csv("OUT,1,2,,\r\n") << both << QList<int>{2} << 1363 << "16";
    QTest::newRow("negative low") << csv("OUT,1,2,-1,\r\n") << both << QList<int>{2} << 1363 << "\"-1\"";
    // The fault names how many fields the record has.
    QTest::newRow("four columns") << csv("IN,1,2,3\r\n") << both << QList<int>{2} << 1356 << "4";
    QTest::newRow("six columns") << csv("IN,1,2,3,a,b\r\n") << both << QList<int>{2} << 1356 << "6";
    // The header decides the separator. A comma record in a semicolon file is one field.
    QTest::newRow("semicolon file with a comma line") << QByteArray(
        "List;Address;DeviceNet High;DeviceNet Low;"
        "Mnemonic\nIN,1,2,3,m\n")
                                                      << both << QList<int>{2} << 1356 << "1";
    QTest::newRow("quote never closed") << csv("IN,1,2,3,ok\r\nIN,2,2,3,\"open\r\nIN,3,2,3,x\r\n") << both
                                        << QList<int>{3} << 1357 << "";
    QTest::newRow("text after closing quote") << csv("IN,1,2,3,\"a\"b\r\nIN,2,2,3,m\r\n") << both << QList<int>{2}
                                              << 1358 << "";
    QTest::newRow("line numbers count breaks in quotes")
        << csv("IN,1,2,3,\"a\nb\r\nc\"\r\nIN,x,2,3,m\r\n") << both << QList<int>{5} << 1361 << "";
    QTest::newRow("control character in mnemonic")
        << csv(QByteArray("IN,1,2,3,a\x01z\r\n")) << both << QList<int>{2} << 1364 << "Mnemonic";
    // A NUL inside the Address makes it no number.
    QTest::newRow("nul in address") << csv(QByteArray("IN,1\x00", 5) + ",2,3,m\r\n") << both
                                    << QList<int>{2} << 1361 << "";
    QTest::newRow("unknown list") << csv("INOUT,1,2,3,m\r\n") << both << QList<int>{2} << 1359 << "INOUT";
    QTest::newRow("not utf-8") << csv("IN,1,2,3,ok\r\nIN,1,2,3,\xE4\r\n") << both << QList<int>{3} << 1366 << "";
    // A byte that starts a two-byte UTF-8 sequence is followed by a line feed, which cannot end
    // the sequence.
    QTest::newRow("not utf-8 before a line feed") << csv("IN,1,2,3,\xC3\nIN,1,2,3,ok\n") << both << QList<int>{2} << 1366
                                                  << "";
    // The file ends two bytes into a three-byte UTF-8 sequence.
    QTest::newRow("utf-8 cut by the end") << csv("IN,1,2,3,ok\r\nIN,1,2,3,\xE2\x82") << both << QList<int>{3} << 1366
                                          << "";
    QTest::newRow("456 rows") << csv(rows(456, "OUT")) << both << QList<int>{457} << 1365 << "455";
    // An import of the read list only refuses any OUT record.
    QTest::newRow("other list on a one-list import") << csv("IN,1,2,3,m\r\nOUT,1,2,3,m\r\n") << MapLists::Read
                                                     << QList<int>{3} << 1367 << "OUT";
    // A cell's own placeholders stay as written, the bound where it belongs.
    QTest::newRow("high quoting a placeholder") << csv("IN,1,%1,3,\r\n") << both << QList<int>{2} << 1362
                                                << "\"%1\" must be a number between 0 and 32";
    QTest::newRow("low quoting a placeholder") << csv("OUT,1,2,%2x,\r\n") << both << QList<int>{2} << 1363
                                               << "\"%2x\" must be a number between 0 and 16";
    QTest::newRow("every bad line") << csv("IN,x,2,3,\r\nIN,1,2,3,\r\nOUT,1,99,3,\r\nIN,1,2\r\n") << both
                                    << QList<int>{2, 4, 5} << 1361 << "";
}

void TestAccessCsv::importRefuses()
{
    QFETCH(QByteArray, file);
    QFETCH(MapLists, lists);
    QFETCH(QList<int>, lines);
    QFETCH(int, message);
    QFETCH(QString, names);
    // Counts 32 for IN and 16 for OUT, the bounds named in the data rows.
    const MapCsvImport r = parseMapCsv(file, "dir/map.csv", lists, 32, 16);
    QVERIFY(!r.ok);
    // A refused file gives no partial map.
    QCOMPARE(r.map, AccessMap());
    QCOMPARE(r.faultCount, lines.size());
    QCOMPARE(shown(r).size(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(shown(r)[i].startsWith(QStringLiteral("dir/map.csv:%1: ").arg(lines[i]))
                     || shown(r)[i].startsWith(QStringLiteral("dir/map.csv:%1 (").arg(lines[i])),
                 qPrintable(shown(r)[i]));
    // The first fault's text, its %-places aside.
    const QString head = m_lang.text(message).section(u'%', 0, 0);
    QVERIFY2(shown(r)[0].contains(head), qPrintable(shown(r)[0]));
    QVERIFY2(shown(r)[0].contains(names), qPrintable(shown(r)[0]));
}

void TestAccessCsv::importListsAtMostTwentyFaults()
{
    QByteArray bad;
    for (int i = 0; i < 25; ++i)
        bad += "IN,bad,1,1,\r\n";
    const MapCsvImport r = parseMapCsv(csv(bad), "m.csv", MapLists::Both, 455, 455);
    QVERIFY(!r.ok);
    QCOMPARE(r.faultCount, 25);
    // Twenty faults are listed, plus one line counting the rest.
    QCOMPARE(shown(r).size(), kMaxCsvFaultsListed + 1);
    QVERIFY(shown(r)[19].startsWith("m.csv:21: "));
    // The last line is string 1368 filled with 5, the 25 faults less the 20 listed.
    QCOMPARE(shown(r).last(), m_lang.text(1368).arg(5));
}

void TestAccessCsv::hugeRefusalStaysShort_data()
{
    // 15 million bytes, under the 16 MiB (16,777,216 bytes) the reader takes.
    constexpr int k15MB = 15 * 1000 * 1000;
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("faults");
    QTest::newRow("one huge mnemonic") << "IN,1,1,1," + QByteArray(k15MB, 'm') + "\r\n"
                                       << 1;
    QTest::newRow("one huge quoted list name") << "\"" + QByteArray(k15MB, 'L') + "\",1,1,1,\r\n"
                                               << 1;
    QTest::newRow("one huge address") << "IN," + QByteArray(k15MB, '9') + ",1,1,\r\n"
                                      << 1;
    // Each record is 11 bytes, so 15,000,000 / 11 = 1,363,636 bad records, each one fault.
    QTest::newRow("a million bad lines") << QByteArray("IN,x,1,1,\r\n").repeated(k15MB / 11) << k15MB / 11;
    // Each record is 9 + 2000 + 2 = 2011 bytes, giving 7,458 records. Each 2000-character Mnemonic
    // is over the cell bound, so every record is a fault, even past the row limit.
    QTest::newRow("long lines beyond the list") << ("IN,1,1,1," + QByteArray(2000, 'a') + "\r\n").repeated(k15MB / 2011)
                                                << k15MB / 2011;
}

// A refused file the reader accepts (up to 16 MiB) gives a short answer: at
// most twenty faults and a count, none quoting a whole cell. (Its speed is
// measured by bench_csvimport.)
void TestAccessCsv::hugeRefusalStaysShort()
{
    QFETCH(QByteArray, lines);
    QFETCH(int, faults);
    const MapCsvImport r = parseMapCsv(csv(lines), "m.csv", MapLists::Both, 455, 455);
    QVERIFY(!r.ok);
    QCOMPARE(r.faultCount, faults);
    QVERIFY(shown(r).size() <= kMaxCsvFaultsListed + 1);
    for (const QString &f : shown(r))
        QVERIFY2(f.size() < 400, qPrintable(f.left(400)));
}

void TestAccessCsv::byteClasses()
{
    // Bytes 1..8: 1 by line 1 (High and Low), 2 by lines 2 and 3, 3 by line
    // 3, 9 beyond the count by line 4; line 6 is below the blank line 5.
    ByteUsage u(MapList::Read, 8);
    u.setLines({{"10", "1", "1", ""},
                {"11", "2", "0", ""},
                {"12", "3", "2", ""},
                {"13", "9", "x", ""},
                {"", "4", "4", ""},
                {"14", "5", "6", ""}});
    QCOMPARE(u.listLength(), 4);
    // Indexed by byte number; entry 0 is never read.
    const ByteClass want[9] = {ByteClass::Unused, ByteClass::One, ByteClass::Several,
                               ByteClass::One, ByteClass::Unused, ByteClass::Unused,
                               ByteClass::Unused, ByteClass::Unused, ByteClass::Unused};
    for (int b = 1; b <= 8; ++b)
        QCOMPARE(u.byteClass(b), want[b]);
    QCOMPARE(u.linesUsing(1), QList<int>{1});
    QCOMPARE(u.linesUsing(2), (QList<int>{2, 3}));
    QCOMPARE(u.linesUsing(5), QList<int>{});
    QCOMPARE(u.linesUsing(9), QList<int>{4});
    QCOMPARE(u.linesBeyond(), QList<int>{4});

    // A smaller count moves byte 3 beyond it.
    u.setByteCount(2);
    QCOMPARE(u.linesBeyond(), (QList<int>{3, 4}));
    QCOMPARE(u.byteClass(2), ByteClass::Several);
    // Filling line 5's Address brings lines 5 and 6 into the list.
    u.setByteCount(8);
    u.setLine(5, {"15", "4", "4", ""});
    QCOMPARE(u.listLength(), 6);
    QCOMPARE(u.byteClass(4), ByteClass::One);
    QCOMPARE(u.byteClass(5), ByteClass::One);
    // Blanking line 2 ends the list there again.
    u.setLine(2, {" ", "2", "0", ""});
    QCOMPARE(u.listLength(), 1);
    QCOMPARE(u.byteClass(2), ByteClass::Unused);
    QCOMPARE(u.byteClass(1), ByteClass::One);
}

void TestAccessCsv::byteNotes()
{
    const QList<AccessRow> lines = {{"100", "1", "2", ""}, {"$64", "2", "1", ""}, {"7", "0", "0", ""}, {"7", "3", "3", ""}, {"8", "0", "x", ""}, {"101", "0", "0", ""}};
    using K = ByteNote::Kind;
    ByteUsage write(MapList::Write, 8);
    write.setLines(lines);
    const QList<ByteNote> w = write.notes();
    // Notes come grouped by kind: each is the kind, the byte, Address or line it concerns, and the
    // lines involved, in ascending order within a kind.
    const QList<ByteNote> wantWrite = {{K::ByteWrittenTwice, 1, {1, 2}}, {K::ByteWrittenTwice, 2, {1, 2}}, {K::ByteWrittenTwice, 3, {4}}, {K::SameAddress, 7, {3, 4}}, {K::SameAddress, 100, {1, 2}}, {K::NoByte, 3, {3}}, {K::NoByte, 6, {6}}};
    QCOMPARE(w, wantWrite);
    // Reading one input byte into several registers is what a read list
    // may do.
    ByteUsage read(MapList::Read, 8);
    read.setLines(lines);
    // The read list keeps the same-address and no-byte notes but drops the three
    // bytes-written-twice notes.
    QCOMPARE(read.notes(), wantWrite.mid(3));
}

void TestAccessCsv::byteUsageFollowsEdits()
{
    // Line by line updates must end where a fresh count ends.
    QRandomGenerator rng(1234);
    // Blank, zero, in-range, beyond-the-count, hex, non-number and out-of-range texts, so edits
    // cross every boundary.
    const QString values[] = {"", " ", "0", "1", "2", "3", "8", "9", "x", "$2", "300"};
    QList<AccessRow> lines(40);
    ByteUsage live(MapList::Write, 8);
    live.setLines(lines);
    // Each step changes one of a random line's Address, High or Low and hands only that line to
    // `live`.
    for (int step = 0; step < 3000; ++step) {
        const int line = int(rng.bounded(40));
        AccessRow &r = lines[line];
        QString *cells[3] = {&r.Address, &r.Add_DeviceNet_Hi, &r.Add_DeviceNet_Lo};
        *cells[rng.bounded(3)] = values[rng.bounded(int(std::size(values)))];
        // setLine counts lines from 1, the list from 0.
        live.setLine(line + 1, r);
        // Every fiftieth step, including the first, the live state is compared with a count made
        // from scratch.
        if (step % 50 != 0)
            continue;
        ByteUsage fresh(MapList::Write, 8);
        fresh.setLines(lines);
        QCOMPARE(live.listLength(), fresh.listLength());
        // Byte 9 is beyond the count of 8 and is compared too.
        for (int b = 1; b <= 9; ++b) {
            QCOMPARE(live.byteClass(b), fresh.byteClass(b));
            QCOMPARE(live.linesUsing(b), fresh.linesUsing(b));
        }
        QCOMPARE(live.linesBeyond(), fresh.linesBeyond());
        QCOMPARE(live.notes(), fresh.notes());
    }
}

void TestAccessCsv::tsvRoundTrip_data()
{
    QTest::addColumn<CellBlock>("block");
    QTest::newRow("one cell") << CellBlock{{"x"}};
    // Empty cells, including a whole row of them, must keep their places.
    QTest::newRow("empty cells") << CellBlock{{"", ""}, {"", "a"}};
    QTest::newRow("blanks kept") << CellBlock{{" 1 ", "  "}};
    QTest::newRow("tab and breaks") << CellBlock{{"a\tb", "c\nd"}, {"e\r\nf", "g\r"}};
    // Quotes alone or mid-cell must survive the TSV quoting.
    QTest::newRow("quotes") << CellBlock{{"\"q\"", "mid\"dle", "\""}};
    QTest::newRow("non-ascii") << CellBlock{{QStringLiteral("ü€回"), QStringLiteral("\U0001F6B0")}};
}

void TestAccessCsv::tsvRoundTrip()
{
    QFETCH(CellBlock, block);
    QCOMPARE(tsvToBlock(blockToTsv(block)), block);
}

void TestAccessCsv::tsvFromSpreadsheets_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<CellBlock>("block");
    // A final line break ends the last row but adds no empty row.
    QTest::newRow("rows with final crlf") << "1\t2\r\n3\t4\r\n"
                                          << CellBlock{{"1", "2"}, {"3", "4"}};
    QTest::newRow("no final break") << "1\t2\n3\t4" << CellBlock{{"1", "2"}, {"3", "4"}};
    QTest::newRow("empty last cell") << "1\t\n"
                                     << CellBlock{{"1", ""}};
    // An empty line inside the text is one empty cell.
    QTest::newRow("empty line kept inside") << "a\n\nb\n"
                                            << CellBlock{{"a"}, {""}, {"b"}};
    // A quoted cell may hold a line break; doubled quotes inside it become one.
    QTest::newRow("quoted cell with break") << "1\t\"two\nlines \"\"x\"\"\"\r\n"
                                            << CellBlock{{"1", "two\nlines \"x\""}};
    // A quote that opens a cell but does not end it at a tab or line break is kept as text.
    QTest::newRow("quote that does not close a cell") << "\"a\"b\tc\n"
                                                      << CellBlock{{"\"a\"b", "c"}};
    // An opening quote that is never closed is kept with the text after it.
    QTest::newRow("open quote kept") << "\"abc\n"
                                     << CellBlock{{"\"abc"}};
    // Rows keep their own lengths; nothing is padded.
    QTest::newRow("ragged") << "1\t2\t3\n4\n"
                            << CellBlock{{"1", "2", "3"}, {"4"}};
}

void TestAccessCsv::tsvFromSpreadsheets()
{
    QFETCH(QString, text);
    QFETCH(CellBlock, block);
    QCOMPARE(tsvToBlock(text), block);
}

void TestAccessCsv::blockPastePlan_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<CellBlock>("block");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("linesFit");
    QTest::addColumn<int>("columnsFit");
    using S = BlockPaste::Step;
    const CellBlock two = {{"1", "2"}, {"3", "4"}};
    // Lines 1 and 2 of the 7 data lines are in use (Address, Mnemonic).
    QTest::newRow("empty lines") << 3 << 1 << two << int(S::Paste) << 5 << 4;
    QTest::newRow("to the last line") << 6 << 3 << two << int(S::Paste) << 2 << 2;
    QTest::newRow("one line too many") << 7 << 1 << two << int(S::TooManyLines) << 1 << 4;
    // Column 4 is the last, so the second column has no place.
    QTest::newRow("one column too many") << 4 << 4 << two << int(S::TooManyColumns) << 4 << 1;
    QTest::newRow("over a used cell") << 2 << 1 << two << int(S::AskOverwrite) << 6 << 4;
    QTest::newRow("empty cells of used lines") << 1 << 2 << two << int(S::Paste) << 7 << 3;
    QTest::newRow("short row empties a used cell") << 2 << 3 << CellBlock{{"x"}, {"z", "y"}} << int(S::AskOverwrite)
                                                   << 6 << 2;
    QTest::newRow("bad character") << 3 << 2 << CellBlock{{"ok", "ok"}, {"ok", "b\x1F"}} << int(S::BadCharacter) << 5
                                   << 3;
}

void TestAccessCsv::blockPastePlan()
{
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(CellBlock, block);
    QFETCH(int, step);
    QFETCH(int, linesFit);
    QFETCH(int, columnsFit);
    GridLines g = grid({{"1", "", "", "a"}, {"2", "", "", "m"}});
    const BlockPaste p = planBlockPaste(g, row, col, block);
    QCOMPARE(int(p.step), step);
    // The block is as many lines as it has rows and as wide as its longest row.
    QCOMPARE(p.lines, int(block.size()));
    QCOMPARE(p.columns, blockWidth(block));
    QCOMPARE(p.linesFit, linesFit);
    QCOMPARE(p.columnsFit, columnsFit);
    if (p.step == BlockPaste::Step::BadCharacter) {
        QCOMPARE(p.badLine, 4);
        QCOMPARE(p.badColumn, 3);
        QCOMPARE(int(p.badCode), 0x1F);
    }
    if (p.step == BlockPaste::Step::Paste || p.step == BlockPaste::Step::AskOverwrite) {
        pasteBlock(g, row, col, block);
        for (int r = 0; r < block.size(); ++r)
            for (int c = 0; c < p.columns; ++c)
                QCOMPARE(g.cell(row + r, col + c), block[r].value(c));
    }
}

void TestAccessCsv::lineRanges()
{
    const QList<QStringList> start = {{"1", "a", "", ""}, {"2", "", "", ""}, {"3", "", "", ""}, {"4", "", "", ""}, {"5", "", "", ""}, {"6", "", "", ""}, {"7", "", "", "z"}};
    GridLines g = grid(start);
    QVERIFY(anyLineInUse(g, 6, 7));
    // A grid of only empty lines has no line in use.
    QVERIFY(!anyLineInUse(grid({}), 1, 7));
    const LinesSnapshot before(g, 1, 7);

    deleteGridRows(g, 2, 3);
    QCOMPARE(texts(g), (QList<QStringList>{start[0], start[4], start[5], start[6], {"", "", "", ""}, {"", "", "", ""}, {"", "", "", ""}}));
    // The snapshot taken before the deletion brings all seven lines back.
    before.restore(g);
    QCOMPARE(texts(g), start);

    insertGridRows(g, 3, 2);
    QCOMPARE(texts(g), (QList<QStringList>{start[0], start[1], {"", "", "", ""}, {"", "", "", ""}, start[2], start[3], start[4]}));
    // More lines than remain: everything from there is emptied.
    insertGridRows(g, 6, 5);
    QCOMPARE(texts(g).mid(5), (QList<QStringList>{{"", "", "", ""}, {"", "", "", ""}}));
    before.restore(g);
    deleteGridRows(g, 7, 1);
    QCOMPARE(texts(g).last(), (QStringList{"", "", "", ""}));
    QCOMPARE(texts(g).first(6), start.first(6));
    // Line numbers are never touched.
    for (int r = 1; r < g.rowCount(); ++r)
        QCOMPARE(g.cell(r, 0), QString());
    QCOMPARE(gridBlock(grid(start), 1, 2, 1, 2), (CellBlock{{"1", "a"}, {"2", ""}}));

    // What an undo step keeps: only the lines that changed.
    g = grid(start);
    const LinesSnapshot all(g, 1, 7);
    // No line differs, which is reported as the empty range {0, -1}.
    QCOMPARE(all.differingLines(g), (std::pair<int, int>{0, -1}));
    g.setCell(3, 2, "x");
    g.setCell(5, 4, "y");
    QCOMPARE(all.differingLines(g), (std::pair<int, int>{3, 5}));
    const LinesSnapshot part = all.part(3, 5);
    QCOMPARE(part.first(), 3);
    QCOMPARE(part.last(), 5);
    part.restore(g);
    QCOMPARE(texts(g), start);
    // Editing a part changes only that part: `all` still holds the old text, so the two parts
    // differ.
    LinesSnapshot edited = all.part(7, 7);
    edited.setText(7, 4, "new");
    QVERIFY(!edited.sameTexts(all.part(7, 7)));
    QCOMPARE(edited.text(7, 4), QStringLiteral("new"));
}

QTEST_GUILESS_MAIN(TestAccessCsv)
#include "tst_accesscsv.moc"
