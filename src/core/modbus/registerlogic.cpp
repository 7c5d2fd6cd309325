/*
 * Answers Modbus request PDUs from a slave map and the slave's byte buffers. A mapped read
 * register is built from two input bytes, high byte first; a written register is spread over the
 * output bytes of every one of its write rows and also kept in lastWritten so it can be read back.
 * buildIndex must run on the map, and reset on the state, before handleRequest is called, because
 * both index their per-register tables directly by address. handleRequest checks length, quantity,
 * range and mapping before it changes anything, so a refused request leaves the state as it was.
 */
#include "core/modbus/registerlogic.h"

#include "core/access/maplist.h"

#include <algorithm>

namespace ru::modbus {

namespace {

Answer exception(quint8 function, quint8 code, Reason reason, quint16 reg = 0)
{
    Answer a;
    a.pdu.reserve(2);
    // Setting the high bit marks an exception: a refused 03 answers 0x83 followed by the code.
    a.pdu.append(char(function | 0x80));
    a.pdu.append(char(code));
    a.exception = code;
    a.reason = reason;
    a.faultRegister = reg;
    return a;
}

quint8 byteAt(const QByteArray &bytes, quint16 number)
{
    // Byte numbers count from 1; 0 and numbers past the end hold nothing.
    if (number == 0 || number > bytes.size())
        return 0;
    return quint8(bytes[number - 1]);
}

void storeByte(QByteArray &bytes, quint16 number, quint8 value)
{
    // Uses the same 1-based rule as byteAt: a store to byte 0 or past the end is dropped, so a row
    // with only one byte number stores only that half.
    if (number != 0 && number <= bytes.size())
        bytes[number - 1] = char(value);
}

bool readable(const SlaveMap &map, quint16 reg, const Options &o)
{
    // A write row alone makes a register readable only under readBackWrites, where its last
    // written value is returned.
    return map.readIndex[reg] >= 0 || (o.readBackWrites && map.writeIndex[reg] >= 0);
}

// The first register of [start, start + count) that `ok` refuses, if any.
template <typename Ok>
std::optional<quint16> firstRefused(quint16 start, int count, Ok &&ok)
{
    for (int i = 0; i < count; ++i)
        if (!ok(quint16(start + i)))
            return quint16(start + i);
    return std::nullopt;
}

void writeRegister(const SlaveMap &map, SlaveState &state, quint16 reg, quint16 value)
{
    // The scan starts at the register's first write row, goes to the end of the list and skips
    // other addresses, so every row of the register gets the value; 0x1234 stores 0x12 at a row's
    // high byte and 0x34 at its low byte.
    state.lastWritten[reg] = value;
    for (qint32 i = map.writeIndex[reg]; i >= 0 && size_t(i) < map.writeList.size(); ++i) {
        const MapRow &r = map.writeList[size_t(i)];
        if (r.address != reg)
            continue;
        storeByte(state.outputs, r.high, quint8(value >> 8));
        storeByte(state.outputs, r.low, quint8(value & 0xFF));
    }
}

quint16 readRegister(const SlaveMap &map, const SlaveState &state, quint16 reg)
{
    const qint32 i = map.readIndex[reg];
    if (i >= 0) {
        const MapRow &r = map.readList[size_t(i)];
        return quint16((byteAt(state.inputs, r.high) << 8) | byteAt(state.inputs, r.low));
    }
    // Without a read row the last written value is returned; registerValue calls this only after
    // readable has agreed.
    return state.lastWritten[reg];
}

// Appends the byte count and the values of [start, start + count); the
// first register that cannot be read stops it (the caller then answers an
// exception instead). Checking and reading in one pass keeps the common
// full-block poll to one walk over the index.
std::optional<quint16> appendRegisters(const SlaveMap &map, const SlaveState &state, const Options &o,
                                       QByteArray &out, quint16 start, int count, quint16 alsoStart = 0,
                                       int alsoCount = 0)
{
    // The byte count comes first and the buffer grows once. On an unreadable register the
    // half-filled buffer is left as it is; the 03/04 caller then answers an exception in its
    // place.
    out.append(char(2 * count));
    const qsizetype at = out.size();
    out.resize(at + 2 * count);
    uchar *p = reinterpret_cast<uchar *>(out.data()) + at;
    const auto *in = reinterpret_cast<const uchar *>(state.inputs.constData());
    const quint32 inputs = quint32(state.inputs.size());
    for (int i = 0; i < count; ++i) {
        const quint16 reg = quint16(start + i);
        const qint32 row = map.readIndex[reg];
        quint16 v;
        if (row >= 0) {
            const MapRow &r = map.readList[size_t(row)];
            // byteAt's rule, written inline: a zero or out-of-range byte number reads as 0.
            const quint8 hi = r.high && r.high <= inputs ? in[r.high - 1] : 0;
            const quint8 lo = r.low && r.low <= inputs ? in[r.low - 1] : 0;
            v = quint16((hi << 8) | lo);
        } else if (o.readBackWrites && (map.writeIndex[reg] >= 0 || (reg >= alsoStart && int(reg) < int(alsoStart) + alsoCount))) {
            v = state.lastWritten[reg];
        } else {
            return reg;
        }
        p[2 * i] = uchar(v >> 8);
        p[2 * i + 1] = uchar(v & 0xFF);
    }
    return std::nullopt;
}

} // namespace

void SlaveMap::buildIndex()
{
    // Write rows of one register are found by scanning on from its first row;
    // keeping each list's rows of a register together is not needed, so the
    // scan checks addresses (lists are at most a few hundred rows).
    readIndex.assign(kRegisters, -1);
    writeIndex.assign(kRegisters, -1);
    // Walking backwards leaves each address pointing at its first row, the one readRegister reads
    // and writeRegister starts its scan from.
    for (size_t i = readList.size(); i-- > 0;)
        readIndex[readList[i].address] = qint32(i);
    for (size_t i = writeList.size(); i-- > 0;)
        writeIndex[writeList[i].address] = qint32(i);
}

void SlaveState::reset(const SlaveMap &map)
{
    // A negative byte count in the map gives an empty buffer; every register starts at 0 for
    // read-back.
    inputs = QByteArray(qMax(0, map.inputBytes), '\0');
    outputs = QByteArray(qMax(0, map.outputBytes), '\0');
    lastWritten.assign(kRegisters, 0);
}

Answer handleRequest(const SlaveMap &map, SlaveState &state, QByteArrayView pdu, const Options &o)
{
    if (pdu.isEmpty()) {
        Answer a;
        a.reason = Reason::EmptyRequest;
        return a;
    }
    const auto *d = reinterpret_cast<const uchar *>(pdu.data());
    const qsizetype n = pdu.size();
    const quint8 fn = d[0];
    switch (fn) {
    case 0x03:
    case 0x04: {
        // A 03/04 PDU is exactly the function, a 16-bit start and a 16-bit count. The sum of start
        // and count is taken in int, so a block that runs past the last register is refused and
        // does not wrap around.
        if (n != 5)
            return exception(fn, IllegalDataValue, Reason::BadLength);
        const quint16 start = be16(d + 1);
        const quint16 count = be16(d + 3);
        if (count < 1 || count > kMaxRead)
            return exception(fn, IllegalDataValue, Reason::BadQuantity);
        if (int(start) + count > kRegisters)
            return exception(fn, IllegalDataAddress, Reason::BeyondLastRegister, start);
        Answer a;
        a.pdu.reserve(2 + 2 * count);
        a.pdu.append(char(fn));
        if (auto bad = appendRegisters(map, state, o, a.pdu, start, count))
            return exception(fn, IllegalDataAddress, Reason::Unmapped, *bad);
        return a;
    }
    case 0x06: {
        if (n != 5)
            return exception(fn, IllegalDataValue, Reason::BadLength);
        const quint16 reg = be16(d + 1);
        // A 06 needs a write row; a register that is only in the read list is refused even under
        // readBackWrites.
        if (map.writeIndex[reg] < 0)
            return exception(fn, IllegalDataAddress, Reason::Unmapped, reg);
        writeRegister(map, state, reg, be16(d + 3));
        Answer a;
        a.pdu = pdu.toByteArray();
        a.wrote = true;
        return a;
    }
    case 0x10: {
        if (n < 6)
            return exception(fn, IllegalDataValue, Reason::BadLength);
        const quint16 start = be16(d + 1);
        const quint16 count = be16(d + 3);
        const quint8 bytes = d[5];
        if (count < 1 || count > kMaxWrite)
            return exception(fn, IllegalDataValue, Reason::BadQuantity);
        // Example: count 2 needs a byte count of 4 and a PDU of 10 bytes.
        if (bytes != 2 * count || n != 6 + bytes)
            return exception(fn, IllegalDataValue, Reason::BadByteCount);
        if (int(start) + count > kRegisters)
            return exception(fn, IllegalDataAddress, Reason::BeyondLastRegister, start);
        // Every register is checked before any is written, so a range that is only partly mapped
        // changes nothing.
        if (auto bad = firstRefused(start, count, [&](quint16 r) { return map.writeIndex[r] >= 0; }))
            return exception(fn, IllegalDataAddress, Reason::Unmapped, *bad);
        for (int i = 0; i < count; ++i)
            writeRegister(map, state, quint16(start + i), be16(d + 6 + 2 * i));
        Answer a;
        // The answer repeats the function, the start and the count.
        a.pdu = pdu.first(5).toByteArray();
        a.wrote = true;
        return a;
    }
    case 0x17: {
        // Layout: function, read start, read count, write start, write count, a byte count at
        // offset 9, and values from offset 10.
        if (n < 10)
            return exception(fn, IllegalDataValue, Reason::BadLength);
        const quint16 readStart = be16(d + 1);
        const quint16 readCount = be16(d + 3);
        const quint16 writeStart = be16(d + 5);
        const quint16 writeCount = be16(d + 7);
        const quint8 bytes = d[9];
        if (readCount < 1 || readCount > kMaxRead || writeCount < 1 || writeCount > kMaxReadWriteWrite)
            return exception(fn, IllegalDataValue, Reason::BadQuantity);
        if (bytes != 2 * writeCount || n != 10 + bytes)
            return exception(fn, IllegalDataValue, Reason::BadByteCount);
        if (int(readStart) + readCount > kRegisters)
            return exception(fn, IllegalDataAddress, Reason::BeyondLastRegister, readStart);
        if (int(writeStart) + writeCount > kRegisters)
            return exception(fn, IllegalDataAddress, Reason::BeyondLastRegister, writeStart);
        if (auto bad = firstRefused(writeStart, writeCount, [&](quint16 r) { return map.writeIndex[r] >= 0; }))
            return exception(fn, IllegalDataAddress, Reason::Unmapped, *bad);
        // The write comes first, so a register written and read back in one
        // request answers its new value. The read is checked before anything
        // is written: a refused request changes nothing.
        auto readOk = [&](quint16 r) {
            return readable(map, r, o) || (o.readBackWrites && r >= writeStart && r < writeStart + writeCount);
        };
        if (auto bad = firstRefused(readStart, readCount, readOk))
            return exception(fn, IllegalDataAddress, Reason::Unmapped, *bad);
        for (int i = 0; i < writeCount; ++i)
            writeRegister(map, state, quint16(writeStart + i), be16(d + 10 + 2 * i));
        Answer a;
        a.pdu.reserve(2 + 2 * readCount);
        a.pdu.append(char(fn));
        // Its result goes unchecked because readOk has already accepted every register with the
        // same write range.
        appendRegisters(map, state, o, a.pdu, readStart, readCount, writeStart, writeCount);
        a.wrote = true;
        return a;
    }
    default:
        return exception(fn, IllegalFunction, Reason::UnknownFunction);
    }
}

std::optional<quint16> registerValue(const SlaveMap &map, const SlaveState &state, quint16 address, const Options &o)
{
    // Follows the rule of a one-register 03 without building a PDU; nullopt means such a request
    // would be refused.
    if (!readable(map, address, o))
        return std::nullopt;
    return readRegister(map, state, address);
}

void setReadRow(const MapRow &row, SlaveState &state, quint16 value)
{
    // A later read returns the value only if this row is its register's first read row.
    storeByte(state.inputs, row.high, quint8(value >> 8));
    storeByte(state.inputs, row.low, quint8(value & 0xFF));
}

// Sorts, drops duplicates and extends the last block while the next address follows it and the
// block is shorter than `most`: 5, 6, 7, 9 with most 2 gives {5,2}, {7,1}, {9,1}, the same cut
// that addBlocks makes.
std::vector<RegisterBlock> registerBlocks(const std::vector<MapRow> &rows, int most)
{
    std::vector<quint16> addresses;
    addresses.reserve(rows.size());
    for (const MapRow &r : rows)
        addresses.push_back(r.address);
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    std::vector<RegisterBlock> blocks;
    for (const quint16 a : addresses) {
        if (!blocks.empty() && blocks.back().first + blocks.back().count == a && blocks.back().count < most)
            ++blocks.back().count;
        else
            blocks.push_back({a, 1});
    }
    return blocks;
}

} // namespace ru::modbus
