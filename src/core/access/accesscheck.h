#pragma once
// The check of the access map before it is stored, and the DeviceNet byte
// counts that bound it.
#include "core/access/sdo.h"
#include "core/lang/phrase.h"
#include "core/pargen/pargen.h"

#include <QList>
#include <QString>
#include <optional>

namespace ru {

// What a list's High and Low may reach when the parameters give no count.
inline constexpr int kDefaultByteCount = 455;

struct AccessFault {
    enum class Field { Address,
                       High,
                       Low,
                       Character,
                       Length };
    MapList list;
    int line; // grid line, = position in the list, from 1
    Field field;
    int message; // string-table number of the fault's kind; 0 for Character
    Phrase text; // the whole sentence with the row, worded by whoever shows it
    int column = 0; // for Character and Length: 1 Address .. 4 Mnemonic
};

// Each list is checked from line 1 down to its first blank Address: the
// Address must be 0..65535, High and Low 0..the list's bound, read as
// integer texts (not a number counts as -1). The read list comes first.
// After the numbers, every text that would be stored is checked for
// characters the file cannot hold and for more than kMaxCellChars, so such a
// map is refused before anything is written.
std::optional<AccessFault> firstAccessFault(const QList<AccessRow> &readLines, const QList<AccessRow> &writeLines,
                                            int byteIn, int byteOut);

// Every fault, in the order the editor would report them one at a time
// (numbers of both lists, then characters).
QList<AccessFault> allAccessFaults(const QList<AccessRow> &readLines, const QList<AccessRow> &writeLines,
                                   int byteIn, int byteOut);

// The same for sdo.xml as read, once AccessFile::whole() found it whole: the
// numbers as its reader parsed them, then cells longer than kMaxCellChars.
// Its reader refuses every character a file cannot hold, so no Character
// fault can arise.
QList<AccessFault> allAccessFaults(const AccessFile &file, int byteIn, int byteOut);

// What a save would leave out of a list (the grid's lines, blank ones
// included): the list ends before the first blank Address, so that line and
// every line below it that holds any text are not stored.
struct LinesLeftOut {
    int blankLine = 0; // grid line of the first blank Address; 0: none
    int inUse = 0;     // lines from blankLine down that hold a text
};
LinesLeftOut linesLeftOut(const QList<AccessRow> &lines);

// The list's byte count (DN_NB_IN for the read list, DN_NB_OUT for the
// write list) in ParGen.xml as read, or 455 when the file, the element or a
// number is missing, or the file could not be read.
int byteCountFromParGen(const ParGenFile &parGen, MapList list);

} // namespace ru
