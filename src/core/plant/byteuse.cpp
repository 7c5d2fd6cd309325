/*
 * Tallies, for each DeviceNet byte 1..byteCount, how many map rows name it, and collects the
 * higher byte numbers named into an ascending list with no duplicates.
 */
#include "core/plant/byteuse.h"

#include "core/text/inttext.h"

#include <set>

namespace ru {

ByteUseCount countByteUse(const QList<AccessRow> &list, int byteCount)
{
    ByteUseCount u;
    // A negative byte count is taken as zero, so every byte named goes to beyond.
    u.count = qMax(0, byteCount);
    u.uses.assign(size_t(u.count), 0);
    std::set<int> beyond;
    for (const AccessRow &r : listUpToBlankAddress(list)) {
        const qint32 hi = intTextOr(r.Add_DeviceNet_Hi, 0);
        const qint32 lo = intTextOr(r.Add_DeviceNet_Lo, 0);
        // A row naming one byte for both halves uses it once.
        for (const qint32 b : {hi, lo == hi ? 0 : lo}) {
            // Examples: Hi 3, Lo 3 counts byte 3 once; Hi 0, Lo 5 counts only byte 5; negative
            // numbers and texts that are not numbers name no byte.
            if (b <= 0)
                continue;
            if (b <= u.count)
                ++u.uses[size_t(b - 1)];
            else
                beyond.insert(b);
        }
    }
    u.beyond = QList<int>(beyond.begin(), beyond.end());
    return u;
}

} // namespace ru
