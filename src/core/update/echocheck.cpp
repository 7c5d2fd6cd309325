/*
 * Sends ICMP echo requests to an IPv4 host one at a time and decides from the replies whether it
 * answers. start classifies the host text and resolves a name through QHostInfo. begin opens a raw
 * or datagram ICMP socket. Each request then ends either in a matching reply, read when the socket
 * notifier fires, or in the reply timer running out. requestDone then either finishes or sends the
 * next request, and every ending goes through finish, which releases the lookup, timer and socket
 * before emitting finished.
 */
#include "update/echocheck.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ru {

namespace {

constexpr quint8 kEchoReply = 0;
constexpr quint8 kEchoRequest = 8;
constexpr int kHeader = 8;

// The Internet checksum: big-endian 16-bit words are summed, carries are folded back in and the
// result is complemented. An odd last byte counts as the high byte of a word. A sum of 0x1FFFE
// folds to 0xFFFF and gives 0.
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

// A host-name label is 1 to 63 letters, digits or hyphens, not starting or ending with a hyphen.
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

} // namespace

HostKind classifyHost(const QString &text, quint32 *address)
{
    // 253 characters is the longest host name accepted.
    if (text.isEmpty() || text.size() > 253)
        return HostKind::Invalid;
    // An empty label, as in "a..b" or a trailing dot, makes the text invalid.
    const QStringList labels = text.split(QLatin1Char('.'));
    for (const QString &l : labels)
        if (!isNameLabel(l))
            return HostKind::Invalid;

    const QString &last = labels.back();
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
        // Shorter or hex forms go to inet_aton ("127.1" gives 0x7F000001); its network-order
        // result is turned into host order.
        in_addr a{};
        if (::inet_aton(text.toLatin1().constData(), &a) == 0)
            return HostKind::Invalid;
        value = ntohl(a.s_addr);
    }
    // The address is written only for a numeric text that is an address.
    if (address)
        *address = value;
    return HostKind::Address;
}

EchoCheck::EchoCheck(QObject *parent)
    : QObject(parent)
    , m_replyTimer(new QTimer(this))
{
    m_replyTimer->setSingleShot(true);
    connect(m_replyTimer, &QTimer::timeout, this, &EchoCheck::replyTimedOut);
}

EchoCheck::~EchoCheck()
{
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
    closeSocket();
}

void EchoCheck::start(const QString &host)
{
    // A check still running ends first as Cancelled and emits finished(false), before the counters
    // are reset.
    cancel();
    m_pingRes = 0;
    m_sent = 0;
    m_successes = 0;
    m_error.clear();
    m_outcome = Outcome::Running;
    m_clock.start();

    quint32 address = 0;
    switch (classifyHost(host, &address)) {
    case HostKind::Invalid:
        m_error = QStringLiteral("\"%1\" is neither an IPv4 address nor a host name").arg(host);
        // Reported from the event loop, like every other outcome.
        QTimer::singleShot(0, this, [this] {
            // If cancel ran before the event loop got here, the outcome is no longer Running and
            // nothing is reported twice.
            if (m_outcome == Outcome::Running)
                finish(Outcome::Impossible);
        });
        return;
    case HostKind::Address:
        QTimer::singleShot(0, this, [this, address] {
            if (m_outcome == Outcome::Running)
                begin(address);
        });
        return;
    case HostKind::Name:
        // The id is kept so that finish or the destructor can abort the lookup; the result arrives
        // in resolved.
        m_lookupId = QHostInfo::lookupHost(host, this, &EchoCheck::resolved);
        return;
    }
}

void EchoCheck::cancel()
{
    if (m_outcome != Outcome::Running)
        return;
    finish(Outcome::Cancelled);
}

void EchoCheck::resolved(const QHostInfo &info)
{
    // The lookup is over, so finish must not try to abort it.
    m_lookupId = -1;
    if (m_outcome != Outcome::Running)
        return;
    // The first IPv4 address in the returned order is used; IPv6 addresses are skipped.
    for (const QHostAddress &a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            begin(a.toIPv4Address());
            return;
        }
    }
    // Tells a failed lookup apart from a name that has only non-IPv4 addresses.
    m_error = info.error() != QHostInfo::NoError
                  ? QStringLiteral("Cannot resolve %1: %2").arg(info.hostName(), info.errorString())
                  : QStringLiteral("%1 has no IPv4 address").arg(info.hostName());
    finish(Outcome::Impossible);
}

void EchoCheck::begin(quint32 address)
{
    m_target = address;
    if (!openSocket()) {
        finish(m_notPermitted ? Outcome::NotPermitted : Outcome::Impossible);
        return;
    }
    sendRequest();
}

bool EchoCheck::openSocket()
{
    QStringList failures;
    // Every kind tried was refused for want of rights.
    m_notPermitted = true;
    // Stays true only while every failed attempt failed for want of rights.
    auto refused = [this](int e) { m_notPermitted = m_notPermitted && (e == EPERM || e == EACCES); };
    // Auto and Raw try a raw socket first; Datagram skips it.
    if (settings.socket != Socket::Datagram) {
        m_fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (m_fd >= 0)
            m_raw = true;
        else {
            refused(errno);
            failures << QStringLiteral("raw socket: ") + errnoText(errno);
        }
    }
    // The datagram socket is tried when no raw socket was opened and the setting is not Raw.
    if (m_fd < 0 && settings.socket != Socket::Raw) {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (m_fd >= 0)
            m_raw = false;
        else {
            refused(errno);
            failures << QStringLiteral("datagram socket: ") + errnoText(errno);
        }
    }
    if (m_fd < 0) {
        m_error = QStringLiteral("Cannot send ICMP echo requests (%1)").arg(failures.join(QStringLiteral("; ")));
        return false;
    }
    // A random identifier from 1 to 65535, never zero, used to pick this run's replies out on a
    // raw socket.
    m_ident = quint16(QRandomGenerator::global()->bounded(1, 0x10000));
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EchoCheck::readReplies);
    return true;
}

void EchoCheck::closeSocket()
{
    // Possibly called from the notifier's own signal: let it go later.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    // Reset so repeated calls are harmless and readReplies can see that the socket is gone.
    m_fd = -1;
}

void EchoCheck::sendRequest()
{
    // Type 8 and code 0 in bytes 0 and 1. The checksum in bytes 2 and 3 is computed over the whole
    // packet while those bytes are still zero.
    QByteArray packet(kHeader, '\0');
    packet[0] = char(kEchoRequest);
    packet[4] = char(m_ident >> 8);
    packet[5] = char(m_ident & 0xFF);
    // sequence number 0 at bytes 6 and 7
    packet += payload();
    const quint16 sum = checksum(packet);
    packet[2] = char(sum >> 8);
    packet[3] = char(sum & 0xFF);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(m_target);
    ssize_t n;
    // A send cut short by a signal is retried.
    do {
        n = ::sendto(m_fd, packet.constData(), size_t(packet.size()), 0, reinterpret_cast<sockaddr *>(&to),
                     sizeof to);
    } while (n < 0 && errno == EINTR);
    // A partial send counts as a failure, like an error.
    if (n != packet.size()) {
        m_error = QStringLiteral("Cannot send an echo request to %1: %2")
                      .arg(QHostAddress(m_target).toString(), n < 0 ? errnoText(errno) : QStringLiteral("short write"));
        finish(Outcome::Impossible);
        return;
    }
    ++m_sent;
    // Each request arms the single-shot timer afresh.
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
        // Replies that come while no request is waiting, or from another address, are dropped.
        if (!m_replyTimer->isActive() || ntohl(from.sin_addr.s_addr) != m_target)
            continue;
        const char *icmp = buf;
        ssize_t len = n;
        if (m_raw) {
            // A raw socket hands over the IP header too, and sees every
            // ICMP message of the host, our own requests on loopback included.
            if (n < 20)
                continue;
            // The header length field counts 32-bit words: 5 means 20 bytes.
            const int ihl = (quint8(buf[0]) & 0x0F) * 4;
            if (ihl < 20 || n < ihl + kHeader)
                continue;
            icmp = buf + ihl;
            len = n - ihl;
        } else if (n < kHeader) {
            continue;
        }
        const quint16 ident = quint16((quint8(icmp[4]) << 8) | quint8(icmp[5]));
        const quint16 sequence = quint16((quint8(icmp[6]) << 8) | quint8(icmp[7]));
        // The datagram socket puts its own identifier in and filters by it.
        if (quint8(icmp[0]) != kEchoReply || sequence != 0 || (m_raw && ident != m_ident))
            continue;
        // pingRes is 1 when the reply carried data after its 8-byte header, else 2.
        m_replyTimer->stop();
        m_pingRes = len - kHeader > 0 ? 1 : 2;
        requestDone();
        // requestDone may have finished the run and closed the socket; otherwise a new request is
        // out and reading goes on.
        if (m_outcome != Outcome::Running || m_fd < 0)
            return;
    }
}

void EchoCheck::replyTimedOut()
{
    // A request with no reply in time counts as unanswered.
    m_pingRes = 2;
    requestDone();
}

void EchoCheck::requestDone()
{
    // Successes add up over the whole run and need not be consecutive; with the default settings
    // two answered requests end it.
    if (m_pingRes == 1 && ++m_successes >= settings.successesNeeded) {
        finish(Outcome::Answered);
        return;
    }
    // The limit is checked only when a request is done, so a run may last up to giveUpMs plus one
    // reply wait. If the last request was answered, the outcome is still Answered even with too
    // few successes.
    if (m_clock.elapsed() > settings.giveUpMs) {
        finish(m_pingRes == 1 ? Outcome::Answered : Outcome::Silent);
        return;
    }
    // The next request goes out at once, with no pause between requests.
    sendRequest();
}

void EchoCheck::finish(Outcome outcome)
{
    m_replyTimer->stop();
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    closeSocket();
    // The outcome is set before the signal, so slots already see it and isRunning() is false.
    m_outcome = outcome;
    Q_EMIT finished(outcome == Outcome::Answered);
}

} // namespace ru
