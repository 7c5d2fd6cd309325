/*
 * Decodes the bytes of a bank file into a BankDescription of headings, named fields, table rows
 * and faults. describeBank picks the layout by size alone: exactly kBank2Size bytes goes to
 * describeBank2; otherwise bank1Fault checks the header and lengths, and only a fault of no kind
 * lets describeBank1 read the file, else notBank carries the reason. Both readers append lines and
 * fields together through put, heading and putRow, so each Field or Row line holds the count of
 * fields at the moment it was added. Neither reader checks offsets itself: they depend on the size
 * checks made first.
 */
#include "core/image/bankdecode.h"

#include "core/image/configimage.h"
#include "core/image/parameterblock.h"
#include "core/pargen/parameters.h"
#include "core/lang/texts.h"

#include <QStringBuilder>
#include <QtEndian>

namespace ru {

namespace {

// The array's bytes as unsigned, as the little-endian helpers take them; valid only while `d` is
// unchanged.
const uchar *bytesOf(const QByteArray &d)
{
    return reinterpret_cast<const uchar *>(d.constData());
}

// The little-endian 16-bit word starting at byte `at`, so bytes 0x34 0x12 read as 0x1234; the
// caller ensures at + 2 does not pass the end.
quint16 u16At(const QByteArray &d, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytesOf(d) + at);
}

// The little-endian 32-bit word starting at byte `at`; the caller ensures four bytes remain.
quint32 u32At(const QByteArray &d, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytesOf(d) + at);
}

// One named value: a line and a field.
void put(BankDescription &r, const QString &name, const QString &value, const Phrase &meaning = {}, int label = 0)
{
    // The line takes fields.size() before the append, so its index points at the field added next.
    r.lines.append({BankLine::Kind::Field, {}, r.fields.size(), 0});
    r.fields.append({name, value, meaning, label, 0});
}

void heading(BankDescription &r, Phrase p)
{
    // A heading refers to no field, so its index and row stay 0.
    r.lines.append({BankLine::Kind::Heading, std::move(p), 0, 0});
}

Phrase pick(qint64 index, const QStringList &items)
{
    // A negative index or one at or past the list's end gives BankNotListed rather than reading
    // outside the list.
    if (index >= 0 && index < items.size())
        return Phrase::name(items[index]);
    return Phrase(Text::BankNotListed);
}

// An item of a list parameter as the windows show it: words have texts of
// their own, names stand as they are.
Phrase item(const ParGenParameter &param, qint64 index)
{
    const QStringList items = param.items();
    // With itemText set, item i is the text itemText + i, so the list's words must have
    // consecutive texts; an itemText of 500 and index 2 give text 502.
    if (param.itemText > 0 && index >= 0 && index < items.size())
        return Phrase(param.itemText + int(index));
    return pick(index, items);
}

// One value of bank.bin's parameter section, by the parameter it comes from.
void describeBank1Value(BankDescription &r, const ParGenParameter &param, int v)
{
    // The value is always shown as its number; the meaning beside it depends on which bank value
    // the parameter feeds.
    const QString value = QString::number(v);
    const QString name = QLatin1String(param.element);
    switch (param.bank) {
    case BankValue::SerialBaud:
    {
        const QStringList rates = param.items();
        // The value comes from an unsigned byte or word, so it is never negative; an index inside
        // the list gets " bit/s" appended, one past it falls to pick and BankNotListed.
        put(r, name, value, v < rates.size() ? Phrase::name(rates[v] + QStringLiteral(" bit/s")) : pick(v, rates));
        return;
    }
    case BankValue::SerialInterface:
        // The byte is the device's RS232 flag, the reverse of the list's order.
        put(r, QStringLiteral("serial interface"), value,
            v <= 1 ? Phrase::name(param.items()[1 - v]) : Phrase(Text::BankNotZeroOrOne), Text::BankSerialInterface);
        // Only bytes above 1 are faults; 0 and 1 each name an item of the list.
        if (v > 1)
            r.faults += Fault(FaultKind::BankSerialInterfaceByte, {}, {value});
        return;
    case BankValue::SerialProtocol:
        // 1 reads as ASCII framing, 0 as none, anything else is shown as not zero or one and
        // recorded below.
        put(r, QStringLiteral("ASCII framing"), value,
            Phrase(v == 1 ? Text::BankAsciiYes : v == 0 ? Text::BankAsciiNo : Text::BankNotZeroOrOne),
            Text::BankAsciiFraming);
        if (v > 1)
            r.faults += Fault(FaultKind::BankAsciiFramingByte, {}, {value});
        return;
    // These values are plain numbers, so their meaning is a fixed text and no list lookup is made.
    case BankValue::ModbusId: put(r, name, value, Phrase(Text::BankModbusId)); return;
    case BankValue::DeviceNetId: put(r, name, value, Phrase(Text::BankDeviceNetId)); return;
    case BankValue::DeviceNetBytesIn: put(r, name, value, Phrase(Text::BankBytesIn)); return;
    case BankValue::DeviceNetBytesOut: put(r, name, value, Phrase(Text::BankBytesOut)); return;
    // Any other parameter with a list shows the item its value names; one without a list shows
    // only the number.
    default: put(r, name, value, param.items ? item(param, v) : Phrase()); return;
    }
}

// One Row line followed by three fields named list/n/attribute, holding address, hi and lo in that
// order; the line's field index points at the first of the three, and `n` is the 1-based row
// number.
void putRow(BankDescription &r, const QString &list, int n, quint16 address, quint16 hi, quint16 lo)
{
    const QString number = QString::number(n);
    const QString values[3] = {QString::number(address), QString::number(hi), QString::number(lo)};
    r.lines.append({BankLine::Kind::Row, {}, r.fields.size(), n});
    for (int k = 0; k < 3; ++k)
        r.fields.append({list % u'/' % number % u'/' % attributeText(k), values[k], {}, 0, 0});
}

// The heading of a list: its name and how many rows it has.
Phrase rowCount(const QString &list, quint32 n, bool inUse)
{
    // inUse picks the table texts used for bank2.bin's fixed tables, whose row counts mark the
    // used part, and the list texts used for bank.bin's lists.
    if (n == 1)
        return Phrase(inUse ? Text::BankTableOneRow : Text::BankListOneRow, {list});
    return Phrase(inUse ? Text::BankTableRows : Text::BankListRows, {list, QString::number(n)});
}

// Why `d` is no bank.bin, or a fault of no kind when it is one. The reasons
// name no file: the path carries the value the reason names.
Fault bank1Fault(const QByteArray &d)
{
    // The checks run in order and the first that fails is returned; eight bytes are needed for the
    // two header words.
    if (d.size() < 8)
        return Fault(FaultKind::NotBankShort, {});
    // The first word is the parameter section's offset, which buildBank1 always writes as
    // kBank1ParameterStart.
    if (u32At(d, 0) != quint32(kBank1ParameterStart))
        return Fault(FaultKind::NotBankFirstWord, QString::number(u32At(d, 0)));
    const quint32 a = u32At(d, 4);
    // The access offset is 8 when the parameter section is empty and 20 when it holds the
    // parameters, as describeBank1 reads it.
    if (a != 8 && a != 20)
        return Fault(FaultKind::NotBankAccessOffset, QString::number(a));
    if (d.size() < qsizetype(a))
        return Fault(FaultKind::NotBankEndsInParameters, {});
    // A file ending exactly at the access offset has no map, which buildBank1 produces when there
    // is no access file.
    if (d.size() == qsizetype(a))
        return {};
    if (d.size() < qsizetype(a) + 4)
        return Fault(FaultKind::NotBankEndsInCounts, {});
    // Four bytes of counts, then six bytes per row of both lists: an access offset of 20 with
    // counts 2 and 3 expects 20 + 4 + 30 = 54 bytes, and any byte more or less is refused.
    const qsizetype expected = qsizetype(a) + 4 + 6 * (qsizetype(u16At(d, a)) + u16At(d, a + 2));
    if (d.size() != expected)
        return Fault(FaultKind::NotBankRowCounts, QString::number(expected), {QString::number(d.size())});
    // A default Fault, whose kind is FaultKind{}, is how describeBank recognises a bank.bin.
    return {};
}

BankDescription describeBank1(const QByteArray &d)
{
    BankDescription r;
    r.kind = BankDescription::Kind::Bank1;
    // bank1Fault has already checked that this offset is 8 or 20 and that the file's length
    // matches it.
    const quint32 a = u32At(d, 4);
    heading(r, Phrase(Text::BankSize, {QStringLiteral("bank.bin"), QString::number(d.size())}));
    put(r, QStringLiteral("parameter section"), QString::number(u32At(d, 0)), {}, Text::BankParameterSection);
    put(r, QStringLiteral("access section"), QString::number(a), {}, Text::BankAccessSection);
    // Parameters exist only with offset 20; each is read at kBank1ParameterStart + bank1At as one
    // byte or, with bank1Width 2, a little-endian word, in the order buildBank1 placed them.
    if (a == 20) {
        const uchar *p = bytesOf(d) + kBank1ParameterStart;
        heading(r, Phrase(Text::BankParameters));
        for (const ParGenParameter &param : parGenParametersInBank1Order()) {
            const int v = param.bank1Width == 2 ? u16At(d, kBank1ParameterStart + param.bank1At) : p[param.bank1At];
            describeBank1Value(r, param, v);
        }
    } else {
        heading(r, Phrase(Text::BankNoParameters));
        // This field is added without a line, so only readers of fields see it; the heading above
        // says it in the text.
        r.fields.append({QStringLiteral("Parameters"), QStringLiteral("none"), Phrase(Text::BankNoParGen),
                         Text::BankParameters, Text::BankNone});
    }
    // Nothing follows the access offset: no map, so the description ends here.
    if (d.size() == qsizetype(a)) {
        heading(r, Phrase(Text::BankNoAccessMap));
        r.fields.append({QStringLiteral("Access map"), QStringLiteral("none"), Phrase(Text::BankNoSdo),
                         Text::BankAccessMap, Text::BankNone});
        return r;
    }
    // The two counts sit at the access offset, and the rows of both lists follow one after the
    // other, six bytes each.
    const int counts[2] = {u16At(d, a), u16At(d, a + 2)};
    qsizetype at = qsizetype(a) + 4;
    for (int l = 0; l < 2; ++l) {
        const QString list = listElementText(MapList(l));
        heading(r, rowCount(list, quint32(counts[l]), false));
        // The row count is also a field without a line of its own; the heading already states it.
        r.fields.append({list + QStringLiteral("/rows"), QString::number(counts[l]), {}, 0, 0});
        for (int i = 0; i < counts[l]; ++i, at += 6)
            putRow(r, list, i + 1, u16At(d, at), u16At(d, at + 2), u16At(d, at + 4));
        // Every row is decoded since the file's length accounts for them, but a list longer than
        // kAccessTableEntries is a fault because buildBank1 refuses to compile one.
        if (counts[l] > kAccessTableEntries)
            r.faults += Fault(FaultKind::BankListTooLong, {},
                              {list, QString::number(counts[l]), QString::number(kAccessTableEntries)});
    }
    return r;
}

QString octets(const std::array<quint8, 4> &a)
{
    // Four bytes in dotted form, such as 255.255.255.0.
    return QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
}

Phrase parityName(quint16 p)
{
    // The device counts 0 none, 1 odd, 2 even; any other number is shown as not listed.
    switch (p) {
    case 0: return Phrase(Text::BankNone);
    case 1: return Phrase(Text::BankParityOdd);
    case 2: return Phrase(Text::BankParityEven);
    default: return Phrase(Text::BankNotListed);
    }
}

QString hexAddress(quint32 v)
{
    // At least five hex digits, zero-padded, then the decimal value: 4096 shows as "0x01000
    // (4096)".
    return QStringLiteral("0x%1 (%2)").arg(v, 5, 16, QLatin1Char('0')).arg(v);
}

// The file's layout: two access tables of kAccessTableBytes each, the parameter block, zero
// padding, and a 32-bit checksum in its last four bytes; describeBank has already made sure the
// size is kBank2Size.
BankDescription describeBank2(const QByteArray &d)
{
    BankDescription r;
    r.kind = BankDescription::Kind::Bank2;
    const qsizetype blockAt = 2 * kAccessTableBytes;
    const ParameterBlock b = readParameterBlock(bytesOf(d) + blockAt);

    heading(r, Phrase(Text::BankSize, {QStringLiteral("bank2.bin"), QString::number(d.size())}));
    heading(r, Phrase(Text::BankParameterBlock, {QString::number(blockAt)}));
    // Rates are stored in bit/s, so the value is shown with its unit.
    const auto rate = [](quint32 v) { return QStringLiteral("%1 bit/s").arg(v); };
    put(r, QStringLiteral("DN_Baud_Rate"), rate(b.DN_Baud_Rate));
    put(r, QStringLiteral("DN_Baud_Rate_2"), rate(b.DN_Baud_Rate_2));
    put(r, QStringLiteral("Serial_Baud_Rate"), rate(b.Serial_Baud_Rate));
    put(r, QStringLiteral("Serial_Data_Bits"), QString::number(b.Serial_Data_Bits));
    put(r, QStringLiteral("Serial_Parity"), QString::number(b.Serial_Parity), parityName(b.Serial_Parity));
    put(r, QStringLiteral("Modbus_ID"), QString::number(b.Modbus_ID), Phrase(Text::BankModbusId));
    put(r, QStringLiteral("DeviceNet_ID"), QString::number(b.DeviceNet_ID), Phrase(Text::BankDeviceNetId));
    put(r, QStringLiteral("IP_Address"), octets(b.IP_Address));
    put(r, QStringLiteral("Subnet_Mask"), octets(b.Subnet_Mask));
    put(r, QStringLiteral("Gateway"), octets(b.Gateway),
        b.Gateway == std::array<quint8, 4>{255, 255, 255, 255} ? Phrase(Text::BankNoGateway) : Phrase());
    put(r, QStringLiteral("Eth_Port_1"), QString::number(b.Eth_Port_1));
    put(r, QStringLiteral("Eth_Port_2"), QString::number(b.Eth_Port_2));
    put(r, QStringLiteral("Eth_Port_3"), QString::number(b.Eth_Port_3));
    put(r, QStringLiteral("Eth_Port_4"), QString::number(b.Eth_Port_4));
    put(r, QStringLiteral("Serial2_Baud_Rate"), rate(b.Serial2_Baud_Rate));
    put(r, QStringLiteral("Serial2_Data_Bits"), QString::number(b.Serial2_Data_Bits));
    put(r, QStringLiteral("Serial2_Parity"), QString::number(b.Serial2_Parity), parityName(b.Serial2_Parity));
    const QStringList interfaces = serialInterfaceItems();
    // The flags show as two hex digits; the ASCII bit chooses the text and the RS232 bit chooses
    // interface item 0, its absence item 1.
    put(r, QStringLiteral("Serial_Flags"), QStringLiteral("0x%1").arg(b.Serial_Flags, 2, 16, QLatin1Char('0')),
        Phrase(b.Serial_Flags & kFlagAscii ? Text::BankFlagsAscii : Text::BankFlagsNoAscii,
               {interfaces[b.Serial_Flags & kFlagRs232 ? 0 : 1]}));
    put(r, QStringLiteral("DN_Bytes_In"), QString::number(b.DN_Bytes_In), Phrase(Text::BankBytesIn));
    put(r, QStringLiteral("DN_Bytes_Out"), QString::number(b.DN_Bytes_Out), Phrase(Text::BankBytesOut));
    put(r, QStringLiteral("Table_In_Address"), hexAddress(b.Table_In_Address));
    put(r, QStringLiteral("Table_Out_Address"), hexAddress(b.Table_Out_Address));
    put(r, QStringLiteral("Rows_In"), QString::number(b.Rows_In));
    put(r, QStringLiteral("Rows_Out"), QString::number(b.Rows_Out));

    // Only the RS232 and ASCII bits are ever set by loadParameters, so any other bit is reported.
    if (b.Serial_Flags & ~(kFlagRs232 | kFlagAscii))
        r.faults += Fault(FaultKind::BankFlagsOtherBits, {});
    // Both table addresses are fixed values that loadAccessTables always writes; a different one
    // is reported with the expected value.
    if (b.Table_In_Address != kTableInAddress)
        r.faults += Fault(FaultKind::BankTableAddress, {},
                          {QStringLiteral("Table_In_Address"), hexAddress(kTableInAddress)});
    if (b.Table_Out_Address != kTableOutAddress)
        r.faults += Fault(FaultKind::BankTableAddress, {},
                          {QStringLiteral("Table_Out_Address"), hexAddress(kTableOutAddress)});

    // Reserved fields: the block read back with its named fields cleared
    // must be all zero.
    ParameterBlock reserved;
    {
        ParameterBlock named = b;
        // The callback receives a null name for a field without one, and those are kept; every
        // named field is reset to its type's default, so what remains can differ from a default
        // block only in reserved content.
        forEachParameterField(named, [](const char *name, auto &field) {
            if (name)
                field = std::remove_reference_t<decltype(field)>{};
        });
        reserved = named;
    }
    if (!(reserved == ParameterBlock()))
        r.faults += Fault(FaultKind::BankReservedNotZero, {});

    const quint32 rows[2] = {b.Rows_In, b.Rows_Out};
    const char *tableNames[2] = {"Access_Table_In", "Access_Table_Out"};
    for (int l = 0; l < 2; ++l) {
        const QString table = QLatin1String(tableNames[l]);
        const qsizetype base = qsizetype(l) * kAccessTableBytes;
        // The row count is clamped so a large count never reads beyond its table: a Rows_In of
        // 70000 lists only kAccessTableEntries rows and adds the fault below.
        const quint32 used = qMin<quint32>(rows[l], kAccessTableEntries);
        heading(r, rowCount(table, rows[l], true));
        for (quint32 i = 0; i < used; ++i) {
            const qsizetype at = base + 6 * qsizetype(i);
            putRow(r, table, int(i) + 1, u16At(d, at), u16At(d, at + 2), u16At(d, at + 4));
        }
        if (rows[l] > quint32(kAccessTableEntries))
            r.faults += Fault(FaultKind::BankTableCountsTooMany, {},
                              {table, QString::number(rows[l]), QString::number(kAccessTableEntries)});
        // Every byte after the used rows must be zero; the first nonzero one is reported by its
        // row, so a byte 14 bytes into the table names row 3.
        for (qsizetype at = base + 6 * qsizetype(used); at < base + kAccessTableBytes; ++at) {
            if (d[at] != 0) {
                r.faults += Fault(FaultKind::BankTableDataPastRows, {}, {table, QString::number((at - base) / 6 + 1)});
                break;
            }
        }
    }

    const qsizetype paddingAt = blockAt + kParameterBlockSize;
    // The padding after the block must be zero; the offset of the first nonzero byte is reported.
    for (qsizetype at = paddingAt; at < paddingAt + 4 * kBank2PaddingWords; ++at) {
        if (d[at] != 0) {
            r.faults += Fault(FaultKind::BankPaddingNotZero, {}, {QString::number(at)});
            break;
        }
    }

    // The checksum covers the parameter block and the padding only, from blockAt up to the byte
    // before the sum, the same range writeParameterBlock sums.
    const qsizetype sumAt = kBank2Size - 4;
    const quint32 stored = u32At(d, sumAt);
    const quint32 computed = byteSum(d.constData() + blockAt, sumAt - blockAt);
    const QString storedText = QString::number(stored);
    const QString computedText = QString::number(computed);
    // The checksum is a field for --json and compare; the text says it in a line of its own.
    r.fields.append({QStringLiteral("Checksum"), storedText,
                     stored == computed ? Phrase(Text::BankVerified) : Phrase(Text::BankSumWrong, {computedText}),
                     Text::BankChecksum, 0});
    if (stored == computed) {
        // The verified line names the stored sum and the first and last byte summed.
        heading(r, Phrase(Text::BankChecksumVerified,
                          {storedText, QString::number(blockAt), QString::number(sumAt - 1)}));
    } else {
        heading(r, Phrase(Text::BankChecksumWrong, {storedText, computedText}));
        r.faults += Fault(FaultKind::BankChecksumMismatch, {}, {storedText, computedText});
    }
    return r;
}

} // namespace

BankDescription describeBank(const QByteArray &data)
{
    // The size test comes first: a file of exactly kBank2Size bytes is never read as bank.bin.
    if (data.size() == kBank2Size)
        return describeBank2(data);
    Fault why = bank1Fault(data);
    // A fault of no kind means bank1Fault accepted the layout.
    if (why.kind == FaultKind{})
        return describeBank1(data);
    BankDescription r;
    // The fault names the actual size and the one bank2.bin needs, with the reason it is no
    // bank.bin chained as its cause.
    r.notBank = Fault(FaultKind::NotBankFile, {}, {QString::number(data.size()), QString::number(kBank2Size)})
                    .because(std::move(why));
    return r;
}

} // namespace ru
