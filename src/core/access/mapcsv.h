#pragma once
// The access map as CSV, for spreadsheets: a header line, then one line a
// row with the columns List (IN or OUT), Address, DeviceNet High, DeviceNet
// Low and Mnemonic. RFC 4180 quoting, UTF-8 with or without a byte-order
// mark, comma or semicolon between the columns (told by the header). Texts
// travel exactly as they stand, so a map goes out and comes back unchanged.
#include "core/access/sdo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ru {

class StringTable;

// Which lists a file carries or an import replaces: both, or one alone.
enum class MapLists { Both,
                      Read,
                      Write };
constexpr bool includes(MapLists lists, MapList list)
{
    return lists == MapLists::Both || (lists == MapLists::Read) == (list == MapList::Read);
}
constexpr MapLists only(MapList list)
{
    return list == MapList::Read ? MapLists::Read : MapLists::Write;
}

// A text a spreadsheet would run as a formula (it starts with = + - @, a tab
// or a carriage return) behind an apostrophe, which spreadsheets show as
// text; a text that starts with an apostrophe before one of those (or before
// a second apostrophe) gets one more, so that unguarding, which takes one
// apostrophe off exactly there, gives back every text as it was.
QString spreadsheetGuarded(const QString &text);
QString spreadsheetUnguarded(const QString &text);

// The header line, columns joined by `separator`.
QString mapCsvHeader(QChar separator = u',');

struct MapCsvOptions {
    QChar separator = u',';
    bool byteOrderMark = false; // some spreadsheets take a file for UTF-8 only with it
};

// Header and rows of the lists asked for, the read list first; lines end in
// CR LF. Every field is quoted, so that a spreadsheet importing quoted fields
// as text changes none; a Mnemonic starting with "=", "+", "-" or "@" (or
// with an apostrophe before one of them or another apostrophe) goes out
// behind an apostrophe, which the import takes off again.
QByteArray mapCsv(const AccessMap &map, MapLists lists = MapLists::Both, const MapCsvOptions &options = {});

// At most this many faults are listed; the rest are counted.
inline constexpr int kMaxCsvFaultsListed = 20;

struct MapCsvImport {
    bool ok = false;
    AccessMap map;      // when ok: the lists asked for; the others empty
    QStringList faults; // "FILE:LINE: reason" ("FILE:LINE (record N): reason"
                        // where a quoted line break makes the spreadsheet's
                        // row differ), at most kMaxCsvFaultsListed,
                        // then one line counting the others
    int faultCount = 0; // every faulty line, listed or not
};

// Reads a whole file or nothing. Every row must pass what OK demands of a
// stored row: an Address that is not blank and lies in 0..65535, High and
// Low in 0..the list's byte count, no character sdo.xml cannot hold; a list
// takes at most 455 rows; with one list asked for, a row of the other is a
// fault. Empty lines, and lines of empty columns only, are skipped.
// `fileName` names the file in the faults.
MapCsvImport parseMapCsv(const QByteArray &data, const QString &fileName, MapLists lists, int byteIn, int byteOut,
                         const StringTable &lang);

// The same from a file; a file that cannot be read gives one fault, the
// file layer's text.
MapCsvImport readMapCsv(const QString &path, MapLists lists, int byteIn, int byteOut, const StringTable &lang);

} // namespace ru
