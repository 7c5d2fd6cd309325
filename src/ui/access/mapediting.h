#pragma once
// What the access map editor does to its two grids beyond the row buttons of
// every table editor: one undo stack for both lists, ranges of lines, the
// spreadsheet clipboard, CSV export and import, and the picture of the
// DeviceNet bytes beside each list. Every change to a grid passes through
// here as one undoable step.
#include "core/access/mapcsv.h"
#include "core/access/mapfind.h"
#include "words/mapproblems.h"

#include <QObject>
#include <QUndoStack>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;

namespace ru {

class AppState;
class ByteStrip;
class ColumnGrid;
class GridLines;
class ProblemsPanel;

// Every data line of an access list's grid (line 1 on), blank ones included.
QList<AccessRow> gridRows(const ColumnGrid *grid);
// Puts `rows` on the lines from 1 on, numbered; the lines past them are emptied.
void fillLines(GridLines &g, const QList<AccessRow> &rows);

class AccessMapEditing : public QObject {
    Q_OBJECT
public:
    // Grid i is shown on page i of `pages`: 0 the read list, 1 the write list.
    // Each grid's page is laid out by a QGridLayout with the grid at 0, 0;
    // the byte picture goes right of it, the banner of the list's end and
    // the selection's note under both. The problems panel and the find bar
    // are the window's to place.
    AccessMapEditing(AppState &state, QTabWidget *pages, ColumnGrid *readGrid, ColumnGrid *writeGrid,
                     QWidget *parent);

    ByteStrip *strip(MapList list) const { return m_strips[size_t(list)]; }
    QUndoStack *undoStack() { return &m_undo; }
    ProblemsPanel *problemsPanel() const { return m_panel; }
    QWidget *findBar() const { return m_findBar; }
    // While only rows with problems are shown: how many it hides and the
    // key that shows them all again. The window places it.
    QLabel *filterBanner() const { return m_filterBanner; }
    // Closes the find bar, the grid of the list shown taking the focus.
    void closeFindBar();
    // Under each grid: where the list ends while lines below it hold texts,
    // and how many lines a pick selected when not all of them are in view.
    QLabel *banner(MapList list) const { return m_banners[size_t(list)]; }
    QLabel *selectionNote(MapList list) const { return m_selectionNotes[size_t(list)]; }
    const MapProblems &problems() const { return m_problems; }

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
    // Copy Row on the selected lines: the row buffer keeps the first, the
    // editor all of them. Paste Row then overwrites from the current line
    // (pasteCopiedLine), insertCopiedLines inserts them there.
    void copyLines(ColumnGrid *grid);
    void insertCopiedLines(ColumnGrid *grid, bool copied);
    int copiedLineCount() const { return int(m_copiedLines.size()); }
    // The last line copied, kept while the program runs: the editor is
    // hidden, not destroyed, between showings.
    const QStringList &copiedRow() const { return m_copiedRow; }

    // The cell, on its tab, current and in view.
    void showCell(MapList list, int line, int column);
    // The next (or previous) match of `query` after the current cell of the
    // list shown, in that list or in both; the text saying which it is.
    QString find(const QString &query, bool bothLists, bool backwards);
    // Ctrl+F, F3 and Shift+F3: the find bar, shown and used.
    void openFindBar();
    void findFromBar(bool backwards);
    // Line `line` of the list shown, column kept.
    void goToLine(int line);
    void goToLineWithDialog();
    // Hides the lines of both grids without a problem while on. Every
    // opening, import and paste shows all lines again.
    void setProblemsOnly(bool on);
    bool problemsOnly() const { return m_problemsOnly; }
    // Undo, redo, find, go to, the filter, insert copied rows and the CSV
    // files, with their keys: the grids' context menu.
    QMenu *contextMenu() const { return m_contextMenu; }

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
    // The other list's tab, its grid taking the focus (Ctrl+PageDown/Up).
    void switchList();
    // The lists of the tab shown, as MapLists.
    MapLists shownList() const;

    // Export and import, for the list button and the grids' context menu.
    QMenu *csvMenu() const { return m_csvMenu; }
    // The texts of the menu, again after a change of language.
    void retranslate();

private:
    MapList listOf(const ColumnGrid *grid) const { return grid == m_grids[1] ? MapList::Write : MapList::Read; }
    // Runs `change` on `grid` and keeps it as one step.
    bool record(ColumnGrid *grid, const std::function<void()> &change);
    void cellEdited(ColumnGrid *grid, int row, int col, const QString &previous);
    void linesChanged(ColumnGrid *grid, int first, int last);
    void pickLines(MapList list, const QList<int> &lines);
    void reveal(const QUndoCommand *step);
    void updateProblems();
    void applyFilter();
    QWidget *makeFindBar(QWidget *parent);
    // Whether the copied lines fit from `line` on; says so when not.
    bool copiedLinesFit(ColumnGrid *grid, int line);
    // Selects the lines a paste or insert placed, and says how many.
    void selectPlacedLines(ColumnGrid *grid, int line, int count);
    // Lines selected by the editor itself: in view, with a note when not
    // all of them fit.
    void noteSelection(MapList list, const QList<int> &lines);
    // A word under the list, gone with the next move.
    void note(MapList list, const QString &text);
    void commitOpenEditors();
    QString csvFolder() const;

    AppState &m_state;
    QTabWidget *m_pages;
    ColumnGrid *m_grids[2];
    ByteStrip *m_strips[2];
    QLabel *m_banners[2];
    QLabel *m_selectionNotes[2];
    QWidget *m_statusBoxes[2];
    ProblemsPanel *m_panel;
    MapProblems m_problems;
    bool m_problemsOnly = false;
    QList<QStringList> m_copiedLines;
    QStringList m_copiedRow;
    QWidget *m_findBar;
    QLineEdit *m_findText;
    QCheckBox *m_findBoth;
    QCheckBox *m_problemsOnlyBox;
    QLabel *m_findStatus;
    QLabel *m_filterBanner;
    QMenu *m_contextMenu;
    QAction *m_actions[9]; // undo, redo, find, next, previous, go to, filter, insert copied, more

    QUndoStack m_undo;
    int m_bytes[2] = {kAccessListLines, kAccessListLines};
    QMenu *m_csvMenu;
    QAction *m_exportShown; // also in the context menu
    QAction *m_exportBoth;
    QAction *m_importShown;
    QAction *m_importBoth;
};

} // namespace ru
