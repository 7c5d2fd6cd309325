/*
 * Builds the data for a commissioning sheet from a configuration folder. It first compiles
 * ParGen.xml and sdo.xml into an image, then reads both files again for their values and access
 * map. It fills SheetData with parameter rows, byte counts, bank summaries and fault texts. The
 * first failure stops the build with an error text and ok left false. Compiling comes first, so a
 * folder that fails to compile is reported as such, before any read error.
 */
#include "core/plant/sheetdata.h"

#include "core/access/accesscheck.h"
#include "core/app/appstate.h"
#include "core/image/configimage.h"
#include "core/lang/faulttext.h"
#include "core/lang/stringtable.h"
#include "core/pargen/pargen.h"
#include "core/plant/foldercheck.h"
#include "core/lang/texts.h"
#include "core/text/inttext.h"
#include "core/version.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

namespace ru {

namespace {

QString item(const QStringList &items, int index, const StringTable &lang)
{
    // An index outside the list, such as -1, shows the string table's no-choice text instead of an
    // item.
    return index >= 0 && index < items.size() ? items[index] : lang.text(Text::SheetNoChoice);
}

QString dotted(const QString &a, const QString &b, const QString &c, const QString &d)
{
    return QStringList{a, b, c, d}.join(u'.');
}

// Makes thirteen sheet rows. List values show their item text, ids and byte counts show their
// stored text, and each four-byte address becomes one dotted row. The gateway row also gets its
// enabled state in brackets.
QList<SheetData::Parameter> parameters(const ParGen &v, const StringTable &lang)
{
    const auto group = [&](int n) { return trimBlanks(lang.text(n)); };
    const auto label = [&](int n) { return trimBlanks(lang.text(n)); };
    const QString hw = group(Text::HardwareGroup), mb = group(Text::ModbusSlaveGroup), dn = group(Text::DeviceNetSlaveGroup), eth = group(Text::EthernetGroup);
    return {
        {hw, label(Text::HardwareDevice), item(hardwareTypeItems(), v.Device_Type, lang)},
        {mb, label(Text::ModbusSerial), item(serialInterfaceItems(), v.Ser_Type, lang)},
        {mb, label(Text::ModbusBaudRate), item(serialBaudItems(), v.Ser_Baud, lang)},
        {mb, label(Text::ModbusParity), item(parityItems(), v.Ser_Par, lang)},
        {mb, label(Text::ModbusDeviceId), v.Ser_ID},
        {mb, label(Text::ModbusProtocol), item(serialProtocolItems(), v.Ser_Prot, lang)},
        {dn, label(Text::DeviceNetDeviceId), v.DN_ID},
        {dn, label(Text::DeviceNetBaudRate), item(deviceNetBaudItems(), v.DN_Baud, lang)},
        {dn, label(Text::DeviceNetBytesIn), v.DN_NB_IN},
        {dn, label(Text::DeviceNetBytesOut), v.DN_NB_OUT},
        {eth, label(Text::IpAddress), dotted(v.Eth_IP1, v.Eth_IP2, v.Eth_IP3, v.Eth_IP4)},
        {eth, label(Text::SubnetMask), dotted(v.Eth_SUB1, v.Eth_SUB2, v.Eth_SUB3, v.Eth_SUB4)},
        {eth, label(Text::Gateway),
         dotted(v.Eth_GAT1, v.Eth_GAT2, v.Eth_GAT3, v.Eth_GAT4) + QStringLiteral(" (")
             + lang.text(v.Eth_EN_GAT ? Text::SheetEnabled : Text::SheetNotEnabled) + u')'},
    };
}

SheetData::Bank bank(const QString &name, const QByteArray &bytes, bool withDeviceSum)
{
    SheetData::Bank b;
    b.name = name;
    b.length = bytes.size();
    // The device checksum is the last four bytes read little-endian, and only the bank with
    // withDeviceSum has one. For example, a bank ending in 01 00 00 00 shows "1 (0x00000001)". A
    // bank shorter than four bytes leaves the field empty.
    if (withDeviceSum && bytes.size() >= 4) {
        const quint32 sum = qFromLittleEndian<quint32>(bytes.constData() + bytes.size() - 4);
        b.deviceChecksum = QStringLiteral("%1 (0x%2)").arg(sum).arg(sum, 8, 16, QLatin1Char('0'));
    }
    // The hash is lowercase hex over all the bytes, the trailing checksum included.
    b.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    return b;
}

} // namespace

SheetLoad loadSheetData(const QString &folder, const StringTable &lang, const QDateTime &date)
{
    SheetLoad r;
    SheetData &d = r.data;
    const QString parGenPath = joinPath(folder, QStringLiteral("ParGen.xml"));
    const QString sdoPath = joinPath(folder, QStringLiteral("sdo.xml"));

    ConfigImage image;
    if (const CompileResult c = image.compile(parGenPath, sdoPath); !c) {
        // The error puts the native folder path first, then the string-table text, then the
        // compiler's error.
        r.error = QDir::toNativeSeparators(folder) + lang.text(Text::CompareDoesNotCompile) + c.error;
        return r;
    }
    const ParGenLoad p = readParGen(parGenPath);
    // Only a file that exists but fails to read stops the build; a missing ParGen.xml goes on with
    // the values the reader gives.
    if (p.exists && !p.ok) {
        r.error = p.error;
        return r;
    }
    const Result<AccessMap> s = wholeMap(readAccessFile(sdoPath));
    if (!s && !s.missing()) {
        r.error = builtinFaultText(s.fault());
        return r;
    }
    // A missing sdo.xml gives an empty map, so the sheet shows no rows instead of failing.
    const AccessMap map = s ? *s : AccessMap();

    d.product = QStringLiteral("RU40517");
    d.folder = QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath());
    // The last component of the absolute path, so "." or a relative path still gives a real folder
    // name.
    d.name = QFileInfo(QFileInfo(folder).absoluteFilePath()).fileName();
    d.date = date;
    d.version = QString::fromUtf16(kOwnVersion);
    d.parameters = parameters(p.values, lang);
    d.in = map.in;
    d.out = map.out;
    d.byteIn = intTextOr(p.values.DN_NB_IN, kDefaultByteCount);
    d.byteOut = intTextOr(p.values.DN_NB_OUT, kDefaultByteCount);
    // Only bank2.bin gets a device checksum.
    d.banks = {bank(QStringLiteral("bank.bin"), image.bank1(), false),
               bank(QStringLiteral("bank2.bin"), image.bank2(), true)};
    // checkConfiguration reads both files again on its own; only the fault texts reach the sheet.
    for (const CheckFault &f : checkConfiguration(folder, lang))
        d.faults << f.text;
    // ok is set only here, after every step has passed.
    r.ok = true;
    return r;
}

} // namespace ru
