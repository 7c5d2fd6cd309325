// The virtual converter against libmodbus as an independent client: TCP on
// loopback and RTU on the pseudo-terminal it makes, hand-built ASCII frames,
// injected faults, the refusals, and the command line's pty and JSON lines.
#include "clirun.h"
#include "configfixture.h"
#include "modbusclient.h"
#include "slavefixture.h"
#include "testutil.h"

#include "core/lang/stringtable.h"
#include "core/modbus/slavesource.h"
#include "words/modbuswords.h"
#include "core/modbus/virtualconverter.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

using namespace ru;
using namespace ru::modbus;
using namespace ru::test;

namespace {

// 8 input and 6 output bytes. Read list: 100 from bytes 1 and 2, 101 high
// only, 102 low only, 103 sharing byte 1 with 100, 200 also in the write
// list. Write list: 200 to bytes 1 and 2, 201 low only, 202 high only, 203
// twice (bytes 5, 6 and byte 4 as low).
QByteArray fixtureSdo()
{
    // Builds one sdo.xml row. A byte number of 0 leaves that half of the register unmapped:
    // register 101 (Hi 3, Lo 0) reads 0x1300, and register 201 (Hi 0, Lo 3) keeps only the low
    // byte of a value written to it.
    auto row = [](int a, int hi, int lo, const char *m) {
        return QStringLiteral("<row Address=\"%1\" Add_DeviceNet_Hi=\"%2\" Add_DeviceNet_Lo=\"%3\" Mnemonic=\"%4\"/>")
            .arg(a)
            .arg(hi)
            .arg(lo)
            .arg(QLatin1String(m));
    };
    // The first argument is the read list and the second is the write list. Register 200 sits in
    // both, so a read shows which list it was served from. Register 203 sits twice in the write
    // list, so one write to it lands in bytes 5, 6 and 4.
    return sdoXmlRaw(row(100, 1, 2, "Speed") + row(101, 3, 0, "High only") + row(102, 0, 4, "Low only") + row(103, 1, 5, "Shares byte 1") + row(200, 6, 7, "Both lists"),
                     row(200, 1, 2, "Command") + row(201, 0, 3, "Low out") + row(202, 4, 0, "High out") + row(203, 5, 6, "Twice") + row(203, 0, 4, "Twice again"));
}

// Writes a ParGen.xml and an sdo.xml into a folder named `name` under `dir`, and returns that
// folder for loadMap or the command line. Each name is its own folder, so variants such as
// "plant", "ascii" or "refused-<tag>" never share files.
QString makeConfig(const QTemporaryDir &dir, const QString &name, const ElementChanges &changes = {})
{
    const QString folder = dir.filePath(name);
    // The defaults give 8 input and 6 output bytes, which matches the byte numbers fixtureSdo
    // uses. The caller's changes are appended after the defaults, for example {"Ser_Prot", "1"} to
    // get ASCII framing.
    ElementChanges all = {{"Ser_Baud", "7"}, {"Ser_Par", "0"}, {"DN_NB_IN", "8"}, {"DN_NB_OUT", "6"}};
    all += changes;
    writeFile(folder + QStringLiteral("/ParGen.xml"), parGenXml(all));
    writeFile(folder + QStringLiteral("/sdo.xml"), fixtureSdo());
    return folder;
}

int tcpPort(const VirtualConverter &vc)
{
    return vc.endpoint().section(u':', -1).toInt();
}

// The slave side of a terminal, raw, for frames built by hand.
int openRaw(const QString &path)
{
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal. O_NONBLOCK lets
    // readFor poll without hanging while the converter, in this same process, still needs the
    // event loop to answer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        termios t{};
        tcgetattr(fd, &t);
        // Raw mode turns off line editing, echo and CR/LF translation, so binary RTU bytes and
        // ASCII frames with "\r\n" pass through unchanged. On a failed open the -1 is returned as
        // it is.
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

// What arrives on `fd` within `ms` while the converter serves; stops early
// at `until` when given.
QByteArray readFor(int fd, int ms, const QByteArray &until = {})
{
    // With an empty `until`, the loop always runs the full `ms`, which is how the tests prove that
    // nothing was answered. With `until` given, it returns as soon as the collected bytes end with
    // it.
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        // The in-process converter serves only while events are processed. Without this call,
        // nothing would ever arrive on `fd` during the wait.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        char buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            got.append(buf, n);
        if (!until.isEmpty() && got.endsWith(until))
            break;
        // A read that returns nothing sleeps half a millisecond, so the loop does not spin at full
        // speed between event passes.
        if (n <= 0)
            QThread::usleep(500);
    }
    return got;
}

// The test's own LRC and CRC, so the converter's framing is checked against
// an independent computation.
QByteArray asciiFrame(const QByteArray &body)
{
    // The LRC is the two's complement of the 8-bit sum of the body. For 01 03 00 64 00 02 the sum
    // is 0x6A and the LRC is 0x96, so the frame is ":01030064000296\r\n" in upper-case hex.
    quint8 sum = 0;
    for (char c : body)
        sum = quint8(sum + quint8(c));
    return ':' + (body + char(quint8(-sum))).toHex().toUpper() + "\r\n";
}

QByteArray rtuFrame(const QByteArray &body)
{
    // CRC-16 with start value 0xFFFF and the reflected polynomial 0xA001, appended low byte first.
    // For example, 01 03 00 00 00 01 becomes 01 03 00 00 00 01 84 0A.
    quint16 crc = 0xFFFF;
    for (char c : body) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return body + char(crc & 0xFF) + char(crc >> 8);
}

// A Modbus TCP frame: MBAP header (protocol `protocol`) and PDU.
QByteArray mbap(int transaction, int unit, const QByteArray &pdu, int protocol = 0)
{
    // The header is six bytes: transaction, protocol and length, each big-endian. The unit byte
    // follows. The length counts the unit plus the PDU, so a 5-byte read PDU with transaction 1
    // and unit 0 gives 00 01 00 00 00 06 00.
    QByteArray f;
    f += char(transaction >> 8);
    f += char(transaction & 0xFF);
    f += char(protocol >> 8);
    f += char(protocol & 0xFF);
    f += char((pdu.size() + 1) >> 8);
    f += char((pdu.size() + 1) & 0xFF);
    f += char(unit);
    return f + pdu;
}

// A raw, non-blocking TCP connection to the loopback port.
int connectRaw(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The connect itself blocks, so the port is known to accept before the socket is switched to
    // non-blocking for readFor and recv. A refused connect closes the socket and returns -1.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// Reads the resident memory, in KiB, of a running process from its /proc status file. Returns -1
// if the file cannot be opened or has no VmRSS line.
qint64 residentKiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace

// Qt Test runs every private slot as a test in turn. Each *_data slot supplies rows to the slot of
// the same name without the suffix, and QFETCH takes one row's columns into locals.
class SimulateTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so every configuration folder, link and bank file made
    // below is removed once, after the last test.
    QTemporaryDir dir_;
    // The shared "plant" configuration, built once in initTestCase with the defaults and the
    // fixture map. Most tests load it; tests that need other settings make their own folder beside
    // it.
    QString config_;

private slots:
    // Runs before any test, so config_ is ready for all of them. A temporary directory that could
    // not be created fails the whole run here instead of in every test.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        config_ = makeConfig(dir_, QStringLiteral("plant"));
    }

    // A read the converter must refuse is written as a single negative value, the exception code
    // negated, so one column holds both kinds of outcome.
    void readsOverTcp_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("readBack");
        QTest::addColumn<QList<int>>("expected"); // values, or {-exception}
        // The expected values match input byte n holding 0x10 + n after fillInputs. Register 100
        // takes byte 1 as high and byte 2 as low, giving 0x1112.
        QTest::newRow("both bytes") << 3 << 100 << 1 << false << QList<int>{0x1112};
        QTest::newRow("low 0") << 3 << 101 << 1 << false << QList<int>{0x1300};
        QTest::newRow("high 0") << 4 << 102 << 1 << false << QList<int>{0x0014};
        // Registers 100 to 103 in one request: 103 reuses byte 1 as its high byte with byte 5 as
        // its low byte, so it reads 0x1115.
        QTest::newRow("byte in two rows") << 3 << 100 << 4 << false << QList<int>{0x1112, 0x1300, 0x0014, 0x1115};
        QTest::newRow("in both lists reads the read list") << 4 << 200 << 1 << false << QList<int>{0x1617};
        QTest::newRow("unmapped") << 3 << 104 << 1 << false << QList<int>{-EMBXILADD};
        // Registers 101 to 104, where only 104 is unmapped: the whole request is refused with an
        // illegal-address exception, and no partial values come back.
        QTest::newRow("one unmapped in the span") << 3 << 101 << 4 << false << QList<int>{-EMBXILADD};
        QTest::newRow("write-only refused") << 3 << 201 << 1 << false << QList<int>{-EMBXILADD};
        // With read-back on, a write-only register reads what was last written to it. Nothing has
        // been written here, so it reads 0.
        QTest::newRow("write-only read back") << 3 << 201 << 1 << true << QList<int>{0};
        QTest::newRow("last register") << 3 << 65535 << 1 << false << QList<int>{-EMBXILADD};
    }

    void readsOverTcp()
    {
        QFETCH(int, function);
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(bool, readBack);
        QFETCH(QList<int>, expected);
        VirtualConverter vc(loadMap(config_));
        fillInputs(vc);
        ServeSettings s;
        // Port 0 lets the system pick a free port. tcpPort reads it back from the endpoint, so
        // parallel runs do not collide.
        s.port = 0;
        s.options.readBackWrites = readBack;
        // faultWords turns the start result into text. An empty string means the converter is
        // serving.
        QCOMPARE(test::faultWords(vc.start(s)), QString());
        Client c;
        QVERIFY(c.tcp(tcpPort(vc)));
        const Call r = c.read(function, start, count);
        // A refused read comes back from the client as rc -1, with the Modbus exception code as
        // its error.
        if (expected.size() == 1 && expected[0] < 0) {
            QCOMPARE(r.rc, -1);
            QCOMPARE(r.error, -expected[0]);
            return;
        }
        QCOMPARE(r.rc, count);
        QList<int> got;
        for (uint16_t v : r.values)
            got << v;
        QCOMPARE(got, expected);
    }

    // Writes through the map, each checked by the output bytes it changes.
    void writesOverTcp_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("values");
        // The six output bytes are compared as hex after the write. Bytes no row touches stay 00
        // because each test starts a fresh converter.
        QTest::addColumn<QByteArray>("outputs"); // hex of the 6 output bytes after
        QTest::newRow("06 both bytes") << 200 << QList<int>{0xABCD} << QByteArray("abcd00000000");
        // Register 201 has only a low byte (byte 3), so 0x1234 leaves 0x34 there and the high half
        // is lost.
        QTest::newRow("06 high 0 stores the low byte") << 201 << QList<int>{0x1234} << QByteArray("000034000000");
        QTest::newRow("06 low 0 stores the high byte") << 202 << QList<int>{0x1234} << QByteArray("000000120000");
        QTest::newRow("register in two rows") << 203 << QList<int>{0x5678} << QByteArray("000000785678");
        QTest::newRow("16 over four registers")
            << 200 << QList<int>{0x0102, 0x0304, 0x0506, 0x0708} << QByteArray("010204080708");
    }

    void writesOverTcp()
    {
        QFETCH(int, start);
        QFETCH(QList<int>, values);
        QFETCH(QByteArray, outputs);
        VirtualConverter vc(loadMap(config_));
        ServeSettings s;
        s.port = 0;
        QCOMPARE(test::faultWords(vc.start(s)), QString());
        // Connected before the write, so the single signal counted below belongs to this one
        // request, even when it spans four registers.
        QSignalSpy changed(&vc, &VirtualConverter::outputsChanged);
        Client c;
        QVERIFY(c.tcp(tcpPort(vc)));
        const Call r = c.write(start, std::vector<uint16_t>(values.begin(), values.end()));
        QCOMPARE(r.rc, int(values.size()));
        QCOMPARE(vc.state().outputs.toHex(), outputs);
        QCOMPARE(changed.size(), 1);
        // Written once, it reads back when asked to.
        vc.setOptions({true});
        const Call back = c.read(3, 201, 1);
        QCOMPARE(back.rc, 1);
        // The read-back returns the register value as written, not the bytes it landed in. After
        // "06 high 0 stores the low byte", register 201 reads 0x1234 while byte 3 holds only 0x34.
        // A write that did not cover 201 reads 0.
        QCOMPARE(int(back.values[0]), start <= 201 && 201 < start + values.size() ? values[201 - start] : 0);
    }

    void exceptions_data()
    {
        // Only the unit and PDU are given, and the client adds the MBAP header.
        // QByteArray::fromHex skips the spaces, which are there only to set apart the byte count
        // or values.
        QTest::addColumn<QByteArray>("request"); // unit + PDU
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("unknown function") << QByteArray::fromHex("0101000000 01") << QByteArray::fromHex("018101");
        QTest::newRow("read 0 registers") << QByteArray::fromHex("0103006400 00") << QByteArray::fromHex("018303");
        // 126 registers (0x7e) is one past the 125 a single read may ask for, so the answer is
        // exception 03, illegal data value.
        QTest::newRow("read 126 registers") << QByteArray::fromHex("01030064007e")
                                            << QByteArray::fromHex("018303");
        QTest::newRow("read, short PDU") << QByteArray::fromHex("01030064") << QByteArray::fromHex("018303");
        QTest::newRow("06 to a read-only register") << QByteArray::fromHex("0106006400 01") << QByteArray::fromHex("018602");
        // 124 registers (0x7c) is one past the 123 a write-multiple request may carry. The request
        // ends at its byte count and has no values.
        QTest::newRow("16 of 124 registers") << QByteArray::fromHex("011000c8007cf8") << QByteArray::fromHex("019003");
        QTest::newRow("16, byte count wrong") << QByteArray::fromHex("011000c80001 03 000000")
                                              << QByteArray::fromHex("019003");
        // Registers 202 to 204 with 204 unmapped: exception 02. The test checks only the answer
        // bytes, not whether 202 and 203 changed.
        QTest::newRow("16, one register unmapped") << QByteArray::fromHex("011000ca0003 06 000100020003")
                                                   << QByteArray::fromHex("019002");
        // Function 23 reads 100 and writes 100. Register 100 is in the read list only, so the
        // write half is refused with 02.
        QTest::newRow("23 write unmapped") << QByteArray::fromHex("0117006400010064000102 0001")
                                           << QByteArray::fromHex("019702");
        // Function 23 writes 200, which is mapped, but reads 104, which is not. The read half
        // alone is enough for exception 02.
        QTest::newRow("23 read unmapped") << QByteArray::fromHex("0117006800 0100c8000102 0001")
                                          << QByteArray::fromHex("019702");
    }

    void exceptions()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        VirtualConverter vc(loadMap(config_));
        ServeSettings s;
        s.port = 0;
        QCOMPARE(test::faultWords(vc.start(s)), QString());
        Client c;
        QVERIFY(c.tcp(tcpPort(vc)));
        const Call r = c.raw(request);
        QVERIFY(r.rc > 0);
        // The first six answer bytes are transaction, protocol and length. The comparison starts
        // at the unit byte, so "018303" means unit 1, function 0x83, exception 03.
        QCOMPARE(r.answer.mid(6).toHex(), answer.toHex()); // after the MBAP header's first six bytes
        // request[1] is the function byte after the unit. The per-function counters are indexed by
        // it, even for function 01, which the converter does not serve.
        QCOMPARE(vc.counters().functions.at(quint8(request[1])).exceptions, 1u);
    }

    void readWriteInOneRequest()
    {
        VirtualConverter vc(loadMap(config_));
        fillInputs(vc);
        ServeSettings s;
        s.port = 0;
        QCOMPARE(test::faultWords(vc.start(s)), QString());
        Client c;
        QVERIFY(c.tcp(tcpPort(vc)));
        // Function 23 writes 0x0A0B to register 200 and reads registers 100 and 101 in the same
        // request. The read comes from the input bytes, so the write does not change what it
        // returns.
        const Call r = c.writeRead(200, {0x0A0B}, 100, 2);
        QCOMPARE(r.rc, 2);
        QCOMPARE(r.values, (std::vector<uint16_t>{0x1112, 0x1300}));
        QCOMPARE(vc.state().outputs.toHex(), QByteArray("0a0b00000000"));
    }

    void unitIdentifiers()
    {
        VirtualConverter vc(loadMap(config_));
        ServeSettings s;
        s.port = 0;
        QCOMPARE(test::faultWords(vc.start(s)), QString());
        // Units 1 and 255 are both answered on TCP, each on its own connection.
        for (int unit : {1, 255}) {
            Client c;
            QVERIFY(c.tcp(tcpPort(vc), unit));
            QCOMPARE(c.read(3, 100, 1).rc, 1);
        }
        Client other;
        QVERIFY(other.tcp(tcpPort(vc), 7));
        // A TCP request to unit 7 gets no answer at all, so the client times out instead of seeing
        // an exception. The converter counts it as another address.
        QCOMPARE(other.read(3, 100, 1).error, ETIMEDOUT);
        QCOMPARE(vc.counters().otherAddress, 1u);
        s.anyUnit = true;
        // start is called again on the running converter with anyUnit set. tcpPort is read afresh
        // after the restart, because the port picked for port 0 may differ.
        QCOMPARE(test::faultWords(vc.start(s)), QString());
        Client any;
        QVERIFY(any.tcp(tcpPort(vc), 7));
        QCOMPARE(any.read(3, 100, 1).rc, 1);
    }

    void rtuOnPseudoTerminal()
    {
        VirtualConverter vc(loadMap(config_));
        fillInputs(vc);
        ServeSettings s;
        s.transport = Transport::Pty;
        s.link = dir_.filePath(QStringLiteral("ttyRU"));
        QCOMPARE(test::faultWords(vc.start(s)), QString());
        // The endpoint is the terminal device itself. The link in the test's directory is a
        // symbolic link to it, so a client can open a fixed path.
        QVERIFY(vc.endpoint().startsWith(QLatin1String("/dev/pts/")));
        QCOMPARE(QFileInfo(s.link).symLinkTarget(), vc.endpoint());

        Client c;
        QVERIFY(c.rtu(QFile::encodeName(s.link)));
        const Call r = c.read(3, 100, 4);
        QCOMPARE(r.rc, 4);
        QCOMPARE(r.values, (std::vector<uint16_t>{0x1112, 0x1300, 0x0014, 0x1115}));
        QCOMPARE(c.write(200, {0x4142}).rc, 1);
        QCOMPARE(vc.state().outputs.toHex(), QByteArray("414200000000"));
        // Over RTU, an unmapped register comes back as an exception, as it does over TCP.
        QCOMPARE(c.read(3, 104, 1).error, EMBXILADD);

        // Another slave's address is not answered.
        modbus_set_slave(c.ctx, 9);
        QCOMPARE(c.read(3, 100, 1).error, ETIMEDOUT);
        QCOMPARE(vc.counters().otherAddress, 1u);

        // Broadcast: applied, never answered. Written by hand, so no client
        // waits for an answer that must not come.
        const int fd = openRaw(vc.endpoint());
        QVERIFY(fd >= 0);
        ::write(fd, rtuFrame(QByteArray::fromHex("000600cbbeef")).constData(), 8);
        QCOMPARE(readFor(fd, 150), QByteArray());
        QCOMPARE(vc.state().outputs.toHex(), QByteArray("414200efbeef"));
        QCOMPARE(vc.counters().broadcasts, 1u);
        // A frame with a wrong CRC, and half a frame: counted, dropped.
        QByteArray bad = rtuFrame(QByteArray::fromHex("010300640001"));
        // Flipping the lowest bit of the CRC's high byte keeps the length but breaks the check.
        bad[bad.size() - 1] = char(bad.back() ^ 1);
        ::write(fd, bad.constData(), size_t(bad.size()));
        QCOMPARE(readFor(fd, 100), QByteArray());
        ::write(fd, "\x01\x03\x00", 3);
        QCOMPARE(readFor(fd, 100), QByteArray());
        QCOMPARE(vc.counters().badFrames, 2u);
        // The link goes with the terminal.
        ::close(fd);
        vc.stop();
        // The converter's stop removes the symbolic link it made.
        QVERIFY(!QFileInfo(s.link).isSymLink());
    }

    // The serial path through QSerialPort, on the far side of a terminal pair
    // the test makes: the test is the master on the other end of the line.
    void serialDevice()
    {
        // posix_openpt creates the master side, and grantpt and unlockpt make the slave device
        // openable. ptsname gives the slave path, which the converter opens as a serial device
        // while the test reads and writes the master.
        const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(master >= 0);
        QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
        const QString device = QString::fromLocal8Bit(ptsname(master));
        termios t{};
        tcgetattr(master, &t);
        cfmakeraw(&t);
        tcsetattr(master, TCSANOW, &t);
        // Raw and non-blocking, as openRaw does for the slave side, so readFor can poll the master
        // for the RTU answer.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

        VirtualConverter vc(loadMap(config_));
        fillInputs(vc);
        ServeSettings s;
        s.transport = Transport::Serial;
        s.device = device;
        s.baud = 19200; // a terminal pair takes no parity setting
        s.parity = Parity::None;
        QCOMPARE(test::faultWords(vc.start(s)), QString());
        const QByteArray request = rtuFrame(QByteArray::fromHex("010300640001"));
        QCOMPARE(::write(master, request.constData(), size_t(request.size())), ssize_t(request.size()));
        // Waits until the answer's last two bytes (its CRC) have arrived. The answer must be 01 03
        // 02 11 12 plus CRC: register 100 from input bytes 1 and 2.
        QCOMPARE(readFor(master, 1000, rtuFrame(QByteArray::fromHex("0103021112")).right(2)).toHex(),
                 rtuFrame(QByteArray::fromHex("0103021112")).toHex());

        // The device is this converter's while it serves.
        VirtualConverter other(loadMap(config_));
        // A second converter on the same device must fail while the first still serves, and its
        // fault names the device.
        const QString busy = test::faultWords(other.start(s));
        QVERIFY2(busy.startsWith(QStringLiteral("Cannot open ") + device), qPrintable(busy));
        vc.stop();
        ::close(master);
    }

    void linkNeverReplacesAFile()
    {
        const QString path = dir_.filePath(QStringLiteral("notalink"));
        // A regular file sits where the link would go. Starting with it as the link must fail,
        // name the path, leave the converter stopped, and keep the file's content.
        QVERIFY(writeFile(path, "keep"));
        VirtualConverter vc(loadMap(config_));
        ServeSettings s;
        s.transport = Transport::Pty;
        s.link = path;
        QVERIFY(test::faultWords(vc.start(s)).contains(path));
        QVERIFY(!vc.isRunning());
        QCOMPARE(readFile(path), QByteArray("keep"));
    }

    void asciiFrames_data()
    {
        QTest::addColumn<QByteArray>("body"); // address + PDU
        QTest::addColumn<QByteArray>("answer");
        // Reads registers 100 and 101: byte count 04, then 1112 and 1300.
        QTest::newRow("read") << QByteArray::fromHex("010300640002") << QByteArray::fromHex("01030411121300");
        // A write-single answer echoes the request: register 200 gets 0xCAFE.
        QTest::newRow("write") << QByteArray::fromHex("010600c8cafe") << QByteArray::fromHex("010600c8cafe");
        // Register 104 is unmapped: exception 02 in ASCII framing too.
        QTest::newRow("exception") << QByteArray::fromHex("010300680001") << QByteArray::fromHex("018302");
    }

    void asciiFrames()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, answer);
        // Ser_Prot "1" in its own folder selects ASCII framing. The assertion that follows
        // confirms the map took it before anything is sent.
        VirtualConverter vc(loadMap(makeConfig(dir_, QStringLiteral("ascii"), {{"Ser_Prot", "1"}})));
        QCOMPARE(vc.map().framing, Framing::Ascii);
        fillInputs(vc);
        ServeSettings s;
        s.transport = Transport::Pty;
        QCOMPARE(test::faultWords(vc.start(s)), QString());
        const int fd = openRaw(vc.endpoint());
        QVERIFY(fd >= 0);
        // Noise before the colon and a lower-case frame are both taken.
        const QByteArray frame = "zz" + asciiFrame(body).toLower();
        ::write(fd, frame.constData(), size_t(frame.size()));
        // Read until "\r\n" ends the answer. The expected answer is built by the test's own
        // asciiFrame, so its upper-case hex and its LRC are checked as well.
        QCOMPARE(readFor(fd, 1000, "\r\n"), asciiFrame(answer));
        // A wrong LRC is dropped unanswered.
        QByteArray bad = asciiFrame(body);
        // The character three from the end is the LRC's second hex digit, just before "\r\n".
        // Switching it between '0' and '1' keeps it a valid hex digit but makes the check fail.
        bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0';
        ::write(fd, bad.constData(), size_t(bad.size()));
        QCOMPARE(readFor(fd, 150), QByteArray());
        QCOMPARE(vc.counters().badFrames, 1u);
        ::close(fd);
    }

    // Each fault is seen by the client, for its count of requests only.
    void faults_data()
    {
        QTest::addColumn<int>("kind");
        // 0 means the client's failure alone is checked, because the resulting errno is not fixed
        // for that kind.
        QTest::addColumn<int>("error"); // errno of the failed read
        QTest::newRow("no answer") << int(FaultPlan::NoAnswer) << ETIMEDOUT;
        QTest::newRow("exception") << int(FaultPlan::ExceptionAnswer) << int(EMBXSFAIL);
        QTest::newRow("delay past the timeout") << int(FaultPlan::Delay) << ETIMEDOUT;
        // A CRC fault fits only a serial line, and this test runs over the pseudo-terminal.
        QTest::newRow("wrong CRC") << int(FaultPlan::BadChecksum) << int(EMBBADCRC);
        QTest::newRow("wrong slave address") << int(FaultPlan::WrongAddress) << 0;
        QTest::newRow("wrong function code") << int(FaultPlan::WrongFunction) << int(EMBBADDATA);
        QTest::newRow("truncated answer") << int(FaultPlan::Truncated) << 0;
    }

    void faults()
    {
        QFETCH(int, kind);
        QFETCH(int, error);
        VirtualConverter vc(loadMap(config_));
        ServeSettings s;
        s.transport = Transport::Pty;
        QCOMPARE(test::faultWords(vc.start(s)), QString());
        Client c;
        QVERIFY(c.rtu(QFile::encodeName(vc.endpoint())));
        FaultPlan plan;
        // One request affected: the fault's own count drops to 0 after the first read, and the
        // second read is served normally.
        plan.remaining[kind] = 1;
        // 600 ms is taken as past the client's response timeout, so the delayed answer arrives
        // only after the client has given up.
        plan.delayMs = 600;
        vc.setFaults(plan);
        const Call failed = c.read(3, 100, 1);
        QCOMPARE(failed.rc, -1);
        if (error)
            QCOMPARE(failed.error, error);
        QCOMPARE(vc.faults().remaining[kind], 0);
        // The late answer of a delay, the rest of a truncated one, must not
        // be taken for the next one.
        if (kind == FaultPlan::Delay || kind == FaultPlan::Truncated) {
            // Waits for the late answer or the tail of a truncated one to reach the line, then
            // discards it. Otherwise the next read could take those bytes as its answer.
            QTest::qWait(400);
            modbus_flush(c.ctx);
        }
        QCOMPARE(c.read(3, 100, 1).rc, 1);
    }

    void delayWithinTheTimeout()
    {
        VirtualConverter vc(loadMap(config_));
        ServeSettings s;
        s.port = 0;
        QCOMPARE(test::faultWords(vc.start(s)), QString());
        Client c;
        QVERIFY(c.tcp(tcpPort(vc)));
        FaultPlan plan;
        // A count of -1 keeps the fault active for every request, and the count is never
        // decremented, as the final check shows.
        plan.remaining[FaultPlan::Delay] = -1;
        plan.delayMs = 120;
        // Each answer is held between 120 and 200 ms and still arrives within the client's
        // timeout. The 110 ms floor leaves room for timer granularity.
        plan.delayMaxMs = 200;
        vc.setFaults(plan);
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            QCOMPARE(c.read(3, 100, 1).rc, 1);
            QVERIFY(t.elapsed() >= 110);
        }
        QCOMPARE(vc.faults().remaining[FaultPlan::Delay], -1);
    }

    // Garbage, a stalled half request and too many clients: the well-behaved
    // client is served throughout.
    void hostileClients()
    {
        VirtualConverter vc(loadMap(config_));
        ServeSettings s;
        s.port = 0;
        // Three clients fill the server: garbage, stalled and good. The fourth, extra, is accepted
        // by the system, then closed by the converter and counted as refused.
        s.maxClients = 3;
        QCOMPARE(test::faultWords(vc.start(s)), QString());
        QTcpSocket garbage, stalled;
        garbage.connectToHost(QHostAddress::LocalHost, quint16(tcpPort(vc)));
        stalled.connectToHost(QHostAddress::LocalHost, quint16(tcpPort(vc)));
        QVERIFY(garbage.waitForConnected(2000) && stalled.waitForConnected(2000));
        // Six of the seven MBAP header bytes and nothing more, so the converter holds an
        // unfinished request from this client.
        stalled.write(QByteArray::fromHex("000100000006"));
        QVERIFY(stalled.waitForBytesWritten(1000));
        Client good;
        QVERIFY(good.tcp(tcpPort(vc)));
        QTcpSocket extra;
        extra.connectToHost(QHostAddress::LocalHost, quint16(tcpPort(vc)));
        QVERIFY(extra.waitForConnected(2000));
        QTRY_COMPARE(extra.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(vc.counters().refusedClients, 1u);

        // Text that is not Modbus gets the connection closed and one bad frame counted, while the
        // good client goes on being served.
        garbage.write("GET / HTTP/1.0\r\n\r\n");
        QTRY_COMPARE(garbage.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(good.read(3, 100, 1).rc, 1);
        QCOMPARE(vc.counters().badFrames, 1u);
        // The stalled client is dropped only after a wait of its own, hence the longer timeout.
        // Two dropped clients means garbage and stalled.
        QTRY_COMPARE_WITH_TIMEOUT(stalled.state(), QAbstractSocket::UnconnectedState, 8000);
        QCOMPARE(good.read(3, 100, 1).rc, 1);
        QCOMPARE(vc.counters().droppedClients, 2u);
    }

    // A full server lets a newcomer in when a client has been silent long
    // enough, and only then.
    void silentClientGivesWay()
    {
        VirtualConverter vc(loadMap(config_));
        ServeSettings s;
        s.port = 0;
        s.maxClients = 1;
        // With one client allowed, a newcomer is let in only once the current client has been
        // silent for more than 300 ms.
        s.idleEvictMs = 300;
        QCOMPARE(test::faultWords(vc.start(s)), QString());
        Client first;
        QVERIFY(first.tcp(tcpPort(vc)));
        QCOMPARE(first.read(3, 100, 1).rc, 1);
        Client early;
        QVERIFY(early.tcp(tcpPort(vc)));
        // The connection itself succeeds at the socket level, but the converter refuses it, so the
        // read fails.
        QVERIFY(early.read(3, 100, 1).rc < 0);
        QCOMPARE(vc.counters().refusedClients, 1u);
        // 400 ms of silence from the first client exceeds the 300 ms idle limit.
        QTest::qWait(400);
        Client late;
        QVERIFY(late.tcp(tcpPort(vc)));
        QCOMPARE(late.read(3, 100, 1).rc, 1);
        // The first client was evicted to make room, so its connection no longer answers.
        QVERIFY(first.read(3, 100, 1).rc < 0);
        QCOMPARE(vc.counters().droppedClients, 1u);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("servedAnyway");
        // Ser_Prot values 3 and 4 are refused with words naming the protocol. Ser_ID "0" loads
        // only when checks are overridden.
        QTest::newRow("Binary") << "Ser_Prot"
                                << "3"
                                << "\"Binary\", which is not Modbus" << false;
        QTest::newRow("ASCII") << "Ser_Prot"
                               << "4"
                               << "\"ASCII\", which is not Modbus" << false;
        QTest::newRow("failing the checks") << "Ser_ID"
                                            << "0"
                                            << "fails the checks" << true;
    }

    void refusals()
    {
        QFETCH(QString, element);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(bool, servedAnyway);
        // The data tag makes each row's folder unique, so one row's ParGen.xml never feeds another
        // row.
        const QString folder = makeConfig(dir_, QStringLiteral("refused-") + QTest::currentDataTag(), {{element, value}});
        StringTable lang;
        lang.reset();
        // The second argument allows a configuration that fails its checks. Without it every row
        // must fail, with it only the protocol rows still do, and the allowed one still reports
        // its faults.
        const SlaveSource refused = loadConfigurationSlave(folder, false);
        QVERIFY(!refused.ok);
        QVERIFY2(builtinFaultText(refused.fault).contains(message), qPrintable(builtinFaultText(refused.fault)));
        QCOMPARE(loadConfigurationSlave(folder, true).ok, servedAnyway);
        if (servedAnyway)
            QVERIFY(!slaveFaults(loadConfigurationSlave(folder, true), lang).isEmpty());

        // The command line without an override refuses the same folder with exit code 1, and its
        // error output carries the same words.
        const CliRun cli = runCli({QStringLiteral("simulate"), folder, QStringLiteral("--tcp"), QStringLiteral("0")});
        QCOMPARE(cli.code, 1);
        QVERIFY2(cli.err.contains(message.toUtf8()), cli.err.constData());
    }

    void transportRefusals()
    {
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost));
        VirtualConverter vc(loadMap(config_));
        ServeSettings s;
        s.port = taken.serverPort();
        const QString busy = test::faultWords(vc.start(s));
        QVERIFY2(busy.contains(QStringLiteral("127.0.0.1:%1").arg(s.port)), qPrintable(busy));
        s.transport = Transport::Serial;
        // A device path that does not exist gives "Cannot open" and the path. The same converter
        // object is reused, and it stays stopped after both refusals.
        s.device = dir_.filePath(QStringLiteral("ttyNone"));
        const QString missing = test::faultWords(vc.start(s));
        QVERIFY2(missing.startsWith(QStringLiteral("Cannot open ") + s.device), qPrintable(missing));
        QVERIFY(!vc.isRunning());
    }

    void bankFiles()
    {
        // The compile command writes bank files from the XML configuration, under a "bin" folder
        // inside it. The map loaded from them must agree with the XML map in list sizes, input
        // bytes and slave id.
        const CliRun compiled = runCli({QStringLiteral("compile"), config_});
        QCOMPARE(compiled.code, 0);
        const SlaveSource bin = loadBankSlave(config_, false);
        QVERIFY2(bin.ok, qPrintable(builtinFaultText(bin.fault)));
        const SlaveMap fromXml = loadMap(config_);
        QCOMPARE(bin.map.readList.size(), fromXml.readList.size());
        QCOMPARE(bin.map.writeList.size(), fromXml.writeList.size());
        QCOMPARE(bin.map.inputBytes, 8);
        QCOMPARE(bin.map.slaveId, fromXml.slaveId);
        QCOMPARE(bin.map.baud, 115200);
        QByteArray broken = readFile(config_ + QStringLiteral("/bin/bank2.bin"));
        // Flipping bits in one byte of bank2.bin makes the copy fail its checks. It still loads
        // when checks are overridden, so only the check rejects it.
        broken[100] = char(broken[100] ^ 0x55);
        const QString brokenFolder = dir_.filePath(QStringLiteral("broken"));
        QVERIFY(writeFile(brokenFolder + QStringLiteral("/bank2.bin"), broken));
        QVERIFY(!loadBankSlave(brokenFolder, false).ok);
        QVERIFY(loadBankSlave(brokenFolder, true).ok);

        // The command line serves them too, and refuses broken ones.
        const CliRun refused = runCli({QStringLiteral("simulate"), brokenFolder, QStringLiteral("--bin"),
                                       QStringLiteral("--tcp"), QStringLiteral("0")});
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains("fails its own checks"), refused.err.constData());
        QProcess cli;
        cli.start(binDir() + QStringLiteral("/ru40517-cli"),
                  {QStringLiteral("simulate"), config_ + QStringLiteral("/bin"), QStringLiteral("--bin"),
                   QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--json")});
        QVERIFY(cli.waitForStarted());
        QElapsedTimer t;
        t.start();
        // The serving line may come only once the program has started up, so the loop waits up to
        // 5 s for a whole line before parsing it as JSON.
        while (!cli.canReadLine() && t.elapsed() < 5000)
            cli.waitForReadyRead(100);
        const QJsonObject serving = QJsonDocument::fromJson(cli.readLine()).object();
        QCOMPARE(serving.value(QLatin1String("event")).toString(), QStringLiteral("serving"));
        QCOMPARE(serving.value(QLatin1String("inputBytes")).toInt(), 8);
        QCOMPARE(serving.value(QLatin1String("framing")).toString(), QStringLiteral("rtu"));
        // terminate sends SIGTERM, and exit code 0 shows the program treats it as a normal end.
        cli.terminate();
        QVERIFY(cli.waitForFinished(5000));
        QCOMPARE(cli.exitCode(), 0);
    }

    // Plain lines over TCP: the address first, output changes, the bytes on
    // request, and a port already taken named.
    void commandLineTcp()
    {
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost));
        const QString port = QString::number(taken.serverPort());
        // The port is held by the test, so the command line must exit 1 and name the address it
        // could not listen on.
        const CliRun busy = runCli({QStringLiteral("simulate"), config_, QStringLiteral("--tcp"), port});
        QCOMPARE(busy.code, 1);
        QVERIFY2(busy.err.contains("Cannot listen on 127.0.0.1:" + port.toUtf8()), busy.err.constData());

        QProcess cli;
        cli.start(binDir() + QStringLiteral("/ru40517-cli"),
                  {QStringLiteral("simulate"), config_, QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")});
        QVERIFY(cli.waitForStarted());
        auto nextLine = [&cli] { return QString::fromUtf8(lineOf(cli)).trimmed(); };
        const QString first = nextLine();
        QVERIFY2(first.startsWith(QLatin1String("tcp 127.0.0.1:")), qPrintable(first));
        // The summary line reports the five read rows and five write rows of fixtureSdo, including
        // both of register 203's rows.
        QCOMPARE(nextLine(), QStringLiteral("slave 1, RTU, 115200 bit/s, parity none, 8 data bits, 2 stop bits, 8 input bytes, 6 output bytes, 5 read rows, 5 write rows"));
        modbus_t *ctx = modbus_new_tcp("127.0.0.1", first.section(u':', -1).toInt());
        modbus_set_response_timeout(ctx, 2, 0);
        QCOMPARE(modbus_connect(ctx), 0);
        // 0xAB00 to register 202 (high byte only, byte 4) changes output byte 4 to 0xAB, which is
        // 171. The output line comes before the request line, and 40203 is the register's
        // one-based 4xxxx number.
        QCOMPARE(modbus_write_register(ctx, 202, 0xAB00), 1);
        QCOMPARE(nextLine(), QStringLiteral("output 4 = 171 (0xab)"));
        QVERIFY(nextLine().contains(QLatin1String("write single register (06): register 202 (40203) = 43776 -> written")));
        modbus_close(ctx);
        modbus_free(ctx);
        // "bytes" lists both byte sets, with inputs all 0 since nothing set them, while "fault
        // wobble" names an unknown fault.
        cli.write("bytes\nfault wobble\n");
        QCOMPARE(nextLine(), QStringLiteral("inputs 00 00 00 00 00 00 00 00"));
        QCOMPARE(nextLine(), QStringLiteral("outputs 00 00 00 AB 00 00"));
        QVERIFY(nextLine().startsWith(QLatin1String("error unknown fault 'wobble'")));
        // A row that cannot hold the value says what was stored; the delay
        // takes MS, then MAXMS, then the count.
        cli.write("reg 101 0x1234\nfault delay 200 100\nfault delay 100 200 3\nfault bad-checksum\nfault disconnect now\nquit\n");
        QCOMPARE(nextLine(), QStringLiteral("ok register 101 reads 4608 (0x1200), not 4660: its Low is 0"));
        QVERIFY(nextLine().startsWith(QLatin1String("error fault delay takes MS [MAXMS] [COUNT]")));
        QCOMPARE(nextLine(), QStringLiteral("ok"));
        QVERIFY(nextLine().startsWith(QLatin1String("error fault bad-checksum is for serial lines")));
        QCOMPARE(nextLine(), QStringLiteral("ok 0 connections closed"));
        QVERIFY(cli.waitForFinished(5000));
        QCOMPARE(cli.exitCode(), 0);
    }

    // The command line prints its terminal first, then JSON lines for
    // requests and output bytes, and takes commands on standard input.
    void commandLinePty()
    {
        QProcess cli;
        cli.start(binDir() + QStringLiteral("/ru40517-cli"),
                  {QStringLiteral("simulate"), config_, QStringLiteral("--pty"), QStringLiteral("--json"),
                   QStringLiteral("--set"), QStringLiteral("1=0x12,2=0x34")});
        QVERIFY(cli.waitForStarted());
        auto nextJson = [&cli] { return QJsonDocument::fromJson(lineOf(cli)).object(); };
        const QJsonObject first = nextJson();
        QCOMPARE(first.value(QLatin1String("event")).toString(), QStringLiteral("serving"));
        const QByteArray path = first.value(QLatin1String("endpoint")).toString().toUtf8();
        QVERIFY(path.startsWith("/dev/pts/"));

        // libmodbus blocks; the converter is another process here.
        modbus_t *ctx = modbus_new_rtu(path.constData(), 115200, 'N', 8, 1);
        QVERIFY(ctx);
        modbus_set_slave(ctx, 1);
        // Another process answers here: room for a machine under load.
        modbus_set_response_timeout(ctx, 2, 0);
        QCOMPARE(modbus_connect(ctx), 0);
        uint16_t v = 0;
        QCOMPARE(modbus_read_registers(ctx, 100, 1, &v), 1);
        QCOMPARE(v, uint16_t(0x1234));
        QJsonObject req = nextJson();
        QCOMPARE(req.value(QLatin1String("event")).toString(), QStringLiteral("request"));
        QCOMPARE(req.value(QLatin1String("function")).toInt(), 3);
        // The request event carries a mapping list, whose first entry names the input bytes
        // register 100 came from.
        QVERIFY(req.value(QLatin1String("mapping")).toArray().first().toString().contains(QStringLiteral("register 100 ← input bytes 1 (high), 2 (low)")));

        cli.write("set 3 0x56\n");
        QCOMPARE(nextJson().value(QLatin1String("event")).toString(), QStringLiteral("ok"));
        // A register can be named by its mnemonic. "High only" is register 101, whose only byte is
        // 3, so 0x7700 replaces the 0x56 just set there.
        cli.write("reg High only 0x7700\n");
        QCOMPARE(nextJson().value(QLatin1String("event")).toString(), QStringLiteral("ok"));
        QCOMPARE(modbus_read_registers(ctx, 101, 1, &v), 1);
        QCOMPARE(v, uint16_t(0x7700));
        // Consumes the request event of the read above, so the next two lines belong to the write.
        nextJson();

        QCOMPARE(modbus_write_register(ctx, 201, 0x00AB), 1);
        const QJsonObject a = nextJson();
        const QJsonObject b = nextJson();
        // A write yields an output event and a request event. The test accepts either order and
        // picks the output one.
        const QJsonObject output = a.value(QLatin1String("event")).toString() == QLatin1String("output") ? a : b;
        // Register 201's only byte is 3, as its low byte, so 0x00AB becomes output byte 3 = 0xAB.
        QCOMPARE(output.value(QLatin1String("byte")).toInt(), 3);
        QCOMPARE(output.value(QLatin1String("value")).toInt(), 0xAB);

        // Exception 6 for one request, so the next read fails with libmodbus's server-busy errno.
        cli.write("fault exception 6 1\n");
        QCOMPARE(nextJson().value(QLatin1String("event")).toString(), QStringLiteral("ok"));
        QCOMPARE(modbus_read_registers(ctx, 100, 1, &v), -1);
        QCOMPARE(errno, int(EMBXSBUSY));
        modbus_close(ctx);
        modbus_free(ctx);

        cli.terminate();
        QVERIFY(cli.waitForFinished(5000));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 0);
    }

    // The framing rules with raw frames: TCP unit identifiers and protocol
    // identifiers, RTU and ASCII, each request followed by a plain read
    // that must still be answered on the same line or connection.
    void conformance_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QByteArray>("request");
        // An empty answer means no bytes may come back within 300 ms. The plain read that follows
        // proves the line or connection still works.
        QTest::addColumn<QByteArray>("answer"); // empty: silence
        QTest::addColumn<bool>("gateway");
        // Function 03 reading one register at 100. Its answer is byte count 2 with 0x1112, from
        // input bytes 1 and 2.
        const QByteArray read = QByteArray::fromHex("0300640001");
        const QByteArray value = QByteArray::fromHex("03021112");
        QTest::newRow("tcp unit 0 is the device") << "tcp" << mbap(1, 0, read) << mbap(1, 0, value) << false;
        QTest::newRow("tcp unit 255") << "tcp" << mbap(2, 255, read) << mbap(2, 255, value) << false;
        QTest::newRow("tcp other unit: silence") << "tcp" << mbap(3, 7, read) << QByteArray() << false;
        // With gatewayExceptions set, an unknown unit gets exception 0x0B (gateway target failed
        // to respond) instead of silence.
        QTest::newRow("tcp other unit as a gateway") << "tcp" << mbap(3, 7, read) << mbap(3, 7, QByteArray::fromHex("830b")) << true;
        QTest::newRow("tcp protocol 1 discarded, connection kept") << "tcp" << mbap(4, 1, read, 1) << QByteArray() << false;
        // A request whose function byte is already an exception code (0x83) is answered with
        // exception 01, illegal function.
        QTest::newRow("tcp exception code as function") << "tcp" << mbap(5, 1, QByteArray::fromHex("8300640001"))
                                                        << mbap(5, 1, QByteArray::fromHex("8301")) << false;
        QTest::newRow("rtu read") << "rtu" << rtuFrame("\x01" + read) << rtuFrame("\x01" + value) << false;
        QTest::newRow("rtu other slave") << "rtu" << rtuFrame("\x05" + read) << QByteArray() << false;
        QTest::newRow("ascii read") << "ascii" << asciiFrame("\x01" + read) << asciiFrame("\x01" + value) << false;
    }

    void conformance()
    {
        QFETCH(QString, transport);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        QFETCH(bool, gateway);
        const bool tcp = transport == u"tcp";
        const bool ascii = transport == u"ascii";
        VirtualConverter vc(loadMap(ascii ? makeConfig(dir_, QStringLiteral("asciiconf"), {{"Ser_Prot", "1"}}) : config_));
        fillInputs(vc);
        ServeSettings s;
        s.port = 0;
        s.gatewayExceptions = gateway;
        if (!tcp)
            s.transport = Transport::Pty;
        QCOMPARE(test::faultWords(vc.start(s)), QString());
        const int fd = tcp ? connectRaw(tcpPort(vc)) : openRaw(vc.endpoint());
        QVERIFY(fd >= 0);
        // Writes one frame and then reads until the expected bytes end the input. A short write is
        // reported as "(not sent)" so the comparison fails with a readable value.
        auto exchange = [&](const QByteArray &out, const QByteArray &expected) {
            if (::write(fd, out.constData(), size_t(out.size())) != ssize_t(out.size()))
                return QByteArray("(not sent)");
            return readFor(fd, expected.isEmpty() ? 300 : 3000, expected);
        };
        QCOMPARE(exchange(request, answer).toHex(' '), answer.toHex(' '));
        const QByteArray plain = QByteArray::fromHex("0300640001");
        // The follow-up uses transaction 9 and unit 1, or address 1 on serial lines. It must be
        // answered whatever the first request did.
        const QByteArray next = tcp ? mbap(9, 1, plain) : ascii ? asciiFrame("\x01" + plain)
                                                                : rtuFrame("\x01" + plain);
        const QByteArray nextAnswer = tcp     ? mbap(9, 1, QByteArray::fromHex("03021112"))
                                      : ascii ? asciiFrame(QByteArray::fromHex("0103021112"))
                                              : rtuFrame(QByteArray::fromHex("0103021112"));
        QCOMPARE(exchange(next, nextAnswer).toHex(' '), nextAnswer.toHex(' '));
        ::close(fd);
    }

    // The serial-line rule: a silence above 1.5 characters inside a frame
    // makes it no frame, though its CRC fits. At 1,200 bit/s: 13.75 ms.
    void innerGapDropsTheFrame()
    {
        VirtualConverter vc(loadMap(config_));
        fillInputs(vc);
        ServeSettings s;
        s.transport = Transport::Pty;
        // At 1,200 bit/s each 11-bit character (start, 8 data, 2 stop) takes about 9.17 ms, so 1.5
        // characters is 13.75 ms.
        s.baud = 1200;
        QCOMPARE(test::faultWords(vc.start(s)), QString());
        const int fd = openRaw(vc.endpoint());
        QVERIFY(fd >= 0);
        const QByteArray frame = rtuFrame(QByteArray::fromHex("010300640001"));
        ::write(fd, frame.constData(), 3);
        // 22 ms of silence after three bytes, well past the 13.75 ms limit. readFor is used so the
        // converter keeps processing events during the gap.
        readFor(fd, 22);
        ::write(fd, frame.constData() + 3, size_t(frame.size() - 3));
        QCOMPARE(readFor(fd, 300), QByteArray());
        // The CRC of the whole frame was right, but the gap alone makes it a bad frame. The same
        // frame sent without a gap is answered.
        QCOMPARE(vc.counters().badFrames, 1u);
        ::write(fd, frame.constData(), size_t(frame.size()));
        QCOMPARE(readFor(fd, 2000, rtuFrame(QByteArray::fromHex("0103021112"))).toHex(),
                 rtuFrame(QByteArray::fromHex("0103021112")).toHex());
        ::close(fd);
    }

    // A broadcast is applied whatever fault waits, and uses none up.
    void broadcastUnderAFault()
    {
        VirtualConverter vc(loadMap(config_));
        ServeSettings s;
        s.transport = Transport::Pty;
        QCOMPARE(test::faultWords(vc.start(s)), QString());
        FaultPlan plan;
        plan.remaining[FaultPlan::ExceptionAnswer] = 1;
        // Only the exception fault is pending, so the count checked after the broadcast can change
        // only if the broadcast uses it.
        plan.remaining[FaultPlan::NoAnswer] = 0;
        vc.setFaults(plan);
        const int fd = openRaw(vc.endpoint());
        QVERIFY(fd >= 0);
        const QByteArray broadcast = rtuFrame(QByteArray::fromHex("000600c84142"));
        ::write(fd, broadcast.constData(), size_t(broadcast.size()));
        QCOMPARE(readFor(fd, 200), QByteArray());
        // Register 200 got 0x4142 from the broadcast, even though an exception fault was waiting.
        QCOMPARE(vc.state().outputs.toHex(), QByteArray("414200000000"));
        QCOMPARE(vc.faults().remaining[FaultPlan::ExceptionAnswer], 1);
        ::close(fd);
    }

    // The connection closes after the answer that counts the fault down,
    // or at once on request.
    void disconnectFault()
    {
        VirtualConverter vc(loadMap(config_));
        ServeSettings s;
        s.port = 0;
        QCOMPARE(test::faultWords(vc.start(s)), QString());
        Client c;
        QVERIFY(c.tcp(tcpPort(vc)));
        FaultPlan plan;
        // Two requests are answered. The connection closes after the second answer, which brings
        // the count to 0, so the third read fails.
        plan.remaining[FaultPlan::Disconnect] = 2;
        vc.setFaults(plan);
        QCOMPARE(c.read(3, 100, 1).rc, 1);
        QCOMPARE(c.read(3, 100, 1).rc, 1);
        QCOMPARE(c.read(3, 100, 1).rc, -1);
        QCOMPARE(vc.faults().remaining[FaultPlan::Disconnect], 0);
        Client d;
        QVERIFY(d.tcp(tcpPort(vc)));
        QCOMPARE(d.read(3, 100, 1).rc, 1);
        // dropConnections returns how many connections it closed. Client d's is the only one left.
        QCOMPARE(vc.dropConnections(), 1);
        QCOMPARE(d.read(3, 100, 1).rc, -1);
    }

    // Paced as the line would carry it: never sooner than the request, the
    // silence and the answer take at the configured rate.
    void lineRate_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::newRow("pty") << false;
        QTest::newRow("tcp") << true;
    }

    void lineRate()
    {
        QFETCH(bool, tcp);
        VirtualConverter vc(loadMap(config_));
        ServeSettings s;
        s.port = 0;
        s.lineRate = true;
        s.baud = 9600;
        if (!tcp)
            s.transport = Transport::Pty;
        QCOMPARE(test::faultWords(vc.start(s)), QString());
        Client c;
        QVERIFY(tcp ? c.tcp(tcpPort(vc)) : c.rtu(QFile::encodeName(vc.endpoint())));
        const SlaveMap &m = vc.map();
        // The request PDU is 5 bytes and the answer carries 2 + 2 × 4 bytes for four registers.
        // Over TCP the bound uses the map's rate, over the terminal the 9600 set here. Only a
        // lower bound is checked, at 95% for timer slack.
        const qint64 wire = exchangeNs(lineTiming(tcp ? m.baud : 9600, m.dataBits, m.parity != Parity::None), m.framing, 5, 2 + 2 * 4);
        QElapsedTimer t;
        t.start();
        QCOMPARE(c.read(3, 100, 4).rc, 4);
        QVERIFY2(t.nsecsElapsed() >= wire * 95 / 100, qPrintable(QStringLiteral("%1 ns, the line takes %2").arg(t.nsecsElapsed()).arg(wire)));
    }

    // Exception and unknown function codes named as what they are.
    void functionNames()
    {
        StringTable lang;
        lang.reset();
        // 0x83 is function 3 with the exception bit set, so it is named after read holding
        // registers.
        QCOMPARE(functionName(0x83, lang), QStringLiteral("exception code of read holding registers"));
        QCOMPARE(functionName(0x41, lang), QStringLiteral("unknown function 65"));
        // describeRequest starts with that name followed by the function byte in hex.
        QVERIFY(describeRequest(QByteArray::fromHex("8300640001"), lang).startsWith(QLatin1String("exception code of read holding registers (83)")));
    }

    // A master pipelining under a long delay: its waiting answers stay
    // bounded (it is let go past the bound), and SIGTERM still ends the
    // program at once.
    void delayedAnswersAreBounded()
    {
        QProcess cli;
        cli.start(binDir() + QStringLiteral("/ru40517-cli"),
                  {QStringLiteral("simulate"), config_, QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--quiet")});
        QVERIFY(cli.waitForStarted());
        const QByteArray first = lineOf(cli).trimmed();
        QVERIFY2(first.startsWith("tcp 127.0.0.1:"), first.constData());
        lineOf(cli);
        // Every answer is held for a minute, so pipelined requests pile up waiting.
        cli.write("fault delay 60000\n");
        QCOMPARE(lineOf(cli).trimmed(), QByteArray("ok"));
        const qint64 before = residentKiB(cli.processId());

        const int fd = connectRaw(first.split(':').last().toInt());
        QVERIFY(fd >= 0);
        QByteArray burst;
        // 3000 requests of 12 bytes each, 36,000 bytes, sent as fast as the socket accepts them.
        for (int i = 0; i < 3000; ++i)
            burst += mbap(i, 1, QByteArray::fromHex("0300640001"));
        qsizetype sent = 0;
        bool closed = false;
        QElapsedTimer t;
        t.start();
        while (!closed && t.elapsed() < 10000) {
            if (sent < burst.size()) {
                // MSG_NOSIGNAL keeps a send after the converter closes from raising SIGPIPE in the
                // test process.
                const ssize_t n = ::send(fd, burst.constData() + sent, size_t(burst.size() - sent), MSG_NOSIGNAL);
                if (n > 0)
                    sent += n;
            }
            char buf[256];
            const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
            // recv returning 0, or an error other than would-block, means the converter closed the
            // connection.
            closed = got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
            QThread::msleep(5);
        }
        ::close(fd);
        QVERIFY2(closed, "the pipelining client was never let go");
        QVERIFY(lineOf(cli).contains("closed: too many delayed answers waiting"));
        // The program's resident memory may grow by less than 20 MiB (20 × 1024 KiB) across the
        // whole burst.
        QVERIFY(residentKiB(cli.processId()) - before < 20 * 1024);

        // Answers waiting for a minute do not hold SIGTERM up.
        const int again = connectRaw(first.split(':').last().toInt());
        // The first 500 requests of the burst, 6,000 bytes, all left waiting on their minute-long
        // delay when SIGTERM comes.
        const QByteArray some = burst.left(mbap(0, 1, QByteArray::fromHex("0300640001")).size() * 500);
        QCOMPARE(::send(again, some.constData(), size_t(some.size()), MSG_NOSIGNAL), ssize_t(some.size()));
        QTest::qWait(200);
        t.restart();
        cli.terminate();
        QVERIFY(cli.waitForFinished(5000));
        // The program must exit within a second of SIGTERM despite 500 answers still waiting.
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(cli.exitCode(), 0);
        ::close(again);
    }

    // A hang-up ends it as SIGTERM does: the link removed, and standard
    // input, shared with whatever gave it, left blocking as it was.
    void hangUpRestoresEverything_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGQUIT") << int(SIGQUIT);
    }

    void hangUpRestoresEverything()
    {
        QFETCH(int, signal);
        int in[2];
        QVERIFY(::pipe(in) == 0);
        const QString link = dir_.filePath(QStringLiteral("ttyHangUp"));
        QProcess cli;
        // Runs in the child before the program starts, so the program's standard input is the read
        // end of a pipe the test also holds.
        cli.setChildProcessModifier([&in] { ::dup2(in[0], STDIN_FILENO); });
        cli.start(binDir() + QStringLiteral("/ru40517-cli"),
                  {QStringLiteral("simulate"), config_, QStringLiteral("--pty"), QStringLiteral("--link"), link});
        QVERIFY(cli.waitForStarted());
        QVERIFY(lineOf(cli).startsWith("pty /dev/pts/"));
        QVERIFY(QFileInfo(link).isSymLink());
        QTest::qWait(100);
        ::kill(pid_t(cli.processId()), signal);
        QVERIFY(cli.waitForFinished(2000));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 0);
        QVERIFY(!QFileInfo(link).isSymLink());
        // O_NONBLOCK belongs to the open file description shared with the program's standard
        // input. The test sees it clear only if the program left it blocking at exit.
        QCOMPARE(fcntl(in[0], F_GETFL) & O_NONBLOCK, 0);
        ::close(in[0]);
        ::close(in[1]);
    }

    // Standard output nobody reads: every request is still answered, the
    // lines past the queue's bound are dropped and counted.
    void blockedLogNeverStopsTheAnswers()
    {
        int out[2];
        QVERIFY(::pipe(out) == 0);
        QProcess cli;
        // The program's standard output is a pipe the test reads only later. Once the pipe buffer
        // fills, any blocking write would stall.
        cli.setChildProcessModifier([&out] { ::dup2(out[1], STDOUT_FILENO); });
        cli.start(binDir() + QStringLiteral("/ru40517-cli"),
                  {QStringLiteral("simulate"), config_, QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")});
        QVERIFY(cli.waitForStarted());
        ::close(out[1]);
        QByteArray first;
        while (!first.contains('\n')) {
            char c;
            if (::read(out[0], &c, 1) != 1)
                break;
            first += c;
        }
        QVERIFY2(first.startsWith("tcp 127.0.0.1:"), first.constData());
        Client c;
        QVERIFY(c.tcp(first.trimmed().split(':').last().toInt()));
        // 6000 reads of four registers each, all answered while nobody reads the program's output.
        for (int i = 0; i < 6000; ++i)
            QCOMPARE(c.read(3, 100, 4).rc, 4);
        fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);
        // Everything queued, read until the output has been quiet a while;
        // then one more request, whose line brings the count of the others.
        QByteArray log;
        // Reads until nothing has arrived for quietMs. Each chunk that does arrive restarts the
        // quiet timer.
        auto drain = [&](int quietMs) {
            QElapsedTimer quiet;
            quiet.start();
            while (quiet.elapsed() < quietMs) {
                char buf[65536];
                const ssize_t n = ::read(out[0], buf, sizeof buf);
                if (n > 0) {
                    log.append(buf, n);
                    quiet.restart();
                } else {
                    QThread::msleep(10);
                }
            }
        };
        drain(500);
        // Fewer than 6000 request lines reached the pipe, so some were dropped instead of holding
        // up the answers.
        QVERIFY(log.count("\nrequest ") < 6000);
        QCOMPARE(c.read(3, 100, 1).rc, 1);
        drain(500);
        QVERIFY2(log.contains(" lines dropped while the output was not read"), log.right(300).constData());
        cli.terminate();
        QVERIFY(cli.waitForFinished(5000));
        ::close(out[0]);
    }

    // The network libraries come with the network module only: every other
    // command starts with QtCore alone.
    void otherCommandsStartWithoutNetworkLibraries()
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With this variable set, the glibc dynamic loader prints the shared libraries it would
        // load and exits without running the program, so --version itself never runs.
        env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(binDir() + QStringLiteral("/ru40517-cli"), {QStringLiteral("--version")});
        QVERIFY(p.waitForFinished(10000));
        const QByteArray loaded = p.readAllStandardOutput();
        // QtCore must be loaded. Network, serial-port and GUI libraries must not appear in the
        // start-up list.
        QVERIFY2(loaded.contains("libQt6Core"), loaded.constData());
        for (const char *lib : {"libQt6Network", "libQt6SerialPort", "libQt6Gui"})
            QVERIFY2(!loaded.contains(lib), lib);
    }
};

// A main with a QCoreApplication and no GUI. readFor and the QTRY macros depend on its event loop.
QTEST_GUILESS_MAIN(SimulateTest)
#include "tst_simulate.moc"
