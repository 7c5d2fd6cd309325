#pragma once
// Configuration files for the image tests: the reference configuration
// (hardware R1, 9600 bit/s, parity ODD, Modbus ID 1, RS485, RTU, DeviceNet ID
// 5 at 250K with 4 and 2 bytes, 192.168.0.10/255.255.255.0, gateway
// 192.168.0.1 not used; rows IN (1,0,1) (2,2,3), OUT (10,0,1)) and the bytes
// it compiles to.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace ru::test {

// Element name and text; a null text leaves the element out.
using ElementChanges = QList<QPair<QString, QString>>;

inline QByteArray parGenXml(const ElementChanges &changes = {})
{
    QList<QPair<QString, QString>> values = {
        {"Device_Type", "0"},
        {"Ser_Baud", "3"},
        {"Ser_Par", "2"},
        {"Ser_ID", "1"},
        {"Ser_Type", "1"},
        {"Ser_Prot", "0"},
        {"DN_ID", "5"},
        {"DN_Baud", "1"},
        {"DN_NB_IN", "4"},
        {"DN_NB_OUT", "2"},
        {"Eth_IP1", "192"},
        {"Eth_IP2", "168"},
        {"Eth_IP3", "0"},
        {"Eth_IP4", "10"},
        {"Eth_SUB1", "255"},
        {"Eth_SUB2", "255"},
        {"Eth_SUB3", "255"},
        {"Eth_SUB4", "0"},
        {"Eth_GAT1", "192"},
        {"Eth_GAT2", "168"},
        {"Eth_GAT3", "0"},
        {"Eth_GAT4", "1"},
        {"Eth_EN_GAT", "0"},
    };
    for (const auto &[name, text] : changes) {
        bool known = false;
        for (auto &v : values) {
            if (v.first == name) {
                v.second = text;
                known = true;
            }
        }
        if (!known)
            values.append({name, text});
    }
    QString xml = QStringLiteral("<Par_Gen>");
    for (const auto &[name, text] : values) {
        if (!text.isNull())
            xml += QStringLiteral("<%1>%2</%1>").arg(name, text.toHtmlEscaped());
    }
    xml += QStringLiteral("</Par_Gen><!--SW_VERSION = 2.003-->");
    return xml.toUtf8();
}

struct RowText {
    QString address, hi, lo;
};

inline QString rowsXml(const QList<RowText> &rows)
{
    QString xml;
    for (const RowText &r : rows)
        xml += QStringLiteral("<row Address=\"%1\" Add_DeviceNet_Hi=\"%2\" Add_DeviceNet_Lo=\"%3\" Mnemonic=\"\"/>")
                   .arg(r.address.toHtmlEscaped(), r.hi.toHtmlEscaped(), r.lo.toHtmlEscaped());
    return xml;
}

// Lists given as their inner XML, for fixtures that are not plain rows.
inline QByteArray sdoXmlRaw(const QString &in, const QString &out)
{
    return QStringLiteral(
               "<Serial_to_DeviceNet><DeviceNet_IN>%1</DeviceNet_IN><DeviceNet_OUT>%2</DeviceNet_OUT>"
               "</Serial_to_DeviceNet><!--SW_VERSION = 2.003-->")
        .arg(in, out)
        .toUtf8();
}

inline QByteArray sdoXml(const QList<RowText> &in = {{"1", "0", "1"}, {"2", "2", "3"}},
                         const QList<RowText> &out = {{"10", "0", "1"}})
{
    return sdoXmlRaw(rowsXml(in), rowsXml(out));
}

inline QList<RowText> numberedRows(int n)
{
    QList<RowText> rows;
    for (int i = 0; i < n; ++i)
        rows.append({QString::number(40000 + i), QString::number(i % 455 + 1), QString::number((i + 7) % 455)});
    return rows;
}

inline QByteArray hexBytes(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

inline const QByteArray kReferenceBank1 = hexBytes(
    "08 00 00 00 14 00 00 00 03 02 01 00 00 05 01 04 00 02 00 00 02 00 01 00 01 00 00 00 01 00 02 00 "
    "02 00 03 00 0A 00 00 00 01 00");

// bank2.bin of the reference configuration, put together byte by byte.
inline QByteArray referenceBank2()
{
    QByteArray b(8192, '\0');
    const auto put = [&b](int at, const char *hex) {
        const QByteArray bytes = hexBytes(hex);
        b.replace(at, bytes.size(), bytes);
    };
    put(0, "01 00 00 00 01 00 02 00 02 00 03 00");
    put(3072, "0A 00 00 00 01 00");
    put(6144, "90 D0 03 00 90 D0 03 00");             // DeviceNet 250000 twice
    put(6156, "80 25 00 00 08 00 01 00");             // 9600, 8 bits, parity odd
    put(6168, "01 00 00 00 05 00 00 00");             // Modbus ID, DeviceNet ID
    put(6184, "C0 A8 00 0A FF FF FF 00 FF FF FF FF"); // IP, mask, no gateway
    put(6196, "10 27 11 27 11 27 00 00");             // ports
    put(6204, "80 25 00 00 08 00 01 00");             // second serial group
    put(6260, "04 00 00 00 02 00 00 00");             // DeviceNet byte counts
    put(6504, "00 68 06 00 00 74 06 00 02 00 00 00 01 00 00 00");
    put(8188, "2B 0E 00 00"); // 3,627
    return b;
}

// bank2.bin of a configuration without files.
inline QByteArray emptyConfigurationBank2()
{
    QByteArray b(8192, '\0');
    const QByteArray block = hexBytes(
        "90 D0 03 00 90 D0 03 00 00 00 00 00 80 25 00 00 08 00 00 00 "
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
        "C0 A8 02 CD FF FF FF 00 C0 A8 02 01 10 27 11 27 11 27 00 00 "
        "80 25 00 00 08 00 00 00");
    b.replace(6144, block.size(), block);
    b.replace(6504, 8, hexBytes("00 68 06 00 00 74 06 00"));
    b.replace(8188, 4, hexBytes("4E 0C 00 00")); // 3,150
    return b;
}

} // namespace ru::test
