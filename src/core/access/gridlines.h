#pragma once
// The texts of a table editor, independent of any widget, and the row
// operations all table editors share. Line 0 is the header and column 0 the
// line numbers; the operations never touch either, so line numbers stay put
// while rows move.
#include <QString>
#include <QStringList>
#include <vector>

namespace ru {

class GridLines {
public:
    GridLines(int rowCount, int colCount);

    int rowCount() const { return m_rows; }
    int colCount() const { return m_cols; }
    bool isDataLine(int row) const { return row >= 1 && row < m_rows; }

    const QString &cell(int row, int col) const { return m_cells[index(row, col)]; }
    void setCell(int row, int col, const QString &text) { m_cells[index(row, col)] = text; }

    // Check-box columns do not make a line count as in use.
    void setCheckBoxColumn(int col, bool on);
    bool isCheckBoxColumn(int col) const { return m_checkBox[size_t(col)]; }

    // Data columns 1..colCount-1 of `row`.
    QStringList dataTexts(int row) const;

private:
    size_t index(int row, int col) const { return size_t(row) * size_t(m_cols) + size_t(col); }

    int m_rows;
    int m_cols;
    std::vector<QString> m_cells;
    std::vector<bool> m_checkBox;
};

// Line d and everything below move up one line; the last line is emptied.
void deleteGridRow(GridLines &grid, int d);
// Line i and everything below move down one line (the last line's texts are
// lost); line i is emptied.
void insertGridRow(GridLines &grid, int i);
// The texts of the data columns of line c, in column order.
QStringList copyGridRow(const GridLines &grid, int c);

// A line is in use when a data column other than a check box holds a text
// that is not blank.
bool gridLineInUse(const GridLines &grid, int row);

enum class PasteStep {
    NotCopied,    // the buffer holds no line of this grid: refuse (Text::PasteNothingCopied)
    WrongLength,  // the buffer does not fit the data columns: refuse (Text::PasteWrongLength)
    AskOverwrite, // the target line is in use: ask first (Text::PasteOverwriteQuestion)
    Paste,
};
PasteStep pasteStep(const GridLines &grid, int row, bool copied, const QStringList &buffer);
// Puts buffer entry c-1 into data column c of `row`. The buffer must fit.
void pasteGridRow(GridLines &grid, int row, const QStringList &buffer);

// Where Enter moves the current cell when it jumps between fields: the next
// column, after the last column the first data column of the next line, and
// after the last line line 1. Stays when the cell is not a data cell.
struct CellPos {
    int row;
    int col;
    bool operator==(const CellPos &) const = default;
};
CellPos enterJumpTarget(CellPos current, int rowCount, int colCount);

} // namespace ru
