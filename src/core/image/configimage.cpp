/*
 * Compiles the parameter file and the access file into two device images, bank.bin and bank2.bin,
 * held in ConfigImage with their lengths. compile reads both files, builds bank.bin first, and
 * builds bank2.bin only when that succeeds, because bank.bin's builder alone refuses missing or
 * non-integer values. bank.bin is compact: its parameter section and map appear only when their
 * files exist, and its header offsets tell a reader which are present. bank2.bin starts from
 * defaults, takes every value leniently with fallbacks, fills fixed-size access tables, and ends
 * with the parameter block, zero padding and a byte checksum.
 */
#include "core/image/configimage.h"

#include "core/io/paths.h"
#include "core/pargen/parameters.h"
#include "core/text/inttext.h"

#include <QtEndian>
#include <cstring>

namespace ru {

namespace {

// The offending text on one line, control characters made visible, long
// texts cut, so an error stays a single readable line.
QString quoted(QStringView text)
{
    // At most 60 characters of the text are quoted, so a 100-character text gives its first 60
    // followed by "..."; escapes lengthen the output but not the count.
    constexpr qsizetype kMax = 60;
    QString out = QStringLiteral("\"");
    for (qsizetype i = 0; i < text.size() && i < kMax; ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'\n': out += u"\\n"; break;
        case u'\r': out += u"\\r"; break;
        case u'\t': out += u"\\t"; break;
        case u'"': out += u"\\\""; break;
        case u'\\': out += u"\\\\"; break;
        default:
            // Any other control character, and DEL, becomes \x with two hex digits, so character 1
            // shows as \x01.
            if (c < 0x20 || c == 0x7F)
                out += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
            else
                out += QChar(c);
        }
    }
    if (text.size() > kMax)
        out += u"...";
    out += u'"';
    return out;
}

template <typename File>
Fault fault(FaultKind kind, const File &f, QStringList details)
{
    // Every compile fault names the path of the file it was found in.
    return Fault(kind, f.path, std::move(details));
}

qint32 lenientInt(const ParGenFile &f, const QString &name, qint32 fallback)
{
    // A missing element gives the fallback directly; present text is passed to intTextOr with the
    // same fallback.
    const std::optional<QString> text = f.text(name);
    return text ? intTextOr(*text, fallback) : fallback;
}

// A value as bank.bin's parameter section holds it: the interface and the
// framing as the device's flags, every other value as it is.
quint16 bank1Encoded(BankValue bank, qint32 v)
{
    switch (bank) {
    // Only the low byte is compared, so 257 counts as 1: list item 1 becomes byte 0, any other
    // value byte 1.
    case BankValue::SerialInterface: return quint8(v) == 1 ? 0 : 1; // 1: RS232
    // Items 1 and 4 both mean ASCII framing, the same pair loadParameters turns into kFlagAscii.
    case BankValue::SerialProtocol: return quint8(v) == 1 || quint8(v) == 4 ? 1 : 0; // 1: ASCII framing
    // Any other value keeps its low 16 bits; a one-byte field later keeps only the low 8.
    default: return quint16(v);
    }
}

void putU16(QByteArray &b, quint16 v)
{
    // Low byte first, so 0x1234 appends 0x34 then 0x12.
    const char bytes[2] = {char(v & 0xFF), char(v >> 8)};
    b.append(bytes, 2);
}

void loadTable(const AccessFile::List &list, AccessTable &table, quint32 &rows)
{
    // Rows are added after the `rows` already counted, and the caller resets that count first;
    // rows beyond kAccessTableEntries are dropped.
    for (const AccessFile::Row &r : list.rows) {
        if (rows >= quint32(kAccessTableEntries))
            break;
        quint16 words[AccessFile::kNumbers];
        for (int k = 0; k < AccessFile::kNumbers; ++k)
            words[k] = quint16(r.number[size_t(k)].value_or(0));
        table[rows] = {words[0], words[1], words[2]};
        ++rows;
    }
}

void ensureSize(QByteArray &buffer, int size)
{
    // Grows the buffer with zero bytes and never shrinks it, so data already past `size` is kept.
    if (buffer.size() < size)
        buffer.resize(size, '\0');
}

} // namespace

quint32 byteSum(const char *data, qsizetype size)
{
    quint32 sum = 0;
    // Each byte counts as unsigned, 0 to 255, and the sum wraps modulo 2^32.
    for (qsizetype i = 0; i < size; ++i)
        sum += quint8(data[i]);
    return sum;
}

ConfigImage::ConfigImage() = default;

void ConfigImage::setDefaultParameters()
{
    ParameterBlock b; // every field, reserved ones included, starts at 0
    b.DN_Baud_Rate = 250000;
    b.DN_Baud_Rate_2 = 250000;
    b.Serial_Baud_Rate = 9600;
    b.Serial_Data_Bits = 8;
    b.Serial_Parity = 0;
    b.IP_Address = {192, 168, 2, 205};
    b.Subnet_Mask = {255, 255, 255, 0};
    b.Gateway = {192, 168, 2, 1};
    b.Eth_Port_1 = 10000;
    b.Eth_Port_2 = 10001;
    b.Eth_Port_3 = 10001;
    b.Eth_Port_4 = 0;
    b.Serial2_Baud_Rate = 9600;
    b.Serial2_Data_Bits = 8;
    b.Serial2_Parity = 0;
    // The whole block is replaced, so flags, ids, byte counts, table addresses and row counts from
    // an earlier compile are cleared as well.
    parameters = b;
}

void ConfigImage::clearAccessTables()
{
    tableIn.fill(AccessEntry());
    tableOut.fill(AccessEntry());
}

Status ConfigImage::buildBank1(const ParGenFile &parGen, const AccessFile &access)
{
    QByteArray b;
    // Reserves enough for the header, the parameter section, both counts and two full lists, so
    // the appends below need no further growth.
    b.reserve(kBank1ParameterStart + kBank1ParameterBytes + 4 + 6 * 2 * kAccessTableEntries);
    b.resize(kBank1ParameterStart, '\0');
    qToLittleEndian<quint32>(kBank1ParameterStart, b.data());

    // Without a parameter file no section is written, and the access offset below equals
    // kBank1ParameterStart.
    if (parGen.exists) {
        // Every strict value is read before a byte is placed: the first one
        // that cannot be read is the fault, in the section's order.
        const std::span<const ParGenParameter> values = parGenParametersInBank1Order();
        std::array<quint16, kBank1ParameterBytes> read{};
        for (size_t i = 0; i < values.size(); ++i) {
            const ParGenParameter &p = values[i];
            const QString name = QLatin1String(p.element);
            // A lenient value that is missing or unreadable takes its compile fallback instead of
            // failing.
            if (!p.bank1Strict) {
                read[i] = bank1Encoded(p.bank, lenientInt(parGen, name, p.compileFallback()));
                continue;
            }
            const std::optional<QString> text = parGen.text(name);
            // A strict value must be present and parse as an integer; the fault names the element
            // and, for bad text, the quoted text.
            if (!text)
                return fault(FaultKind::CompileElementMissing, parGen, {name});
            const auto n = parseIntText(*text);
            if (!n)
                return fault(FaultKind::CompileElementNotInteger, parGen, {name, quoted(*text)});
            read[i] = bank1Encoded(p.bank, *n);
        }
        // The section is zero-filled first, so any byte no parameter covers stays 0.
        b.resize(kBank1ParameterStart + kBank1ParameterBytes, '\0');
        uchar *section = reinterpret_cast<uchar *>(b.data()) + kBank1ParameterStart;
        for (size_t i = 0; i < values.size(); ++i) {
            // Low byte at bank1At, and for a two-byte value the high byte right after it.
            section[values[i].bank1At] = uchar(read[i] & 0xFF);
            if (values[i].bank1Width == 2)
                section[values[i].bank1At + 1] = uchar(read[i] >> 8);
        }
    }
    // The access offset is the size reached so far: the parameter start alone, or the parameter
    // start plus the section.
    qToLittleEndian<quint32>(quint32(b.size()), b.data() + 4);

    // Without an access file nothing follows the access offset, which describeBank1 reads as no
    // map.
    if (access.exists) {
        // Both lists are checked before any count is written: each must be present and hold no
        // more than kAccessTableEntries rows.
        for (MapList l : kMapLists) {
            const AccessFile::List &list = access.list(l);
            if (!list.present)
                return fault(FaultKind::CompileElementMissing, access, {listElementText(l)});
            if (list.rows.size() > size_t(kAccessTableEntries))
                return fault(FaultKind::CompileListTooLong, access,
                             {listElementText(l), QString::number(list.rows.size()),
                              QString::number(kAccessTableEntries)});
        }
        // Counts and rows are 16-bit; the list check above keeps each count within
        // kAccessTableEntries.
        putU16(b, quint16(access.list(MapList::Read).rows.size()));
        putU16(b, quint16(access.list(MapList::Write).rows.size()));
        const qsizetype rowsAt = b.size();
        // Six bytes per row, three 16-bit numbers, for the rows of both lists together.
        b.resize(rowsAt + 6 * qsizetype(access.list(MapList::Read).rows.size() + access.list(MapList::Write).rows.size()));
        uchar *out = reinterpret_cast<uchar *>(b.data()) + rowsAt;
        for (MapList l : kMapLists) {
            int n = 0;
            for (const AccessFile::Row &r : access.list(l).rows) {
                ++n;
                for (int k = 0; k < AccessFile::kNumbers; ++k) {
                    const std::optional<qint32> &value = r.number[size_t(k)];
                    if (!value) {
                        const QString attr = attributeText(k);
                        // A missing value is either an attribute the row lacks or one whose text
                        // is no integer; the fault gives the 1-based row number and the list.
                        if (!r.present(k))
                            return fault(FaultKind::CompileRowLacksAttribute, access,
                                         {QString::number(n), listElementText(l), attr});
                        return fault(FaultKind::CompileAttributeNotInteger, access,
                                     {attr, QString::number(n), listElementText(l), quoted(r.text(k))});
                    }
                    qToLittleEndian<quint16>(quint16(*value), out);
                    out += 2;
                }
            }
        }
    }

    // The image and its length change only when every check has passed; a fault returns earlier
    // and leaves them as they were.
    bank1Image = b;
    bank1Length = int(b.size());
    return {};
}

void ConfigImage::loadParameters(const ParGenFile &parGen)
{
    if (!parGen.exists)
        return;
    ParameterBlock &p = parameters;
    // Indexes 0 to 7 pick a rate, so 3 gives 9600; anything else gives 115200.
    static const quint32 serialRates[8] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    // File order: the gateway's bytes come before the flag that may void them.
    for (const ParGenParameter &param : parGenParameters()) {
        const QString name = QLatin1String(param.element);
        if (param.bank == BankValue::GatewayEnable) {
            const std::optional<QString> enabled = parGen.text(name);
            // Were the flag met before the gateway bytes, those bytes would overwrite the 255s
            // written here.
            if (!enabled || *enabled == QLatin1String("0"))
                p.Gateway = {255, 255, 255, 255};
            continue;
        }
        const qint32 v = lenientInt(parGen, name, param.compileFallback());
        switch (param.bank) {
        case BankValue::None:
        case BankValue::HardwareType:
        case BankValue::GatewayEnable:
            break;
        case BankValue::SerialInterface:
            // Only item 0 sets the RS232 flag; every other value leaves the flag clear.
            if (v == 0)
                p.Serial_Flags |= kFlagRs232;
            break;
        case BankValue::SerialBaud:
            p.Serial_Baud_Rate = v >= 0 && v < 8 ? serialRates[v] : 115200;
            p.Serial2_Baud_Rate = p.Serial_Baud_Rate;
            break;
        case BankValue::SerialParity: {
            // The editor lists NONE, EVEN, ODD; the device counts none, odd, even.
            quint16 parity = quint16(v);
            // Swaps 1 and 2; 0 and any other number pass through unchanged.
            if (parity == 1)
                parity = 2;
            else if (parity == 2)
                parity = 1;
            p.Serial_Parity = parity;
            p.Serial2_Parity = parity;
            break;
        }
        case BankValue::ModbusId:
            p.Modbus_ID = quint32(v);
            break;
        case BankValue::SerialProtocol:
            if (v == 1 || v == 4)
                p.Serial_Flags |= kFlagAscii;
            break;
        case BankValue::DeviceNetId:
            p.DeviceNet_ID = quint32(v);
            break;
        case BankValue::DeviceNetBaud:
            // 0 gives 125000, 2 gives 500000, and any other value 250000; the second rate always
            // copies the first.
            p.DN_Baud_Rate = v == 0 ? 125000 : v == 2 ? 500000 : 250000;
            p.DN_Baud_Rate_2 = p.DN_Baud_Rate;
            break;
        case BankValue::DeviceNetBytesIn:
            p.DN_Bytes_In = quint32(v);
            break;
        case BankValue::DeviceNetBytesOut:
            p.DN_Bytes_Out = quint32(v);
            break;
        case BankValue::IpAddress:
            // `byte` counts from 1, so byte 1 fills the address's first octet.
            p.IP_Address[size_t(param.byte - 1)] = quint8(v);
            break;
        case BankValue::SubnetMask:
            p.Subnet_Mask[size_t(param.byte - 1)] = quint8(v);
            break;
        case BankValue::Gateway:
            p.Gateway[size_t(param.byte - 1)] = quint8(v);
            break;
        }
    }
}

void ConfigImage::loadAccessTables(const AccessFile &access)
{
    ParameterBlock &p = parameters;
    // The fixed addresses and zero counts are set even when there is no access file, so bank2.bin
    // always holds the addresses describeBank2 checks for.
    p.Table_In_Address = kTableInAddress;
    p.Table_Out_Address = kTableOutAddress;
    p.Rows_In = 0;
    p.Rows_Out = 0;
    if (!access.exists)
        return;
    // Rows past a table's end are dropped: nothing beyond it may be touched.
    loadTable(access.list(MapList::Read), tableIn, p.Rows_In);
    loadTable(access.list(MapList::Write), tableOut, p.Rows_Out);
}

Status ConfigImage::compile(const QString &fileParGen, const QString &fileAccess)
{
    const Result<ParGenFile> parGenRead = readParGenFile(fileParGen);
    if (!parGenRead)
        return parGenRead.fault();
    const ParGenFile &parGen = *parGenRead;
    Result<AccessFile> read = readAccessFile(fileAccess);
    // A missing access file is allowed and compiles as an empty map; any other read failure is
    // reported only after the parameters are checked.
    if (!read && !read.missing()) {
        // bank.bin takes the parameters before it reads sdo.xml: a fault
        // among them is the one to report.
        ConfigImage parametersOnly;
        // The parameters are checked in a separate image with an empty access file, so this image
        // stays as it was whichever fault is returned.
        if (Status r = parametersOnly.buildBank1(parGen, AccessFile()); !r)
            return r;
        return read.fault();
    }
    // No sdo.xml compiles as no map at all.
    const AccessFile access = read ? std::move(read).value() : AccessFile();
    if (Status r = buildBank1(parGen, access); !r)
        return r;
    // Runs only after bank.bin succeeded; it has no failure of its own because every value is read
    // leniently.
    buildBank2(parGen, access);
    return {};
}

void ConfigImage::buildBank2(const ParGenFile &parGen, const AccessFile &access)
{
    // Order matters: defaults, then cleared tables, then the parameter file over the defaults,
    // then the table addresses and rows.
    setDefaultParameters();
    clearAccessTables();
    loadParameters(parGen);
    loadAccessTables(access);
    bank2Length = 0;
    // The access tables start at byte 0 and the parameter block follows at the position they
    // return.
    bank2Length = writeAccessTables(bank2Length, bank2Image);
    bank2Length = writeParameterBlock(bank2Length, bank2Image);
}

// Every entry of both tables is written, cleared ones as zeros, so the tables always fill 2 *
// kAccessTableBytes bytes.
int ConfigImage::writeAccessTables(int position, QByteArray &buffer) const
{
    ensureSize(buffer, position + 2 * kAccessTableBytes);
    uchar *p = reinterpret_cast<uchar *>(buffer.data()) + position;
    for (const AccessTable *table : {&tableIn, &tableOut}) {
        for (const AccessEntry &e : *table) {
            qToLittleEndian<quint16>(e.Address, p);
            qToLittleEndian<quint16>(e.Add_DeviceNet_Hi, p + 2);
            qToLittleEndian<quint16>(e.Add_DeviceNet_Lo, p + 4);
            p += 6;
        }
    }
    return position + 2 * kAccessTableBytes;
}

int ConfigImage::writeParameterBlock(int position, QByteArray &buffer) const
{
    constexpr int total = kParameterBlockSize + 4 * kBank2PaddingWords + 4; // 2,048
    ensureSize(buffer, position + total);
    char *p = buffer.data() + position;
    // The namespace-level writer is called by its qualified name because this member has the same
    // name.
    ru::writeParameterBlock(parameters, reinterpret_cast<uchar *>(p));
    std::memset(p + kParameterBlockSize, 0, 4 * kBank2PaddingWords);
    // The sum covers the block and the padding and stops before the checksum's own four bytes.
    const quint32 sum = byteSum(p, total - 4);
    qToLittleEndian<quint32>(sum, p + total - 4);
    return position + total;
}

} // namespace ru
