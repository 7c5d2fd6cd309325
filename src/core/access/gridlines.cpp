/*
 * GridLines keeps a table's texts in one vector, row after row, plus a check-box flag per column;
 * it always has at least one row and one column. The free functions act on single data lines:
 * delete, insert, copy and paste one line, choose what a paste should do, and find the cell Enter
 * moves to. Row moves and pastes write columns from 1 on. Text in check-box columns never makes a
 * line count as in use.
 */
#include "core/access/gridlines.h"

#include "core/text/inttext.h"

#include <QtGlobal>

namespace ru {

// All cells start empty and no column is a check box.
GridLines::GridLines(int rowCount, int colCount)
    : m_rows(qMax(1, rowCount))
    , m_cols(qMax(1, colCount))
    , m_cells(size_t(m_rows) * size_t(m_cols))
    , m_checkBox(size_t(m_cols), false)
{
}

void GridLines::setCheckBoxColumn(int col, bool on)
{
    m_checkBox[size_t(col)] = on;
}

// The texts of columns 1..colCount - 1, the shape that pasteStep() and pasteGridRow() require.
QStringList GridLines::dataTexts(int row) const
{
    QStringList t;
    t.reserve(m_cols - 1);
    for (int c = 1; c < m_cols; ++c)
        t.append(cell(row, c));
    return t;
}

// The lines below `d` move up one, and the last line is emptied.
void deleteGridRow(GridLines &g, int d)
{
    if (!g.isDataLine(d))
        return;
    const int last = g.rowCount() - 1;
    for (int r = d; r < last; ++r)
        for (int c = 1; c < g.colCount(); ++c)
            g.setCell(r, c, g.cell(r + 1, c));
    for (int c = 1; c < g.colCount(); ++c)
        g.setCell(last, c, QString());
}

void insertGridRow(GridLines &g, int i)
{
    if (!g.isDataLine(i))
        return;
    // Lines shift down one from the bottom, so the last line's texts are lost.
    for (int r = g.rowCount() - 2; r >= i; --r)
        for (int c = 1; c < g.colCount(); ++c)
            g.setCell(r + 1, c, g.cell(r, c));
    for (int c = 1; c < g.colCount(); ++c)
        g.setCell(i, c, QString());
}

QStringList copyGridRow(const GridLines &g, int c)
{
    return g.isDataLine(c) ? g.dataTexts(c) : QStringList();
}

bool gridLineInUse(const GridLines &g, int row)
{
    if (!g.isDataLine(row))
        return false;
    for (int c = 1; c < g.colCount(); ++c)
        if (!g.isCheckBoxColumn(c) && !isBlankText(g.cell(row, c)))
            return true;
    return false;
}

PasteStep pasteStep(const GridLines &g, int row, bool copied, const QStringList &buffer)
{
    // Example: with 5 columns, including the number column, the buffer must hold 4 texts, or the
    // answer is WrongLength.
    if (!copied)
        return PasteStep::NotCopied;
    if (buffer.size() != g.colCount() - 1)
        return PasteStep::WrongLength;
    return gridLineInUse(g, row) ? PasteStep::AskOverwrite : PasteStep::Paste;
}

void pasteGridRow(GridLines &g, int row, const QStringList &buffer)
{
    if (!g.isDataLine(row) || buffer.size() != g.colCount() - 1)
        return;
    for (int c = 1; c < g.colCount(); ++c)
        g.setCell(row, c, buffer[c - 1]);
}

CellPos enterJumpTarget(CellPos p, int rowCount, int colCount)
{
    if (p.row <= 0 || p.col <= 0)
        return p;
    if (p.col < colCount - 1)
        return {p.row, p.col + 1};
    return {p.row < rowCount - 1 ? p.row + 1 : 1, 1};
}

} // namespace ru
