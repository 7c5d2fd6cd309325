#pragma once
// An editable table of texts laid out for the shared row routines: line 0 is
// the header (the horizontal header of the view), column 0 the fixed line
// numbers, data lines 1..rowCount-1 and data columns 1..columnCount-1. The
// texts live in a GridLines; the view only shows them.
#include "core/access/gridlines.h"
#include "words/mapproblems.h"

#include <QBasicTimer>
#include <QColor>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <functional>

namespace ru {

class ColumnGridModel;
class ColumnGridDelegate;

// Data lines top..bottom, data columns left..right; top 0 for none.
struct CellRange {
    int top = 0;
    int left = 0;
    int bottom = -1;
    int right = -1;
};

class ColumnGrid : public QTableView {
    Q_OBJECT
public:
    ColumnGrid(int rowCount, int colCount, QWidget *parent = nullptr);
    ~ColumnGrid() override;

    int rowCount() const { return m_lines.rowCount(); }
    int columnCount() const { return m_lines.colCount(); }

    // Grid coordinates: row 0 is the header line.
    QString cell(int row, int col) const { return m_lines.cell(row, col); }
    void setCell(int row, int col, const QString &text);
    const GridLines &lines() const { return m_lines; }
    // Applies `change` to the texts, then shows the result in one refresh.
    void changeLines(const std::function<void(GridLines &)> &change);

    // The current cell in grid coordinates; 0, 0 when there is none.
    int currentLine() const;
    int currentColumn() const;
    void setCurrentCell(int row, int col);

    // Hint of the header cell of column c is entry c-1; no other cell has one.
    void setHeaderHints(const QStringList &hints);
    QString headerHint(int col) const;
    void setColumnColour(int col, const QColor &colour);
    QColor columnColour(int col) const;

    // Cells worth a look: coloured (faults stronger than notes), their
    // reasons as hints. Lines from `greyFrom` on (0: none) are shown greyed:
    // they are not part of what is kept.
    void setMarks(const CellMarks &marks, const QHash<quint32, bool> &faults, int greyFrom);
    int greyFrom() const { return m_greyFrom; }
    bool isFaultCell(int line, int col) const { return m_faults.contains(cellKey(line, col)); }

    // Width of the widest text of a column, header text included.
    int widestText(int col) const;

    // Emits keyTyped; true when a receiver swallowed the key.
    bool fireKeyPress(QChar key);
    // Whether anything receives keyTyped.
    bool handlesKeys() const;

    // The lines the selection spans when they follow one another, else the
    // current line alone; {0, 0} without a current line.
    std::pair<int, int> selectedLines() const;
    // The smallest block of data cells holding the selection (the current
    // cell without one).
    CellRange selectedCells() const;
    // Every selected data cell as (column, line).
    QList<QPoint> selectedCellList() const;
    // Whole lines (their data columns), the current cell at the first.
    void selectLines(int first, int last);
    void selectLines(const QList<int> &lines);
    void selectCells(const CellRange &range);

    // The cell editor that is open, if any, closed with its text stored in
    // the cell (commit) or dropped (discard).
    bool isEditing() const;
    void commitOpenEditor();
    void discardOpenEditor();

    using QTableView::edit;
    // Typing never jumps to another line: the view's search by first
    // letters is off.
    void keyboardSearch(const QString &) override {}

Q_SIGNALS:
    // A typed character; a receiver (connected directly) sets `key` to 0 to
    // swallow it.
    void keyTyped(QChar &key);
    // A double click on a cell; header cells have row 0.
    void cellDoubleClicked(int row, int column);
    // A cell editor stored a text; the cell held `previous` before.
    void cellEdited(int row, int col, const QString &previous);
    // Texts of lines first..last changed by any means.
    void linesChanged(int first, int last);
    // The clipboard keys and Delete, outside a cell editor.
    void copyRequested();
    void pasteRequested();
    void clearRequested();
    // Text typed where no cell takes it (the line numbers).
    void typedOutsideCells();

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool event(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void timerEvent(QTimerEvent *e) override;

private:
    void refreshAll();
    // Ctrl+Tab: the next (or previous) control of the window outside the grid.
    void leaveByTab(bool forward);
    void closeOpenEditor(bool keep);
    void cancelClickEdit();

    GridLines m_lines;
    ColumnGridModel *m_model;
    QStringList m_hints;
    QList<QColor> m_colours;
    CellMarks m_marks;
    QHash<quint32, bool> m_faults;
    int m_greyFrom = 0;
    // A click on the selected cell opens its editor once no double click
    // can follow; the grid waits itself so that a key typed meanwhile is
    // never held up (the view's own wait swallows such keys).
    QBasicTimer m_clickEdit;
    QPersistentModelIndex m_clickEditIndex;
    bool m_doubleClicked = false;
    QPointer<QWidget> m_editor; // the last editor created
    int m_lineAnchor = 0;       // where a Shift+click on line numbers starts
    friend class ColumnGridModel;
    friend class ColumnGridDelegate;
};

} // namespace ru
