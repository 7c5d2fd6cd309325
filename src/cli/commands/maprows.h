#pragma once
// What export and import say of a map they wrote.
#include "core/access/sdo.h"

#include <QString>

namespace ru::cli {

inline QString rowCounts(const AccessMap &map)
{
    return QStringLiteral("%1 rows IN, %2 rows OUT").arg(map[MapList::Read].size()).arg(map[MapList::Write].size());
}

} // namespace ru::cli
