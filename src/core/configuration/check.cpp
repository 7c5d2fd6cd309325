/*
 * Runs the ParGen and access-map checks over one stored configuration folder and collects every
 * fault as a CheckFault, ParGen.xml first, then sdo.xml. A ParGen.xml that cannot be read becomes
 * one message-0 entry, and its defaults then give the bounds for the map check. An sdo.xml that
 * fails for any reason other than being missing also becomes one message-0 entry, while a missing
 * one adds nothing. Separately, firmwareWarnings looks in the MASTER folder beside a PROJECTS
 * folder for the firmware files each update kind needs.
 */
#include "core/configuration/check.h"

#include "core/access/accesscheck.h"
#include "core/access/sdo.h"
#include "core/configuration/firmware.h"
#include "core/configuration/configurationfolder.h"
#include "core/io/paths.h"
#include "core/lang/texts.h"
#include "core/pargen/pargen.h"
#include "core/text/inttext.h"

namespace ru {

namespace {

// The three address fields name their attribute directly. A character or length fault names the
// 1-based column it carries, so column 1 gives attribute 0. A column outside 1..AttrCount gives an
// empty name.
QString fieldName(const AccessFault &fault)
{
    switch (fault.field) {
    case AccessFault::Field::Address:
        return attributeText(AccessFile::Address);
    case AccessFault::Field::High:
        return attributeText(AccessFile::Add_DeviceNet_Hi);
    case AccessFault::Field::Low:
        return attributeText(AccessFile::Add_DeviceNet_Lo);
    case AccessFault::Field::Character:
    case AccessFault::Field::Length:
        break;
    }
    if (fault.column >= 1 && fault.column <= AccessFile::AttrCount)
        return attributeText(fault.column - 1);
    return {};
}

} // namespace

QList<CheckFault> checkConfiguration(const QString &folder)
{
    QList<CheckFault> faults;
    const QString parGenName = ConfigurationFolder::kParGenName;
    const QString sdoName = ConfigurationFolder::kSdoName;

    const Result<ParGenLoad> p = readParGen(joinPath(folder, parGenName));
    // A file it cannot read gives the defaults to the map's bounds below.
    const ParGen values = p ? p->values : ParGen::defaults();
    if (!p) {
        // One entry with message 0 carries why the file could not be read; defaults are not
        // checked for parameter faults.
        faults.append({parGenName, 0, {}, p.fault(), {}, {}, 0, {}});
    } else {
        // Each fault number leads back to its parameter, whose ParGen.xml element is recorded with
        // the fault.
        for (int n : allParGenFaults(values))
            faults.append({parGenName, n, Phrase(n), std::nullopt, QLatin1String(parGenParameterOfFault(n)->element), {}, 0, {}});
    }

    const Result<AccessFile> sdo = readAccessFile(joinPath(folder, sdoName));
    const Status sdoWhole = sdo ? sdo->whole() : Status(sdo.fault());
    // A missing sdo.xml is no fault here, and having no map it adds no map faults either.
    if (!sdoWhole && !sdoWhole.missing()) {
        faults.append({sdoName, 0, {}, sdoWhole.fault(), {}, {}, 0, {}});
    } else if (sdo) {
        // The editor's bounds: the counts of ParGen.xml, 455 where it gives
        // none (a file it cannot read gives its defaults, 455 as well).
        const int byteIn = intTextOr(values.DN_NB_IN, kDefaultByteCount);
        const int byteOut = intTextOr(values.DN_NB_OUT, kDefaultByteCount);
        for (const AccessFault &f : allAccessFaults(*sdo, byteIn, byteOut)) {
            // Each map fault keeps its own string-table number, its list and its 1-based line, and
            // fieldName gives the attribute.
            faults.append({sdoName, f.message, f.text, std::nullopt, {}, listElementText(f.list), f.line, fieldName(f)});
        }
    }
    return faults;
}

QList<Phrase> firmwareWarnings(const QString &folder)
{
    QList<Phrase> warnings;
    // By the name alone: check runs this on every folder it is given.
    const QString projects = parentFolder(absoluteCleanPath(folder));
    // Only a folder whose parent path ends in "/PROJECTS" is looked at: for
    // /opt/app/PROJECTS/plant1 the files are sought in /opt/app/MASTER, and any other folder gets
    // no warnings.
    if (!projects.endsWith(QLatin1String("/PROJECTS")))
        return warnings;
    const QString master = joinPath(parentFolder(projects), QStringLiteral("MASTER"));
    for (UpdateKind kind : {UpdateKind::Ethernet, UpdateKind::Serial}) {
        // Both update kinds are checked in turn; piece 2 of the phrase names the kind that lacks
        // its file.
        const FirmwareCheck c = checkFirmware(master, kind, 0);
        if (c.problem == FirmwareCheck::None)
            continue;
        warnings << Phrase(Text::FirmwareWarning, {c.file, c.folder})
                        .withText(2, kind == UpdateKind::Ethernet ? Text::FirmwareKindEthernet : Text::FirmwareKindSerial);
    }
    return warnings;
}

} // namespace ru
