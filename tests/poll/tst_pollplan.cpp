// The poll plan as a pure function: a table of maps with the blocks they
// must give, the line times against a hand computation, random maps proven
// against the converter's own register logic and a count of the runs, and
// the tag list made from it.
#include "core/modbus/pollplan.h"
#include "core/modbus/master.h"

#include <QRandomGenerator>
#include <QtTest>

#include <set>

using namespace ru;
using namespace ru::modbus;

namespace {

// Both byte counts are 455. Rows are numbered n across both lists, and n gives the byte numbers n
// % 455 + 1 and (n + 1) % 455 + 1, which always stay within 1–455. The first read row, n = 1, gets
// bytes 2 and 3 and mnemonic r1. buildIndex runs after both lists are filled.
SlaveMap mapOf(const QList<int> &reads, const QList<int> &writes)
{
    SlaveMap m;
    m.inputBytes = m.outputBytes = 455;
    int n = 1;
    for (int a : reads)
        m.readList.push_back({quint16(a), quint16(n % 455 + 1), quint16((n + 1) % 455 + 1), QStringLiteral("r%1").arg(n++)});
    for (int a : writes)
        m.writeList.push_back({quint16(a), quint16(n % 455 + 1), quint16((n + 1) % 455 + 1), QStringLiteral("w%1").arg(n++)});
    m.buildIndex();
    return m;
}

QList<int> range(int first, int count)
{
    QList<int> r;
    for (int i = 0; i < count; ++i)
        r << first + i;
    return r;
}

// One string per block as "function start count", with the function padded to two digits: a 3
// becomes "03 100 10".
QStringList blocksOf(const PollPlan &plan)
{
    QStringList out;
    for (const PlanBlock &b : plan.blocks)
        out << QStringLiteral("%1 %2 %3").arg(b.function, 2, 10, QLatin1Char('0')).arg(b.start).arg(b.count);
    return out;
}

// The fewest blocks: every run of consecutive registers needs its length
// over the most per request, rounded up; counted over the whole address
// space, apart from the plan's own walk.
int referenceCount(const std::vector<MapRow> &rows, int most)
{
    std::vector<bool> on(65536, false);
    for (const MapRow &r : rows)
        on[r.address] = true;
    int blocks = 0;
    int run = 0;
    for (int a = 0; a <= 65536; ++a) {
        if (a < 65536 && on[size_t(a)]) {
            ++run;
            continue;
        }
        blocks += (run + most - 1) / most;
        run = 0;
    }
    return blocks;
}

} // namespace

class PollPlanTest : public QObject {
    Q_OBJECT

private slots:
    // The rows show a read block holds at most 125 registers and a write block 123. A write block
    // of one register uses 06 instead of 16. Rows are sorted and duplicates merged, the two lists
    // never share a block, and 0 and 65535 are not joined.
    void blocks_data()
    {
        QTest::addColumn<QList<int>>("reads");
        QTest::addColumn<QList<int>>("writes");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << QList<int>{} << QList<int>{} << QStringList{};
        QTest::newRow("contiguous") << range(100, 10) << range(200, 3) << QStringList{"03 100 10", "16 200 3"};
        QTest::newRow("holes") << QList<int>{100, 101, 103, 110, 111} << QList<int>{5, 7, 8}
                               << QStringList{"03 100 2", "03 103 1", "03 110 2", "06 5 1", "16 7 2"};
        QTest::newRow("unordered") << QList<int>{5, 3, 4, 1} << QList<int>{} << QStringList{"03 1 1", "03 3 3"};
        QTest::newRow("126 in a row") << range(0, 126) << range(1000, 126)
                                      << QStringList{"03 0 125", "03 125 1", "16 1000 123", "16 1123 3"};
        QTest::newRow("124 in a row") << range(0, 124) << range(1000, 124)
                                      << QStringList{"03 0 124", "16 1000 123", "06 1123 1"};
        QTest::newRow("125 and 123 exactly") << range(7, 125) << range(9, 123) << QStringList{"03 7 125", "16 9 123"};
        QTest::newRow("single registers") << QList<int>{0, 2, 4} << QList<int>{1, 3}
                                          << QStringList{"03 0 1", "03 2 1", "03 4 1", "06 1 1", "06 3 1"};
        QTest::newRow("455 rows") << range(0, 455) << range(1000, 455)
                                  << QStringList{"03 0 125", "03 125 125", "03 250 125", "03 375 80",
                                                 "16 1000 123", "16 1123 123", "16 1246 123", "16 1369 86"};
        QTest::newRow("registers listed twice") << QList<int>{10, 11, 10, 12, 11} << QList<int>{7, 7}
                                    << QStringList{"03 10 3", "06 7 1"};
        QTest::newRow("both lists") << QList<int>{200} << QList<int>{200} << QStringList{"03 200 1", "06 200 1"};
        QTest::newRow("address 65535") << QList<int>{65533, 65534, 65535} << QList<int>{65535}
                                       << QStringList{"03 65533 3", "06 65535 1"};
        QTest::newRow("0 and 65535 apart") << QList<int>{65535, 0} << QList<int>{} << QStringList{"03 0 1", "03 65535 1"};
    }

    // readBlocks must equal the number of expected "03" entries, so the plan's own count agrees
    // with its block list.
    void blocks()
    {
        QFETCH(QList<int>, reads);
        QFETCH(QList<int>, writes);
        QFETCH(QStringList, expected);
        const PollPlan plan = makePollPlan(mapOf(reads, writes));
        QCOMPARE(blocksOf(plan), expected);
        int readBlocks = 0;
        for (const QString &b : expected)
            readBlocks += b.startsWith(QLatin1String("03")) ? 1 : 0;
        QCOMPARE(plan.readBlocks, readBlocks);
    }

    // Bits per character over the baud rate, as a data sheet computes it.
    void lineTimes_data()
    {
        // In the first row, an 03 request is 8 bytes and its answer 5 + 2 × 10 = 25. The 16
        // request of 10 registers is 9 + 20 bytes and its answer 8. Each row adds 77 bits, which
        // is two t3.5 gaps of 38.5 bits, and dividing by 19.2 turns bits into ms.
        QTest::addColumn<int>("framing");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("count");
        // In the ASCII row, each message is ':' plus two characters per byte plus CR LF. The 03
        // request is 1 + 2 × 7 + 2 = 17 characters and its answer 19. A write of 2 is 27
        // characters out and 17 back, at 10 bits each over 9.6 bits per ms.
        QTest::addColumn<double>("readMs");  // one 03 block of `count` registers
        // The 115200 row writes one register with 06: 8 bytes out and 8 back. The 3.5 ms is two
        // 1.75 ms silences.
        QTest::addColumn<double>("writeMs"); // one 16 (06 for one) block of `count`
        // 8N2 = 11 bits (two stop bits without parity); 19,200 bit/s: t3.5 =
        // 38.5 bits. 03 of 10: 8 + 25 characters.
        QTest::newRow("RTU 19200 8N2") << int(Framing::Rtu) << 19200 << int(Parity::None) << 10
                                       << (33 * 11 + 77) / 19.2 << ((9 + 20 + 8) * 11 + 77) / 19.2;
        // 8E1 = 11 bits; above 19,200 the silence is 1.75 ms.
        QTest::newRow("RTU 115200 8E1") << int(Framing::Rtu) << 115200 << int(Parity::Even) << 1
                                        << (8 + 7) * 11 / 115.2 + 3.5 << (8 + 8) * 11 / 115.2 + 3.5;
        // 7E1 = 10 bits; ASCII: ':' + 2 hex a byte + CR LF, no silence.
        // 03 of 2: request 1+5+1 bytes, answer 1+6+1 bytes.
        QTest::newRow("ASCII 9600 7E1") << int(Framing::Ascii) << 9600 << int(Parity::Even) << 2
                                        << (17 + 19) * 10 / 9.6 << ((1 + 2 * (1 + 10 + 1) + 2) + 17) * 10 / 9.6;
    }

    // lineMicros is in microseconds, hence the division by 1000. ASCII is given 7 data bits and
    // RTU 8, matching the bit counts the data rows assume.
    void lineTimes()
    {
        QFETCH(int, framing);
        QFETCH(int, baud);
        QFETCH(int, parity);
        QFETCH(int, count);
        QFETCH(double, readMs);
        QFETCH(double, writeMs);
        SlaveMap m = mapOf(range(100, count), range(500, count));
        m.framing = Framing(framing);
        m.baud = baud;
        m.parity = Parity(parity);
        m.dataBits = m.framing == Framing::Ascii ? 7 : 8;
        const PollPlan plan = makePollPlan(m);
        QCOMPARE(plan.blocks.size(), size_t(2));
        QVERIFY2(qAbs(plan.blocks[0].lineMicros / 1000 - readMs) < 1e-6, qPrintable(QString::number(plan.blocks[0].lineMicros)));
        QVERIFY2(qAbs(plan.blocks[1].lineMicros / 1000 - writeMs) < 1e-6, qPrintable(QString::number(plan.blocks[1].lineMicros)));
        // The cycle time is the sum of the block times, with nothing added between blocks.
        QCOMPARE(plan.cycleMicros(), plan.blocks[0].lineMicros + plan.blocks[1].lineMicros);
    }

    // Random maps, clustered so that they hold runs, holes, long stretches
    // and the end of the address space: every block is answered by the
    // converter's register logic without exception, every register is in
    // exactly one block, and no plan with fewer blocks exists.
    void randomMaps()
    {
        // A fixed seed makes every run draw the same 300 maps, so a failure can be repeated.
        QRandomGenerator rng(40517);
        for (int round = 0; round < 300; ++round) {
            SlaveMap m;
            m.inputBytes = m.outputBytes = 455;
            for (std::vector<MapRow> *list : {&m.readList, &m.writeList}) {
                const int rows = int(rng.bounded(456));
                // One list in three starts within 600 of the top of the address space, so runs are
                // made to reach 65535.
                int address = rng.bounded(3) == 0 ? 65535 - int(rng.bounded(600)) : int(rng.bounded(65536));
                for (int i = 0; i < rows; ++i) {
                    // Byte numbers are drawn from 0–455 and mnemonics are left empty, since only
                    // addresses matter to the plan.
                    list->push_back({quint16(address), quint16(rng.bounded(456)), quint16(rng.bounded(456)), {}});
                    // Mostly the next register, sometimes the same or a jump.
                    const quint32 step = rng.bounded(20);
                    // Out of 20 draws, 14 move to the next address, 2 repeat it, 2 jump 2–5 ahead
                    // and 2 go back up to 299. This gives runs, duplicates, holes and out-of-order
                    // rows.
                    address += step < 14 ? 1 : step < 16 ? 0 : step < 18 ? int(rng.bounded(2, 6)) : -int(rng.bounded(300));
                    address = qBound(0, address, 65535);
                }
            }
            m.buildIndex();
            const PollPlan plan = makePollPlan(m);
            SlaveState state;
            // Converter state sized from the same map, so handleRequest judges each block exactly
            // as the served converter would.
            state.reset(m);
            std::vector<int> covered[2] = {std::vector<int>(65536, 0), std::vector<int>(65536, 0)};
            for (const PlanBlock &b : plan.blocks) {
                QByteArray request;
                if (b.function == 0x03)
                    request = readRequest(b.start, b.count);
                else if (b.function == 0x06)
                    request = writeSingleRequest(b.start, 0x1234);
                else
                    request = writeMultipleRequest(b.start, std::vector<quint16>(size_t(b.count), 0x4321));
                const Answer a = handleRequest(m, state, request, {});
                if (a.exception != 0)
                    QFAIL(qPrintable(QStringLiteral("round %1, block %2: exception %3").arg(round).arg(blockSpan(b)).arg(a.exception)));
                QVERIFY(b.count <= (b.list == MapList::Read ? kMaxReadBlock : kMaxWriteBlock));
                // Function 06 is used exactly when a write block holds one register. Every other
                // write block uses 16.
                QCOMPARE(b.function == 0x06, b.list == MapList::Write && b.count == 1);
                for (int i = 0; i < b.count; ++i)
                    ++covered[int(b.list)][size_t(b.start + i)];
            }
            for (int l = 0; l < 2; ++l) {
                const std::vector<MapRow> &rows = l == 0 ? m.readList : m.writeList;
                std::set<int> mapped;
                for (const MapRow &r : rows)
                    mapped.insert(r.address);
                for (int a = 0; a < 65536; ++a)
                    if (covered[l][size_t(a)] != (mapped.count(a) ? 1 : 0))
                        QFAIL(qPrintable(QStringLiteral("round %1, list %2, register %3 in %4 blocks").arg(round).arg(l).arg(a).arg(covered[l][size_t(a)])));
            }
            // The plan must match referenceCount for each list, so no plan with fewer blocks could
            // exist.
            QCOMPARE(plan.readBlocks, referenceCount(m.readList, kMaxReadBlock));
            QCOMPARE(int(plan.blocks.size()) - plan.readBlocks, referenceCount(m.writeList, kMaxWriteBlock));
        }
    }

    // The holding reference adds 40001 and the input reference 30001. There is no wrap: 9999
    // becomes the six digits 410000, and 65535 gives 465536.
    void references_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<bool>("input");
        QTest::addColumn<QString>("reference");
        QTest::newRow("0") << 0 << false << "40001";
        QTest::newRow("0 input") << 0 << true << "30001";
        QTest::newRow("99") << 99 << false << "40100";
        QTest::newRow("9998") << 9998 << false << "49999";
        QTest::newRow("9999: six digits") << 9999 << false << "410000";
        QTest::newRow("65535") << 65535 << false << "465536";
        QTest::newRow("65535 input") << 65535 << true << "365536";
    }

    void references()
    {
        QFETCH(int, address);
        QFETCH(bool, input);
        QFETCH(QString, reference);
        QCOMPARE(conventionalReference(quint16(address), input), reference);
    }

    // Runs of anything but letters and digits become one underscore and are trimmed from the ends.
    // Accents are dropped, and a leading digit gets an underscore. A name with nothing left falls
    // back to R plus the address, 100 here.
    void tagNames_data()
    {
        QTest::addColumn<QString>("mnemonic");
        QTest::addColumn<QString>("name");
        QTest::newRow("blank inside") << "Motor speed" << "Motor_speed";
        QTest::newRow("accents") << "Drehzahl Übersetzung é" << "Drehzahl_Ubersetzung_e";
        QTest::newRow("runs of others") << "  a--b__c%% " << "a_b_c";
        QTest::newRow("leading digit") << "1st stage" << "_1st_stage";
        QTest::newRow("nothing left") << "  -- " << "R100";
        QTest::newRow("empty") << "" << "R100";
        QTest::newRow("no Latin letters") << "温度" << "R100";
        QTest::newRow("formula-like") << "=SUM(A1)" << "SUM_A1";
    }

    void tagNames()
    {
        QFETCH(QString, mnemonic);
        QFETCH(QString, name);
        QCOMPARE(tagName(mnemonic, MapList::Read, 100), name);
        // Every name, including the fallback, must consist only of ASCII letters, digits and
        // underscores.
        static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_]+$"));
        QVERIFY(allowed.match(name).hasMatch());
    }

    // Unique (letter case aside) across both lists, one tag per served
    // register, the write list's repeated rows gathered into one.
    void tagList()
    {
        SlaveMap m;
        m.readList = {{100, 1, 2, QStringLiteral("Speed")}, {101, 3, 0, QStringLiteral("speed")}, {100, 9, 9, QStringLiteral("again")},
                      {102, 0, 4, QStringLiteral("Speed_2")}, {103, 0, 0, QString()}};
        m.writeList = {{203, 5, 6, QStringLiteral("Twice")}, {200, 1, 2, QStringLiteral("Speed")}, {203, 0, 4, QStringLiteral("Twice again")}};
        m.buildIndex();
        const PollPlan plan = makePollPlan(m);
        const std::vector<Tag> tags = makeTags(m, plan);
        QStringList names;
        for (const Tag &t : tags)
            names << QStringLiteral("%1 %2 %3").arg(t.name).arg(t.address).arg(t.block);
        QCOMPARE(names, (QStringList{"Speed 100 0", "speed_2 101 0", "Speed_2_2 102 0", "R103 103 0", "Speed_3 200 1", "Twice 203 2"}));
        // Only the first row for 100 gives its byte numbers. The later row's 9 is not added.
        QCOMPARE(tags[0].high, QList<quint16>{1}); // the first row serves a read
        // The merged tag for 203 keeps both rows' byte numbers in row order: high 5 and 0, low 6
        // and 4.
        QCOMPARE(tags[5].high, (QList<quint16>{5, 0}));
        QCOMPARE(tags[5].low, (QList<quint16>{6, 4}));

        // true adds the byte order mark, checked on the next line. Rows end in CR LF, so each line
        // split on '\n' keeps a trailing '\r'.
        const QByteArray csv = tagsCsv(tags, plan, true);
        QVERIFY(csv.startsWith("\xEF\xBB\xBF\"Tag\",\"List\",\"Address\",\"Reference\",\"Input reference\",\"Functions\""));
        const QList<QByteArray> lines = csv.split('\n');
        QCOMPARE(lines.size(), 1 + 6 + 1);
        QCOMPARE(lines[1], QByteArray("\"Speed\",\"IN\",\"100\",\"40101\",\"30101\",\"03 04\",\"uint16\",\"read\",\"1\",\"2\",\"Speed\",\"1 (03: 100–103)\"\r"));
        // 203 maps to a single-register write block, so its functions read "06 16" and its block
        // is numbered 3 from 1 in the CSV.
        QCOMPARE(lines[6], QByteArray("\"Twice\",\"OUT\",\"203\",\"40204\",\"\",\"06 16\",\"uint16\",\"write\",\"5 0\",\"6 4\",\"Twice\",\"3 (06: 203)\"\r"));
    }

    // A mnemonic starting with '=' or an apostrophe gets an apostrophe in front, and double quotes
    // are doubled inside the quoted field.
    void csvGuardsFormulas()
    {
        SlaveMap m;
        m.readList = {{1, 1, 0, QStringLiteral("=1+2")}, {2, 1, 0, QStringLiteral("say \"hi\"")}, {3, 1, 0, QStringLiteral("'@x")}};
        const PollPlan plan = makePollPlan(m);
        const QList<QByteArray> lines = tagsCsv(makeTags(m, plan), plan, false).split('\n');
        QVERIFY(lines[1].contains(",\"'=1+2\","));
        QVERIFY(lines[2].contains(",\"say \"\"hi\"\"\","));
        QVERIFY(lines[3].contains(",\"''@x\","));
    }

    // Even parity gives one stop bit (-s 1), where the 8N plant config gave -s 2. The device path
    // is single-quoted, so its space survives the shell.
    void mbpoll()
    {
        SlaveMap m = mapOf(range(100, 3), {200, 201});
        m.slaveId = 7;
        m.baud = 9600;
        m.parity = Parity::Even;
        const PollPlan plan = makePollPlan(m);
        const QStringList lines = mbpollCommands(m, plan, QStringLiteral("/dev/tty USB0"));
        // Read blocks give a ready command. A write block is left commented out, with a VALUE
        // placeholder per register.
        QCOMPARE(lines, (QStringList{
                            "# block 1 (03: 100–102)",
                            "mbpoll -m rtu -a 7 -b 9600 -d 8 -s 1 -P even -0 -1 -t 4 -r 100 -c 3 '/dev/tty USB0'",
                            "# block 2 (16: 200–201), a write: fill in the values to use it",
                            "# mbpoll -m rtu -a 7 -b 9600 -d 8 -s 1 -P even -0 -t 4 -r 200 '/dev/tty USB0' VALUE200 VALUE201",
                        }));
        // ASCII framing gives no commands at all, only an empty list.
        m.framing = Framing::Ascii;
        QVERIFY(mbpollCommands(m, plan, QStringLiteral("/dev/ttyUSB0")).isEmpty());
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(PollPlanTest)
#include "tst_pollplan.moc"
