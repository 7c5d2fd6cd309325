/*
 * Checks a configuration folder and collects every problem as a CheckFault record, and looks for
 * firmware warnings beside a PROJECTS folder. checkConfiguration reads ParGen.xml before sdo.xml,
 * so ParGen faults always come first in the list. The ParGen byte counts also set the bounds for
 * the sdo.xml check. The two helpers turn a fault number or an access field into the element or
 * field name stored in the record, so a view can point at the place. firmwareWarnings reads
 * neither file and works only from where the folder sits.
 */
#include "core/plant/foldercheck.h"

#include "core/access/accesscheck.h"
#include "core/access/sdo.h"
#include "core/app/appstate.h"
#include "core/lang/faulttext.h"
#include "core/lang/stringtable.h"
#include "core/lang/texts.h"
#include "core/pargen/pargen.h"
#include "core/text/inttext.h"
#include "core/update/preflight.h"

#include <QDir>
#include <QFileInfo>

namespace ru {

namespace {

// The element each parameter check reads, by its message.
QString elementOfMessage(int message)
{
    // Linear lookup from a parameter-check message number to its ParGen.xml element; a message not
    // in the table gives an empty string.
    static const std::pair<int, const char *> map[] = {
        {Text::ModbusIdFault, "Ser_ID"},
        {Text::DeviceNetIdFault, "DN_ID"},
        {Text::DeviceNetBytesInFault, "DN_NB_IN"},
        {Text::DeviceNetBytesOutFault, "DN_NB_OUT"},
        {Text::IpByte1Fault, "Eth_IP1"},
        {Text::IpByte2Fault, "Eth_IP2"},
        {Text::IpByte3Fault, "Eth_IP3"},
        {Text::IpByte4Fault, "Eth_IP4"},
        {Text::SubnetByte1Fault, "Eth_SUB1"},
        {Text::SubnetByte2Fault, "Eth_SUB2"},
        {Text::SubnetByte3Fault, "Eth_SUB3"},
        {Text::SubnetByte4Fault, "Eth_SUB4"},
        {Text::GatewayByte1Fault, "Eth_GAT1"},
        {Text::GatewayByte2Fault, "Eth_GAT2"},
        {Text::GatewayByte3Fault, "Eth_GAT3"},
        {Text::GatewayByte4Fault, "Eth_GAT4"},
    };
    for (const auto &[m, e] : map) {
        if (m == message)
            return QLatin1String(e);
    }
    return {};
}

// The access field a sdo.xml fault names; Character, and any value outside the switch, gives an
// empty name.
QString fieldName(AccessFault::Field f)
{
    switch (f) {
    case AccessFault::Field::Address:
        return QStringLiteral("Address");
    case AccessFault::Field::High:
        return QStringLiteral("Add_DeviceNet_Hi");
    case AccessFault::Field::Low:
        return QStringLiteral("Add_DeviceNet_Lo");
    case AccessFault::Field::Character:
        break;
    }
    return {};
}

} // namespace

QList<CheckFault> checkConfiguration(const QString &folder, const StringTable &lang)
{
    QList<CheckFault> faults;
    const QString parGenName = QStringLiteral("ParGen.xml");
    const QString sdoName = QStringLiteral("sdo.xml");

    const ParGenLoad p = readParGen(joinPath(folder, parGenName));
    // A ParGen.xml that exists but cannot be read gives one fault with message 0 and the reader's
    // error, and its values are then not checked. A missing file goes to the else branch and has
    // its values checked.
    if (p.exists && !p.ok) {
        faults.append({parGenName, 0, p.error, {}, {}, 0, {}});
    } else {
        for (int n : allParGenFaults(p.values))
            faults.append({parGenName, n, lang.text(n), elementOfMessage(n), {}, 0, {}});
    }

    const Result<AccessFile> sdo = readAccessFile(joinPath(folder, sdoName));
    const Status sdoWhole = sdo ? sdo->whole() : Status(sdo.fault());
    // A missing sdo.xml is not a fault. If the file cannot be read, its read fault becomes the
    // whole-file status, so one branch reports both kinds of failure.
    if (!sdoWhole && !sdoWhole.missing()) {
        faults.append({sdoName, 0, builtinFaultText(sdoWhole.fault()), {}, {}, 0, {}});
    } else if (sdo) {
        // The editor's bounds: the counts of ParGen.xml, 455 where it gives
        // none (a file it cannot read gives its defaults, 455 as well).
        const int byteIn = intTextOr(p.values.DN_NB_IN, kDefaultByteCount);
        const int byteOut = intTextOr(p.values.DN_NB_OUT, kDefaultByteCount);
        // The byte counts bound the sdo.xml rows; a Read list is tagged DeviceNet_IN and any other
        // list DeviceNet_OUT.
        for (const AccessFault &f : allAccessFaults(*sdo, byteIn, byteOut, lang)) {
            faults.append({sdoName, f.message, f.text, {},
                           f.list == MapList::Read ? QStringLiteral("DeviceNet_IN")
                                                             : QStringLiteral("DeviceNet_OUT"),
                           f.line, fieldName(f.field)});
        }
    }
    return faults;
}

// Example: folder /x/PROJECTS/plant1 gives projects /x/PROJECTS and master /x/MASTER. cleanPath
// drops a trailing separator first, and the name match is exact.
QStringList firmwareWarnings(const QString &folder, const StringTable &lang)
{
    QStringList warnings;
    const QDir projects = QFileInfo(QDir::cleanPath(QDir(folder).absolutePath())).dir();
    if (projects.dirName() != QLatin1String("PROJECTS"))
        return warnings;
    const QString master = joinPath(QFileInfo(projects.absolutePath()).absolutePath(), QStringLiteral("MASTER"));
    // Ethernet is checked before Serial, and each kind with a problem adds one warning in that
    // order.
    for (UpdateKind kind : {UpdateKind::Ethernet, UpdateKind::Serial}) {
        const FirmwareCheck c = checkFirmware(master, kind, 0);
        if (c.problem == FirmwareCheck::None)
            continue;
        // The text takes the file as %1, the folder as %2 and the translated kind as %3.
        warnings << lang.text(Text::FirmwareWarning)
                        .arg(c.file, c.folder,
                             lang.text(kind == UpdateKind::Ethernet ? Text::FirmwareKindEthernet
                                                                    : Text::FirmwareKindSerial));
    }
    return warnings;
}

} // namespace ru
