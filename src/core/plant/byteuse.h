#pragma once
// How the rows of one map list use the DeviceNet bytes, for the picture on
// the commissioning sheet: per byte from 1 to the list's byte count, how
// many rows name it (high or low), and the bytes named beyond the count.
#include "core/access/sdo.h"

#include <QList>
#include <vector>

namespace ru {

struct ByteUseCount {
    int count = 0;          // the list's byte count
    std::vector<int> uses;  // uses[b - 1]: rows naming byte b, b = 1..count
    QList<int> beyond;      // byte numbers above the count that rows name, ascending, once each
};

// The list as stored (up to its first blank Address). High and Low of 0
// name no byte; a text that is not a number names none either.
ByteUseCount countByteUse(const QList<AccessRow> &list, int byteCount);

} // namespace ru
