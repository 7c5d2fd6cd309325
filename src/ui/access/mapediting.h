#pragma once
// What the access map editor does to its two grids beyond the row buttons of
// every table editor: one undo stack for both lists, ranges of lines, the
// spreadsheet clipboard, CSV export and import, and the picture of the
// DeviceNet bytes beside each list. Every change to a grid passes through
// here as one undoable step.
#include "core/access/mapcsv.h"

#include <QObject>
#include <QUndoStack>

class QAction;
class QLabel;
class QMenu;
class QTabWidget;

namespace ru {

class AppState;
class ByteStrip;
class ColumnGrid;

class AccessMapEditing : public QObject {
    Q_OBJECT
public:
    // Grid i is shown on page i of `pages`: 0 the read list, 1 the write list.
    // Each grid's page is laid out by a QGridLayout with the grid at 0, 0;
    // the byte picture goes right of it, the notes under both.
    AccessMapEditing(AppState &state, QTabWidget *pages, ColumnGrid *readGrid, ColumnGrid *writeGrid,
                     QWidget *parent);

    ByteStrip *strip(int list) const { return m_strips[list]; }
    QLabel *notes(int list) const { return m_notes[list]; }
    QUndoStack *undoStack() { return &m_undo; }

    // A new opening: the grids hold what was loaded. Forgets every step.
    void reset(int bytesIn, int bytesOut);

    void undo();
    void redo();

    // Delete Row and Insert Row on the lines selected in `grid`: one line as
    // every table editor does, a range of lines at once. Paste Row on the
    // current line, `copied` telling that the buffer holds a line of `grid`.
    void deleteLines(ColumnGrid *grid);
    void insertLines(ColumnGrid *grid);
    void pasteCopiedLine(ColumnGrid *grid, bool copied);

    // The system clipboard: the selected cells as tab-separated text, and a
    // block pasted at the current cell, whole or not at all.
    void copyCells(ColumnGrid *grid);
    void pasteCells(ColumnGrid *grid);
    void pasteText(ColumnGrid *grid, const QString &text);
    // Empties the selected cells.
    void clearCells(ColumnGrid *grid);

    // CSV files. `lists`: Read or Write for one list, Both for both. False,
    // after the message, when nothing was written or imported.
    bool exportCsv(MapLists lists, const QString &path);
    bool importCsv(MapLists lists, const QString &path);
    // The same, the file chosen in the standard file dialog.
    void exportWithDialog(MapLists lists);
    void importWithDialog(MapLists lists);
    // The lists of the tab shown, as MapLists.
    MapLists shownList() const;

    // Export and import, for the list button and the grids' context menu.
    QMenu *csvMenu() const { return m_csvMenu; }
    // The texts of the menu, again after a change of language.
    void retranslate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int listOf(const ColumnGrid *grid) const { return grid == m_grids[1] ? 1 : 0; }
    // Runs `change` on `grid` and keeps it as one step.
    bool record(ColumnGrid *grid, const std::function<void()> &change);
    void cellEdited(ColumnGrid *grid, int row, int col, const QString &previous);
    void linesChanged(ColumnGrid *grid, int first, int last);
    void pickLines(int list, const QList<int> &lines);
    void reveal(const QUndoCommand *step);
    void showNotes(int list);
    void commitOpenEditors();
    QString csvFolder() const;

    AppState &m_state;
    QTabWidget *m_pages;
    ColumnGrid *m_grids[2];
    ByteStrip *m_strips[2];
    QLabel *m_notes[2];
    QUndoStack m_undo;
    int m_bytes[2] = {kAccessListLines, kAccessListLines};
    QMenu *m_csvMenu;
    QAction *m_exportShown;
    QAction *m_exportBoth;
    QAction *m_importShown;
    QAction *m_importBoth;
};

} // namespace ru
