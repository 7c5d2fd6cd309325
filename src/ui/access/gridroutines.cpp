#include "access/gridroutines.h"

#include "access/columngrid.h"
#include "app/appstate.h"
#include "kit/messagebox.h"

namespace ru {

void Grid_Enter_Key(const AppState &state, ColumnGrid *grid, QChar &key)
{
    if (!state.Enable_Jump_Field_Tables || key.unicode() != 13)
        return;
    const CellPos from{grid->Row(), grid->Col()};
    const CellPos to = enterJumpTarget(from, grid->RowCount(), grid->ColCount());
    if (!(to == from))
        grid->setCurrentCell(to.row, to.col);
    key = QChar(0);
}

void Grid_Auto_Size_Column(const AppState &state, ColumnGrid *grid, int ARow, int ACol)
{
    if (!state.Double_Click_Auto_Size || ARow != 0 || ACol < 0 || ACol >= grid->ColCount())
        return;
    grid->setColumnWidth(ACol, grid->widestText(ACol));
}

void Grid_Delete_Row(int line, ColumnGrid *grid)
{
    grid->changeLines([line](GridLines &g) { deleteGridRow(g, line); });
}

void Grid_Insert_Row(const AppState &state, int line, ColumnGrid *grid)
{
    if (!grid->lines().isDataLine(line))
        return;
    if (gridLineInUse(grid->lines(), grid->RowCount() - 1) && !MessageBox::confirm(grid, state.text(1103)))
        return;
    grid->changeLines([line](GridLines &g) { insertGridRow(g, line); });
}

void Grid_Copy_Row(AppState &state, ColumnGrid *grid, int line)
{
    state.Copy_Row_Buffer = copyGridRow(grid->lines(), line);
}

void Grid_Paste_Row(AppState &state, ColumnGrid *grid, int line, bool copied)
{
    switch (pasteStep(grid->lines(), line, copied, state.Copy_Row_Buffer)) {
    case PasteStep::NotCopied:
        MessageBox::error(grid, state.text(1102));
        return;
    case PasteStep::WrongLength:
        MessageBox::error(grid, state.text(1101));
        return;
    case PasteStep::AskOverwrite:
        if (!MessageBox::confirm(grid, state.text(1100)))
            return;
        break;
    case PasteStep::Paste:
        break;
    }
    const QStringList buffer = state.Copy_Row_Buffer;
    grid->changeLines([&](GridLines &g) { pasteGridRow(g, line, buffer); });
}

} // namespace ru
