#include "core/modbus/virtualconverter.h"

#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <ctime>
#include <unistd.h>

namespace ru::modbus {

namespace {

// A client holding half a request this long is closed, so it cannot keep a
// slot from the others.
constexpr int kStalledClientMs = 5000;
// A client that does not read its answers is closed past this backlog.
constexpr qint64 kMostUnsentBytes = 1 << 20;
// ASCII: a frame not finished within this is dropped.
constexpr int kAsciiFrameTimeoutMs = 1000;

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

qint64 monoNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// A deadline on the monotonic clock, to the nanosecond: QTimer counts whole
// milliseconds, and t3.5 at 9,600 bit/s is 4.01 ms, not 5.
class WakeTimer {
public:
    WakeTimer(QObject *context, std::function<void()> fire)
        : fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
    {
        if (fd_ < 0) {
            // No timerfd: whole milliseconds it is.
            fallback_ = new QTimer(context);
            fallback_->setSingleShot(true);
            fallback_->setTimerType(Qt::PreciseTimer);
            QObject::connect(fallback_, &QTimer::timeout, context, std::move(fire));
            return;
        }
        notifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, context);
        QObject::connect(notifier_, &QSocketNotifier::activated, context, [this, fire = std::move(fire)] {
            quint64 expirations;
            if (::read(fd_, &expirations, sizeof expirations) == ssize_t(sizeof expirations))
                fire();
        });
    }
    ~WakeTimer()
    {
        // Later: this may run inside the notifier's own signal.
        if (notifier_) {
            notifier_->setEnabled(false);
            notifier_->disconnect();
            notifier_->deleteLater();
        }
        if (fallback_) {
            fallback_->stop();
            fallback_->disconnect();
            fallback_->deleteLater();
        }
        if (fd_ >= 0)
            ::close(fd_);
    }
    WakeTimer(const WakeTimer &) = delete;
    WakeTimer &operator=(const WakeTimer &) = delete;

    void at(qint64 ns)
    {
        if (fallback_) {
            fallback_->start(int(qMax<qint64>(0, (ns - monoNs() + 999999) / 1000000)));
            return;
        }
        itimerspec due{};
        ns = qMax<qint64>(ns, 1);
        due.it_value.tv_sec = time_t(ns / 1000000000LL);
        due.it_value.tv_nsec = long(ns % 1000000000LL);
        ::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &due, nullptr);
    }
    void cancel()
    {
        if (fallback_) {
            fallback_->stop();
            return;
        }
        const itimerspec none{};
        ::timerfd_settime(fd_, 0, &none, nullptr);
    }

private:
    int fd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
    QTimer *fallback_ = nullptr;
};

// Answers waiting for their time (the delay fault, the line's pace), in
// the order they are due, with one timer; bounded by the caller.
struct Outbox {
    struct Waiting {
        QByteArray frame;
        bool close = false;
    };
    std::multimap<qint64, Waiting> waiting;
    std::unique_ptr<WakeTimer> timer;
    qint64 lineFreeNs = 0; // with the line's pace: when the last answer has left it
};

} // namespace

bool FaultPlan::any() const
{
    for (int r : remaining)
        if (r != 0)
            return true;
    return false;
}

const char *faultName(FaultPlan::Kind kind)
{
    switch (kind) {
    case FaultPlan::Delay: return "delay";
    case FaultPlan::NoAnswer: return "no-answer";
    case FaultPlan::ExceptionAnswer: return "exception";
    case FaultPlan::BadChecksum: return "bad-checksum";
    case FaultPlan::WrongAddress: return "wrong-address";
    case FaultPlan::WrongFunction: return "wrong-function";
    case FaultPlan::Truncated: return "truncated";
    case FaultPlan::Disconnect: return "disconnect";
    case FaultPlan::KindCount: break;
    }
    return "";
}

// One serial line, a real device or the pseudo-terminal's master side: bytes
// in, frames cut at the silence (RTU) or at CR LF (ASCII), answers out.
struct SerialLine {
    VirtualConverter *owner = nullptr;
    QSerialPort *port = nullptr;
    int masterFd = -1;
    int slaveFd = -1; // held open so the master never reads EIO between clients
    QSocketNotifier *readNotifier = nullptr;
    QSocketNotifier *writeNotifier = nullptr;
    QByteArray pendingOut;
    QString ptyPath;
    QString linkPath;
    std::unique_ptr<WakeTimer> silence; // RTU: t3.5 after the last byte
    QTimer asciiTimeout;
    QByteArray rtuBuffer;
    qint64 firstByteNs = 0;
    qint64 lastByteNs = 0;
    bool innerGap = false; // a silence above t1.5 inside the frame
    AsciiSplitter ascii;
    bool overflow = false;
    Outbox outbox;
};

// A TCP client on its bare descriptor: QTcpSocket's buffering and its extra
// calls per request would cost a master a third of its polling rate.
struct TcpClient {
    int fd = -1;
    QString peer;
    QByteArray buffer;
    QByteArray pendingOut;
    QSocketNotifier *readNotifier = nullptr;
    QSocketNotifier *writeNotifier = nullptr;
    QTimer *stall = nullptr;
    qint64 lastActive = 0; // ms since the epoch of its last bytes or connection
    Outbox outbox;
};

// Hands each accepted connection over as its descriptor.
class DescriptorServer : public QTcpServer {
public:
    std::function<void(qintptr)> accepted;

protected:
    void incomingConnection(qintptr fd) override { accepted(fd); }
};

struct VirtualConverter::Impl {
    VirtualConverter *q;
    bool running = false;
    std::unique_ptr<SerialLine> line;
    DescriptorServer *server = nullptr;
    QList<TcpClient *> clients;
    QString endpoint;
    LineTiming timing; // of the configured line, or the one asked for

    explicit Impl(VirtualConverter *owner)
        : q(owner) {}

    void lineBytes(const char *data, qsizetype n);
    void lineFrameEnd();
    void asciiTimedOut();
    // A request heard on the serial line or pty, stamped and named.
    RequestRecord lineRecord() const;
    static void takeFrame(RequestRecord &r, const Frame &f);
    void serveLine(RequestRecord &r, qint64 arrivalNs);
    void lineSend(const QByteArray &bytes);
    // When an answer to a request that arrived at `arrivalNs` may go.
    qint64 dueNs(Outbox &box, const RequestRecord &r, const VirtualConverter::Outcome &o, qint64 arrivalNs);
    void lineDue();
    void flushPty();
    Status openPty(const QString &link);
    Status makeLink(const QString &link, const QString &target);
    void closeLine();

    void newClient(qintptr fd);
    void clientBytes(TcpClient *c);
    void clientSend(TcpClient *c, const QByteArray &bytes);
    void clientFlush(TcpClient *c);
    void dropClient(TcpClient *c, bool counted);
    void dropClient(TcpClient *c, DropReason why);
    void clientDue(TcpClient *c);
    // Sends now or queues; false when the client is gone.
    bool clientDeliver(TcpClient *c, const RequestRecord &r, const VirtualConverter::Outcome &o, qint64 arrivalNs);
};

VirtualConverter::VirtualConverter(SlaveMap map, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>(this))
    , map_(std::move(map))
{
    if (map_.readIndex.empty())
        map_.buildIndex();
    state_.reset(map_);
}

VirtualConverter::~VirtualConverter()
{
    stop();
}

bool VirtualConverter::isRunning() const
{
    return d->running;
}

QString VirtualConverter::endpoint() const
{
    return d->endpoint;
}

bool VirtualConverter::setInputByte(int number, quint8 value)
{
    if (number < 1 || number > state_.inputs.size())
        return false;
    if (quint8(state_.inputs[number - 1]) != value) {
        state_.inputs[number - 1] = char(value);
        emit inputsChanged();
    }
    return true;
}

void VirtualConverter::setReadRow(int row, quint16 value)
{
    if (row < 0 || size_t(row) >= map_.readList.size())
        return;
    modbus::setReadRow(map_.readList[size_t(row)], state_, value);
    emit inputsChanged();
}

void VirtualConverter::setFaults(const FaultPlan &plan)
{
    faults_ = plan;
    emit faultsChanged();
}

int VirtualConverter::dropConnections()
{
    int n = 0;
    while (!d->clients.isEmpty()) {
        d->dropClient(d->clients.first(), DropReason::Fault);
        ++n;
    }
    return n;
}

Status VirtualConverter::start(const ServeSettings &s)
{
    stop();
    settings_ = s;
    {
        const int baud = s.transport != Transport::Tcp && s.baud > 0 ? s.baud : map_.baud;
        const Parity parity = s.transport != Transport::Tcp ? s.parity.value_or(map_.parity) : map_.parity;
        d->timing = lineTiming(baud, map_.dataBits, parity != Parity::None);
    }
    if (s.transport == Transport::Tcp) {
        QHostAddress address;
        if (!address.setAddress(s.address))
            return Fault(FaultKind::ServeNotIpAddress, s.address);
        d->server = new DescriptorServer;
        d->server->setParent(this);
        d->server->accepted = [this](qintptr fd) { d->newClient(fd); };
        if (!d->server->listen(address, s.port)) {
            const Fault why(FaultKind::ServeCannotListen, s.address,
                            {QString::number(s.port), d->server->errorString()});
            delete d->server;
            d->server = nullptr;
            return why;
        }
        const QHostAddress bound = d->server->serverAddress();
        d->endpoint = (bound.protocol() == QAbstractSocket::IPv6Protocol
                           ? QStringLiteral("[%1]").arg(bound.toString())
                           : bound.toString())
                      + QStringLiteral(":%1").arg(d->server->serverPort());
        d->running = true;
        return {};
    }

    d->line = std::make_unique<SerialLine>();
    SerialLine &l = *d->line;
    l.owner = this;
    const int baud = s.baud > 0 ? s.baud : map_.baud;
    const Parity parity = s.parity.value_or(map_.parity);
    l.silence = std::make_unique<WakeTimer>(this, [this] { d->lineFrameEnd(); });
    l.outbox.timer = std::make_unique<WakeTimer>(this, [this] { d->lineDue(); });
    l.asciiTimeout.setSingleShot(true);
    l.asciiTimeout.setInterval(kAsciiFrameTimeoutMs);
    connect(&l.asciiTimeout, &QTimer::timeout, this, [this] { d->asciiTimedOut(); });

    if (s.transport == Transport::Serial) {
        l.port = new QSerialPort(this);
        l.port->setPortName(s.device);
        if (!l.port->open(QIODevice::ReadWrite)) {
            const Fault why(FaultKind::ServeCannotOpen, s.device, {l.port->errorString()});
            d->closeLine();
            return why;
        }
        // Each setting on its own, so a refusal names the one refused.
        std::optional<FaultKind> refused;
        if (!l.port->setBaudRate(baud))
            refused = FaultKind::ServeCannotSetBaudRate;
        else if (!l.port->setDataBits(map_.dataBits == 7 ? QSerialPort::Data7 : QSerialPort::Data8))
            refused = FaultKind::ServeCannotSetDataBits;
        else if (!l.port->setParity(parity == Parity::Even  ? QSerialPort::EvenParity
                                    : parity == Parity::Odd ? QSerialPort::OddParity
                                                            : QSerialPort::NoParity))
            refused = FaultKind::ServeCannotSetParity;
        else if (!l.port->setStopBits(stopBits(parity != Parity::None) == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop))
            refused = FaultKind::ServeCannotSetStopBits;
        else if (!l.port->setFlowControl(QSerialPort::NoFlowControl))
            refused = FaultKind::ServeCannotSetFlowControl;
        if (refused) {
            const Fault why(*refused, s.device, {QString::number(baud), l.port->errorString()});
            d->closeLine();
            return why;
        }
        connect(l.port, &QSerialPort::readyRead, this, [this] {
            const QByteArray bytes = d->line->port->readAll();
            d->lineBytes(bytes.constData(), bytes.size());
        });
        connect(l.port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
            if (e == QSerialPort::ResourceError)
                stop();
        });
        d->endpoint = s.device;
    } else {
        if (Status why = d->openPty(s.link); !why) {
            d->closeLine();
            return why;
        }
        d->endpoint = l.ptyPath;
    }
    d->running = true;
    return {};
}

void VirtualConverter::stop()
{
    if (!d)
        return;
    d->closeLine();
    while (!d->clients.isEmpty())
        d->dropClient(d->clients.first(), false);
    if (d->server) {
        d->server->close();
        d->server->deleteLater();
        d->server = nullptr;
    }
    d->running = false;
    d->endpoint.clear();
}

Status VirtualConverter::Impl::openPty(const QString &link)
{
    SerialLine &l = *line;
    l.masterFd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (l.masterFd < 0)
        return Fault(FaultKind::ServeCannotCreatePty, QString(), {errnoText()});
    char name[128];
    if (grantpt(l.masterFd) != 0 || unlockpt(l.masterFd) != 0 || ptsname_r(l.masterFd, name, sizeof name) != 0)
        return Fault(FaultKind::ServeCannotCreatePty, QString(), {errnoText()});
    l.ptyPath = QString::fromLocal8Bit(name);
    l.slaveFd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (l.slaveFd < 0)
        return Fault(FaultKind::ServeCannotOpen, l.ptyPath, {errnoText()});
    // Raw, so neither side's line discipline echoes or changes a byte.
    termios t{};
    if (tcgetattr(l.slaveFd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(l.slaveFd, TCSANOW, &t);
    }
    if (tcgetattr(l.masterFd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(l.masterFd, TCSANOW, &t);
    }
    fcntl(l.masterFd, F_SETFL, fcntl(l.masterFd, F_GETFL) | O_NONBLOCK);
    if (!link.isEmpty()) {
        if (Status why = makeLink(link, l.ptyPath); !why)
            return why;
        l.linkPath = link;
    }
    l.readNotifier = new QSocketNotifier(qintptr(l.masterFd), QSocketNotifier::Read, q);
    QObject::connect(l.readNotifier, &QSocketNotifier::activated, q, [this] {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(line->masterFd, buf, sizeof buf);
            if (n > 0) {
                lineBytes(buf, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
    });
    l.writeNotifier = new QSocketNotifier(qintptr(l.masterFd), QSocketNotifier::Write, q);
    l.writeNotifier->setEnabled(false);
    QObject::connect(l.writeNotifier, &QSocketNotifier::activated, q, [this] { flushPty(); });
    return {};
}

Status VirtualConverter::Impl::makeLink(const QString &link, const QString &target)
{
    // Only a link may be replaced: a file, a folder or a device someone put
    // at that path is never touched. The new link is made beside it and
    // renamed over it, so the path never points nowhere.
    const QByteArray path = QFile::encodeName(link);
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && !S_ISLNK(st.st_mode))
        return Fault(FaultKind::ServeLinkInWay, link);
    const QByteArray temp = path + ".new-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
    if (::symlink(QFile::encodeName(target).constData(), temp.constData()) != 0)
        return Fault(FaultKind::ServeCannotLink, link, {errnoText()});
    if (::rename(temp.constData(), path.constData()) != 0) {
        const QString why = errnoText();
        ::unlink(temp.constData());
        return Fault(FaultKind::ServeCannotLink, link, {why});
    }
    return {};
}

void VirtualConverter::Impl::closeLine()
{
    if (!line)
        return;
    SerialLine &l = *line;
    l.silence.reset();
    l.outbox.timer.reset();
    l.asciiTimeout.stop();
    delete l.readNotifier;
    delete l.writeNotifier;
    if (l.port) {
        l.port->disconnect(q);
        l.port->close();
        l.port->deleteLater();
    }
    if (!l.linkPath.isEmpty()) {
        // Removed only while it still points at this terminal.
        char target[256];
        const QByteArray path = QFile::encodeName(l.linkPath);
        const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
        if (n > 0 && QByteArray(target, int(n)) == QFile::encodeName(l.ptyPath))
            ::unlink(path.constData());
    }
    if (l.slaveFd >= 0)
        ::close(l.slaveFd);
    if (l.masterFd >= 0)
        ::close(l.masterFd);
    line.reset();
}

void VirtualConverter::Impl::lineBytes(const char *data, qsizetype n)
{
    SerialLine &l = *line;
    if (q->map_.framing == Framing::Rtu) {
        const qint64 now = monoNs();
        // A device hands over bytes that came one character apart and ended
        // now; a pseudo-terminal's bytes all came now.
        const qint64 chunkStart = l.port ? now - (n - 1) * timing.characterNs : now;
        if (!l.rtuBuffer.isEmpty() || l.overflow) {
            const qint64 gap = chunkStart - l.lastByteNs;
            if (gap > timing.silenceNs) {
                // The frame before has ended; its timer has not come round yet.
                lineFrameEnd();
                if (!line)
                    return;
            } else if (gap > timing.innerGapNs) {
                l.innerGap = true;
            }
        }
        if (l.rtuBuffer.isEmpty() && !l.overflow)
            l.firstByteNs = chunkStart;
        // Bytes beyond a frame's longest are counted once the line goes
        // quiet, never kept.
        if (l.rtuBuffer.size() + n > kMaxRtuFrame)
            l.overflow = true;
        else
            l.rtuBuffer.append(data, n);
        l.lastByteNs = now;
        l.silence->at(now + timing.silenceNs);
        return;
    }
    const qint64 arrival = monoNs();
    l.ascii.feed(QByteArrayView(data, n));
    for (;;) {
        const AsciiSplitter::Piece p = l.ascii.next();
        if (p.kind == AsciiSplitter::Piece::None)
            break;
        RequestRecord r = lineRecord();
        r.raw = p.bytes;
        if (p.kind == AsciiSplitter::Piece::Dropped)
            r.frameFault = p.bytes.size() > kMaxAsciiFrame ? FrameFault::TooLong : FrameFault::TooShort;
        else
            takeFrame(r, parseAscii(p.bytes));
        serveLine(r, arrival);
        if (!line)
            return;
    }
    if (l.ascii.holdsPartFrame())
        l.asciiTimeout.start();
    else
        l.asciiTimeout.stop();
}

void VirtualConverter::Impl::asciiTimedOut()
{
    // A frame begun and never finished.
    RequestRecord r = lineRecord();
    line->ascii.clear();
    r.frameFault = FrameFault::TooShort;
    q->serve(r, false, 0);
}

void VirtualConverter::Impl::lineFrameEnd()
{
    SerialLine &l = *line;
    l.silence->cancel();
    if (l.rtuBuffer.isEmpty() && !l.overflow)
        return;
    RequestRecord r = lineRecord();
    r.raw = l.rtuBuffer;
    l.rtuBuffer.clear();
    if (l.overflow) {
        r.frameFault = FrameFault::TooLong;
    } else {
        takeFrame(r, parseRtu(r.raw));
        // The serial-line rule: a frame with a silence above t1.5 inside it
        // is not a frame, whatever its CRC says.
        if (r.frameFault == FrameFault::None && l.innerGap) {
            r.frameFault = FrameFault::InnerGap;
            r.pdu.clear();
        }
    }
    l.overflow = false;
    l.innerGap = false;
    serveLine(r, l.firstByteNs);
}

RequestRecord VirtualConverter::Impl::lineRecord() const
{
    RequestRecord r;
    r.timeMs = QDateTime::currentMSecsSinceEpoch();
    r.peer = line->port ? QStringLiteral("serial") : QStringLiteral("pty");
    return r;
}

void VirtualConverter::Impl::takeFrame(RequestRecord &r, const Frame &f)
{
    r.frameFault = f.fault;
    r.address = f.address;
    r.pdu = f.pdu;
}

void VirtualConverter::Impl::serveLine(RequestRecord &r, qint64 arrivalNs)
{
    const Outcome o = q->serve(r, false, 0);
    if (o.frame.isEmpty() || !line)
        return;
    Outbox &box = line->outbox;
    const qint64 due = dueNs(box, r, o, arrivalNs);
    if (due <= monoNs()) {
        lineSend(o.frame);
        return;
    }
    if (qsizetype(box.waiting.size()) >= q->settings_.mostWaitingAnswers) {
        ++q->counters_.droppedAnswers;
        emit q->countersChanged();
        emit q->dropped(r.peer, DropReason::TooManyWaiting);
        return;
    }
    box.waiting.emplace(due, Outbox::Waiting{o.frame, false});
    box.timer->at(box.waiting.begin()->first);
}

qint64 VirtualConverter::Impl::dueNs(Outbox &box, const RequestRecord &r, const Outcome &o, qint64 arrivalNs)
{
    qint64 due = arrivalNs;
    // A device's own line paces itself; elsewhere the request and the answer
    // take the time the configured line would, one exchange after another.
    if (q->settings_.lineRate && q->settings_.transport != Transport::Serial) {
        const Framing f = q->map_.framing;
        const qint64 start = qMax(arrivalNs + lineCharacters(f, r.pdu.size()) * timing.characterNs + timing.silenceNs,
                                  box.lineFreeNs);
        due = start + lineCharacters(f, r.answer.pdu.size()) * timing.characterNs;
        box.lineFreeNs = due + timing.silenceNs;
    }
    return due + o.delayNs;
}

void VirtualConverter::Impl::lineDue()
{
    Outbox &box = line->outbox;
    const qint64 now = monoNs();
    while (!box.waiting.empty() && box.waiting.begin()->first <= now) {
        const QByteArray frame = std::move(box.waiting.begin()->second.frame);
        box.waiting.erase(box.waiting.begin());
        lineSend(frame);
        if (!line)
            return;
    }
    if (!box.waiting.empty())
        box.timer->at(box.waiting.begin()->first);
}

void VirtualConverter::Impl::lineSend(const QByteArray &bytes)
{
    SerialLine &l = *line;
    if (l.port) {
        l.port->write(bytes);
        return;
    }
    l.pendingOut += bytes;
    flushPty();
}

void VirtualConverter::Impl::flushPty()
{
    SerialLine &l = *line;
    while (!l.pendingOut.isEmpty()) {
        const ssize_t n = ::write(l.masterFd, l.pendingOut.constData(), size_t(l.pendingOut.size()));
        if (n > 0) {
            l.pendingOut.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    // Nobody reading: the terminal's buffer is full; keep only a bounded backlog.
    if (l.pendingOut.size() > kMostUnsentBytes)
        l.pendingOut.clear();
    l.writeNotifier->setEnabled(!l.pendingOut.isEmpty());
}

void VirtualConverter::Impl::newClient(qintptr descriptor)
{
    const int fd = int(descriptor);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // With every slot taken, a newcomer takes the slot of the client that
    // has been silent longest, once it has been silent long enough: masters
    // that connect and never poll cannot lock the others out.
    if (clients.size() >= q->settings_.maxClients && !clients.isEmpty()) {
        TcpClient *idlest = *std::min_element(clients.begin(), clients.end(),
                                              [](const TcpClient *a, const TcpClient *b) { return a->lastActive < b->lastActive; });
        if (now - idlest->lastActive >= q->settings_.idleEvictMs)
            dropClient(idlest, true);
    }
    if (clients.size() >= q->settings_.maxClients) {
        ++q->counters_.refusedClients;
        ::close(fd);
        emit q->countersChanged();
        return;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto *c = new TcpClient;
    c->fd = fd;
    c->lastActive = now;
    c->outbox.timer = std::make_unique<WakeTimer>(q, [this, c] { clientDue(c); });
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &len) == 0) {
        QHostAddress a(reinterpret_cast<const sockaddr *>(&peer));
        const quint16 port = peer.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&peer)->sin6_port)
                                                        : ntohs(reinterpret_cast<sockaddr_in *>(&peer)->sin_port);
        c->peer = (a.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]").arg(a.toString()) : a.toString()) + QStringLiteral(":%1").arg(port);
    }
    c->stall = new QTimer;
    c->stall->setSingleShot(true);
    c->stall->setInterval(kStalledClientMs);
    QObject::connect(c->stall, &QTimer::timeout, q, [this, c] { dropClient(c, DropReason::Stalled); });
    c->readNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Read);
    QObject::connect(c->readNotifier, &QSocketNotifier::activated, q, [this, c] { clientBytes(c); });
    c->writeNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Write);
    c->writeNotifier->setEnabled(false);
    QObject::connect(c->writeNotifier, &QSocketNotifier::activated, q, [this, c] { clientFlush(c); });
    clients.append(c);
}

void VirtualConverter::Impl::clientBytes(TcpClient *c)
{
    // One read a wake-up: the notifier fires again while more is waiting.
    char chunk[4096];
    ssize_t got;
    do
        got = ::recv(c->fd, chunk, sizeof chunk, 0);
    while (got < 0 && errno == EINTR);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        dropClient(c, false);
        return;
    }
    if (got < 0)
        return;
    const qint64 arrival = monoNs();
    c->lastActive = QDateTime::currentMSecsSinceEpoch();
    c->buffer.append(chunk, got);
    qsizetype at = 0;
    for (;;) {
        const QByteArrayView rest = QByteArrayView(c->buffer).sliced(at);
        const qsizetype n = mbapLength(rest);
        if (n < 0) {
            // Not Modbus: nothing after it can be framed again.
            RequestRecord r;
            r.timeMs = QDateTime::currentMSecsSinceEpoch();
            r.peer = c->peer;
            r.raw = rest.first(qMin<qsizetype>(rest.size(), kMbapHeader)).toByteArray();
            r.frameFault = FrameFault::BadHeader;
            q->serve(r, true, 0);
            dropClient(c, DropReason::NotModbus);
            return;
        }
        if (n == 0)
            break;
        RequestRecord r;
        r.timeMs = QDateTime::currentMSecsSinceEpoch();
        r.peer = c->peer;
        r.raw = rest.first(n).toByteArray();
        const Frame f = parseMbap(r.raw);
        r.frameFault = f.fault;
        r.address = f.address;
        r.pdu = f.pdu;
        at += n;
        const Outcome o = q->serve(r, true, f.transaction);
        if (!clientDeliver(c, r, o, arrival))
            return;
    }
    c->buffer.remove(0, at);
    if (c->buffer.isEmpty())
        c->stall->stop();
    else if (!c->stall->isActive())
        c->stall->start();
}

bool VirtualConverter::Impl::clientDeliver(TcpClient *c, const RequestRecord &r, const Outcome &o, qint64 arrivalNs)
{
    if (o.frame.isEmpty()) {
        if (o.close)
            dropClient(c, DropReason::Fault);
        return clients.contains(c);
    }
    Outbox &box = c->outbox;
    const qint64 due = dueNs(box, r, o, arrivalNs);
    if (due <= monoNs()) {
        clientSend(c, o.frame);
        if (o.close && clients.contains(c))
            dropClient(c, DropReason::Fault);
        return clients.contains(c);
    }
    // A master that pipelines faster than its answers may go is let go
    // before the waiting answers grow without bound.
    if (qsizetype(box.waiting.size()) >= q->settings_.mostWaitingAnswers) {
        dropClient(c, DropReason::TooManyWaiting);
        return false;
    }
    box.waiting.emplace(due, Outbox::Waiting{o.frame, o.close});
    box.timer->at(box.waiting.begin()->first);
    return true;
}

void VirtualConverter::Impl::clientDue(TcpClient *c)
{
    Outbox &box = c->outbox;
    const qint64 now = monoNs();
    while (!box.waiting.empty() && box.waiting.begin()->first <= now) {
        Outbox::Waiting w = std::move(box.waiting.begin()->second);
        box.waiting.erase(box.waiting.begin());
        clientSend(c, w.frame);
        if (!clients.contains(c))
            return;
        if (w.close) {
            dropClient(c, DropReason::Fault);
            return;
        }
    }
    if (!box.waiting.empty())
        box.timer->at(box.waiting.begin()->first);
}

void VirtualConverter::Impl::clientSend(TcpClient *c, const QByteArray &bytes)
{
    if (c->pendingOut.isEmpty()) {
        // The usual case: the whole answer goes at once, without a copy.
        ssize_t n;
        do
            n = ::send(c->fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        if (n == bytes.size())
            return;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            dropClient(c, false);
            return;
        }
        c->pendingOut = bytes.sliced(qMax<ssize_t>(n, 0));
    } else {
        c->pendingOut += bytes;
    }
    clientFlush(c);
}

void VirtualConverter::Impl::clientFlush(TcpClient *c)
{
    while (!c->pendingOut.isEmpty()) {
        const ssize_t n = ::send(c->fd, c->pendingOut.constData(), size_t(c->pendingOut.size()), MSG_NOSIGNAL);
        if (n > 0) {
            c->pendingOut.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            dropClient(c, false);
            return;
        }
        break;
    }
    // A client that does not read its answers is let go.
    if (c->pendingOut.size() > kMostUnsentBytes) {
        dropClient(c, DropReason::NotReading);
        return;
    }
    c->writeNotifier->setEnabled(!c->pendingOut.isEmpty());
}

void VirtualConverter::Impl::dropClient(TcpClient *c, DropReason why)
{
    if (!clients.contains(c))
        return;
    const QString peer = c->peer;
    dropClient(c, true);
    emit q->dropped(peer, why);
}

void VirtualConverter::Impl::dropClient(TcpClient *c, bool counted)
{
    if (!clients.removeOne(c))
        return;
    if (counted) {
        ++q->counters_.droppedClients;
        emit q->countersChanged();
    }
    // Deleted later: this may run inside one of their own signals.
    c->readNotifier->setEnabled(false);
    c->writeNotifier->setEnabled(false);
    c->readNotifier->deleteLater();
    c->writeNotifier->deleteLater();
    c->stall->stop();
    c->stall->deleteLater();
    // Its waiting answers go with it.
    c->outbox.timer.reset();
    ::close(c->fd);
    delete c;
}

VirtualConverter::Outcome VirtualConverter::serve(RequestRecord &r, bool tcp, quint16 transaction)
{
    Outcome o;
    auto done = [&] {
        emit countersChanged();
        emit requestServed(r);
        return o;
    };
    if (r.frameFault != FrameFault::None) {
        ++counters_.badFrames;
        return done();
    }
    const bool broadcast = !tcp && r.address == 0;
    // Over TCP, 0 and 255 address the device itself (the TCP guide's rule
    // for a device reached directly, and many masters' default).
    const bool forUs = tcp ? (r.address == map_.slaveId || r.address == 0 || r.address == 0xFF || settings_.anyUnit)
                           : (r.address == map_.slaveId || broadcast);
    r.forUs = forUs;
    r.broadcast = broadcast;
    if (!forUs) {
        ++counters_.otherAddress;
        // A gateway says that nobody answered behind it.
        if (tcp && settings_.gatewayExceptions && !r.pdu.isEmpty()) {
            r.answer.pdu = QByteArray(1, char(quint8(r.pdu[0]) | 0x80)) + char(GatewayTargetFailed);
            r.answer.exception = GatewayTargetFailed;
            r.sent = buildMbap(transaction, r.address, r.answer.pdu);
            o.frame = r.sent;
        }
        return done();
    }
    FunctionCount &count = counters_.functions[r.pdu.isEmpty() ? 0 : quint8(r.pdu[0])];
    ++count.requests;

    auto apply = [&] {
        const QByteArray before = r.pdu.isEmpty() || quint8(r.pdu[0]) == 0x03 || quint8(r.pdu[0]) == 0x04
                                      ? QByteArray()
                                      : state_.outputs;
        r.answer = handleRequest(map_, state_, r.pdu, settings_.options);
        if (r.answer.wrote && before != state_.outputs) {
            QList<int> changed;
            for (qsizetype i = 0; i < before.size(); ++i)
                if (before[i] != state_.outputs[i])
                    changed << int(i + 1);
            emit outputsChanged(changed);
        }
        if (r.answer.exception)
            ++count.exceptions;
    };
    if (broadcast) {
        // Never answered, so no fault can show on it: always applied.
        ++counters_.broadcasts;
        apply();
        return done();
    }

    // Faults are taken one request at a time, each from its own count.
    bool fault[FaultPlan::KindCount] = {};
    bool planChanged = false;
    for (int k = 0; k < FaultPlan::KindCount; ++k) {
        if (faults_.remaining[k] == 0)
            continue;
        // TCP carries no checksum to break; a serial line has no connection.
        if ((k == FaultPlan::BadChecksum && tcp) || (k == FaultPlan::Disconnect && !tcp))
            continue;
        if (faults_.remaining[k] > 0) {
            --faults_.remaining[k];
            planChanged = true;
        }
        // The connection closes after the answer that counts it down to 0.
        if (k == FaultPlan::Disconnect && faults_.remaining[k] != 0)
            continue;
        fault[k] = true;
        r.injected << QString::fromLatin1(faultName(FaultPlan::Kind(k)));
    }
    if (planChanged)
        emit faultsChanged();
    o.close = fault[FaultPlan::Disconnect];

    if (fault[FaultPlan::NoAnswer]) {
        // As if the converter never heard it: nothing is written either.
        return done();
    }
    if (fault[FaultPlan::ExceptionAnswer] && !r.pdu.isEmpty()) {
        r.answer.pdu = QByteArray(1, char(quint8(r.pdu[0]) | 0x80)) + char(faults_.exceptionCode);
        r.answer.exception = faults_.exceptionCode;
        ++count.exceptions;
    } else {
        apply();
    }
    if (r.answer.pdu.isEmpty())
        return done();
    QByteArray pdu = r.answer.pdu;
    if (fault[FaultPlan::WrongFunction]) {
        // Another function this slave serves, the exception bit kept.
        const quint8 fn = quint8(pdu[0]);
        pdu[0] = char(((fn & 0x7F) == 0x03 ? 0x04 : 0x03) | (fn & 0x80));
    }
    quint8 address = r.address;
    if (fault[FaultPlan::WrongAddress]) {
        address = quint8(address + 1);
        if (address == 0 || (!tcp && address > 247))
            address = 1;
        if (address == r.address)
            address = 2;
    }
    if (tcp)
        r.sent = buildMbap(transaction, address, pdu);
    else if (map_.framing == Framing::Rtu)
        r.sent = buildRtu(address, pdu, fault[FaultPlan::BadChecksum]);
    else
        r.sent = buildAscii(address, pdu, fault[FaultPlan::BadChecksum]);
    if (fault[FaultPlan::Truncated])
        r.sent.truncate(qMax<qsizetype>(1, r.sent.size() / 2));
    if (fault[FaultPlan::Delay]) {
        int ms = faults_.delayMs;
        if (faults_.delayMaxMs > faults_.delayMs)
            ms = QRandomGenerator::global()->bounded(faults_.delayMs, faults_.delayMaxMs + 1);
        o.delayNs = qint64(ms) * 1000000;
    }
    o.frame = r.sent;
    return done();
}

} // namespace ru::modbus
