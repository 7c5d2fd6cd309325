#include "device/echocheck.h"

#include <cstring>

// One datagram read from the echo socket. The first byte picks the socket
// kind, the next two our identifier; the rest is what the socket handed over.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const bool raw = data[0] & 1;
    const quint16 ident = quint16((data[1] << 8) | data[2]);
    // An exact-size copy, so that reading past the datagram is caught.
    const qsizetype n = qsizetype(size - 3);
    char *packet = new char[size_t(n)];
    std::memcpy(packet, data + 3, size_t(n));
    const ru::EchoReply r = ru::parseEchoReply(packet, n, raw, ident);
    if (r.kind == ru::EchoReplyKind::Reply) {
        const qsizetype header = raw ? (quint8(packet[0]) & 0x0F) * 4 : 0;
        const char *icmp = packet + header;
        // An echo reply (type 0) to sequence 0, with our identifier on a raw
        // socket, whose data length is what follows its 8-byte header.
        if (r.dataBytes < 0 || r.dataBytes != n - header - 8 || icmp[0] != 0 || icmp[6] != 0 || icmp[7] != 0)
            __builtin_trap();
        if (raw && quint16((quint8(icmp[4]) << 8) | quint8(icmp[5])) != ident)
            __builtin_trap();
    } else if (r.dataBytes != 0) {
        __builtin_trap();
    }
    delete[] packet;
    return 0;
}
