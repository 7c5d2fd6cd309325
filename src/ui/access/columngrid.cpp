#include "ui/access/columngrid.h"

#include "core/access/sdo.h"

#include <QMetaMethod>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <limits>

namespace ru {

// Line n of the grid is model row n-1; the header line is the horizontal
// header.
class ColumnGridModel : public QAbstractTableModel {
public:
    explicit ColumnGridModel(ColumnGrid *grid)
        : QAbstractTableModel(grid)
        , m_grid(grid)
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : m_grid->m_lines.rowCount() - 1;
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : m_grid->m_lines.colCount();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return m_grid->m_lines.cell(index.row() + 1, index.column());
        case Qt::BackgroundRole: {
            const int line = index.row() + 1;
            // Priority is fault over mark over grey over column colour. Faults are only looked up
            // while there are marks, and column 0 never takes a mark or grey background.
            if (index.column() > 0 && !m_grid->m_marks.isEmpty()) {
                const quint32 key = cellKey(line, index.column());
                if (m_grid->m_faults.contains(key))
                    return QColor(0xF4, 0x8A, 0x7E);
                if (m_grid->m_marks.contains(key))
                    return QColor(0xFF, 0xDC, 0x8C);
            }
            if (m_grid->m_greyFrom > 0 && line >= m_grid->m_greyFrom && index.column() > 0)
                return QColor(0xD6, 0xD6, 0xD6);
            const QColor c = m_grid->columnColour(index.column());
            return c.isValid() ? QVariant(c) : QVariant();
        }
        case Qt::ForegroundRole:
            // Unlike the background, the grey text also covers column 0.
            if (m_grid->m_greyFrom > 0 && index.row() + 1 >= m_grid->m_greyFrom)
                return QColor(0x80, 0x80, 0x80);
            return {};
        case Qt::ToolTipRole: {
            if (m_grid->m_marks.isEmpty())
                return {};
            // A cell's mark text is its tooltip; an empty text shows none.
            const QString hint = m_grid->m_marks.value(cellKey(index.row() + 1, index.column()));
            return hint.isEmpty() ? QVariant() : QVariant(hint);
        }
        default:
            return {};
        }
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // Only edits count, and column 0 never changes.
        if (!index.isValid() || role != Qt::EditRole || index.column() == 0)
            return false;
        const int row = index.row() + 1;
        const QString previous = m_grid->m_lines.cell(row, index.column());
        m_grid->m_lines.setCell(row, index.column(), value.toString());
        // The signals go out even when the new text equals the previous one. cellEdited carries
        // the text as it was before.
        Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        Q_EMIT m_grid->linesChanged(row, row);
        Q_EMIT m_grid->cellEdited(row, index.column(), previous);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        if (index.column() == 0)
            return Qt::ItemIsEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return QAbstractTableModel::headerData(section, orientation, role);
        if (role == Qt::DisplayRole)
            return m_grid->m_lines.cell(0, section);
        if (role == Qt::ToolTipRole) {
            // A header cut short by its column shows its whole text first.
            const QString text = m_grid->m_lines.cell(0, section);
            const QHeaderView *header = m_grid->horizontalHeader();
            // The text counts as cut when it plus 8 pixels is wider than its section. The tip then
            // puts the full text above the hint.
            const bool cut = !text.isEmpty()
                             && QFontMetrics(header->font()).horizontalAdvance(text) + 8 > header->sectionSize(section);
            QString hint = m_grid->headerHint(section);
            if (cut)
                hint = hint.isEmpty() ? text : text + u'\n' + hint;
            return hint.isEmpty() ? QVariant() : QVariant(hint);
        }
        return {};
    }

    void refresh(int firstLine, int lastLine)
    {
        // Lines convert to rows; all columns are reported. firstLine must be at least 1.
        Q_EMIT dataChanged(index(firstLine - 1, 0), index(lastLine - 1, columnCount() - 1),
                           {Qt::DisplayRole, Qt::EditRole});
    }
    void refreshHeader() { Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); }

private:
    ColumnGrid *m_grid;
};

// Cells take any text; Enter inside an open editor goes to the grid's key
// event like any other Enter.
class ColumnGridDelegate : public QStyledItemDelegate {
public:
    explicit ColumnGridDelegate(ColumnGrid *grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(parent, option, index);
        // The length cap only applies when the default editor is a QLineEdit.
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            edit->setMaxLength(kMaxCellChars); // what sdo.xml takes of one cell
        // Recorded so that closeOpenEditor and isEditing can find the editor without the view.
        m_grid->m_editor = w;
        return w;
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                && (key->modifiers() & Qt::ControlModifier)) {
                // Leaves the grid as it does without an editor.
                QCoreApplication::sendEvent(m_grid, event);
                return true;
            }
        }
        // Enter is only taken from the editor while something handles keyTyped; otherwise the
        // default delegate handles it.
        if (editor && event->type() == QEvent::KeyPress && m_grid->handlesKeys()) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // What the editor does with Enter anyway; the grid then sees
                // the key as if no editor had been open.
                Q_EMIT commitData(editor);
                // commitData first writes the text through setData, and only then does closeEditor
                // drop the editor.
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
                // 13 is the carriage return that Enter types.
                m_grid->fireKeyPress(QChar(13));
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    ColumnGrid *m_grid;
};

ColumnGrid::ColumnGrid(int rowCount, int colCount, QWidget *parent)
    : QTableView(parent)
    , m_lines(rowCount, colCount)
    , m_model(new ColumnGridModel(this))
{
    setModel(m_model);
    setItemDelegate(new ColumnGridDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // A click on the selected cell is served by edit() below.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    // A header wider than its column ends in "…"; its hint then holds it whole.
    horizontalHeader()->setTextElideMode(Qt::ElideRight);
    // Header widths follow only the routines and the user's dragging.
    disconnect(horizontalHeader(), SIGNAL(sectionHandleDoubleClicked(int)), this, SLOT(resizeColumnToContents(int)));
    auto header = [this](int section) { Q_EMIT cellDoubleClicked(0, section); };
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, header);
    connect(horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this, header);
    // Cell double clicks report the 1-based line.
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &i) { Q_EMIT cellDoubleClicked(i.row() + 1, i.column()); });
    // One colour per column, so setColumnColour takes columns 0 to colCount - 1.
    m_colours.resize(colCount);
}

ColumnGrid::~ColumnGrid() = default;

void ColumnGrid::setCell(int row, int col, const QString &text)
{
    m_lines.setCell(row, col, text);
    if (row == 0) {
        m_model->refreshHeader();
    } else {
        m_model->refresh(row, row);
        Q_EMIT linesChanged(row, row);
    }
}

void ColumnGrid::changeLines(const std::function<void(GridLines &)> &change)
{
    // The callback may change any cell. Afterwards the header and every line are repainted and
    // reported. Nothing is reported when only the header is left.
    change(m_lines);
    refreshAll();
    if (m_lines.rowCount() > 1)
        Q_EMIT linesChanged(1, m_lines.rowCount() - 1);
}

void ColumnGrid::refreshAll()
{
    m_model->refreshHeader();
    if (m_lines.rowCount() > 1)
        m_model->refresh(1, m_lines.rowCount() - 1);
}

int ColumnGrid::currentLine() const
{
    const QModelIndex i = currentIndex();
    // 0 means no current cell; currentColumn also gives 0 then, the same as the line-number
    // column.
    return i.isValid() ? i.row() + 1 : 0;
}

int ColumnGrid::currentColumn() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : 0;
}

void ColumnGrid::setCurrentCell(int row, int col)
{
    const QModelIndex i = m_model->index(row - 1, col);
    // line is 1-based; a line or column out of range is ignored.
    if (!i.isValid())
        return;
    // Selects only this cell.
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
}

void ColumnGrid::setMarks(const CellMarks &marks, const QHash<quint32, bool> &faults, int greyFrom)
{
    // Skips the repaint when nothing changed. A repaint asks data() again, so no dataChanged is
    // needed.
    if (marks == m_marks && faults == m_faults && greyFrom == m_greyFrom)
        return;
    m_marks = marks;
    m_faults = faults;
    m_greyFrom = greyFrom;
    viewport()->update();
}

void ColumnGrid::setHeaderHints(const QStringList &hints)
{
    m_hints = hints;
}

QString ColumnGrid::headerHint(int col) const
{
    // hints[0] belongs to column 1; column 0 and columns without a hint give an empty text. Tips
    // are read when shown, so no header refresh is needed.
    return col >= 1 ? m_hints.value(col - 1) : QString();
}

void ColumnGrid::setColumnColour(int col, const QColor &colour)
{
    m_colours[col] = colour;
    // Repaints every line for the new background.
    m_model->refresh(1, m_lines.rowCount() - 1);
}

QColor ColumnGrid::columnColour(int col) const
{
    return m_colours.value(col);
}

int ColumnGrid::widestText(int col) const
{
    // The width in pixels of the widest text in a column: the header line in the header's font,
    // the lines in the grid's font.
    const QFontMetrics header(horizontalHeader()->font());
    const QFontMetrics cells(font());
    int w = header.horizontalAdvance(m_lines.cell(0, col));
    for (int r = 1; r < m_lines.rowCount(); ++r)
        w = qMax(w, cells.horizontalAdvance(m_lines.cell(r, col)));
    return w;
}

bool ColumnGrid::handlesKeys() const
{
    // True only while some receiver is connected to keyTyped.
    return isSignalConnected(QMetaMethod::fromSignal(&ColumnGrid::keyTyped));
}

bool ColumnGrid::fireKeyPress(QChar key)
{
    if (!handlesKeys())
        return false;
    // The key counts as taken only when it is null after keyTyped is emitted. A typed character
    // therefore still goes on to the caller's own handling.
    Q_EMIT keyTyped(key);
    return key.isNull();
}

bool ColumnGrid::isEditing() const
{
    // Both the view's editing state and a recorded editor are needed.
    return state() == EditingState && m_editor;
}

void ColumnGrid::commitOpenEditor()
{
    closeOpenEditor(true);
}

void ColumnGrid::discardOpenEditor()
{
    closeOpenEditor(false);
}

void ColumnGrid::closeOpenEditor(bool keep)
{
    // Stops any delayed click edit first, so no editor opens after this.
    cancelClickEdit();
    if (!isEditing())
        return;
    QWidget *editor = m_editor;
    if (keep)
        commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    m_editor = nullptr;
}

void ColumnGrid::cancelClickEdit()
{
    m_clickEdit.stop();
    m_clickEditIndex = QPersistentModelIndex();
}

// After a click on a selected cell the view waits out a possible double click
// before it opens the editor, and while it waits it refuses every other way
// into the editor: keys typed in that time would be dropped. The grid waits
// itself instead, and any other trigger (a key, a double click) ends the wait
// and opens the editor at once, with the key.
bool ColumnGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (trigger == SelectedClicked) {
        // Refused after a double click, when the trigger is switched off, during editing, and on
        // cells that cannot be edited such as line numbers.
        if (m_doubleClicked || !(editTriggers() & SelectedClicked) || state() == EditingState || !index.isValid()
            || !(model()->flags(index) & Qt::ItemIsEditable))
            return false;
        m_clickEditIndex = index;
        m_clickEdit.start(QApplication::doubleClickInterval(), this);
        // Returning true tells the view the trigger was served, so the view starts no delay of its
        // own.
        return true;
    }
    // Any real trigger ends the wait and goes on to the view's edit, with its key.
    if (trigger != NoEditTriggers) // NoEditTriggers: every mouse move asks
        cancelClickEdit();
    return QTableView::edit(index, trigger, event);
}

void ColumnGrid::timerEvent(QTimerEvent *e)
{
    if (e->timerId() != m_clickEdit.timerId()) {
        QTableView::timerEvent(e);
        return;
    }
    const QPersistentModelIndex index = m_clickEditIndex;
    // QBasicTimer repeats until stopped, so the timer is stopped before the editor opens.
    cancelClickEdit();
    // Opens only if that cell is still current and nothing is open. AllEditTriggers passes the
    // trigger check in QTableView::edit.
    if (index.isValid() && index == currentIndex() && state() != EditingState)
        edit(index, AllEditTriggers, nullptr);
}

void ColumnGrid::mousePressEvent(QMouseEvent *e)
{
    cancelClickEdit();
    // Reset on every press, so only the release that follows a double click is refused.
    m_doubleClicked = false;
    // A line number selects its line; with Shift, the lines from the last
    // one so picked.
    const QModelIndex at = indexAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && at.isValid() && at.column() == 0) {
        const int line = at.row() + 1;
        if (!(e->modifiers() & Qt::ShiftModifier) || m_lineAnchor < 1)
            m_lineAnchor = line;
        selectLines(qMin(m_lineAnchor, line), qMax(m_lineAnchor, line));
        // The current cell goes to the line clicked, the range stays.
        selectionModel()->setCurrentIndex(m_model->index(line - 1, 1), QItemSelectionModel::NoUpdate);
        setFocus(Qt::MouseFocusReason);
        e->accept();
        return;
    }
    QTableView::mousePressEvent(e);
}

void ColumnGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    cancelClickEdit();
    m_doubleClicked = true; // its release is no click on a selected cell
    QTableView::mouseDoubleClickEvent(e);
}

void ColumnGrid::focusOutEvent(QFocusEvent *e)
{
    // Focus gone elsewhere (a button, another window): no editor opens late.
    cancelClickEdit();
    QTableView::focusOutEvent(e);
}

void ColumnGrid::hideEvent(QHideEvent *e)
{
    // A hidden grid (another tab, a closing window) gets no late editor either.
    cancelClickEdit();
    QTableView::hideEvent(e);
}

void ColumnGrid::leaveByTab(bool forward)
{
    // The window's focus chain past the grid and its cell editor.
    QWidget *w = this;
    // Skips the grid's own children, such as the editor, and widgets of other windows. The walk
    // stops at null, on reaching the grid again, or after 10000 steps.
    for (int guard = 0; guard < 10000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == this)
            return;
        if (isAncestorOf(w) || w->window() != window())
            continue;
        // The first visible, enabled widget that takes Tab focus itself gets the focus.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->focusProxy()) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

bool ColumnGrid::event(QEvent *e)
{
    // Tab moves between cells; Ctrl+Tab and Ctrl+Shift+Tab leave the grid
    // for the window's next or previous control, before a tab page or the
    // view could take them.
    if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(e);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (key->modifiers() & Qt::ControlModifier)) {
            // Accepting the ShortcutOverride keeps window shortcuts from taking the key. Focus
            // only moves on the KeyPress.
            e->accept();
            if (e->type() == QEvent::KeyPress) {
                commitOpenEditor();
                // Backtab or Shift means backward.
                const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
                leaveByTab(!back);
            }
            return true;
        }
    }
    return QTableView::event(e);
}

QModelIndex ColumnGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // The line numbers are never the current cell: Home, Left and Shift+Tab
    // stop at the first data column, so nothing typed lands there.
    QModelIndex to = QTableView::moveCursor(action, modifiers);
    if (!to.isValid() || to.column() >= 1)
        return to;
    const QModelIndex from = currentIndex();
    // Shift+Tab from the first data column wraps to the last column of the line above. On the
    // first line it stays put.
    if (action == MovePrevious && from.isValid() && from.column() <= 1 && from.row() > 0)
        return m_model->index(from.row() - 1, m_lines.colCount() - 1);
    if (action == MovePrevious && from.isValid() && from.column() <= 1)
        return from;
    // Home, Left and any other move into column 0 land on column 1 of the same row.
    return m_model->index(to.row(), 1);
}

void ColumnGrid::keyPressEvent(QKeyEvent *e)
{
    // A key ends the wait for a double click; typed text opens the editor
    // with it below.
    cancelClickEdit();
    // Ctrl+PageDown and Ctrl+PageUp switch lists (the window's keys), not pages.
    if ((e->key() == Qt::Key_PageDown || e->key() == Qt::Key_PageUp) && (e->modifiers() & Qt::ControlModifier)) {
        // Ignored, so the key goes on to the parent window.
        e->ignore();
        return;
    }
    if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Paste)
        || (e->key() == Qt::Key_Delete && !(e->modifiers() & ~Qt::KeypadModifier))) {
        // The grid only asks; its owner changes the text.
        e->accept();
        if (e->matches(QKeySequence::Copy))
            Q_EMIT copyRequested();
        else if (e->matches(QKeySequence::Paste))
            Q_EMIT pasteRequested();
        else
            Q_EMIT clearRequested();
        return;
    }
    if (!e->text().isEmpty() && fireKeyPress(e->text().at(0))) {
        e->accept();
        return;
    }
    // Text with no cell to take it goes nowhere.
    if (!e->text().isEmpty() && e->text().at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        && (currentColumn() < 1 || currentLine() < 1)) {
        e->accept();
        Q_EMIT typedOutsideCells();
        return;
    }
    // With AnyKeyPressed, other text opens the editor starting with that key.
    QTableView::keyPressEvent(e);
}

std::pair<int, int> ColumnGrid::selectedLines() const
{
    const int current = currentLine();
    if (current < 1)
        return {0, 0};
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return {current, current};
    // Indexed by line, from 1 to rowCount - 1; a line counts when any of its cells is selected.
    std::vector<bool> on(size_t(m_lines.rowCount()), false);
    int first = m_lines.rowCount(), last = 0;
    for (const QModelIndex &i : selected) {
        const int line = i.row() + 1;
        on[size_t(line)] = true;
        first = qMin(first, line);
        last = qMax(last, line);
    }
    for (int line = first; line <= last; ++line)
        if (!on[size_t(line)])
            return {current, current}; // lines picked one by one: no range
    // All lines from first to last are selected, so the range is unbroken.
    return {first, last};
}

CellRange ColumnGrid::selectedCells() const
{
    CellRange r;
    // Column 0 is ignored. A range whose top is below 1 counts as empty here until the first data
    // cell is found.
    for (const QModelIndex &i : selectionModel()->selectedIndexes()) {
        if (i.column() < 1)
            continue;
        const int line = i.row() + 1;
        if (r.top < 1) {
            r = {line, i.column(), line, i.column()};
            continue;
        }
        r.top = qMin(r.top, line);
        r.bottom = qMax(r.bottom, line);
        r.left = qMin(r.left, i.column());
        r.right = qMax(r.right, i.column());
    }
    // With no selected data cell, the current cell is the range.
    if (r.top < 1 && currentLine() >= 1 && currentColumn() >= 1)
        r = {currentLine(), currentColumn(), currentLine(), currentColumn()};
    return r;
}

QList<QPoint> ColumnGrid::selectedCellList() const
{
    QList<QPoint> cells;
    // x is the column and y the line, in the selection model's order.
    for (const QModelIndex &i : selectionModel()->selectedIndexes())
        if (i.column() >= 1)
            cells.append(QPoint(i.column(), i.row() + 1));
    if (cells.isEmpty() && currentLine() >= 1 && currentColumn() >= 1)
        cells.append(QPoint(currentColumn(), currentLine()));
    return cells;
}

void ColumnGrid::selectCells(const CellRange &range)
{
    const QModelIndex topLeft = m_model->index(range.top - 1, range.left);
    const QModelIndex bottomRight = m_model->index(range.bottom - 1, range.right);
    // Both corners must exist, or nothing changes.
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    // The current cell is moved without touching the selection, and the selection is then
    // replaced.
    selectionModel()->setCurrentIndex(topLeft, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(topLeft, bottomRight), QItemSelectionModel::ClearAndSelect);
    scrollTo(topLeft);
}

void ColumnGrid::selectLines(int first, int last)
{
    // Whole lines are columns 1 to the last; the line numbers stay unselected.
    selectCells({first, 1, last, m_lines.colCount() - 1});
}

void ColumnGrid::selectLines(const QList<int> &lines)
{
    QItemSelection selection;
    // Lines out of range are skipped; if none is left, the selection stays as it was.
    for (int line : lines) {
        const QModelIndex a = m_model->index(line - 1, 1);
        const QModelIndex b = m_model->index(line - 1, m_lines.colCount() - 1);
        if (a.isValid() && b.isValid())
            selection.select(a, b);
    }
    if (selection.isEmpty())
        return;
    // The current cell goes to the first entry of the list as given, not to the smallest line.
    const QModelIndex first = m_model->index(lines.first() - 1, 1);
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    scrollTo(first);
}

} // namespace ru
