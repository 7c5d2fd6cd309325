// The Modbus master against the virtual converter (TCP and a pseudo-
// terminal) and against libmodbus as an independent slave filled with the
// same values, so the two halves of this program cannot agree on a mistake;
// the line's faults it must name; and the tags and poll commands.
#include "clirun.h"
#include "configfixture.h"
#include "modbusclient.h"
#include "slavefixture.h"
#include "testutil.h"

#include "core/lang/stringtable.h"
#include "core/modbus/coverage.h"
#include "core/modbus/master.h"
#include "core/modbus/slavesource.h"
#include "core/modbus/virtualconverter.h"


#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace ru;
using namespace ru::modbus;
using namespace ru::test;

namespace {

// 8 input and 6 output bytes. Read list: 100–103 (103 shares byte 1 with
// 100), 200 (also written), 300 alone; write list 200–202.
QString row(int a, int hi, int lo, const char *m)
{
    // Builds one sdo.xml row: register address, then the DeviceNet byte numbers for its high and
    // low halves. A byte number of 0 leaves that half at zero, as the 0x1300 and 0x0014 in
    // kExpected show for 101 and 102.
    return QStringLiteral("<row Address=\"%1\" Add_DeviceNet_Hi=\"%2\" Add_DeviceNet_Lo=\"%3\" Mnemonic=\"%4\"/>")
        .arg(a)
        .arg(hi)
        .arg(lo)
        .arg(QLatin1String(m));
}

// Each call writes its own subfolder of dir, so tests that need a variant map (an extra read row,
// another Ser_Prot) leave the shared "plant" folder untouched. The returned folder is what loadMap
// and the CLI take.
QString makeConfig(const QTemporaryDir &dir, const QString &name, const QString &extraRead = {}, const QString &protocol = QStringLiteral("0"))
{
    const QString folder = dir.filePath(name);
    // Eight input and six output bytes match the highest byte numbers used below: 8 in the read
    // list (300) and 4 in the write list (202). pollsTheVirtualConverter checks that Ser_Prot "1"
    // gives ASCII framing and "0" gives RTU.
    writeFile(folder + QStringLiteral("/ParGen.xml"),
              parGenXml({{"Ser_Baud", "7"}, {"Ser_Par", "0"}, {"DN_NB_IN", "8"}, {"DN_NB_OUT", "6"}, {"Ser_Prot", protocol}}));
    // The write list numbers output bytes from 1. Writing 0xA1B2 to 200 (bytes 1, 2) then 0x00C3
    // to 201 (low only, byte 3) and 0xD400 to 202 (high only, byte 4) gives the output hex
    // a1b2c3d40000.
    writeFile(folder + QStringLiteral("/sdo.xml"),
              sdoXmlRaw(row(100, 1, 2, "Speed") + row(101, 3, 0, "High only") + row(102, 0, 4, "Low only")
                            + row(103, 1, 5, "Shares byte 1") + row(200, 6, 7, "Both lists") + row(300, 8, 0, "Far")
                            + extraRead,
                        row(200, 1, 2, "Command") + row(201, 0, 3, "Low out") + row(202, 4, 0, "High out")));
    return folder;
}

// Input byte n holds 0x10 + n: what every register must read.
const std::map<quint16, quint16> kExpected = {{100, 0x1112}, {101, 0x1300}, {102, 0x0014},
                                              {103, 0x1115}, {200, 0x1617}, {300, 0x1800}};

// Starts the cycle and pumps the event loop in 10 ms slices until cycleDone arrives or ms runs
// out. An empty optional means a timeout, which callers catch with QVERIFY. The disconnect is
// needed because the lambda captures the local got by reference and must never run after this
// returns.
std::optional<CycleResult> runCycle(PollCycle &cycle, int ms = 5000)
{
    std::optional<CycleResult> got;
    const auto c = QObject::connect(&cycle, &PollCycle::cycleDone, [&](const CycleResult &r) { got = r; });
    cycle.start();
    QElapsedTimer t;
    t.start();
    while (!got && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QObject::disconnect(c);
    return got;
}

// The single-request counterpart of runCycle: sends one PDU and waits up to 5 s for finished. It
// disconnects for the same reason, since the lambda holds a reference to a local.
std::optional<Transaction> transact(ModbusMaster &m, const QByteArray &pdu)
{
    std::optional<Transaction> got;
    const auto c = QObject::connect(&m, &ModbusMaster::finished, [&](const Transaction &t) { got = t; });
    m.send(pdu);
    QElapsedTimer t;
    t.start();
    while (!got && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QObject::disconnect(c);
    return got;
}

// Copies the line parameters and slave id from the map, so the master talks as the converter
// expects. Only the TCP case needs a port. For a pseudo-terminal, the endpoint text itself is the
// device path.
MasterSettings settingsFor(const VirtualConverter &vc, const SlaveMap &map)
{
    MasterSettings s;
    s.slave = map.slaveId;
    s.framing = map.framing;
    s.baud = map.baud;
    s.parity = map.parity;
    s.dataBits = map.dataBits;
    if (vc.settings().transport == Transport::Tcp) {
        s.tcp = true;
        // The endpoint is "host:port", so the text after the last colon is the port the converter
        // bound when it was started with port 0.
        s.port = quint16(vc.endpoint().section(u':', -1).toInt());
    } else {
        s.device = vc.endpoint();
    }
    return s;
}

// Listens on localhost with the default port 0 and returns the port the system chose. The probe
// closes when it goes out of scope, so nothing listens there afterwards. Tests use this for a port
// where connections are refused, or one they then bind themselves.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

// Tests that need a map with different rows or framing build their own folder with makeConfig
// instead of changing config_.
class PollTest : public QObject {
    Q_OBJECT

private:
    // Owns every config folder, report and CSV the tests write. All of it is removed when the test
    // object is destroyed.
    QTemporaryDir dir_;
    // The "plant" map, built once in initTestCase and read by most tests and by the CLI runs.
    QString config_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        config_ = makeConfig(dir_, QStringLiteral("plant"));
    }

    void pollsTheVirtualConverter_data()
    {
        QTest::addColumn<int>("transport");
        QTest::addColumn<QString>("protocol"); // Ser_Prot
        // The tcp and pty RTU rows both write the "protocol0" folder. They write the same content,
        // so the second run rewriting it is harmless.
        QTest::newRow("tcp") << int(Transport::Tcp) << "0";
        QTest::newRow("pty RTU") << int(Transport::Pty) << "0";
        QTest::newRow("pty ASCII") << int(Transport::Pty) << "1";
    }

    void pollsTheVirtualConverter()
    {
        QFETCH(int, transport);
        QFETCH(QString, protocol);
        // The folder name carries the protocol, so the ASCII row gets a map whose framing differs
        // from the shared one.
        const SlaveMap map = loadMap(makeConfig(dir_, QStringLiteral("protocol") + protocol, {}, protocol));
        QCOMPARE(map.framing, protocol == u"1" ? Framing::Ascii : Framing::Rtu);
        VirtualConverter vc(map);
        fillInputs(vc);
        ServeSettings serve;
        serve.transport = Transport(transport);
        // Port 0 lets the converter pick a free port. settingsFor reads it back from the endpoint.
        serve.port = 0;
        // faultWords yields an empty string when start reports no fault, so any fault shows up as
        // text in the failure message.
        QCOMPARE(test::faultWords(vc.start(serve)), QString());
        ModbusMaster master;
        QCOMPARE(test::faultWords(master.open(settingsFor(vc, map))), QString());
        PollCycle cycle(master, makePollPlan(map));
        // Read list 100–103 is one contiguous run, while 200 and 300 stand alone, which makes 3
        // read blocks.
        QCOMPARE(cycle.plan().readBlocks, 3);
        // Three rounds on the same PollCycle show it can be started again and gives the same
        // values every time, not just on the first pass.
        for (int round = 0; round < 3; ++round) {
            const auto r = runCycle(cycle);
            QVERIFY(r);
            QVERIFY(r->complete());
            QCOMPARE(r->values, kExpected);
            // micros covers the whole cycle, so it can never be below the time spent in requests.
            QVERIFY(r->requestMicros > 0 && r->micros >= r->requestMicros);
        }
        // A write lands in the output bytes its rows name.
        const auto w = transact(master, writeSingleRequest(200, 0xA1B2));
        QVERIFY(w && w->outcome == Transaction::Answered && !w->exception);
        QCOMPARE(vc.state().outputs.toHex(), QByteArray("a1b200000000"));
        // 201 has only a low byte (3) and 202 only a high byte (4). That is why C3 and D4 land in
        // bytes 3 and 4 while bytes 1, 2, 5 and 6 keep their values.
        const auto w2 = transact(master, writeMultipleRequest(201, {0x00C3, 0xD400}));
        QVERIFY(w2 && w2->outcome == Transaction::Answered && !w2->exception);
        QCOMPARE(vc.state().outputs.toHex(), QByteArray("a1b2c3d40000"));
        // No garbled frame over the whole exchange, on TCP or on the pseudo-terminal in either
        // framing.
        QCOMPARE(master.counters().garbled, 0u);
    }

    // A master configured from a map the converter does not hold: the block
    // spanning the register it lacks gets exception 02, the others answer.
    void exceptionNamesItsBlock()
    {
        // The converter serves the plain map. The master plans from a map with 104 added at byte
        // 2, which stretches the first read block to 100–104.
        const SlaveMap served = loadMap(config_);
        const SlaveMap expected = loadMap(makeConfig(dir_, QStringLiteral("more"), row(104, 2, 0, "Extra")));
        VirtualConverter vc(served);
        fillInputs(vc);
        ServeSettings serve;
        serve.port = 0;
        QCOMPARE(test::faultWords(vc.start(serve)), QString());
        ModbusMaster master;
        QCOMPARE(test::faultWords(master.open(settingsFor(vc, served))), QString());
        PollCycle cycle(master, makePollPlan(expected));
        const auto r = runCycle(cycle);
        QVERIFY(r);
        QVERIFY(!r->complete());
        // Every planned block is reported, including the refused one.
        QCOMPARE(r->blocks.size(), size_t(3));
        QCOMPARE(r->blocks[0].transaction.exception, quint8(0x02));
        // blocks[0].block indexes the plan, which ties the exception to the 100–104 span and not
        // just to a position in the result.
        QCOMPARE(blockSpan(cycle.plan().blocks[size_t(r->blocks[0].block)]), QStringLiteral("03: 100–104"));
        QCOMPARE(r->blocks[1].transaction.exception, quint8(0));
        // Only answered blocks give values. 100–103 are missing even though the converter holds
        // them, because they were asked for together with 104.
        QCOMPARE(r->values, (std::map<quint16, quint16>{{200, 0x1617}, {300, 0x1800}}));
    }

    // What the line gets wrong, each named: silence, another slave's
    // address, broken checksums. Every try is counted.
    void lineFaults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("no answer") << int(FaultPlan::NoAnswer);
        QTest::newRow("wrong slave address") << int(FaultPlan::WrongAddress);
        QTest::newRow("garbled") << int(FaultPlan::BadChecksum);
    }

    void lineFaults()
    {
        QFETCH(int, fault);
        const SlaveMap map = loadMap(config_);
        VirtualConverter vc(map);
        ServeSettings serve;
        // A pseudo-terminal, so the faults act on a serial-style line rather than a TCP stream.
        serve.transport = Transport::Pty;
        QCOMPARE(test::faultWords(vc.start(serve)), QString());
        FaultPlan plan;
        // With -1, the chosen fault hits both tries, as the counts checked below show.
        plan.remaining[fault] = -1;
        vc.setFaults(plan);
        ModbusMaster master;
        MasterSettings s = settingsFor(vc, map);
        // A 150 ms timeout with one retry gives two tries, and keeps the three rows short.
        s.timeoutMs = 150;
        s.retries = 1;
        QCOMPARE(test::faultWords(master.open(s)), QString());
        const auto t = transact(master, readRequest(100, 4));
        QVERIFY(t);
        QCOMPARE(int(t->outcome), int(Transaction::NoAnswer));
        QCOMPARE(t->tries, 2);
        // Both tries end as timeouts for every fault kind. A wrong-address or bad-checksum reply
        // is counted but not accepted as the answer.
        QCOMPARE(master.counters().timeouts, 2u);
        // otherSlave and garbled count tries, so two faulty replies give 2. The other fault kinds
        // leave these counters at 0.
        QCOMPARE(t->otherSlave, fault == FaultPlan::WrongAddress ? 2 : 0);
        QCOMPARE(t->garbled, fault == FaultPlan::BadChecksum ? 2 : 0);
        if (fault == FaultPlan::WrongAddress)
            QVERIFY(t->lastOtherSlave != map.slaveId);
        // Switched off, the same master reads again.
        vc.setFaults({});
        const auto ok = transact(master, readRequest(100, 4));
        QVERIFY(ok && ok->outcome == Transaction::Answered && !ok->exception);
    }

    void openFaults()
    {
        ModbusMaster master;
        MasterSettings s;
        // A path inside the temporary directory that is never created, so opening it must fail
        // with text that names the path.
        s.device = dir_.filePath(QStringLiteral("no-such-tty"));
        const QString why = test::faultWords(master.open(s));
        QVERIFY2(why.startsWith(QStringLiteral("Cannot open ") + s.device), qPrintable(why));
        // Nobody listening: the link fails at once, naming why.
        MasterSettings tcp;
        tcp.tcp = true;
        // open itself reports no fault on TCP with nobody listening. The failure surfaces on the
        // first transaction as LinkFailed, carrying the socket's error text.
        tcp.port = quint16(freePort());
        QCOMPARE(test::faultWords(master.open(tcp)), QString());
        const auto t = transact(master, readRequest(100, 1));
        QVERIFY(t);
        QCOMPARE(int(t->outcome), int(Transaction::LinkFailed));
        QVERIFY2(t->linkError.contains(QLatin1String("refused"), Qt::CaseInsensitive), qPrintable(t->linkError));
    }

    // libmodbus as the slave, filled with the values the map gives: what
    // the master reads and writes must agree with an implementation that
    // shares nothing with this program's.
    void independentSlave()
    {
        const SlaveMap map = loadMap(config_);
        const int port = freePort();
        // freePort has closed its probe, so libmodbus can bind the same port here.
        modbus_t *srv = modbus_new_tcp("127.0.0.1", port);
        QVERIFY(srv);
        modbus_set_slave(srv, map.slaveId);
        // Holding registers only, starting at 100, with 201 of them, so addresses 100–300 fit.
        // tab_registers is indexed by address minus 100: register 300 is index 200.
        modbus_mapping_t *regs = modbus_mapping_new_start_address(0, 0, 0, 0, 100, 201, 0, 0);
        QVERIFY(regs);
        for (const auto &[reg, value] : kExpected)
            regs->tab_registers[reg - 100] = value;
        // A backlog of 1 is enough, because the master opens one connection.
        const int listening = modbus_tcp_listen(srv, 1);
        QVERIFY(listening >= 0);
        // Atomic because the slave thread increments it while the main thread reads it after the
        // join.
        std::atomic<int> served{0};
        // Accepts the master's one connection and answers each request with libmodbus's own reply
        // logic. The loop ends when modbus_receive returns -1, which master.close() brings about.
        // A return of 0 is skipped without a reply.
        std::thread slave([&] {
            int s = listening;
            if (modbus_tcp_accept(srv, &s) < 0)
                return;
            uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
            for (;;) {
                const int rc = modbus_receive(srv, query);
                if (rc > 0) {
                    modbus_reply(srv, query, rc, regs);
                    ++served;
                } else if (rc == -1) {
                    break;
                }
            }
            ::close(s);
        });

        ModbusMaster master;
        MasterSettings s;
        s.tcp = true;
        s.port = quint16(port);
        s.slave = map.slaveId;
        QCOMPARE(test::faultWords(master.open(s)), QString());
        PollCycle cycle(master, makePollPlan(map));
        const auto r = runCycle(cycle);
        QVERIFY(r);
        QVERIFY(r->complete());
        QCOMPARE(r->values, kExpected);
        const auto w = transact(master, writeMultipleRequest(200, {0xBEEF, 0x0102, 0x0304}));
        QVERIFY(w && w->outcome == Transaction::Answered && !w->exception);
        const auto w1 = transact(master, writeSingleRequest(202, 0x7788));
        QVERIFY(w1 && w1->outcome == Transaction::Answered && !w1->exception);
        master.close();
        // Joining before the checks makes sure every reply, and its change to regs, is complete.
        slave.join();
        // Three read blocks from the cycle plus the two writes make 5 requests.
        QCOMPARE(served.load(), 5);
        // The multiple write set 200–202 to BEEF, 0102 and 0304, and the single write then
        // replaced 202 with 7788. Indexes 100–102 are addresses 200–202.
        QCOMPARE(regs->tab_registers[100], quint16(0xBEEF));
        QCOMPARE(regs->tab_registers[101], quint16(0x0102));
        QCOMPARE(regs->tab_registers[102], quint16(0x7788));
        ::close(listening);
        modbus_mapping_free(regs);
        modbus_free(srv);
    }

    // libmodbus as a master that polls part of the map and makes the
    // classic mistakes: the report names the rows it never touched, the
    // refusals by kind and the cycle it kept.
    void coverageOfAPartialPoll()
    {
        const SlaveMap map = loadMap(config_);
        VirtualConverter vc(map);
        // Built over the converter's own map and attached before start, so it sees every request
        // the client sends.
        CoverageRecorder coverage(vc.map());
        coverage.attach(vc);
        ServeSettings serve;
        serve.port = 0;
        QCOMPARE(test::faultWords(vc.start(serve)), QString());
        const int port = vc.endpoint().section(u':', -1).toInt();
        Client c;
        QVERIFY(c.tcp(port));
        // Three rounds 40 ms apart give each touched row a count of 3 and set the cycle that
        // observedCycleMs must find. Register 300 is read with function 04 and still counts as
        // read.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(c.read(3, 100, 2).rc, 2);
            QCOMPARE(c.read(4, 300, 1).rc, 1);
            QTest::qWait(40);
        }
        QCOMPARE(c.write(200, {0x0102}).rc, 1);
        // 100–104 includes 104, which the map does not hold, so the converter answers illegal data
        // address.
        QCOMPARE(c.read(3, 100, 5).error, int(EMBXILADD));  // 104 is a hole
        QCOMPARE(c.read(3, 100, 5).error, int(EMBXILADD));
        // rc above zero shows the converter sent a reply rather than staying silent. The refusal
        // is still counted by kind.
        QCOMPARE(c.raw(QByteArray::fromHex("0103006400" "7e")).rc > 0, true); // 126 registers: over the limit
        QCOMPARE(c.raw(QByteArray::fromHex("012b0e0100")).rc > 0, true);     // a function not served
        Client other;
        // Unit 7 is not the map's slave id. The converter stays silent, so the client times out,
        // and the request counts as WrongUnit.
        QVERIFY(other.tcp(port, 7));
        QCOMPARE(other.read(3, 100, 1).error, ETIMEDOUT);

        // Counts follow read-list order 100, 101, 102, 103, 200, 300. 100–101 were read three
        // times, and so was 300 through function 04.
        QCOMPARE(coverage.reads(), (std::vector<quint64>{3, 3, 0, 0, 0, 3}));
        QCOMPARE(coverage.writes(), (std::vector<quint64>{1, 0, 0}));
        QCOMPARE(coverage.refused(Refusal::Hole), 2u);
        QCOMPARE(coverage.refused(Refusal::OverLimit), 1u);
        QCOMPARE(coverage.refused(Refusal::WrongFunction), 1u);
        QCOMPARE(coverage.refused(Refusal::WrongUnit), 1u);
        // The refused read repeated twice is one distinct request, while refused(Hole) above
        // counts both times.
        QCOMPARE(coverage.refusedRequests(Refusal::Hole).size(), size_t(1)); // the same request twice
        // Rounds 40 ms apart give a cycle of at least about 35 ms. The 1 s ceiling only rejects a
        // cycle that was not measured from those rounds.
        QVERIFY2(coverage.observedCycleMs() >= 35 && coverage.observedCycleMs() < 1000, qPrintable(QString::number(coverage.observedCycleMs())));

        const QJsonObject report = QJsonDocument::fromJson(coverage.reportJson(makePollPlan(map))).object();
        QStringList neverRead;
        for (const QJsonValue &v : report.value(QLatin1String("neverRead")).toArray())
            neverRead << v[QLatin1String("mnemonic")].toString();
        // Read list order again: 101 counts as read through 100–101, and 300 through function 04,
        // which leaves 102, 103 and 200.
        QCOMPARE(neverRead, (QStringList{"Low only", "Shares byte 1", "Both lists"}));
        // Only 200 was written, which leaves 201 and 202.
        QCOMPARE(report.value(QLatin1String("neverWritten")).toArray().size(), 2);
        const QJsonObject hole = report.value(QLatin1String("refused")).toObject().value(QLatin1String("hole")).toObject();
        QCOMPARE(hole.value(QLatin1String("count")).toInt(), 2);
        // The 5 matches the register count of the refused 100–104 read, not its two repeats, which
        // are the 2 above.
        QCOMPARE(hole.value(QLatin1String("requests")).toArray().at(0).toObject().value(QLatin1String("count")).toInt(), 5);
    }

    // simulate --report writes the coverage when it ends; "report" on its
    // standard input prints it at once.
    void simulateReport()
    {
        const QString file = dir_.filePath(QStringLiteral("coverage.json"));
        QProcess sim;
        // Port 0 lets the simulator pick a port. Its first output line names the endpoint it
        // bound.
        sim.start(binDir() + QStringLiteral("/ru40517-cli"),
                  {QStringLiteral("simulate"), config_, QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--report"), file});
        QVERIFY(sim.waitForStarted());
        const QString first = QString::fromUtf8(lineOf(sim)).trimmed();
        QVERIFY2(first.startsWith(QLatin1String("tcp 127.0.0.1:")), qPrintable(first));
        // A second line is read and dropped, so that later reads start after the simulator's own
        // opening lines.
        lineOf(sim);
        modbus_t *ctx = modbus_new_tcp("127.0.0.1", first.section(u':', -1).toInt());
        modbus_set_response_timeout(ctx, 2, 0);
        QCOMPARE(modbus_connect(ctx), 0);
        uint16_t v[4];
        // Reading 100–103 and writing 201 mark those rows. 299–300 includes 299, which is not
        // mapped, so that read fails with -1 and counts as one hole.
        QCOMPARE(modbus_read_registers(ctx, 100, 4, v), 4);
        QCOMPARE(modbus_write_register(ctx, 201, 1), 1);
        QCOMPARE(modbus_read_registers(ctx, 299, 2, v), -1);
        modbus_close(ctx);
        modbus_free(ctx);
        // The request lines come first; the report after them.
        sim.write("report\n");
        QStringList lines;
        // Reads until the "report cycle" line, which comes last. The 12-line bound stops a missing
        // line from stalling the test indefinitely.
        for (int i = 0; i < 12 && !(lines.size() && lines.last().startsWith(QLatin1String("report cycle"))); ++i)
            lines << QString::fromUtf8(lineOf(sim)).trimmed();
        // 100–103 were read, so only 200 and 300 remain unread. 201 was written, which leaves 200
        // and 202 unwritten.
        QVERIFY2(lines.contains(QStringLiteral("report never read: 200 Both lists, 300 Far")), qPrintable(lines.join(u'\n')));
        QVERIFY(lines.contains(QStringLiteral("report never written: 200 Command, 202 High out")));
        QVERIFY(lines.contains(QStringLiteral("report refused: hole 1, overLimit 0, wrongFunction 0, wrongUnit 0, malformed 0")));
        // After terminate, the simulator must still exit with 0 and have written the report file
        // named by --report.
        sim.terminate();
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), 0);
        const QJsonObject report = QJsonDocument::fromJson(readFile(file)).object();
        // Three requests in all: the read, the write and the refused read.
        QCOMPARE(report.value(QLatin1String("requests")).toInt(), 3);
        QCOMPARE(report.value(QLatin1String("neverRead")).toArray().size(), 2);
        QVERIFY(report.value(QLatin1String("cycle")).toObject().value(QLatin1String("floorMs")).toDouble() > 0);

        // Given the temporary directory itself as the report file, the command must exit with 1.
        const CliRun bad = runCli({QStringLiteral("simulate"), config_, QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--report"), dir_.path()});
        QCOMPARE(bad.code, 1);
    }

    void tagsCommand()
    {
        const CliRun csv = runCli({QStringLiteral("tags"), config_});
        QCOMPARE(csv.code, 0);
        const QList<QByteArray> lines = csv.out.split('\n');
        // A header, 6 read tags (100, 101, 102, 103, 200, 300), 3 write tags (200–202), and the
        // empty piece after the final newline.
        QCOMPARE(lines.size(), 1 + 6 + 3 + 1);
        // Columns in order: tag, list, address, holding and input references, functions, type,
        // access, high and low byte, mnemonic, then the block numbered from 1 with its span.
        QVERIFY(lines[1].startsWith("\"Speed\",\"IN\",\"100\",\"40101\",\"30101\",\"03 04\",\"uint16\",\"read\",\"1\",\"2\",\"Speed\",\"1 (03: 100–103)\""));
        // The first write row has no input reference. Its block is 4, after the 3 read blocks.
        QVERIFY(lines[7].startsWith("\"Command\",\"OUT\",\"200\",\"40201\",\"\",\"06 16\",\"uint16\",\"write\",\"1\",\"2\",\"Command\",\"4 (16: 200–202)\""));

        const QString file = dir_.filePath(QStringLiteral("tags.csv"));
        const CliRun toFile = runCli({QStringLiteral("tags"), config_, QStringLiteral("-o"), file});
        QCOMPARE(toFile.code, 0);
        // Nine tags (6 read + 3 write) in four blocks (3 read + 1 write). Only a summary goes to
        // stdout when -o is given.
        QCOMPARE(toFile.out, (QDir::toNativeSeparators(file) + QStringLiteral(": 9 tags in 4 blocks\n")).toUtf8());
        // The file holds a UTF-8 byte order mark followed by exactly the CSV that stdout carried.
        QCOMPARE(readFile(file), "\xEF\xBB\xBF" + csv.out);

        const CliRun json = runCli({QStringLiteral("tags"), config_, QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(json.code, 0);
        const QJsonObject doc = QJsonDocument::fromJson(json.out).object();
        QCOMPARE(doc.value(QLatin1String("baud")).toInt(), 115200);
        QCOMPARE(doc.value(QLatin1String("blocks")).toArray().size(), 4);
        // Index 3 is the fourth read row, 103, whose spaces become underscores in the tag name.
        QCOMPARE(doc.value(QLatin1String("tags")).toArray().at(3).toObject().value(QLatin1String("tag")).toString(), QStringLiteral("Shares_byte_1"));

        const CliRun mbpoll = runCli({QStringLiteral("tags"), config_, QStringLiteral("--format"), QStringLiteral("mbpoll")});
        QCOMPARE(mbpoll.code, 0);
        // One mbpoll line per read block. The first covers 100–103, with 4 registers.
        QVERIFY(mbpoll.out.contains("mbpoll -m rtu -a 1 -b 115200 -d 8 -s 2 -P none -0 -1 -t 4 -r 100 -c 4 '/dev/ttyUSB0'\n"));

        const CliRun bad = runCli({QStringLiteral("tags"), config_, QStringLiteral("--format"), QStringLiteral("xml")});
        // Exit code 2 is a usage error, and the message lists the accepted formats.
        QCOMPARE(bad.code, 2);
        QVERIFY(bad.err.contains("--format takes csv, json or mbpoll, not 'xml'"));
    }

    // The command against the converter run as the simulate command: every
    // register by its mnemonic, a write said, a write outside the list
    // refused before anything is sent, and a dead end named.
    void pollCommand()
    {
        QProcess sim;
        // --set gives byte values, so 100 reads 0x1112 (bytes 1 and 2) and 300 reads 0x1800 (byte
        // 8 high, no low byte).
        sim.start(binDir() + QStringLiteral("/ru40517-cli"),
                  {QStringLiteral("simulate"), config_, QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--set"),
                   QStringLiteral("1=0x11,2=0x12,3=0x13,8=0x18")});
        QVERIFY(sim.waitForStarted());
        const QString first = QString::fromUtf8(lineOf(sim)).trimmed();
        QVERIFY2(first.startsWith(QLatin1String("tcp 127.0.0.1:")), qPrintable(first));
        // Drops the "tcp " prefix, which leaves host:port for --tcp.
        const QString endpoint = first.mid(4);

        const CliRun once = runCli({QStringLiteral("poll"), config_, QStringLiteral("--tcp"), endpoint, QStringLiteral("--once"),
                                    QStringLiteral("--write"), QStringLiteral("201=0x00AB")});
        QVERIFY2(once.code == 0, once.err.constData());
        const QString text = QString::fromUtf8(once.out);
        // 0x00AB is 171, and 201 maps only a low byte, so its high byte is listed as 0.
        QVERIFY2(text.contains(QStringLiteral("wrote 201 (40202) Low out = 171 (0x00AB) to DeviceNet output bytes 0 (high), 3 (low)")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("    100 40101 Speed =  4370 0x1112  DeviceNet 1 (high), 2 (low)")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("    300 40301 Far =  6144 0x1800  DeviceNet 8 (high), 0 (low)")));
        QVERIFY(text.contains(QStringLiteral("cycle 1: ")));

        const CliRun json = runCli({QStringLiteral("poll"), config_, QStringLiteral("--tcp"), endpoint, QStringLiteral("--once"), QStringLiteral("--json")});
        QCOMPARE(json.code, 0);
        // The JSON output has two lines, and the second is the cycle object checked below.
        const QList<QByteArray> lines = json.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        const QJsonObject cycle = QJsonDocument::fromJson(lines[1]).object();
        // One entry per read-list register, six in all, with no faults.
        QCOMPARE(cycle.value(QLatin1String("registers")).toArray().size(), 6);
        QCOMPARE(cycle.value(QLatin1String("faults")).toArray().size(), 0);
        QVERIFY(cycle.value(QLatin1String("floorMs")).toDouble() > 0);

        const CliRun refused = runCli({QStringLiteral("poll"), config_, QStringLiteral("--tcp"), endpoint, QStringLiteral("--once"),
                                       QStringLiteral("--write"), QStringLiteral("100=1")});
        // Register 100 is only in the read list, so the write is refused with exit code 2 before
        // the link is used.
        QCOMPARE(refused.code, 2);
        QVERIFY(refused.err.contains("register 100 is in no row of the write list"));
        sim.terminate();
        QVERIFY(sim.waitForFinished(5000));

        // A free port with nobody on it: the one-shot poll must end with exit code 1 and name the
        // endpoint that failed.
        const CliRun nobody = runCli({QStringLiteral("poll"), config_, QStringLiteral("--tcp"),
                                      QStringLiteral("127.0.0.1:%1").arg(freePort()), QStringLiteral("--once")});
        QCOMPARE(nobody.code, 1);
        QVERIFY2(nobody.out.contains("link failed (127.0.0.1:"), nobody.out.constData());
    }
};

// A QCoreApplication is enough here, and runCycle and transact need its event loop for
// processEvents.
QTEST_GUILESS_MAIN(PollTest)
#include "tst_poll.moc"
