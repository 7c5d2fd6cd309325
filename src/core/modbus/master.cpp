/*
 * Runs one Modbus request at a time over a serial port or a TCP socket and turns what comes back
 * into a Transaction. send() builds the frame for the configured framing and starts a timeout;
 * arriving bytes are cut into frames, checked for slave address and function, and the first
 * fitting answer ends the transaction through finished(). A timeout resends until the retries are
 * used up, and a failed link ends the transaction at once. PollCycle listens to finished() and
 * sends the plan's read blocks one after another, gathering register values and times until
 * cycleDone().
 */
#include "core/modbus/master.h"

#include "core/modbus/framing.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

namespace ru::modbus {

namespace {

quint16 be16(const char *p) { return quint16((quint8(p[0]) << 8) | quint8(p[1])); }

void appendBe16(QByteArray &out, quint16 v)
{
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

// The length of the answer PDU at the front of `pdu` once enough of it is
// there to tell; 0 while it cannot be told yet, -1 for a function no
// answer to our requests has.
int answerPduLength(QByteArrayView pdu)
{
    if (pdu.isEmpty())
        return 0;
    const quint8 fn = quint8(pdu[0]);
    // A set high bit marks an exception answer: function and exception code, two bytes.
    if (fn & 0x80)
        return 2;
    switch (fn) {
    case 0x03:
    case 0x04:
    // Read answers carry function, byte count and data, so a byte count of 20 gives 22; write
    // answers echo function, address and value or quantity in five bytes.
    case 0x17: return pdu.size() < 2 ? 0 : 2 + quint8(pdu[1]);
    case 0x06:
    case 0x10: return 5;
    default: return -1;
    }
}

} // namespace

// Holds the one transaction in flight: pending is true from send() until finish(), t gathers its
// tries and result, and rx and ascii buffer the current try's bytes. transactionId grows with
// every TCP try so answers to earlier tries can be told apart.
struct ModbusMaster::Impl {
    ModbusMaster &q;
    QSerialPort *port = nullptr;
    QTcpSocket *socket = nullptr;
    QTimer timeout;
    QTimer gap; // RTU: the silence before the next frame
    QElapsedTimer sinceActivity;
    QElapsedTimer tryClock;
    QByteArray rx;
    AsciiSplitter ascii;
    bool pending = false;
    Transaction t;
    quint16 transactionId = 0;
    int gapMicros = 0;

    explicit Impl(ModbusMaster &master)
        : q(master)
    {
        timeout.setSingleShot(true);
        gap.setSingleShot(true);
        gap.setTimerType(Qt::PreciseTimer);
    }

    const MasterSettings &s() const { return q.settings_; }

    // RTU needs t3.5 of silence after the last byte sent or received; if less has passed, the gap
    // timer calls attempt again after the rest, rounded up to a millisecond: gapMicros 4,011 with
    // 1,000 µs quiet waits 4 ms.
    void attempt()
    {
        if (!s().tcp && s().framing == Framing::Rtu && sinceActivity.isValid()) {
            const qint64 quiet = sinceActivity.nsecsElapsed() / 1000;
            if (quiet < gapMicros) {
                gap.start(int((gapMicros - quiet + 999) / 1000));
                return;
            }
        }
        ++t.tries;
        ++q.counters_.requests;
        // Bytes left from an earlier try are thrown away so they cannot join this try's answer.
        rx.clear();
        ascii.clear();
        QByteArray frame;
        if (s().tcp) {
            ++transactionId;
            frame = buildMbap(transactionId, s().slave, t.request);
        } else if (s().framing == Framing::Rtu) {
            frame = buildRtu(s().slave, t.request);
        } else {
            frame = buildAscii(s().slave, t.request);
        }
        tryClock.start();
        // The timeout runs from here even before TCP is connected, so connecting counts against
        // it; timedOut turns that case into LinkFailed.
        timeout.start(s().timeoutMs);
        QIODevice *io = s().tcp ? static_cast<QIODevice *>(socket) : static_cast<QIODevice *>(port);
        if (s().tcp && socket->state() != QAbstractSocket::ConnectedState) {
            // Written once connected.
            if (socket->state() == QAbstractSocket::UnconnectedState)
                socket->connectToHost(s().host, s().port);
            pendingFrame = frame;
            return;
        }
        io->write(frame);
        sinceActivity.start();
    }
    QByteArray pendingFrame;

    void connected()
    {
        if (!pendingFrame.isEmpty()) {
            socket->write(pendingFrame);
            pendingFrame.clear();
        }
    }

    void finish(Transaction::Outcome outcome)
    {
        timeout.stop();
        gap.stop();
        pending = false;
        t.outcome = outcome;
        // Copied before the signal, since a slot that calls send() from it, as PollCycle does,
        // resets t.
        const Transaction done = t;
        emit q.finished(done);
    }

    void timedOut()
    {
        if (!pending)
            return;
        ++q.counters_.timeouts;
        if (s().tcp && socket->state() != QAbstractSocket::ConnectedState) {
            t.linkError = QStringLiteral("no connection within %1 ms").arg(s().timeoutMs);
            socket->abort();
            pendingFrame.clear();
            return finish(Transaction::LinkFailed);
        }
        // tries counts every try sent, so retries 2 allows three: after tries 1 and 2 it resends,
        // after 3 it ends with NoAnswer.
        if (t.tries <= s().retries)
            return attempt();
        finish(Transaction::NoAnswer);
    }

    // A frame that is not the answer: counted, and the try goes on until
    // its timeout, since the right answer may still come.
    void garbled()
    {
        ++t.garbled;
        ++q.counters_.garbled;
    }

    void answer(quint8 address, const QByteArray &pdu)
    {
        // With TCP and slave 0 any unit identifier is accepted. An answer from another address is
        // counted and the try keeps waiting.
        if (address != s().slave && !(s().tcp && s().slave == 0)) {
            ++t.otherSlave;
            t.lastOtherSlave = address;
            ++q.counters_.otherSlave;
            return;
        }
        const quint8 fn = pdu.isEmpty() ? 0 : quint8(pdu[0]);
        const quint8 asked = quint8(t.request[0]);
        // The high bit is masked off so an exception answer matches the function it refuses.
        if ((fn & 0x7F) != asked) {
            garbled();
            return;
        }
        t.roundTripMicros = tryClock.nsecsElapsed() / 1000;
        t.answer = pdu;
        t.exception = (fn & 0x80) && pdu.size() >= 2 ? quint8(pdu[1]) : 0;
        ++q.counters_.answers;
        if (t.exception)
            ++q.counters_.exceptions;
        finish(Transaction::Answered);
    }

    void bytes(const QByteArray &in)
    {
        // Activity restarts even when nothing waits, so the RTU gap also counts from the last byte
        // received.
        sinceActivity.start();
        if (!pending)
            return; // late or unasked: nothing waits for it
        if (s().tcp) {
            rx += in;
            for (;;) {
                const qsizetype n = mbapLength(rx);
                if (n == 0)
                    return;
                // -1 means the stream cannot be framed any further, so the whole buffer goes.
                if (n < 0) {
                    garbled();
                    rx.clear();
                    return;
                }
                const Frame f = parseMbap(QByteArrayView(rx).first(n));
                rx.remove(0, n);
                // Reading goes on with the rest of the buffer after a skipped frame.
                if (f.transaction != transactionId)
                    continue; // the late answer of a try that timed out
                answer(f.address, f.pdu);
                if (!pending)
                    return;
            }
        }
        if (s().framing == Framing::Ascii) {
            ascii.feed(in);
            // The loop stops once an answer ends the transaction; pieces still in the splitter are
            // cleared by the next try.
            for (AsciiSplitter::Piece p = ascii.next(); p.kind != AsciiSplitter::Piece::None && pending; p = ascii.next()) {
                if (p.kind == AsciiSplitter::Piece::Dropped) {
                    garbled();
                    continue;
                }
                const Frame f = parseAscii(p.bytes);
                if (f.fault != FrameFault::None)
                    garbled();
                else
                    answer(f.address, f.pdu);
            }
            return;
        }
        // RTU: the answer's length follows from its function and byte
        // count, so the frame is taken as soon as it is whole.
        rx += in;
        while (pending && rx.size() >= 2) {
            const int pduLength = answerPduLength(QByteArrayView(rx).sliced(1));
            // An unknown function leaves the frame length unknown, so nothing in the buffer can be
            // framed and all of it is dropped.
            if (pduLength < 0) {
                garbled();
                rx.clear();
                return;
            }
            // A read answer with byte count 20 has a 22-byte PDU, so the frame is taken once 25
            // bytes (address, PDU, CRC) are there.
            if (pduLength == 0 || rx.size() < 1 + pduLength + 2)
                return;
            const QByteArray frame = rx.left(1 + pduLength + 2);
            rx.remove(0, frame.size());
            const Frame f = parseRtu(frame);
            if (f.fault != FrameFault::None) {
                garbled();
                rx.clear(); // the rest of a broken frame is no frame
                return;
            }
            answer(f.address, f.pdu);
        }
    }

    void linkFailed(const QString &why)
    {
        if (!pending)
            return;
        t.linkError = why;
        pendingFrame.clear();
        finish(Transaction::LinkFailed);
    }
};

ModbusMaster::ModbusMaster(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>(*this))
{
    // The gap timer resends only while the transaction is still open.
    connect(&d->timeout, &QTimer::timeout, this, [this] { d->timedOut(); });
    connect(&d->gap, &QTimer::timeout, this, [this] {
        if (d->pending)
            d->attempt();
    });
}

ModbusMaster::~ModbusMaster()
{
    close();
}

Status ModbusMaster::open(const MasterSettings &settings)
{
    close();
    settings_ = settings;
    counters_ = {};
    // The socket starts unconnected; attempt() connects it on the first request, and any socket
    // error ends the waiting transaction.
    if (settings.tcp) {
        d->socket = new QTcpSocket(this);
        d->socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(d->socket, &QTcpSocket::connected, this, [this] { d->connected(); });
        connect(d->socket, &QTcpSocket::readyRead, this, [this] { d->bytes(d->socket->readAll()); });
        connect(d->socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            d->linkFailed(d->socket->errorString());
        });
        return {};
    }
    d->port = new QSerialPort(this);
    d->port->setPortName(settings.device);
    if (!d->port->open(QIODevice::ReadWrite)) {
        const Fault why(FaultKind::ServeCannotOpen, settings.device, {d->port->errorString()});
        close();
        return why;
    }
    // A pseudo-terminal (the virtual converter's --pty) carries bytes, not
    // characters: it has neither data bits nor parity and refuses both.
    const bool pseudoTerminal = QFileInfo(settings.device).canonicalFilePath().startsWith(QLatin1String("/dev/pts/"));
    std::optional<FaultKind> refused;
    // Settings are tried in order; the first refused one is reported with the baud rate and the
    // port's error, and the port is closed again.
    if (!d->port->setBaudRate(settings.baud))
        refused = FaultKind::ServeCannotSetBaudRate;
    else if (!pseudoTerminal && !d->port->setDataBits(settings.dataBits == 7 ? QSerialPort::Data7 : QSerialPort::Data8))
        refused = FaultKind::ServeCannotSetDataBits;
    else if (!pseudoTerminal && !d->port->setParity(settings.parity == Parity::Even  ? QSerialPort::EvenParity
                                                    : settings.parity == Parity::Odd ? QSerialPort::OddParity
                                                                                     : QSerialPort::NoParity))
        refused = FaultKind::ServeCannotSetParity;
    else if (!d->port->setStopBits(QSerialPort::OneStop))
        refused = FaultKind::ServeCannotSetStopBits;
    else if (!d->port->setFlowControl(QSerialPort::NoFlowControl))
        refused = FaultKind::ServeCannotSetFlowControl;
    if (refused) {
        const Fault why(*refused, settings.device, {QString::number(settings.baud), d->port->errorString()});
        close();
        return why;
    }
    // Bytes already waiting in the port's buffers are discarded before the first request.
    d->port->clear();
    PlanLineTiming line;
    line.framing = settings.framing;
    line.baud = settings.baud;
    line.dataBits = settings.dataBits;
    line.parity = settings.parity;
    d->gapMicros = int(line.silenceMicros());
    connect(d->port, &QSerialPort::readyRead, this, [this] { d->bytes(d->port->readAll()); });
    connect(d->port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // Only a resource error ends the transaction; other port errors leave it running until its
        // timeout.
        if (e == QSerialPort::ResourceError)
            d->linkFailed(d->port->errorString());
    });
    return {};
}

void ModbusMaster::close()
{
    d->timeout.stop();
    d->gap.stop();
    d->pending = false;
    if (d->port) {
        // Signals are cut before close and abort so the errors these raise do not reach
        // linkFailed; deleteLater keeps the object alive if close() runs inside one of its own
        // signals.
        d->port->disconnect(this);
        d->port->close();
        d->port->deleteLater();
        d->port = nullptr;
    }
    if (d->socket) {
        d->socket->disconnect(this);
        d->socket->abort();
        d->socket->deleteLater();
        d->socket = nullptr;
    }
    // An invalid clock lets the first RTU try after reopening go out without waiting for a gap.
    d->sinceActivity.invalidate();
}

bool ModbusMaster::isOpen() const
{
    return d->port || d->socket;
}

bool ModbusMaster::busy() const
{
    return d->pending;
}

void ModbusMaster::send(const QByteArray &pdu)
{
    d->t = Transaction{};
    d->t.request = pdu;
    // A closed link or a transaction still waiting is refused with LinkFailed, delivered later
    // through the event loop.
    if (!isOpen() || d->pending) {
        d->t.linkError = isOpen() ? QStringLiteral("a request is still waiting for its answer") : QStringLiteral("not open");
        d->t.outcome = Transaction::LinkFailed;
        const Transaction t = d->t;
        // Never re-entered from the caller's own call.
        QMetaObject::invokeMethod(this, [this, t] { emit finished(t); }, Qt::QueuedConnection);
        return;
    }
    d->pending = true;
    d->attempt();
}

QByteArray readRequest(quint16 start, int count, quint8 function)
{
    // Function, then start and count big-endian: readRequest(100, 10, 3) gives 03 00 64 00 0A.
    QByteArray pdu(1, char(function));
    appendBe16(pdu, start);
    appendBe16(pdu, quint16(count));
    return pdu;
}

QByteArray writeSingleRequest(quint16 address, quint16 value)
{
    QByteArray pdu(1, char(0x06));
    appendBe16(pdu, address);
    appendBe16(pdu, value);
    return pdu;
}

QByteArray writeMultipleRequest(quint16 start, const std::vector<quint16> &values)
{
    QByteArray pdu(1, char(0x10));
    appendBe16(pdu, start);
    appendBe16(pdu, quint16(values.size()));
    pdu.append(char(2 * values.size()));
    for (quint16 v : values)
        appendBe16(pdu, v);
    return pdu;
}

std::optional<std::vector<quint16>> readValues(const QByteArray &answer, quint8 function, int count)
{
    // Exactly function, byte count and 2 × count data bytes must be there: for 10 registers, 22
    // bytes with byte count 20. An exception answer fails because its function byte differs.
    if (answer.size() != 2 + 2 * count || quint8(answer[0]) != function || quint8(answer[1]) != 2 * count)
        return std::nullopt;
    std::vector<quint16> v(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        v[size_t(i)] = be16(answer.constData() + 2 + 2 * i);
    return v;
}

bool CycleResult::complete() const
{
    for (const BlockResult &b : blocks)
        if (b.transaction.outcome != Transaction::Answered || b.transaction.exception)
            return false;
    return true;
}

PollCycle::PollCycle(ModbusMaster &master, PollPlan plan, QObject *parent)
    : QObject(parent)
    , master_(master)
    , plan_(std::move(plan))
{
    connect(&master_, &ModbusMaster::finished, this, [this](const Transaction &t) {
        // next_ below zero means no cycle runs, so transactions sent by others are ignored.
        if (next_ < 0)
            return;
        const PlanBlock &b = plan_.blocks[size_t(next_)];
        // Round-trip time is summed even when the values do not fit the block; values are stored
        // by register address, so a later block overwrites registers it shares with an earlier
        // one.
        if (t.outcome == Transaction::Answered) {
            result_.requestMicros += t.roundTripMicros;
            if (const auto values = readValues(t.answer, b.function, b.count))
                for (int i = 0; i < b.count; ++i)
                    result_.values[quint16(b.start + i)] = (*values)[size_t(i)];
        }
        result_.blocks.push_back({next_, t});
        ++next_;
        // A dead link fails every block alike: the cycle ends at once.
        if (t.outcome == Transaction::LinkFailed || next_ >= plan_.readBlocks) {
            // Reached after the plan's first readBlocks blocks or a dead link; micros spans the
            // whole cycle, gaps and retries included.
            result_.micros = clock_.nsecsElapsed() / 1000;
            next_ = -1;
            const CycleResult done = result_;
            emit cycleDone(done);
            return;
        }
        sendNext();
    });
}

void PollCycle::start()
{
    if (next_ >= 0)
        return;
    result_ = {};
    clock_.start();
    next_ = 0;
    // With no read blocks the empty result is still delivered, queued so cycleDone never comes
    // from inside start().
    if (plan_.readBlocks == 0) {
        next_ = -1;
        const CycleResult done = result_;
        QMetaObject::invokeMethod(this, [this, done] { emit cycleDone(done); }, Qt::QueuedConnection);
        return;
    }
    sendNext();
}

void PollCycle::sendNext()
{
    const PlanBlock &b = plan_.blocks[size_t(next_)];
    master_.send(readRequest(b.start, b.count, b.function));
}

} // namespace ru::modbus
