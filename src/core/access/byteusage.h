#pragma once
// Which DeviceNet bytes the rows of one list name, kept up to date line by
// line as the user types, for the picture beside each grid and the notes
// under it. Only the lines that a save would store count: the list ends at
// its first blank Address. Texts that are not numbers name no byte.
#include "core/access/sdo.h"

#include <QList>
#include <vector>

namespace ru {

enum class ByteClass {
    Unused,  // no row names the byte
    One,     // one row names it (maybe as both High and Low)
    Several, // more than one row names it
};

// Something worth a look that never stops a save.
struct ByteNote {
    enum class Kind {
        ByteWrittenTwice, // write list: an output byte receives two values
        SameAddress,      // one register address on several lines
        NoByte,           // High and Low are both 0
    };
    Kind kind;
    int value;        // the byte, the address, or the line for NoByte
    QList<int> lines; // ascending, each once

    bool operator==(const ByteNote &) const = default;
};

class ByteUsage {
public:
    // The write list is the one whose bytes the device writes, where one
    // byte named twice loses a value.
    explicit ByteUsage(MapList list = MapList::Read, int byteCount = kAccessListLines);

    MapList list() const { return m_list; }
    int byteCount() const { return m_byteCount; }
    void setByteCount(int count);

    // Every line of the grid, line 1 first.
    void setLines(const QList<AccessRow> &lines);
    // Line `line` (from 1) now holds `row`; cheap when the list's end stays.
    void setLine(int line, const AccessRow &row);

    // Lines that a save would store.
    int listLength() const { return m_end; }

    // `byte` from 1 to byteCount().
    ByteClass byteClass(int byte) const;
    // Lines that name `byte`, ascending, each once; bytes beyond the count
    // included.
    QList<int> linesUsing(int byte) const;
    // Lines that name a byte beyond the count, ascending.
    QList<int> linesBeyond() const;
    // Bytes beyond the count that lines name, ascending, each once.
    QList<int> bytesBeyond() const;
    // Ordered by kind, then by value.
    QList<ByteNote> notes() const;
    // The numbers of line `line` (from 1) as read; -1 for a text that is no
    // number or a line out of range.
    qint32 highOf(int line) const { return lineAt(line).high; }
    qint32 lowOf(int line) const { return lineAt(line).low; }

private:
    struct Line {
        bool blank = true; // blank Address: the list ends here
        qint32 address = -1;
        qint32 high = -1;
        qint32 low = -1;
    };
    static Line parse(const AccessRow &row);
    Line lineAt(int line) const { return line >= 1 && size_t(line) <= m_lines.size() ? m_lines[size_t(line - 1)] : Line{}; }
    void add(int index);
    void remove(int index);
    void rebuild();
    bool beyond(qint32 byte) const { return byte > m_byteCount; }

    MapList m_list;
    int m_byteCount;
    std::vector<Line> m_lines;            // index = line - 1
    int m_end = 0;                        // lines 1..m_end are the list
    std::vector<std::vector<int>> m_uses; // by byte: lines, once per naming
};

} // namespace ru
