#pragma once
// ICMP datagrams as the echo sockets hand them over, and whether this
// process may ask for an echo at all.
#include "device/echocheck.h"

#include <QByteArray>
#include <QSignalSpy>
#include <QString>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ru::test {

// An ICMP message: type, identifier, sequence number, then `data`.
inline QByteArray icmpMessage(quint8 type, quint16 ident, quint16 sequence, const QByteArray &data)
{
    QByteArray m(8, '\0');
    m[0] = char(type);
    m[4] = char(ident >> 8);
    m[5] = char(ident & 0xFF);
    m[6] = char(sequence >> 8);
    m[7] = char(sequence & 0xFF);
    return m + data;
}

// The IPv4 header a raw socket puts in front, `words` 32-bit words long.
inline QByteArray ipHeader(int words = 5)
{
    QByteArray h(words * 4, '\0');
    h[0] = char(0x40 | words);
    h[9] = 1; // ICMP
    return h;
}

// Empty when an echo check to loopback is answered; else why not (no
// socket may be opened, or nothing answers).
inline QString echoUnavailableReason()
{
    EchoCheck probe;
    QSignalSpy spy(&probe, &EchoCheck::finished);
    probe.start(QStringLiteral("127.0.0.1"));
    spy.wait(5000);
    if (probe.outcome() != EchoCheck::Outcome::Answered)
        return probe.error().isEmpty() ? QStringLiteral("no answer from 127.0.0.1") : probe.error();
    return {};
}

// Whether this process may open an ICMP socket at all (so may the echo
// program, started by it without a capability).
inline bool icmpSocketPermitted()
{
    for (int type : {SOCK_RAW, SOCK_DGRAM}) {
        const int fd = ::socket(AF_INET, type, IPPROTO_ICMP);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

} // namespace ru::test
