#pragma once
// Blocks of cells and ranges of lines on the texts of a table editor: what
// the clipboard, the range row buttons and undo need, without any widget.
// Lines and columns are grid coordinates (line 0 the header, column 0 the
// line numbers), which these routines never touch.
#include "core/access/gridlines.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace ru {

// Rows of cells, as spreadsheets put them on the clipboard.
using CellBlock = QList<QStringList>;

// Tab between cells, line feed after each row. A cell holding a tab or a
// line break, or starting with a quote, is quoted with inner quotes doubled,
// as spreadsheets read it.
QString blockToTsv(const CellBlock &block);
// The reverse, and what spreadsheets write: one final line break closes the
// last row and is no row of its own; a quoted cell is unquoted (a quote that
// does not close as a cell ends is kept as text). Texts are otherwise kept
// exactly, blanks included.
CellBlock tsvToBlock(const QString &text);
// The widest row.
int blockWidth(const CellBlock &block);

// Data lines first..last, data columns firstCol..lastCol.
CellBlock gridBlock(const GridLines &grid, int first, int last, int firstCol, int lastCol);

// What pasting `block` with its first cell at (row, col) would do.
struct BlockPaste {
    enum class Step {
        TooManyLines,   // runs past the last line: refuse
        TooManyColumns, // runs past the last column: refuse
        BadCharacter,   // a text the file cannot hold: refuse
        AskOverwrite,   // lines in use would be overwritten: ask first
        Paste,
    };
    Step step = Step::Paste;
    int lines = 0; // the block's lines and columns
    int columns = 0;
    int linesFit = 0; // how many fit from the target on
    int columnsFit = 0;
    int badLine = 0; // grid line and column of the first bad character
    int badColumn = 0;
    char16_t badCode = 0;
};
BlockPaste planBlockPaste(const GridLines &grid, int row, int col, const CellBlock &block);
// Writes the block, short rows filled up with empty texts. The block must
// fit (planBlockPaste() said neither TooMany step).
void pasteBlock(GridLines &grid, int row, int col, const CellBlock &block);

// Any of the lines first..last is in use (gridLineInUse).
bool anyLineInUse(const GridLines &grid, int first, int last);
// Lines first..first+count-1 go; the lines below move up and the bottom
// `count` lines are emptied.
void deleteGridRows(GridLines &grid, int first, int count);
// `count` empty lines at `at`; the lines from there move down and the
// bottom `count` lines' texts are lost.
void insertGridRows(GridLines &grid, int at, int count);

// The data texts of lines first..last, for putting them back.
class LinesSnapshot {
public:
    LinesSnapshot() = default;
    LinesSnapshot(const GridLines &grid, int first, int last);
    void restore(GridLines &grid) const;
    int first() const { return m_first; }
    int last() const { return m_last; }
    bool sameTexts(const LinesSnapshot &other) const;
    // The text of data column `col` of line `row` (first..last).
    const QString &text(int row, int col) const;
    void setText(int row, int col, const QString &text);
    // Lines first..last of it (within its own).
    LinesSnapshot part(int first, int last) const;
    // The first and last line where `grid` differs from it; {0, -1} when
    // nowhere.
    std::pair<int, int> differingLines(const GridLines &grid) const;

private:
    size_t index(int row, int col) const { return size_t(row - m_first) * size_t(m_cols - 1) + size_t(col - 1); }

    int m_first = 1;
    int m_last = 0;
    int m_cols = 0;
    std::vector<QString> m_texts;
};

} // namespace ru
