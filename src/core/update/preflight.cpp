#include "core/update/preflight.h"

#include "core/access/sdo.h"
#include "core/configuration/configurationfolder.h"
#include "core/io/paths.h"

namespace ru {

ConfigurationPreflight checkConfigurationFiles(const QString &folder)
{
    ConfigurationPreflight p;
    // A link or a special file in the place of a file counts as there: its
    // reader names the fault.
    const ConfigurationFolder files(folder);
    p.parGenMissing = !anythingAt(files.parGen());
    p.accessMissing = !anythingAt(files.sdo());
    p.faults = checkConfiguration(folder);
    return p;
}

RowsBeyond rowsBeyond(const QString &accessFile, int byteIn, int byteOut)
{
    RowsBeyond r;
    const Result<AccessFile> file = readAccessFile(accessFile);
    if (!file || !file->whole()) // a missing file has no rows either
        return r;
    for (MapList list : kMapLists) {
        const int bound = list == MapList::Read ? byteIn : byteOut;
        int &count = list == MapList::Read ? r.read : r.write;
        for (const AccessFile::Row &row : file->list(list).rows) {
            const auto beyond = [&](int k) {
                return row.number[size_t(k)].has_value() && *row.number[size_t(k)] > bound;
            };
            if (beyond(AccessFile::Add_DeviceNet_Hi) || beyond(AccessFile::Add_DeviceNet_Lo))
                ++count;
        }
    }
    return r;
}

} // namespace ru
