#pragma once
// Everything about a map worth the user's eye, for the editor's problems
// panel and its cell marks: every fault the check before saving would report
// (in its words and order), then the notes that never stop a save (an output
// byte written twice, one register address on several rows, High and Low
// both 0, bytes beyond the list's count).
#include "core/access/sdo.h"

#include <QHash>
#include <QList>
#include <QString>

namespace ru {

class ByteUsage;
class StringTable;

struct MapProblem {
    // In the order the panel's groups are sorted when their counts tie.
    enum class Kind { Fault,
                      Beyond,
                      WrittenTwice,
                      SameAddress,
                      NoByte };
    Kind kind;
    MapList list;
    int line;   // the cell a click selects
    int column; // 1..4
    QString text;

    bool operator==(const MapProblem &) const = default;
};

// Grid cell (line, column) to the reasons shown as its hint.
using CellMarks = QHash<quint32, QString>;
inline quint32 cellKey(int line, int column) { return quint32(line) << 3 | quint32(column); }

struct MapProblems {
    QList<MapProblem> items;            // faults in the check's order, then the notes by list
    CellMarks marks[2];                 // by list, in the order of MapList
    QHash<quint32, bool> faultCells[2]; // cells marked as faults (not notes)
    int faultCount = 0;
    // Lines of a list that hold any problem, ascending.
    QList<int> problemLines(MapList list) const;
};

// `lines`: every grid line of each list, blank ones included; `usage`: the
// byte usage of each list, kept up to date with the same lines.
MapProblems mapProblems(const QList<AccessRow> &readLines, const QList<AccessRow> &writeLines,
                        const ByteUsage &readUsage, const ByteUsage &writeUsage, const StringTable &lang);

} // namespace ru
