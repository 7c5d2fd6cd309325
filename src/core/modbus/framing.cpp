/*
 * Computes the Modbus checksums and the serial line's character and silence times, and builds and
 * parses RTU, ASCII and MBAP frames. Each parser stops at the first fault it meets and returns a
 * Frame carrying only that fault, with address and PDU left at their defaults. Builders lay out
 * address, PDU and checksum, or header and PDU, in wire order. AsciiSplitter cuts a byte stream
 * into pieces from ':' to LF for parseAscii to check, and mbapLength tells a TCP reader how many
 * bytes the next frame takes before parseMbap reads it.
 */
#include "core/modbus/framing.h"

#include "core/lang/texts.h"

#include <array>

namespace ru::modbus {

namespace {

// Runs the eight shift-and-xor steps of the CRC for every possible byte value once, at compile
// time, so crc16 needs one table lookup per input byte.
constexpr std::array<quint16, 256> makeCrcTable()
{
    std::array<quint16, 256> t{};
    for (int i = 0; i < 256; ++i) {
        quint16 c = quint16(i);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? quint16((c >> 1) ^ 0xA001) : quint16(c >> 1);
        t[size_t(i)] = c;
    }
    return t;
}
constexpr std::array<quint16, 256> kCrcTable = makeCrcTable();

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void appendHex(QByteArray &out, quint8 b)
{
    static const char digits[] = "0123456789ABCDEF";
    out.append(digits[b >> 4]);
    out.append(digits[b & 0xF]);
}

} // namespace

// Starts from 0xFFFF and folds in one byte per step; the result goes on the wire low byte first,
// as buildRtu writes it and parseRtu reads it.
quint16 crc16(QByteArrayView data)
{
    quint16 crc = 0xFFFF;
    for (const char c : data)
        crc = quint16((crc >> 8) ^ kCrcTable[(crc ^ quint8(c)) & 0xFF]);
    return crc;
}

quint8 lrc(QByteArrayView data)
{
    quint8 sum = 0;
    for (const char c : data)
        sum = quint8(sum + quint8(c));
    // The two's complement of the byte sum, so data plus LRC add up to zero modulo 256: for bytes
    // 01 03 the sum is 4 and the LRC FC.
    return quint8(-sum);
}

int characterMicros(int baud, int dataBits, bool parity)
{
    const int bits = 1 + dataBits + (parity ? 1 : 0) + stopBits(parity); // start, data, parity, stop
    // Start, data, parity and stop bits, rounded up to whole microseconds: 9,600 bit/s with 8 data
    // bits and no parity gives 11 bits and 1,146 µs. A baud rate of zero or less falls back to
    // 1,000 µs.
    return baud > 0 ? int((1000000LL * bits + baud - 1) / baud) : 1000;
}

int silenceMicros(int baud, int dataBits, bool parity)
{
    if (baud > 19200)
        return 1750;
    // Three and a half characters, rounded half up: at 9,600 bit/s, 8 bits, no parity, (1,146 × 7
    // + 1) / 2 = 4,011 µs.
    return (characterMicros(baud, dataBits, parity) * 7 + 1) / 2;
}

LineTiming lineTiming(int baud, int dataBits, bool parity)
{
    LineTiming t;
    const int bits = 1 + dataBits + (parity ? 1 : 0) + stopBits(parity);
    // Same bit count, in nanoseconds and rounded up: 9,600 bit/s and 11 bits give 1,145,834 ns,
    // then t1.5 = 1,718,751 ns and t3.5 = 4,010,419 ns.
    t.characterNs = baud > 0 ? (1000000000LL * bits + baud - 1) / baud : 1000000;
    if (baud > 19200) {
        t.innerGapNs = 750000;
        t.silenceNs = 1750000;
    } else {
        t.innerGapNs = (t.characterNs * 3 + 1) / 2;
        t.silenceNs = (t.characterNs * 7 + 1) / 2;
    }
    return t;
}

int lineCharacters(Framing framing, qsizetype pduBytes)
{
    // RTU: address, PDU, CRC. ASCII: ':', address, PDU and LRC in hex, CR LF.
    return framing == Framing::Rtu ? int(pduBytes) + 3 : 2 * int(pduBytes) + 7;
}

qint64 exchangeNs(const LineTiming &t, Framing framing, qsizetype requestPdu, qsizetype answerPdu)
{
    // Both frames' characters and one t3.5: RTU at 9,600 bit/s, a 5-byte read request and a
    // 22-byte answer take 8 + 25 = 33 characters, 33 × 1,145,834 + 4,010,419 ≈ 41.8 ms.
    return t.characterNs * (lineCharacters(framing, requestPdu) + lineCharacters(framing, answerPdu)) + t.silenceNs;
}

int frameFaultMessage(FrameFault f)
{
    switch (f) {
    case FrameFault::None: return 0;
    case FrameFault::TooShort: return Text::FrameTooShort;
    case FrameFault::TooLong: return Text::FrameTooLong;
    case FrameFault::BadChecksum: return Text::FrameBadChecksum;
    case FrameFault::BadCharacter: return Text::FrameBadCharacter;
    case FrameFault::BadHeader: return Text::FrameBadHeader;
    case FrameFault::BadProtocol: return Text::FrameBadProtocol;
    case FrameFault::InnerGap: return Text::FrameInnerGap;
    }
    return 0;
}

Frame parseRtu(QByteArrayView bytes)
{
    Frame f;
    // Address, function and two CRC bytes are the least a frame can hold.
    if (bytes.size() < 4) {
        f.fault = FrameFault::TooShort;
        return f;
    }
    if (bytes.size() > kMaxRtuFrame) {
        f.fault = FrameFault::TooLong;
        return f;
    }
    const qsizetype body = bytes.size() - 2;
    // The CRC sits in the last two bytes, low byte first, and is checked over everything before
    // it; the PDU is what lies between address and CRC.
    const quint16 got = quint16(quint8(bytes[body]) | (quint8(bytes[body + 1]) << 8));
    if (crc16(bytes.first(body)) != got) {
        f.fault = FrameFault::BadChecksum;
        return f;
    }
    f.address = quint8(bytes[0]);
    f.pdu = bytes.sliced(1, body - 1).toByteArray();
    return f;
}

QByteArray buildRtu(quint8 address, QByteArrayView pdu, bool breakChecksum)
{
    QByteArray out;
    out.reserve(pdu.size() + 3);
    out.append(char(address));
    out.append(pdu.data(), pdu.size());
    quint16 crc = crc16(out);
    if (breakChecksum)
        crc ^= 0xFFFF;
    out.append(char(crc & 0xFF));
    out.append(char(crc >> 8));
    return out;
}

Frame parseAscii(QByteArrayView line)
{
    Frame f;
    if (line.size() > kMaxAsciiFrame) {
        f.fault = FrameFault::TooLong;
        return f;
    }
    // At least ':', six hex digits (address, function, LRC) and CR LF, with an even number of hex
    // digits; under nine characters counts as TooShort, any other mismatch as BadCharacter.
    if (line.size() < 1 + 6 + 2 || line[0] != ':' || !line.endsWith("\r\n") || (line.size() - 3) % 2 != 0) {
        f.fault = line.size() < 9 ? FrameFault::TooShort : FrameFault::BadCharacter;
        return f;
    }
    QByteArray raw;
    raw.reserve((line.size() - 3) / 2);
    for (qsizetype i = 1; i + 1 < line.size() - 2; i += 2) {
        const int hi = hexValue(line[i]);
        const int lo = hexValue(line[i + 1]);
        if (hi < 0 || lo < 0) {
            f.fault = FrameFault::BadCharacter;
            return f;
        }
        raw.append(char((hi << 4) | lo));
    }
    // Address, function and LRC at least.
    if (raw.size() < 3) {
        f.fault = FrameFault::TooShort;
        return f;
    }
    // The LRC covers address and PDU and is the last decoded byte, which the PDU slice then leaves
    // out.
    if (lrc(QByteArrayView(raw).first(raw.size() - 1)) != quint8(raw.back())) {
        f.fault = FrameFault::BadChecksum;
        return f;
    }
    f.address = quint8(raw[0]);
    f.pdu = raw.sliced(1, raw.size() - 2);
    return f;
}

QByteArray buildAscii(quint8 address, QByteArrayView pdu, bool breakChecksum)
{
    QByteArray raw;
    raw.append(char(address));
    raw.append(pdu.data(), pdu.size());
    quint8 check = lrc(raw);
    if (breakChecksum)
        check = quint8(check + 1);
    raw.append(char(check));
    QByteArray out;
    out.reserve(2 * raw.size() + 3);
    out.append(':');
    for (const char c : raw)
        appendHex(out, quint8(c));
    out.append("\r\n");
    return out;
}

// Yields one piece per call, so callers loop until None, which also means more bytes are needed.
// With "xx:01:0103…\r\n" buffered, "xx" is discarded, ":01" comes out as Dropped, and the next
// call returns the frame up to and with LF.
AsciiSplitter::Piece AsciiSplitter::next()
{
    Piece p;
    const qsizetype start = buffer_.indexOf(':');
    if (start < 0) {
        buffer_.clear();
        return p;
    }
    if (start > 0)
        buffer_.remove(0, start);
    // A second ':' before the line end starts a new frame: the first was cut.
    const qsizetype restart = buffer_.indexOf(':', 1);
    const qsizetype lf = buffer_.indexOf('\n');
    if (restart > 0 && (lf < 0 || restart < lf)) {
        p.kind = Piece::Dropped;
        p.bytes = buffer_.left(restart);
        buffer_.remove(0, restart);
        return p;
    }
    if (lf < 0) {
        // Without an LF the partial frame is kept unless it already outgrows any ASCII frame; then
        // all of it is dropped at once.
        if (buffer_.size() > kMaxAsciiFrame) {
            p.kind = Piece::Dropped;
            p.bytes = buffer_;
            buffer_.clear();
        }
        return p;
    }
    p.kind = Piece::Frame;
    p.bytes = buffer_.left(lf + 1);
    buffer_.remove(0, lf + 1);
    return p;
}

qsizetype mbapLength(QByteArrayView s)
{
    if (s.size() < kMbapHeader)
        return 0;
    // Bytes 4 and 5 hold the big-endian length of what follows the six-byte prefix: length 6 means
    // unit plus a 5-byte PDU, 12 bytes in all. Under 2 leaves no function byte; over 254 exceeds
    // the largest PDU.
    const quint16 length = quint16((quint8(s[4]) << 8) | quint8(s[5]));
    // The length counts the unit identifier and the PDU.
    if (length < 2 || length > kMaxPdu + 1)
        return -1;
    const qsizetype whole = 6 + length;
    return s.size() >= whole ? whole : 0;
}

Frame parseMbap(QByteArrayView frame)
{
    Frame f;
    if (frame.size() < kMbapHeader + 1) {
        f.fault = FrameFault::TooShort;
        return f;
    }
    // The transaction is read before the protocol check, so a BadProtocol frame still carries its
    // transaction number.
    f.transaction = quint16((quint8(frame[0]) << 8) | quint8(frame[1]));
    if (frame[2] != 0 || frame[3] != 0) {
        f.fault = FrameFault::BadProtocol;
        return f;
    }
    f.address = quint8(frame[6]);
    f.pdu = frame.sliced(kMbapHeader).toByteArray();
    return f;
}

QByteArray buildMbap(quint16 transaction, quint8 unit, QByteArrayView pdu)
{
    QByteArray out;
    out.reserve(kMbapHeader + pdu.size());
    // The length counts the unit identifier with the PDU; the protocol identifier is always
    // written as zero.
    const quint16 length = quint16(pdu.size() + 1);
    const char header[kMbapHeader] = {char(transaction >> 8), char(transaction & 0xFF), 0, 0,
                                      char(length >> 8), char(length & 0xFF), char(unit)};
    out.append(header, kMbapHeader);
    out.append(pdu.data(), pdu.size());
    return out;
}

} // namespace ru::modbus
