#pragma once
// The access map as CSV, for spreadsheets: a header line, then one line a
// row with the columns List (IN or OUT), Address, DeviceNet High, DeviceNet
// Low and Mnemonic. RFC 4180 quoting, UTF-8 with or without a byte-order
// mark, comma or semicolon between the columns (told by the header). Texts
// travel exactly as they stand, so a map goes out and comes back unchanged.
#include "core/access/sdo.h"
#include "core/io/result.h"
#include "core/lang/phrase.h"

#include <QByteArray>
#include <QString>
#include <QList>
#include <QStringList>

#include <optional>

namespace ru {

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

// One faulty line, or the file as a whole. Told, not worded: words/mapcsvwords
// gives the lines shown.
struct MapCsvFault {
    int line = 0;               // from 1; 0 for the file as a whole
    int record = 0;             // the spreadsheet's row where a quoted line break makes it differ from `line`
    QList<Phrase> reasons;      // in column order
    std::optional<Fault> fault; // the file as a whole: it cannot be read or its map cannot be stored
    bool unread = false;        // `fault` is why the file cannot be read: shown without the file's name
};

struct MapCsvImport {
    bool ok = false;
    AccessMap map;             // when ok: the lists asked for; the others empty
    QString fileName;          // as the faults name it
    QList<MapCsvFault> faults; // at most kMaxCsvFaultsListed
    int faultCount = 0;        // every faulty line, listed or not
};

// Reads a whole file or nothing. Every row must pass what OK demands of a
// stored row: an Address that is not blank and lies in 0..65535, High and
// Low in 0..the list's byte count, no character sdo.xml cannot hold; a list
// takes at most 455 rows; with one list asked for, a row of the other is a
// fault. Empty lines, and lines of empty columns only, are skipped.
// `fileName` names the file in the faults.
MapCsvImport parseMapCsv(const QByteArray &data, const QString &fileName, MapLists lists, int byteIn, int byteOut);

// The same from a file; a file that cannot be read gives one fault, the
// file layer's.
MapCsvImport readMapCsv(const QString &path, MapLists lists, int byteIn, int byteOut);

} // namespace ru
