/*
 * Checks whether an IPv4 host answers ICMP echo requests, and reports through finished whether
 * enough replies came. start sorts the text: an address goes on to begin, while a name first goes
 * to a lookup on a detached thread. That thread signals an eventfd watched by a notifier, and the
 * lookup is bounded by a deadline. begin opens a datagram ICMP socket, a raw one or the echo
 * program, then sends one request at a time through sendRequest, receive or readProgram,
 * replyTimedOut and requestDone until enough answers come or giveUpMs passes. Every path ends in
 * finish.
 */
#include "device/echocheck.h"

#include "core/lang/faulttext.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/xattr.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace ru {

namespace {

constexpr quint8 kEchoReply = 0;
constexpr quint8 kEchoRequest = 8;
// The echo header is type, code, two checksum bytes, two identifier bytes and two sequence bytes.
constexpr int kHeader = 8;

// The Internet checksum sums big-endian 16-bit words, pads an odd last byte with a zero low byte,
// folds the carries back and inverts the result. For the bytes 08 00 00 00 the sum is 0x0800 and
// the checksum is 0xF7FF.
quint16 checksum(const QByteArray &data)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i + 1 < data.size(); i += 2)
        sum += (quint8(data[i]) << 8) | quint8(data[i + 1]);
    if (data.size() % 2)
        sum += quint8(data.back()) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

QString errnoText(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

// A host name label has 1 to 63 ASCII letters, digits or hyphens and no hyphen at either end. An
// empty label, as from "a..b" or a trailing dot, fails.
bool isNameLabel(QStringView label)
{
    if (label.isEmpty() || label.size() > 63 || label.front() == QLatin1Char('-')
        || label.back() == QLatin1Char('-'))
        return false;
    for (QChar c : label) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

bool allDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The echo program answers each request within its reply wait; one that
// says nothing for this much longer is taken as hung.
constexpr int kProgramGraceMs = 2000;
// Its bounds for the number of requests of one run.
constexpr int kProgramMaxRequests = 100;

} // namespace

QString echoProgramPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/ru40517-echo");
}

// Reads the file's capability attribute and gives true only when its effective flag is set and
// CAP_NET_RAW is in the first permitted set. A missing attribute, or one too short to hold the
// magic word and the first set, gives false.
bool hasRawSocketCapability(const QString &program)
{
    vfs_ns_cap_data caps{};
    const ssize_t n = ::getxattr(QFile::encodeName(program).constData(), "security.capability", &caps, sizeof caps);
    if (n < ssize_t(sizeof(quint32) + sizeof(caps.data[0])))
        return false;
    const quint32 magic = caps.magic_etc;
    const bool effective = (magic & VFS_CAP_FLAGS_EFFECTIVE) != 0;
    return effective && (caps.data[0].permitted & (1u << CAP_NET_RAW)) != 0;
}

HostKind classifyHost(const QString &text, quint32 *address)
{
    if (text.isEmpty() || text.size() > 253)
        return HostKind::Invalid;
    const QStringList labels = text.split(QLatin1Char('.'));
    for (const QString &l : labels)
        if (!isNameLabel(l))
            return HostKind::Invalid;

    const QString &last = labels.back();
    // The last label decides. If it is all digits or starts with 0x, the text is an address, so
    // "router1" is a name while "host.10" is taken as an address and then refused by inet_aton.
    const bool numeric = allDigits(last) || last.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    if (!numeric)
        return HostKind::Name;

    quint32 value = 0;
    if (labels.size() == 4 && std::all_of(labels.begin(), labels.end(), [](const QString &l) { return allDigits(l); })) {
        for (const QString &l : labels) {
            bool ok = false;
            const uint part = l.toUInt(&ok, 10);
            if (!ok || part > 255)
                return HostKind::Invalid;
            value = (value << 8) | part;
        }
    } else {
        // Other numeric forms, such as "10.1" or "0x7f.1", get inet_aton's reading, which comes
        // back in network order.
        in_addr a{};
        if (::inet_aton(text.toLatin1().constData(), &a) == 0)
            return HostKind::Invalid;
        value = ntohl(a.s_addr);
    }
    if (address)
        *address = value;
    return HostKind::Address;
}

Resolved resolveIPv4(const QString &name)
{
    // Asks only for IPv4 and one socket type, so each address is listed once; the first IPv4 entry
    // wins.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *list = nullptr;
    const int rc = ::getaddrinfo(name.toLatin1().constData(), nullptr, &hints, &list);
    Resolved r;
    if (rc != 0) {
        r.error = rc == EAI_SYSTEM ? errnoText(errno) : QString::fromLocal8Bit(::gai_strerror(rc));
        return r;
    }
    for (const addrinfo *a = list; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            r.address = ntohl(reinterpret_cast<const sockaddr_in *>(a->ai_addr)->sin_addr.s_addr);
            break;
        }
    }
    ::freeaddrinfo(list);
    if (!r.address)
        r.error = QStringLiteral("no IPv4 address");
    return r;
}

EchoReply parseEchoReply(const char *data, qsizetype size, bool raw, quint16 ident)
{
    EchoReply r;
    const char *icmp = data;
    qsizetype len = size;
    // A raw socket delivers the IP header first. Its length is the low nibble of the first byte
    // times four, so 0x45 gives 20 bytes, and a full ICMP header must follow it.
    if (raw) {
        if (size < 20)
            return r;
        const qsizetype ihl = (quint8(data[0]) & 0x0F) * 4;
        if (ihl < 20 || size < ihl + kHeader)
            return r;
        icmp = data + ihl;
        len = size - ihl;
    } else if (size < kHeader) {
        return r;
    }
    const quint16 id = quint16((quint8(icmp[4]) << 8) | quint8(icmp[5]));
    const quint16 sequence = quint16((quint8(icmp[6]) << 8) | quint8(icmp[7]));
    // Every request goes out with sequence 0. The identifier is compared only on raw sockets,
    // which receive every ICMP packet the host gets, including other programs' replies.
    if (quint8(icmp[0]) != kEchoReply || sequence != 0 || (raw && id != ident))
        return r;
    r.kind = EchoReplyKind::Reply;
    // Zero data bytes means the reply echoed no payload, and receive counts that like no answer.
    r.dataBytes = len - kHeader;
    return r;
}

// One lookup on its own thread. The thread keeps it alive for as long as it
// runs; the check lets go of it when it stops waiting.
struct EchoCheck::Lookup {
    int fd = -1; // eventfd, signalled once the result is in
    std::mutex mutex;
    Resolved result;

    ~Lookup()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QString EchoCheck::error() const
{
    return m_fault.kind == FaultKind{} ? QString() : builtinFaultText(m_fault);
}

EchoCheck::EchoCheck(QObject *parent)
    : QObject(parent)
    , m_lookupDeadline(new QTimer(this))
    , m_replyTimer(new QTimer(this))
{
    m_replyTimer->setSingleShot(true);
    connect(m_replyTimer, &QTimer::timeout, this, &EchoCheck::replyTimedOut);
    m_lookupDeadline->setSingleShot(true);
    // A coarse timer may fire early; the bound is the bound.
    m_lookupDeadline->setTimerType(Qt::PreciseTimer);
    // The lookup ran past giveUpMs. Its thread is left running and its result is ignored.
    connect(m_lookupDeadline, &QTimer::timeout, this, [this] {
        abandonLookup();
        m_fault = Fault(FaultKind::EchoNoNameServerAnswer, m_host, {QString::number(settings.giveUpMs)});
        finish(Outcome::Impossible);
    });
}

EchoCheck::~EchoCheck()
{
    abandonLookup();
    closeSocket();
}

void EchoCheck::start(const QString &host)
{
    cancel();
    m_pingRes = 0;
    m_sent = 0;
    m_successes = 0;
    m_fault = {};
    m_host = host;
    m_outcome = Outcome::Running;
    // The clock starts before any lookup, so giveUpMs bounds the lookup and the requests together.
    m_clock.start();

    quint32 address = 0;
    switch (classifyHost(host, &address)) {
    case HostKind::Invalid:
        m_fault = Fault(FaultKind::EchoNotHost, host);
        // Reported from the event loop, like every other outcome.
        QTimer::singleShot(0, this, [this] {
            if (m_outcome == Outcome::Running)
                finish(Outcome::Impossible);
        });
        return;
    case HostKind::Address:
        // Begun from the event loop too, so finished never comes before start returns.
        QTimer::singleShot(0, this, [this, address] {
            if (m_outcome == Outcome::Running)
                begin(address);
        });
        return;
    case HostKind::Name:
        startLookup(host);
        return;
    }
}

void EchoCheck::cancel()
{
    if (m_outcome != Outcome::Running)
        return;
    finish(Outcome::Cancelled);
}

void EchoCheck::startLookup(const QString &name)
{
    // Shared with the thread, so an abandoned lookup stays valid until the thread has stored its
    // result and signalled.
    auto lookup = std::make_shared<Lookup>();
    lookup->fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    QString failure;
    if (lookup->fd < 0) {
        failure = errnoText(errno);
    } else {
        Resolver resolver = settings.resolver ? settings.resolver : Resolver(resolveIPv4);
        try {
            std::thread([lookup, resolver = std::move(resolver), name] {
                Resolved r;
                try {
                    r = resolver(name);
                } catch (...) {
                    r = Resolved{std::nullopt, QStringLiteral("the lookup failed")};
                }
                {
                    const std::lock_guard lock(lookup->mutex);
                    lookup->result = std::move(r);
                }
                const quint64 one = 1;
                // If the check still watches the eventfd, its notifier then calls lookupDone; if
                // it does not, nothing reads the count.
                [[maybe_unused]] const ssize_t n = ::write(lookup->fd, &one, sizeof one);
            }).detach();
        } catch (const std::system_error &e) {
            failure = QString::fromLocal8Bit(e.what());
        }
    }
    if (!failure.isEmpty()) {
        m_fault = Fault(FaultKind::EchoCannotLookUp, name, {failure});
        QTimer::singleShot(0, this, [this] {
            if (m_outcome == Outcome::Running)
                finish(Outcome::Impossible);
        });
        return;
    }
    m_lookup = std::move(lookup);
    m_lookupNotifier = new QSocketNotifier(m_lookup->fd, QSocketNotifier::Read, this);
    connect(m_lookupNotifier, &QSocketNotifier::activated, this, &EchoCheck::lookupDone);
    // The deadline is whatever is left of giveUpMs since start, never below 0.
    m_lookupDeadline->start(int(std::max<qint64>(0, settings.giveUpMs - m_clock.elapsed())));
}

void EchoCheck::lookupDone()
{
    if (!m_lookup)
        return;
    Resolved r;
    {
        const std::lock_guard lock(m_lookup->mutex);
        // Copied under the lock, because abandonLookup drops the check's reference to the Lookup
        // next.
        r = m_lookup->result;
    }
    abandonLookup();
    if (m_outcome != Outcome::Running)
        return;
    if (r.address) {
        begin(*r.address);
        return;
    }
    m_fault = Fault(FaultKind::EchoCannotResolve, m_host, {r.error});
    finish(Outcome::Impossible);
}

void EchoCheck::abandonLookup()
{
    m_lookupDeadline->stop();
    // Possibly called from the notifier's own signal: let it go later.
    if (m_lookupNotifier) {
        m_lookupNotifier->setEnabled(false);
        m_lookupNotifier->deleteLater();
        m_lookupNotifier = nullptr;
    }
    m_lookup.reset();
}

void EchoCheck::begin(quint32 address)
{
    m_target = address;
    if (!openSocket()) {
        // m_notPermitted stays true unless some socket call failed for another reason.
        finish(m_notPermitted ? Outcome::NotPermitted : Outcome::Impossible);
        return;
    }
    sendRequest();
}

bool EchoCheck::openSocket()
{
    // bounded excludes its upper end, so the identifier runs from 1 to 65535 and is never 0.
    m_ident = quint16(QRandomGenerator::global()->bounded(1, 0x10000));
    // With a transmit hook no socket is opened: packets go to the hook, and m_raw follows the
    // configured kind.
    if (settings.transmit) {
        m_raw = settings.socket == Socket::Raw;
        return true;
    }
    QStringList failures;
    // Every kind tried was refused for want of rights.
    m_notPermitted = true;
    // Only failed socket calls count; an echo program that cannot start leaves the flag unchanged.
    auto refused = [this](int e) { m_notPermitted = m_notPermitted && (e == EPERM || e == EACCES); };
    // Auto tries a datagram ICMP socket, then a raw one, then the echo program, and stops at the
    // first that works. Any other setting tries only its own kind.
    const bool any = settings.socket == Socket::Auto;
    if (any || settings.socket == Socket::Datagram) {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (m_fd >= 0)
            m_raw = false;
        else {
            refused(errno);
            failures << QStringLiteral("datagram socket: ") + errnoText(errno);
        }
    }
    if (m_fd < 0 && (any || settings.socket == Socket::Raw)) {
        m_fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (m_fd >= 0)
            m_raw = true;
        else {
            refused(errno);
            failures << QStringLiteral("raw socket: ") + errnoText(errno);
        }
    }
    if (m_fd < 0 && (any || settings.socket == Socket::Program)) {
        QString failure;
        if (startProgram(&failure))
            return true;
        failures << failure;
    }
    if (m_fd < 0) {
        m_fault = Fault(FaultKind::EchoCannotSend, {}, {failures.join(QStringLiteral("; "))});
        return false;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EchoCheck::readReplies);
    return true;
}

// The echo program sends every request of the check by itself, one after
// the other, and reports each on a line; the check stops it when it is done.
bool EchoCheck::startProgram(QString *failure)
{
    const QString program = settings.echoProgram.isEmpty() ? echoProgramPath() : settings.echoProgram;
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        *failure = QStringLiteral("echo program %1: %2")
                       .arg(program, info.exists() ? QStringLiteral("not an executable file") : QStringLiteral("missing"));
        return false;
    }
    const int wait = std::max(1, settings.replyWaitMs);
    // Asks for enough requests to fill giveUpMs, plus the successes needed and one spare, kept
    // within 1 to kProgramMaxRequests. For example, giveUpMs 5000, a wait of 1000 and 3 successes
    // give 5 + 3 + 1 = 9.
    const int requests = std::clamp(settings.giveUpMs / wait + settings.successesNeeded + 1, 1, kProgramMaxRequests);
    m_program = new QProcess(this);
    m_program->setProgram(program);
    m_program->setArguments({QHostAddress(m_target).toString(), QString::number(requests),
                             QString::number(std::min(wait, 10000))});
    m_program->setProcessEnvironment(QProcessEnvironment());
    m_program->setStandardInputFile(QProcess::nullDevice());
    m_programOutput.clear();
    connect(m_program, &QProcess::readyReadStandardOutput, this, &EchoCheck::readProgram);
    connect(m_program, &QProcess::finished, this, [this](int exitCode) { programEnded(exitCode); });
    // A program that fails to start is handled as an end with status -1.
    connect(m_program, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            programEnded(-1);
    });
    m_program->start();
    m_raw = false;
    return true;
}

void EchoCheck::readProgram()
{
    if (!m_program)
        return;
    m_programOutput += m_program->readAllStandardOutput();
    if (m_programOutput.size() > 4096) { // no line of ours is that long
        m_fault = Fault(FaultKind::EchoProgramGarbled, m_program->program());
        finish(Outcome::Impossible);
        return;
    }
    for (qsizetype end; m_outcome == Outcome::Running && (end = m_programOutput.indexOf('\n')) >= 0;) {
        const QByteArray line = m_programOutput.left(end);
        m_programOutput.remove(0, end + 1);
        if (!m_replyTimer->isActive())
            continue; // not asked for
        m_replyTimer->stop();
        bool ok = false;
        // "reply N" with N above 0 is an answer, while "reply 0" and "silent" count as no answer.
        // Any other line ends the check as garbled.
        const int bytes = line.startsWith("reply ") ? line.mid(6).toInt(&ok) : -1;
        if (ok && bytes >= 0)
            m_pingRes = bytes > 0 ? 1 : 2;
        else if (line == "silent")
            m_pingRes = 2;
        else {
            m_fault = Fault(FaultKind::EchoProgramGarbled, m_program->program());
            finish(Outcome::Impossible);
            return;
        }
        requestDone();
    }
}

void EchoCheck::programEnded(int exitCode)
{
    if (m_outcome != Outcome::Running || !m_program)
        return;
    // Lines still buffered are read first, so their answers count before the exit status decides.
    readProgram();
    if (m_outcome != Outcome::Running)
        return;
    // A clean exit while the run is still going means the program's requests ran out, so the last
    // request's result decides.
    if (exitCode == 0) { // every request it was asked for was sent
        finish(m_pingRes == 1 ? Outcome::Answered : Outcome::Silent);
        return;
    }
    const QString program = m_program->program();
    // The first 1000 bytes of standard error give the reason. For a program that never started
    // (status -1), the process's own error text is used instead.
    QString why = QString::fromLocal8Bit(m_program->readAllStandardError().left(1000)).trimmed();
    if (why.isEmpty() && exitCode < 0)
        why = m_program->errorString();
    if (why.isEmpty())
        m_fault = Fault(FaultKind::EchoProgramFailed, program)
                      .because(Fault(FaultKind::EchoProgramEndStatus, {}, {QString::number(exitCode)}));
    else
        m_fault = Fault(FaultKind::EchoProgramFailed, program, {why});
    // Status 3: it may open no ICMP socket either (no capability).
    finish(exitCode == 3 ? Outcome::NotPermitted : Outcome::Impossible);
}

void EchoCheck::closeSocket()
{
    if (m_program) {
        // Disconnected first, so killing the program reaches neither programEnded nor readProgram.
        m_program->disconnect(this);
        m_program->kill();
        m_program->waitForFinished(1000);
        m_program->deleteLater();
        m_program = nullptr;
    }
    // Possibly called from the notifier's own signal: let it go later.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void EchoCheck::sendRequest()
{
    QByteArray packet(kHeader, '\0');
    packet[0] = char(kEchoRequest);
    packet[4] = char(m_ident >> 8);
    packet[5] = char(m_ident & 0xFF);
    // sequence number 0 at bytes 6 and 7
    packet += payload();
    // The checksum field is still zero while the sum is taken over header and payload; the result
    // is then written into it.
    const quint16 sum = checksum(packet);
    packet[2] = char(sum >> 8);
    packet[3] = char(sum & 0xFF);

    // With the echo program the packet goes unused; only the reply timer is started, with the
    // grace added.
    if (m_program) {
        // The program sends the next request by itself.
        ++m_sent;
        m_replyTimer->start(settings.replyWaitMs + kProgramGraceMs);
        return;
    }
    if (settings.transmit) {
        ++m_sent;
        // The timer starts before the hand-over, so a reply passed to receive while transmit runs
        // is already accepted.
        m_replyTimer->start(settings.replyWaitMs);
        if (!settings.transmit(packet)) {
            m_fault = Fault(FaultKind::EchoCannotSendTo, QHostAddress(m_target).toString());
            finish(Outcome::Impossible);
        }
        return;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(m_target);
    ssize_t n;
    do {
        n = ::sendto(m_fd, packet.constData(), size_t(packet.size()), 0, reinterpret_cast<sockaddr *>(&to),
                     sizeof to);
    } while (n < 0 && errno == EINTR);
    // A short send also fails the check; the fault then carries EchoShortWrite instead of an errno
    // text.
    if (n != packet.size()) {
        m_fault = Fault(FaultKind::EchoCannotSendToBecause, QHostAddress(m_target).toString());
        if (n < 0)
            m_fault.details = {errnoText(errno)};
        else
            m_fault.because(Fault(FaultKind::EchoShortWrite, {}));
        finish(Outcome::Impossible);
        return;
    }
    ++m_sent;
    m_replyTimer->start(settings.replyWaitMs);
}

void EchoCheck::readReplies()
{
    char buf[2048];
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = ::recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &fromLen);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return; // drained (or a transient error the next request will meet)
        }
        receive(buf, n, ntohl(from.sin_addr.s_addr));
        // receive may have finished the check, and finishing closes the socket.
        if (m_outcome != Outcome::Running || m_fd < 0)
            return;
    }
}

void EchoCheck::receive(const char *data, qsizetype size, quint32 from)
{
    // Only a datagram from the target, arriving while a request waits, can count; late or stray
    // replies are dropped.
    if (m_outcome != Outcome::Running || !m_replyTimer->isActive() || from != m_target)
        return;
    const EchoReply reply = parseEchoReply(data, size, m_raw, m_ident);
    if (reply.kind != EchoReplyKind::Reply)
        return;
    m_replyTimer->stop();
    m_pingRes = reply.dataBytes > 0 ? 1 : 2;
    requestDone();
}

// With the program, silence beyond the wait and the grace means it hung, which ends the check.
// With a socket, a timeout is just an unanswered request.
void EchoCheck::replyTimedOut()
{
    if (m_program) {
        m_fault = Fault(FaultKind::EchoProgramSilent, m_program->program());
        finish(Outcome::Impossible);
        return;
    }
    m_pingRes = 2;
    requestDone();
}

void EchoCheck::requestDone()
{
    // With successesNeeded 2, the first answer raises m_successes to 1 and another request
    // follows; the second answer finishes as Answered. The answers need not come in a row.
    if (m_pingRes == 1 && ++m_successes >= settings.successesNeeded) {
        finish(Outcome::Answered);
        return;
    }
    // Past giveUpMs, counted from start, the last request's result decides.
    if (m_clock.elapsed() > settings.giveUpMs) {
        finish(m_pingRes == 1 ? Outcome::Answered : Outcome::Silent);
        return;
    }
    sendRequest();
}

void EchoCheck::finish(Outcome outcome)
{
    // Everything is released and m_outcome is set before the signal, so a handler may call start
    // again.
    m_replyTimer->stop();
    abandonLookup();
    closeSocket();
    m_outcome = outcome;
    Q_EMIT finished(outcome == Outcome::Answered);
}

} // namespace ru

// Its own meta-object code, so a program that does not use the class does not link it.
#include "moc_echocheck.cpp"
