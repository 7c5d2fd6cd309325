#include "core/image/bankdecode.h"

#include "core/image/configimage.h"
#include "core/image/parameterblock.h"
#include "core/pargen/parameters.h"
#include "core/lang/stringtable.h"
#include "core/lang/texts.h"

#include <QStringBuilder>
#include <QtEndian>

namespace ru {

namespace {

const uchar *bytesOf(const QByteArray &d)
{
    return reinterpret_cast<const uchar *>(d.constData());
}

quint16 u16At(const QByteArray &d, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytesOf(d) + at);
}

quint32 u32At(const QByteArray &d, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytesOf(d) + at);
}

// One named value: a line of the text and a field.
void put(BankDescription &r, const QString &name, const QString &value, const QString &meaning = {})
{
    QString l = QStringLiteral("  %1 %2").arg(name, -22).arg(value);
    if (!meaning.isEmpty())
        l += QStringLiteral("  ") + meaning;
    r.text += l + u'\n';
    r.fields.append({name, value, meaning});
}

QString pick(qint64 index, std::initializer_list<const char *> items)
{
    if (index >= 0 && index < qint64(items.size()))
        return QLatin1String(items.begin()[index]);
    return QStringLiteral("not a listed choice");
}

QString pick(qint64 index, const QStringList &items)
{
    if (index >= 0 && index < items.size())
        return items[index];
    return QStringLiteral("not a listed choice");
}

// One value of bank.bin's parameter section, by the parameter it comes from.
void describeBank1Value(BankDescription &r, const ParGenParameter &param, int v)
{
    const QString value = QString::number(v);
    const QString name = QLatin1String(param.element);
    switch (param.bank) {
    case BankValue::SerialBaud:
    {
        const QStringList rates = param.items();
        put(r, name, value, v < rates.size() ? rates[v] + QStringLiteral(" bit/s") : pick(v, rates));
        return;
    }
    case BankValue::SerialInterface:
        // The byte is the device's RS232 flag, the reverse of the list's order.
        put(r, QStringLiteral("serial interface"), value, v <= 1 ? param.items()[1 - v] : QStringLiteral("not 0 or 1"));
        if (v > 1)
            r.faults += QStringLiteral("the serial interface byte is %1, not 0 or 1").arg(v);
        return;
    case BankValue::SerialProtocol:
        put(r, QStringLiteral("ASCII framing"), value,
            v == 1   ? QStringLiteral("yes (Modbus ASCII or ASCII)")
            : v == 0 ? QStringLiteral("no (Modbus RTU, JBUS or Binary)")
                     : QStringLiteral("not 0 or 1"));
        if (v > 1)
            r.faults += QStringLiteral("the ASCII framing byte is %1, not 0 or 1").arg(v);
        return;
    case BankValue::ModbusId: put(r, name, value, QStringLiteral("Modbus slave ID")); return;
    case BankValue::DeviceNetId: put(r, name, value, QStringLiteral("DeviceNet ID")); return;
    case BankValue::DeviceNetBytesIn: put(r, name, value, QStringLiteral("DeviceNet input bytes")); return;
    case BankValue::DeviceNetBytesOut: put(r, name, value, QStringLiteral("DeviceNet output bytes")); return;
    default: put(r, name, value, param.items ? pick(v, param.items()) : QString()); return;
    }
}

// Written piece by piece: a table has up to 910 rows, and a chain of arg()
// makes a whole new line for each value.
void putRow(BankDescription &r, const QString &list, int n, quint16 address, quint16 hi, quint16 lo)
{
    const QString number = QString::number(n);
    const QString values[3] = {QString::number(address), QString::number(hi), QString::number(lo)};
    QString &t = r.text;
    t += u"    ";
    for (qsizetype width = number.size(); width < 3; ++width)
        t += u' ';
    t += number;
    for (int k = 0; k < 3; ++k) {
        t += QLatin1String(k == 0 ? ": " : ", ");
        t += attributeText(k);
        t += u' ';
        t += values[k];
    }
    t += u'\n';
    for (int k = 0; k < 3; ++k)
        r.fields.append({list % u'/' % number % u'/' % attributeText(k), values[k], {}});
}

QString rowCount(quint32 n)
{
    return n == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(n);
}

// Why `d` is not a bank.bin, or an empty text when it is one.
// Why `d` is no bank.bin: the number of the text that says it, with its
// values; reason 0 when it is one.
struct NotBank {
    int reason = 0;
    qint64 a = 0;
    qint64 b = 0;
};

// A reason's text with its values, only where it has their placeholders.
QString withValues(QString t, const BankDescription &d)
{
    for (int i = 0; i < 2; ++i)
        if (t.contains(u'%' + QString::number(i + 1)))
            t = t.arg(d.notBankValues.value(i));
    return t;
}

NotBank bank1Fault(const QByteArray &d)
{
    if (d.size() < 8)
        return {Text::NotBankShort};
    if (u32At(d, 0) != quint32(kBank1ParameterStart))
        return {Text::NotBankFirstWord, u32At(d, 0)};
    const quint32 a = u32At(d, 4);
    if (a != 8 && a != 20)
        return {Text::NotBankAccessOffset, a};
    if (d.size() < qsizetype(a))
        return {Text::NotBankEndsInParameters};
    if (d.size() == qsizetype(a))
        return {};
    if (d.size() < qsizetype(a) + 4)
        return {Text::NotBankEndsInCounts};
    const qsizetype expected = qsizetype(a) + 4 + 6 * (qsizetype(u16At(d, a)) + u16At(d, a + 2));
    if (d.size() != expected)
        return {Text::NotBankRowCounts, expected, d.size()};
    return {};
}

BankDescription describeBank1(const QByteArray &d)
{
    BankDescription r;
    r.kind = BankDescription::Kind::Bank1;
    QString &t = r.text;
    const quint32 a = u32At(d, 4);
    t += QStringLiteral("bank.bin, %1 bytes\n").arg(d.size());
    put(r, QStringLiteral("parameter section"), QString::number(u32At(d, 0)));
    put(r, QStringLiteral("access section"), QString::number(a));
    if (a == 20) {
        const uchar *p = bytesOf(d) + kBank1ParameterStart;
        t += QStringLiteral("Parameters\n");
        for (const ParGenParameter &param : parGenParametersInBank1Order()) {
            const int v = param.bank1Width == 2 ? u16At(d, kBank1ParameterStart + param.bank1At) : p[param.bank1At];
            describeBank1Value(r, param, v);
        }
    } else {
        t += QStringLiteral("Parameters: none (no ParGen.xml)\n");
        r.fields.append({QStringLiteral("Parameters"), QStringLiteral("none"), QStringLiteral("no ParGen.xml")});
    }
    if (d.size() == qsizetype(a)) {
        t += QStringLiteral("Access map: none (no sdo.xml)\n");
        r.fields.append({QStringLiteral("Access map"), QStringLiteral("none"), QStringLiteral("no sdo.xml")});
        return r;
    }
    const int counts[2] = {u16At(d, a), u16At(d, a + 2)};
    qsizetype at = qsizetype(a) + 4;
    for (int l = 0; l < 2; ++l) {
        const QLatin1String name = listElementText(MapList(l));
        t += QStringLiteral("%1: %2\n").arg(name, rowCount(quint32(counts[l])));
        r.fields.append({name + QStringLiteral("/rows"), QString::number(counts[l]), {}});
        for (int i = 0; i < counts[l]; ++i, at += 6)
            putRow(r, name, i + 1, u16At(d, at), u16At(d, at + 2), u16At(d, at + 4));
        if (counts[l] > kAccessTableEntries)
            r.faults += QStringLiteral("%1 has %2 rows, more than a table holds (%3)")
                            .arg(name)
                            .arg(counts[l])
                            .arg(kAccessTableEntries);
    }
    return r;
}

QString octets(const std::array<quint8, 4> &a)
{
    return QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
}

QString parityName(quint16 p)
{
    return pick(p, {"none", "odd", "even"});
}

QString hexAddress(quint32 v)
{
    return QStringLiteral("0x%1 (%2)").arg(v, 5, 16, QLatin1Char('0')).arg(v);
}

BankDescription describeBank2(const QByteArray &d)
{
    BankDescription r;
    r.kind = BankDescription::Kind::Bank2;
    QString &t = r.text;
    const qsizetype blockAt = 2 * kAccessTableBytes;
    const ParameterBlock b = readParameterBlock(bytesOf(d) + blockAt);

    t += QStringLiteral("bank2.bin, %1 bytes\n").arg(d.size());
    t += QStringLiteral("Parameter block, from byte %1\n").arg(blockAt);
    const auto rate = [](quint32 v) { return QStringLiteral("%1 bit/s").arg(v); };
    put(r, QStringLiteral("DN_Baud_Rate"), rate(b.DN_Baud_Rate));
    put(r, QStringLiteral("DN_Baud_Rate_2"), rate(b.DN_Baud_Rate_2));
    put(r, QStringLiteral("Serial_Baud_Rate"), rate(b.Serial_Baud_Rate));
    put(r, QStringLiteral("Serial_Data_Bits"), QString::number(b.Serial_Data_Bits));
    put(r, QStringLiteral("Serial_Parity"), QString::number(b.Serial_Parity), parityName(b.Serial_Parity));
    put(r, QStringLiteral("Modbus_ID"), QString::number(b.Modbus_ID), QStringLiteral("Modbus slave ID"));
    put(r, QStringLiteral("DeviceNet_ID"), QString::number(b.DeviceNet_ID), QStringLiteral("DeviceNet ID"));
    put(r, QStringLiteral("IP_Address"), octets(b.IP_Address));
    put(r, QStringLiteral("Subnet_Mask"), octets(b.Subnet_Mask));
    put(r, QStringLiteral("Gateway"), octets(b.Gateway),
        b.Gateway == std::array<quint8, 4>{255, 255, 255, 255} ? QStringLiteral("no gateway") : QString());
    put(r, QStringLiteral("Eth_Port_1"), QString::number(b.Eth_Port_1));
    put(r, QStringLiteral("Eth_Port_2"), QString::number(b.Eth_Port_2));
    put(r, QStringLiteral("Eth_Port_3"), QString::number(b.Eth_Port_3));
    put(r, QStringLiteral("Eth_Port_4"), QString::number(b.Eth_Port_4));
    put(r, QStringLiteral("Serial2_Baud_Rate"), rate(b.Serial2_Baud_Rate));
    put(r, QStringLiteral("Serial2_Data_Bits"), QString::number(b.Serial2_Data_Bits));
    put(r, QStringLiteral("Serial2_Parity"), QString::number(b.Serial2_Parity), parityName(b.Serial2_Parity));
    put(r, QStringLiteral("Serial_Flags"), QStringLiteral("0x%1").arg(b.Serial_Flags, 2, 16, QLatin1Char('0')),
        QStringLiteral("%1, %2")
            .arg(b.Serial_Flags & kFlagRs232 ? QStringLiteral("RS232") : QStringLiteral("RS485 / RS422"),
                 b.Serial_Flags & kFlagAscii ? QStringLiteral("ASCII framing") : QStringLiteral("no ASCII framing")));
    put(r, QStringLiteral("DN_Bytes_In"), QString::number(b.DN_Bytes_In), QStringLiteral("DeviceNet input bytes"));
    put(r, QStringLiteral("DN_Bytes_Out"), QString::number(b.DN_Bytes_Out), QStringLiteral("DeviceNet output bytes"));
    put(r, QStringLiteral("Table_In_Address"), hexAddress(b.Table_In_Address));
    put(r, QStringLiteral("Table_Out_Address"), hexAddress(b.Table_Out_Address));
    put(r, QStringLiteral("Rows_In"), QString::number(b.Rows_In));
    put(r, QStringLiteral("Rows_Out"), QString::number(b.Rows_Out));

    if (b.Serial_Flags & ~(kFlagRs232 | kFlagAscii))
        r.faults += QStringLiteral("Serial_Flags has bits other than 0 and 1 set");
    if (b.Table_In_Address != kTableInAddress)
        r.faults += QStringLiteral("Table_In_Address is not %1").arg(hexAddress(kTableInAddress));
    if (b.Table_Out_Address != kTableOutAddress)
        r.faults += QStringLiteral("Table_Out_Address is not %1").arg(hexAddress(kTableOutAddress));

    // Reserved fields: the block read back with its named fields cleared
    // must be all zero.
    ParameterBlock reserved;
    {
        ParameterBlock named = b;
        forEachParameterField(named, [](const char *name, auto &field) {
            if (name)
                field = std::remove_reference_t<decltype(field)>{};
        });
        reserved = named;
    }
    if (!(reserved == ParameterBlock()))
        r.faults += QStringLiteral("a reserved field of the parameter block is not zero");

    const quint32 rows[2] = {b.Rows_In, b.Rows_Out};
    const char *tableNames[2] = {"Access_Table_In", "Access_Table_Out"};
    for (int l = 0; l < 2; ++l) {
        const qsizetype base = qsizetype(l) * kAccessTableBytes;
        const quint32 used = qMin<quint32>(rows[l], kAccessTableEntries);
        t += QStringLiteral("%1: %2 in use\n").arg(QLatin1String(tableNames[l]), rowCount(rows[l]));
        for (quint32 i = 0; i < used; ++i) {
            const qsizetype at = base + 6 * qsizetype(i);
            putRow(r, QLatin1String(tableNames[l]), int(i) + 1, u16At(d, at), u16At(d, at + 2), u16At(d, at + 4));
        }
        if (rows[l] > quint32(kAccessTableEntries))
            r.faults += QStringLiteral("%1 counts %2 rows, more than its %3 entries")
                            .arg(QLatin1String(tableNames[l]))
                            .arg(rows[l])
                            .arg(kAccessTableEntries);
        for (qsizetype at = base + 6 * qsizetype(used); at < base + kAccessTableBytes; ++at) {
            if (d[at] != 0) {
                r.faults += QStringLiteral("%1 has data in entry %2, past its rows in use")
                                .arg(QLatin1String(tableNames[l]))
                                .arg((at - base) / 6 + 1);
                break;
            }
        }
    }

    const qsizetype paddingAt = blockAt + kParameterBlockSize;
    for (qsizetype at = paddingAt; at < paddingAt + 4 * kBank2PaddingWords; ++at) {
        if (d[at] != 0) {
            r.faults += QStringLiteral("byte %1, between the parameter block and the checksum, is not zero").arg(at);
            break;
        }
    }

    const qsizetype sumAt = kBank2Size - 4;
    const quint32 stored = u32At(d, sumAt);
    const quint32 computed = byteSum(d.constData() + blockAt, sumAt - blockAt);
    r.fields.append({QStringLiteral("Checksum"), QString::number(stored),
                     stored == computed ? QStringLiteral("verified")
                                        : QStringLiteral("WRONG, the bytes sum to %1").arg(computed)});
    if (stored == computed) {
        t += QStringLiteral("Checksum %1 (bytes %2 to %3): verified\n").arg(stored).arg(blockAt).arg(sumAt - 1);
    } else {
        t += QStringLiteral("Checksum %1 stored, %2 computed: WRONG\n").arg(stored).arg(computed);
        r.faults += QStringLiteral("the checksum is %1, the bytes sum to %2").arg(stored).arg(computed);
    }
    return r;
}

} // namespace

BankDescription describeBank(const QByteArray &data)
{
    if (data.size() == kBank2Size)
        return describeBank2(data);
    const NotBank why = bank1Fault(data);
    if (why.reason == 0)
        return describeBank1(data);
    BankDescription r;
    r.notBankReason = why.reason;
    r.notBankValues = {why.a, why.b};
    r.text = QStringLiteral("neither bank2.bin (%1 bytes, this has %2) nor bank.bin (%3)")
                 .arg(kBank2Size)
                 .arg(data.size())
                 .arg(withValues(builtinText(why.reason), r));
    return r;
}

QString notBankReason(const BankDescription &d, const StringTable &lang)
{
    return withValues(lang.text(d.notBankReason), d);
}

} // namespace ru
