#pragma once
// Finding in the access map: a register address or a DeviceNet byte number
// by value, whatever its notation ("$10" finds "16" and "0x10"), or a piece
// of a mnemonic, case ignored.
#include "core/access/sdo.h"

#include <QList>
#include <QString>

namespace ru {

struct MapMatch {
    MapList list;
    int line;   // from 1
    int column; // 1 Address, 2 High, 3 Low, 4 Mnemonic
    bool operator==(const MapMatch &) const = default;
};

// Every matching cell of the lists given (the read list first when both),
// by line, then by column. `lists[i]` is every grid line of the list
// kMapLists[i], or null to leave that list out. A blank query matches nothing.
QList<MapMatch> findInMap(const QList<AccessRow> *const lists[2], const QString &query);

// The match after (or, with `backwards`, before) the cell at list, line,
// column; wraps around at the end. -1 without matches. `wrapped` tells
// whether it did wrap.
int nextMatch(const QList<MapMatch> &matches, const MapMatch &from, bool backwards, bool *wrapped = nullptr);

} // namespace ru
