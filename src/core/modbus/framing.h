#pragma once
// The three Modbus framings as pure code: RTU (CRC-16, frames told apart by
// line silence, which the transport measures), ASCII (":" hex LRC CR LF) and
// TCP (MBAP header). The existing Modbus libraries serve neither ASCII nor
// deliberately broken answers, so the framing is the program's own.
#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include "core/modbus/registerlogic.h"

namespace ru::modbus {

inline constexpr int kMaxPdu = 253;
inline constexpr int kMaxRtuFrame = 256;   // address + PDU + CRC
inline constexpr int kMaxAsciiFrame = 513; // ':' + 2 * 255 hex + CR LF
inline constexpr int kMbapHeader = 7;

quint16 crc16(QByteArrayView data);
quint8 lrc(QByteArrayView data);

// One stop bit with parity, two without, so every character is 11 bits
// long with 8 data bits, as Modbus on a serial line asks.
inline int stopBits(bool parity) { return parity ? 1 : 2; }
// t3.5: the silence that ends an RTU frame, in microseconds. Above 19,200
// bit/s the line uses the fixed 1,750 µs.
int silenceMicros(int baud, int dataBits, bool parity);
// Time one character takes on the line, in microseconds.
int characterMicros(int baud, int dataBits, bool parity);

// The line's times in nanoseconds: one character, the longest gap allowed
// inside a frame (t1.5) and the silence that ends one (t3.5); above 19,200
// bit/s the fixed 750 µs and 1,750 µs.
struct LineTiming {
    qint64 characterNs = 0;
    qint64 innerGapNs = 0;
    qint64 silenceNs = 0;
};
LineTiming lineTiming(int baud, int dataBits, bool parity);

// Characters a frame of `pduBytes` of PDU takes on the line.
int lineCharacters(Framing framing, qsizetype pduBytes);
// A request and its answer on the line: both frames and the silence
// between them (t3.5).
qint64 exchangeNs(const LineTiming &t, Framing framing, qsizetype requestPdu, qsizetype answerPdu);

enum class FrameFault { None,
                        TooShort,
                        TooLong,
                        BadChecksum,
                        BadCharacter,
                        BadHeader,
                        BadProtocol,
                        InnerGap };
// The number of the text that says what the frame lacks, 0 for None.
int frameFaultMessage(FrameFault f);

struct Frame {
    FrameFault fault = FrameFault::None;
    quint8 address = 0; // slave address or unit identifier
    QByteArray pdu;
    quint16 transaction = 0; // TCP only
};

// One RTU frame as it stood between two silences.
Frame parseRtu(QByteArrayView bytes);
// `breakChecksum` sends a CRC that does not fit, for fault injection.
QByteArray buildRtu(quint8 address, QByteArrayView pdu, bool breakChecksum = false);

// One ASCII frame from ':' up to and with CR LF.
Frame parseAscii(QByteArrayView line);
QByteArray buildAscii(quint8 address, QByteArrayView pdu, bool breakChecksum = false);

// Splits ASCII frames off a stream: everything before a ':' is noise, a ':'
// inside a frame starts it afresh, a frame longer than kMaxAsciiFrame is
// dropped.
class AsciiSplitter {
public:
    struct Piece {
        enum Kind { None,
                    Frame,
                    Dropped } kind
            = None;
        QByteArray bytes;
    };
    void feed(QByteArrayView bytes) { buffer_.append(bytes.data(), bytes.size()); }
    Piece next();
    bool holdsPartFrame() const { return !buffer_.isEmpty(); }
    void clear() { buffer_.clear(); }

private:
    QByteArray buffer_;
};

// Modbus TCP: a whole MBAP request at the front of `stream`.
// Returns the bytes it takes (0: not complete yet; -1: the stream cannot be
// read any further, a length no Modbus request has). A protocol identifier
// other than 0 is framed by its length and refused by parseMbap alone, so
// the connection survives it.
qsizetype mbapLength(QByteArrayView stream);
Frame parseMbap(QByteArrayView frame);
QByteArray buildMbap(quint16 transaction, quint8 unit, QByteArrayView pdu);

} // namespace ru::modbus
