/*
 * Carries out the row, key and mouse routines shared by the table editors, each acting on the
 * ColumnGrid it is handed. Every change to texts goes through ColumnGrid::changeLines, so the grid
 * refreshes once and reports the changed lines; questions and refusals are shown with MessageBox
 * over the grid, and AppState supplies the settings and message texts.
 */
#include "ui/access/gridroutines.h"

#include "ui/access/columngrid.h"
#include "core/app/appstate.h"
#include "ui/kit/messagebox.h"

namespace ru {

void enterKeyInGrid(const AppState &state, ColumnGrid *grid, QChar &key)
{
    // 13 is the carriage return that Enter types; any other key, or the setting being off, leaves
    // `key` untouched so the grid handles it as usual.
    if (!state.settings.enterJumpsFields || key.unicode() != 13)
        return;
    const CellPos from{grid->currentLine(), grid->currentColumn()};
    const CellPos to = enterJumpTarget(from, grid->rowCount(), grid->columnCount());
    // The key is swallowed below even when the target equals the current cell, so Enter never
    // reaches the view's own handling while the setting is on.
    if (!(to == from))
        grid->setCurrentCell(to.row, to.col);
    key = QChar(0);
}

void autoSizeGridColumn(const AppState &state, ColumnGrid *grid, int row, int column)
{
    // Only header cells (row 0) of an existing column are sized; a double click on a data cell
    // passes through unchanged.
    if (!state.settings.doubleClickAutoSize || row != 0 || column < 0 || column >= grid->columnCount())
        return;
    grid->setColumnWidth(column, grid->widestText(column));
}

void deleteRow(int line, ColumnGrid *grid)
{
    grid->changeLines([line](GridLines &g) { deleteGridRow(g, line); });
}

void insertRow(const AppState &state, int line, ColumnGrid *grid)
{
    if (!grid->lines().isDataLine(line))
        return;
    // Inserting shifts every line below down by one, so the last line (rowCount - 1) falls off; it
    // is only asked about when it holds text.
    if (gridLineInUse(grid->lines(), grid->rowCount() - 1) && !MessageBox::confirm(grid, state.text(Text::InsertLosesLastLine)))
        return;
    grid->changeLines([line](GridLines &g) { insertGridRow(g, line); });
}

void copyRow(QStringList &buffer, ColumnGrid *grid, int line)
{
    buffer = copyGridRow(grid->lines(), line);
}

void pasteRow(const AppState &state, const QStringList &buffer, ColumnGrid *grid, int line, bool copied)
{
    // pasteStep decides from the buffer and the target line; refusals show their message and
    // return with nothing changed.
    switch (pasteStep(grid->lines(), line, copied, buffer)) {
    case PasteStep::NotCopied:
        MessageBox::error(grid, state.text(Text::PasteNothingCopied));
        return;
    case PasteStep::WrongLength:
        MessageBox::error(grid, state.text(Text::PasteWrongLength));
        return;
    case PasteStep::AskOverwrite:
        if (!MessageBox::confirm(grid, state.text(Text::PasteOverwriteQuestion)))
            return;
        break;
    case PasteStep::Paste:
        break;
    }
    const QStringList row = buffer; // the grid's change may not alias it
    grid->changeLines([&](GridLines &g) { pasteGridRow(g, line, row); });
}

} // namespace ru
