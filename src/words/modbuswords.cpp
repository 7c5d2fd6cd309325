/*
 * Describes Modbus traffic for the virtual converter's request log: a request's function,
 * registers and 4xxxx reference, an answer's values or exception with its reason, the bytes each
 * touched register maps to, and the checks' faults in what the slave serves. Functions 0x03, 0x04,
 * 0x06, 0x10 and 0x17 get details; any other code is named only. Register numbers and values are
 * read big-endian through be16 at fixed offsets after the function code.
 */
#include "words/modbuswords.h"

#include "core/configuration/check.h"
#include "core/lang/faulttext.h"
#include "core/lang/stringtable.h"
#include "core/lang/texts.h"
#include "words/checkwords.h"

namespace ru::modbus {

QString functionName(quint8 function, const StringTable &lang)
{
    // The exception bit is how an answer says "exception", never a request's
    // function: named as what it is.
    if (function & 0x80)
        return lang.text(Text::ModbusExceptionOf).arg(functionName(function & 0x7F, lang));
    // Codes not listed fall back to the unknown text with the code in decimal.
    switch (function) {
    case 0x03: return lang.text(Text::ModbusReadHolding);
    case 0x04: return lang.text(Text::ModbusReadInput);
    case 0x06: return lang.text(Text::ModbusWriteSingle);
    case 0x10: return lang.text(Text::ModbusWriteMultiple);
    case 0x17: return lang.text(Text::ModbusReadWriteMultiple);
    default: return lang.text(Text::ModbusUnknownFunction).arg(function);
    }
}

QString describeRequest(QByteArrayView pdu, const StringTable &lang)
{
    if (pdu.isEmpty())
        return lang.text(Text::ModbusEmptyRequest);
    const auto *d = reinterpret_cast<const uchar *>(pdu.data());
    const qsizetype n = pdu.size();
    const quint8 fn = d[0];
    // The code follows the name as two hex digits, e.g. 0x06 shows as "06".
    const QString name = QStringLiteral("%1 (%2)").arg(functionName(fn, lang)).arg(fn, 2, 16, QLatin1Char('0'));
    // The 1-based "4xxxx" reference many SCADA tools show beside the address.
    auto span = [&lang](quint16 start, quint16 count) {
        // The reference adds 1 to the 0-based start and pads it to four digits, so start 99 gives
        // "40100".
        const QString reference = QStringLiteral("4%1").arg(start + 1, 4, 10, QLatin1Char('0'));
        return count == 1 ? lang.text(Text::ModbusOneRegister).arg(start).arg(reference)
                          : lang.text(Text::ModbusRegisters).arg(count).arg(start).arg(reference);
    };
    switch (fn) {
    case 0x03:
    case 0x04:
        // Read requests must be exactly five bytes: code, start, count; any other length is
        // reported as malformed with its size.
        if (n == 5)
            return name + QStringLiteral(": ") + span(be16(d + 1), be16(d + 3));
        break;
    case 0x06:
        if (n == 5)
            return name + QStringLiteral(": ") + span(be16(d + 1), 1) + QStringLiteral(" = %1").arg(be16(d + 3));
        break;
    case 0x10:
        // Write Multiple needs at least code, start, count and byte count; its data bytes are not
        // looked at.
        if (n >= 6)
            return name + QStringLiteral(": ") + span(be16(d + 1), be16(d + 3));
        break;
    case 0x17:
        // Read-write needs ten bytes for both spans: read start and count, then write start and
        // count.
        if (n >= 10)
            return name + QStringLiteral(": ")
                   + lang.text(Text::ModbusReadThenWrite).arg(span(be16(d + 1), be16(d + 3)), span(be16(d + 5), be16(d + 7)));
        break;
    default:
        return name;
    }
    return lang.text(Text::ModbusMalformed).arg(name).arg(n);
}

QString reasonText(const Answer &a, const StringTable &lang)
{
    switch (a.reason) {
    case Reason::None: return {};
    case Reason::EmptyRequest: return lang.text(Text::ModbusEmptyRequest);
    case Reason::UnknownFunction: return lang.text(Text::ModbusNotServed);
    case Reason::BadLength: return lang.text(Text::ModbusBadLength);
    case Reason::BadQuantity: return lang.text(Text::ModbusBadQuantity);
    case Reason::BadByteCount: return lang.text(Text::ModbusBadByteCount);
    case Reason::BeyondLastRegister: return lang.text(Text::ModbusPastLastRegister);
    case Reason::Unmapped: return lang.text(Text::ModbusUnmapped).arg(a.faultRegister);
    }
    return {};
}

QString describeAnswer(const Answer &a, const StringTable &lang)
{
    if (a.pdu.isEmpty())
        return lang.text(Text::ModbusNoAnswer);
    if (a.exception)
        return lang.text(Text::ModbusException).arg(QStringLiteral("%1").arg(a.exception, 2, 16, QLatin1Char('0')), reasonText(a, lang));
    const auto *d = reinterpret_cast<const uchar *>(a.pdu.constData());
    // Read answers hold code, byte count, then registers from byte 2; at most eight values are
    // listed, then "…", while the count covers all.
    if ((d[0] == 0x03 || d[0] == 0x04 || d[0] == 0x17) && a.pdu.size() >= 2) {
        QStringList values;
        for (qsizetype i = 2; i + 1 < a.pdu.size() && values.size() < 8; i += 2)
            values << QString::number(be16(d + i));
        if ((a.pdu.size() - 2) / 2 > 8)
            values << QStringLiteral("…");
        return lang.text(Text::ModbusValues).arg((a.pdu.size() - 2) / 2).arg(values.join(u' '));
    }
    // Any other answer without an exception is reported as written.
    return lang.text(Text::ModbusWritten);
}

QStringList describeMapping(const SlaveMap &map, QByteArrayView pdu, const StringTable &lang, int limit)
{
    QStringList out;
    // Needs at least code, start and count, and a map with a read index; otherwise no lines.
    if (pdu.size() < 5 || map.readIndex.empty())
        return out;
    const auto *d = reinterpret_cast<const uchar *>(pdu.data());
    auto bytePair = [&lang](MapList list, const MapRow &r) {
        auto one = [&lang](quint16 b) { return b ? QString::number(b) : lang.text(Text::ModbusNoByte); };
        return lang.text(list == MapList::Write ? Text::ModbusOutputBytes : Text::ModbusInputBytes)
            .arg(one(r.high), one(r.low));
    };
    auto add = [&](quint16 reg, MapList list) {
        const bool write = list == MapList::Write;
        // At the limit one "…" is added and later registers stop; limit 8 gives eight lines and
        // "…".
        if (out.size() == limit) {
            out << QStringLiteral("…");
            return false;
        }
        if (out.size() > limit)
            return false;
        const qint32 i = write ? map.writeIndex[reg] : map.readIndex[reg];
        if (i < 0) {
            // A read of a register with no read row but a write row says it reads the last written
            // value.
            const qint32 w = map.writeIndex[reg];
            if (!write && w >= 0)
                out << lang.text(Text::ModbusReadsLastWritten).arg(reg);
            else
                out << lang.text(Text::ModbusNotMapped).arg(reg);
        } else {
            const MapRow &r = map.rows(list)[size_t(i)];
            out << lang.text(write ? Text::ModbusWritesTo : Text::ModbusReadsFrom).arg(QString::number(reg), bytePair(list, r));
        }
        return true;
    };
    auto range = [&](quint16 start, int count, MapList list) {
        // Counts are capped by each function's maximum and by the register range, so a span past
        // the end lists only registers that exist.
        for (int k = 0; k < count && int(start) + k < kRegisters; ++k)
            if (!add(quint16(start + k), list))
                return;
    };
    switch (d[0]) {
    case 0x03:
    case 0x04: range(be16(d + 1), qMin<int>(be16(d + 3), kMaxRead), MapList::Read); break;
    case 0x06: range(be16(d + 1), 1, MapList::Write); break;
    case 0x10: range(be16(d + 1), qMin<int>(be16(d + 3), kMaxWrite), MapList::Write); break;
    case 0x17:
        if (pdu.size() >= 10) {
            // For read-write the write span is listed before the read span.
            range(be16(d + 5), qMin<int>(be16(d + 7), kMaxReadWriteWrite), MapList::Write);
            range(be16(d + 1), qMin<int>(be16(d + 3), kMaxRead), MapList::Read);
        }
        break;
    default: break;
    }
    return out;
}

QStringList slaveFaults(const SlaveSource &source, const StringTable &lang)
{
    // Check faults are worded in the chosen language and prefixed by their file; bank faults
    // follow, prefixed by the source's origin.
    QStringList lines;
    for (const CheckFault &f : source.checkFaults)
        lines << QStringLiteral("%1: %2").arg(f.file, checkFaultText(lang, f));
    // A bank file's own faults in the built-in English, as ever.
    for (const Fault &f : source.bankFaults)
        lines << QStringLiteral("%1: %2").arg(source.origin, builtinFaultText(f));
    return lines;
}

} // namespace ru::modbus
