#pragma once
// The converter's Modbus slave as one pure function: a request PDU and the
// DeviceNet byte state in, the answer PDU out. No I/O, no clock, so the
// transports, the tests and the fuzzer all drive the very same code.
#include "core/access/maplist.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace ru::modbus {

// The registers a slave addresses, and how many one request may read or
// write (the read-and-write function's write part carries fewer).
inline constexpr int kRegisters = 65536;
inline constexpr int kMaxRead = 125;
inline constexpr int kMaxWrite = 123;
inline constexpr int kMaxReadWriteWrite = 121;

// A register value as the wire carries it, high byte first.
inline quint16 be16(const uchar *p)
{
    return quint16((p[0] << 8) | p[1]);
}

// One row of an access list: register Address ties its high byte to
// DeviceNet byte `high` and its low byte to byte `low` (1-based; 0: none).
struct MapRow {
    quint16 address = 0;
    quint16 high = 0;
    quint16 low = 0;
    QString mnemonic;
};

enum class Framing { Rtu,
                     Ascii };
enum class Parity { None,
                    Even,
                    Odd };
// The parity's item in the communication parameters' Ser_Par list.
constexpr int parityItem(Parity p)
{
    return p == Parity::None ? 0 : p == Parity::Even ? 1
                                                     : 2;
}

// What a configuration (or its bank files) makes of the slave.
struct SlaveMap {
    int inputBytes = 0;  // DN_NB_IN
    int outputBytes = 0; // DN_NB_OUT
    std::vector<MapRow> readList;
    std::vector<MapRow> writeList;
    std::vector<MapRow> &rows(MapList l) { return l == MapList::Read ? readList : writeList; }
    const std::vector<MapRow> &rows(MapList l) const { return l == MapList::Read ? readList : writeList; }
    quint8 slaveId = 1;
    Framing framing = Framing::Rtu;
    int baud = 115200;
    Parity parity = Parity::None;
    int dataBits = 8;

    // Register → first row of each list holding it (-1: none). A register
    // listed twice reads from its first row; a write stores into every row.
    std::vector<qint32> readIndex;
    std::vector<qint32> writeIndex;
    void buildIndex();
};

struct Options {
    bool readBackWrites = false; // 03/04 of a write-only register answers its last written value
};

// The DeviceNet side and what the Modbus side last wrote.
struct SlaveState {
    QByteArray inputs;                // DN_NB_IN bytes, set by the engineer
    QByteArray outputs;               // DN_NB_OUT bytes, changed by Modbus writes
    std::vector<quint16> lastWritten; // by register, for read-back
    void reset(const SlaveMap &map);
};

enum Exception : quint8 {
    IllegalFunction = 0x01,
    IllegalDataAddress = 0x02,
    IllegalDataValue = 0x03,
    SlaveDeviceFailure = 0x04,
    GatewayTargetFailed = 0x0B, // the gateway's target device did not answer
};

enum class Reason {
    None,
    EmptyRequest,
    UnknownFunction,
    BadLength,          // the PDU's length does not fit its function
    BadQuantity,        // outside 1–125 (read), 1–123 (16), 1–121 (23 write)
    BadByteCount,       // the byte count does not match the quantity
    BeyondLastRegister, // start + quantity passes 65535
    Unmapped,           // a register of the request is in no list that serves it
};

struct Answer {
    QByteArray pdu;       // function code + data; empty: nothing to answer
    quint8 exception = 0; // non-zero when pdu is an exception answer
    Reason reason = Reason::None;
    quint16 faultRegister = 0; // the first unmapped register, for Unmapped
    bool wrote = false;        // output bytes may have changed
};

// Serves one request. `pdu` is function code and data, without address or
// checksum. Writes change `state`; nothing else is touched.
Answer handleRequest(const SlaveMap &map, SlaveState &state, QByteArrayView pdu, const Options &options);

// The value register `address` reads now (read list, else read-back), if any.
std::optional<quint16> registerValue(const SlaveMap &map, const SlaveState &state, quint16 address,
                                     const Options &options);
// Sets the two input bytes of a read-list row to `value`.
void setReadRow(const MapRow &row, SlaveState &state, quint16 value);

// Runs of consecutive registers of a list, at most `most` long: what one
// request each reads (125) or writes (123) of it.
struct RegisterBlock {
    quint16 first = 0;
    int count = 0;
};
std::vector<RegisterBlock> registerBlocks(const std::vector<MapRow> &rows, int most);

} // namespace ru::modbus
