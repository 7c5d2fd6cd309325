#pragma once
// The keyboard, mouse and row behaviour every table editor shares. The row
// routines act on the line the caller passes (its selected line); Paste
// reports its refusals itself.
#include <QChar>
#include <QStringList>

class QWidget;

namespace ru {

class AppState;
class ColumnGrid;

// With Enter jumping between fields, Enter moves to the next cell (wrapping to
// column 1 of the next line, after the last line to line 1) and is swallowed:
// `key` becomes 0.
void enterKeyInGrid(const AppState &state, ColumnGrid *grid, QChar &key);
// A double click on a header cell fits the column to its widest text, when
// the option allows it.
void autoSizeGridColumn(const AppState &state, ColumnGrid *grid, int row, int column);
void deleteRow(int line, ColumnGrid *grid);
// Asks first (Text::InsertLosesLastLine) when the last line is in use, since inserting pushes it
// out of the grid; on No nothing changes.
void insertRow(const AppState &state, int line, ColumnGrid *grid);
// Replaces the editor's copy buffer with the line's data texts.
void copyRow(QStringList &buffer, ColumnGrid *grid, int line);
// `copied`: the buffer holds a line of this grid.
void pasteRow(const AppState &state, const QStringList &buffer, ColumnGrid *grid, int line, bool copied);

} // namespace ru
