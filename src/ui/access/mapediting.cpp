/*
 * Ties the read and write ColumnGrids (tab 0 and tab 1) to their byte strips, the problems panel,
 * a find bar, a problems-only filter, one QUndoStack and CSV import and export. Every text change
 * is made through record, which pushes a LinesChange; the grids' linesChanged signal then updates
 * the strip's ByteUsage and runs updateProblems, which recolours both grids, sets the tail banners
 * and tab icons and reapplies the filter. Steps that read or change texts first commit any open
 * cell editor, so typed text counts and is its own undo step. Grid index, tab index and
 * size_t(MapList) coincide: 0 for Read, 1 for Write.
 */
#include "ui/access/mapediting.h"

#include "core/access/accesscheck.h"
#include "core/access/sdo.h"
#include "core/app/appstate.h"
#include "core/io/savefile.h"
#include "core/lang/texts.h"
#include "ui/access/bytestrip.h"
#include "ui/access/columngrid.h"
#include "ui/access/gridroutines.h"
#include "ui/access/gridundo.h"
#include "ui/access/problemspanel.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/plaintext.h"
#include "words/mapcsvwords.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QTabWidget>

namespace ru {

namespace {

// Fixed width in pixels of the byte strip beside each grid.
constexpr int kStripWidth = 56;

// Data columns 1..4 are, in order, Address, Add_DeviceNet_Hi, Add_DeviceNet_Lo and Mnemonic, the
// same order fillLines writes.
AccessRow rowAt(const ColumnGrid *grid, int n)
{
    const GridLines &g = grid->lines();
    return {g.cell(n, 1), g.cell(n, 2), g.cell(n, 3), g.cell(n, 4)};
}

} // namespace

// One AccessRow per data line, blank lines included: entry n-1 holds line n, so the list always
// has rowCount - 1 entries.
QList<AccessRow> gridRows(const ColumnGrid *grid)
{
    const GridLines &g = grid->lines();
    QList<AccessRow> rows;
    rows.reserve(g.rowCount() - 1);
    for (int n = 1; n < g.rowCount(); ++n)
        rows.append({g.cell(n, 1), g.cell(n, 2), g.cell(n, 3), g.cell(n, 4)});
    return rows;
}

void fillLines(GridLines &g, const QList<AccessRow> &rows)
{
    for (int n = 1; n < g.rowCount(); ++n) {
        g.setCell(n, 0, QString::number(n));
        const AccessRow empty;
        const AccessRow &r = n - 1 < rows.size() ? rows[n - 1] : empty;
        g.setCell(n, 1, r.Address);
        g.setCell(n, 2, r.Add_DeviceNet_Hi);
        g.setCell(n, 3, r.Add_DeviceNet_Lo);
        g.setCell(n, 4, r.Mnemonic);
    }
}

// Builds, per list, the byte strip and a status box under the grid, then the find bar, the CSV
// menu and the shortcut actions, and connects the grid signals. retranslate at the end supplies
// every caption, so it needs all of them created first.
AccessMapEditing::AccessMapEditing(AppState &state, QTabWidget *pages, ColumnGrid *readGrid, ColumnGrid *writeGrid,
                                   QWidget *parent)
    : QObject(parent)
    , m_state(state)
    , m_pages(pages)
    , m_grids{readGrid, writeGrid}
{
    setObjectName(QStringLiteral("AccessMapEditing"));
    m_panel = new ProblemsPanel(m_state.texts, parent);
    m_panel->setObjectName(QStringLiteral("ProblemsPanel"));
    connect(m_panel, &ProblemsPanel::problemPicked, this, &AccessMapEditing::showCell);
    for (MapList list : kMapLists) {
        ColumnGrid *grid = m_grids[size_t(list)];
        QWidget *page = grid->parentWidget();
        // Beside the grid its byte picture, under both the list's end and
        // the note of a selection.
        auto *layout = qobject_cast<QGridLayout *>(page->layout());
        // The page must lay out its grid in a QGridLayout: the strip goes to row 0, column 1 and
        // the status box spans row 1 under both.
        Q_ASSERT(layout);
        auto *strip = new ByteStrip(list, m_state.texts, page);
        strip->setObjectName(QLatin1String(list == MapList::Read ? "BytesRead" : "BytesWrite"));
        strip->setFixedWidth(kStripWidth);
        auto *box = new QWidget(page);
        box->setObjectName(QLatin1String(list == MapList::Read ? "StatusRead" : "StatusWrite"));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(2, 0, 2, 0);
        QLabel *banner = newPlainLabel(box, QLatin1String(list == MapList::Read ? "BannerRead" : "BannerWrite"));
        banner->setStyleSheet(QStringLiteral("QLabel { background: #FFE08A; color: #5A3A00; font-weight: bold; }"));
        banner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QLabel *note = newPlainLabel(box, QLatin1String(list == MapList::Read ? "SelectionRead" : "SelectionWrite"));
        row->addWidget(banner, 1);
        row->addWidget(note, 0);
        // All start hidden; throughout the class the status box shows only while its banner or its
        // note is shown.
        banner->hide();
        note->hide();
        box->hide();
        layout->addWidget(strip, 0, 1);
        layout->addWidget(box, 1, 0, 1, 2);
        m_strips[size_t(list)] = strip;
        m_banners[size_t(list)] = banner;
        m_selectionNotes[size_t(list)] = note;
        m_statusBoxes[size_t(list)] = box;

        connect(strip, &ByteStrip::linesPicked, this, [this, list](const QList<int> &lines) { pickLines(list, lines); });
        // A text stored by a cell editor becomes an undo step here, since it does not go through
        // record.
        connect(grid, &ColumnGrid::cellEdited, this, [this, grid](int row, int col, const QString &previous) {
            cellEdited(grid, row, col, previous);
        });
        connect(grid, &ColumnGrid::linesChanged, this,
                [this, grid](int first, int last) { linesChanged(grid, first, last); });
        connect(grid, &ColumnGrid::copyRequested, this, [this, grid] { copyCells(grid); });
        connect(grid, &ColumnGrid::pasteRequested, this, [this, grid] { pasteCells(grid); });
        connect(grid, &ColumnGrid::clearRequested, this, [this, grid] { clearCells(grid); });
        connect(grid, &ColumnGrid::typedOutsideCells, this,
                [this, list] { this->note(list, m_state.text(Text::GoToLineKeyHint)); });
        // A note about a selection the editor made goes with the next move.
        connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, list] {
            if (!m_selectionNotes[size_t(list)]->isHidden()) {
                m_selectionNotes[size_t(list)]->hide();
                m_statusBoxes[size_t(list)]->setVisible(!m_banners[size_t(list)]->isHidden());
            }
        });
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // m_contextMenu is created further down, but the lambda reads it only when a menu is asked
        // for, after construction.
        connect(grid, &QWidget::customContextMenuRequested, this,
                [this, grid](QPoint pos) { m_contextMenu->popup(grid->viewport()->mapToGlobal(pos)); });
    }
    m_findBar = makeFindBar(parent);
    m_filterBanner = newPlainLabel(parent, QStringLiteral("FilterBanner"));
    m_filterBanner->setStyleSheet(QStringLiteral("QLabel { background: #FFE08A; color: #5A3A00; font-weight: bold; padding: 1px 6px; }"));
    m_filterBanner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_filterBanner->hide();

    m_csvMenu = new QMenu(parent);
    m_csvMenu->setObjectName(QStringLiteral("CsvMenu"));
    // Adds a captionless action to the CSV menu; retranslate gives it its text.
    const auto action = [this](const char *name, auto slot) {
        QAction *a = m_csvMenu->addAction(QString());
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    m_exportShown = action("ActExportShown", [this] { exportWithDialog(shownList()); });
    m_exportBoth = action("ActExportBoth", [this] { exportWithDialog(MapLists::Both); });
    m_csvMenu->addSeparator();
    m_importShown = action("ActImportShown", [this] { importWithDialog(shownList()); });
    m_importBoth = action("ActImportBoth", [this] { importWithDialog(MapLists::Both); });

    // Every step the keys reach is in the grids' menu too, its keys shown.
    m_contextMenu = new QMenu(parent);
    m_contextMenu->setObjectName(QStringLiteral("EditMenu"));
    // The order of this table fixes m_actions[0..7]: undo, redo, find, find next, find previous,
    // go to line, problems only, insert copied lines. retranslate and the context menu rely on
    // these indices.
    const struct {
        const char *name;
        QList<QKeySequence> keys;
        std::function<void()> run;
    } steps[] = {
        {"ActUndo", {QKeySequence(Qt::CTRL | Qt::Key_Z)}, [this] { undo(); }},
        {"ActRedo",
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
         [this] { redo(); }},
        {"ActFind", {QKeySequence(Qt::CTRL | Qt::Key_F)}, [this] { openFindBar(); }},
        {"ActFindNext", {QKeySequence(Qt::Key_F3)}, [this] { findFromBar(false); }},
        {"ActFindPrevious", {QKeySequence(Qt::SHIFT | Qt::Key_F3)}, [this] { findFromBar(true); }},
        {"ActGoToLine", {QKeySequence(Qt::CTRL | Qt::Key_G)}, [this] { goToLineWithDialog(); }},
        {"ActProblemsOnly", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)}, nullptr},
        {"ActInsertCopied", {}, nullptr},
    };
    int i = 0;
    for (const auto &step : steps) {
        auto *a = new QAction(this);
        a->setObjectName(QLatin1String(step.name));
        a->setShortcuts(step.keys);
        // WindowShortcut lets the keys work anywhere in the window, but only once the action is
        // added to a widget of it.
        a->setShortcutContext(Qt::WindowShortcut);
        // Only actions with a routine are added to the window here; the problems-only action is
        // wired through toggled just below.
        if (step.run) {
            connect(a, &QAction::triggered, this, step.run);
            parent->addAction(a);
        }
        m_actions[i++] = a;
    }
    // Checkable so the menu shows the filter's state; setProblemsOnly keeps it and the find bar's
    // box in step.
    m_actions[6]->setCheckable(true);
    connect(m_actions[6], &QAction::toggled, this, &AccessMapEditing::setProblemsOnly);
    parent->addAction(m_actions[6]);
    // As tabs switch in every program; PageDown alone pages the grid.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_PageDown), QKeySequence(Qt::CTRL | Qt::Key_PageUp)}) {
        auto *a = new QAction(this);
        // Both keys call switchList, which flips between the two tabs, so with two lists either
        // key reaches the other one.
        a->setObjectName(keys[0].key() == Qt::Key_PageDown ? QStringLiteral("ActNextList") : QStringLiteral("ActPreviousList"));
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, &AccessMapEditing::switchList);
        parent->addAction(a);
    }
    m_actions[8] = nullptr;
    m_contextMenu->addActions({m_actions[0], m_actions[1]});
    m_contextMenu->addSeparator();
    m_contextMenu->addActions({m_actions[2], m_actions[3], m_actions[4], m_actions[5], m_actions[6]});
    m_contextMenu->addSeparator();
    m_contextMenu->addAction(m_actions[7]);
    m_contextMenu->addSeparator();
    // The CSV actions are shared with the CSV menu, not copies, so their captions and slots stay
    // the same in both menus.
    m_contextMenu->addActions(m_csvMenu->actions());
    retranslate();
}

// Creates the bar and sets m_findText, m_findBoth, m_problemsOnlyBox and m_findStatus. retranslate
// finds the label, buttons and close button by object name, so those names must not change.
QWidget *AccessMapEditing::makeFindBar(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("FindBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(6);
    QLabel *label = newPlainLabel(bar, QStringLiteral("FindLabel"));
    m_findText = new QLineEdit(bar);
    m_findText->setObjectName(QStringLiteral("FindText"));
    m_findText->setClearButtonEnabled(true);
    label->setBuddy(m_findText);
    auto *previous = new QPushButton(bar);
    previous->setObjectName(QStringLiteral("FindPrevious"));
    auto *next = new QPushButton(bar);
    next->setObjectName(QStringLiteral("FindNext"));
    m_findBoth = new QCheckBox(bar);
    m_findBoth->setObjectName(QStringLiteral("FindBoth"));
    m_findBoth->setChecked(true);
    m_problemsOnlyBox = new QCheckBox(bar);
    m_problemsOnlyBox->setObjectName(QStringLiteral("ProblemsOnly"));
    m_findStatus = newPlainLabel(bar, QStringLiteral("FindStatus"));
    m_findStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *close = new QToolButton(bar);
    close->setObjectName(QStringLiteral("FindClose"));
    close->setText(QStringLiteral("\u2715"));
    close->setAutoRaise(true);
    row->addWidget(label);
    row->addWidget(m_findText, 2);
    row->addWidget(previous);
    row->addWidget(next);
    row->addWidget(m_findBoth);
    row->addWidget(m_problemsOnlyBox);
    row->addWidget(m_findStatus, 1);
    row->addWidget(close);
    connect(m_findText, &QLineEdit::returnPressed, this, [this] { findFromBar(false); });
    // A status such as one of match counts refers to the old query, so it is cleared as soon as
    // the query is edited.
    connect(m_findText, &QLineEdit::textEdited, this, [this] { m_findStatus->clear(); });
    connect(next, &QPushButton::clicked, this, [this] { findFromBar(false); });
    connect(previous, &QPushButton::clicked, this, [this] { findFromBar(true); });
    connect(m_problemsOnlyBox, &QCheckBox::toggled, this, &AccessMapEditing::setProblemsOnly);
    connect(close, &QToolButton::clicked, this, &AccessMapEditing::closeFindBar);
    // Esc in the bar closes the bar, not the window.
    auto *escape = new QAction(bar);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    // Only while focus is inside the bar, so Esc elsewhere keeps its usual meaning.
    escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    bar->addAction(escape);
    // Clicking the close button goes through closeFindBar, which also gives focus back to the
    // grid.
    connect(escape, &QAction::triggered, close, &QToolButton::click);
    bar->hide();
    return bar;
}

void AccessMapEditing::closeFindBar()
{
    m_findBar->hide();
    // Focus returns to the grid of the shown tab, so typing goes on in the table.
    m_grids[m_pages->currentIndex() == 1 ? 1 : 0]->setFocus();
}

void AccessMapEditing::switchList()
{
    // A typed text is stored before its grid is hidden.
    commitOpenEditors();
    const int to = m_pages->currentIndex() == 1 ? 0 : 1;
    m_pages->setCurrentIndex(to);
    m_grids[to]->setFocus(Qt::TabFocusReason);
}

void AccessMapEditing::retranslate()
{
    m_exportShown->setText(literalMnemonicText(m_state.text(Text::CsvExportShown)));
    m_exportBoth->setText(literalMnemonicText(m_state.text(Text::CsvExportBoth)));
    m_importShown->setText(literalMnemonicText(m_state.text(Text::CsvImportShown)));
    m_importBoth->setText(literalMnemonicText(m_state.text(Text::CsvImportBoth)));
    // Same order as m_actions, so caption i belongs to action i.
    const int captions[8] = {Text::ActionUndo, Text::ActionRedo, Text::ActionFind,
                             Text::ActionFindNext, Text::ActionFindPrevious, Text::ActionGoToLine,
                             Text::ActionProblemsOnly, Text::InsertCopiedRows};
    for (int i = 0; i < 8; ++i)
        m_actions[i]->setText(literalMnemonicText(m_state.text(captions[i])));
    // Only the insert-copied action has a tooltip.
    m_actions[7]->setToolTip(m_state.text(Text::InsertCopiedRowsHint));
    m_findBar->findChild<QLabel *>(QStringLiteral("FindLabel"))->setText(m_state.text(Text::FindBarLabel));
    m_findText->setToolTip(m_state.text(Text::FindBarHint));
    m_findText->setPlaceholderText(m_state.text(Text::FindBarHint));
    m_findBar->findChild<QPushButton *>(QStringLiteral("FindNext"))->setText(literalMnemonicText(m_state.text(Text::FindNext)));
    m_findBar->findChild<QPushButton *>(QStringLiteral("FindPrevious"))
        ->setText(literalMnemonicText(m_state.text(Text::FindPrevious)));
    m_findBoth->setText(literalMnemonicText(m_state.text(Text::FindBothLists)));
    m_problemsOnlyBox->setText(literalMnemonicText(m_state.text(Text::ProblemsOnly)));
    m_findBar->findChild<QToolButton *>(QStringLiteral("FindClose"))->setToolTip(m_state.text(Text::FindCloseHint));
    m_panel->setListNames(m_state.text(Text::ReadList), m_state.text(Text::WriteList));
    m_panel->retranslate();
    // Problems carry texts of the table too.
    updateProblems();
}

// Clears undo, the copied lines and the find status for a newly opened map. Byte usage is counted
// from the grids as they stand, so the new texts must already be in them when this runs.
void AccessMapEditing::reset(int bytesIn, int bytesOut)
{
    m_undo.clear();
    m_bytes[0] = bytesIn;
    m_bytes[1] = bytesOut;
    for (MapList list : kMapLists) {
        ByteUsage &u = m_strips[size_t(list)]->usage();
        u.setByteCount(m_bytes[size_t(list)]);
        u.setLines(gridRows(m_grids[size_t(list)]));
        m_strips[size_t(list)]->changed();
    }
    m_copiedLines.clear();
    m_findStatus->clear();
    // Every opening shows every line: a filter left on would show a fresh
    // map as an empty grid.
    setProblemsOnly(false);
    for (MapList list : kMapLists) {
        m_selectionNotes[size_t(list)]->hide();
        m_statusBoxes[size_t(list)]->setVisible(!m_banners[size_t(list)]->isHidden());
    }
    updateProblems();
}

void AccessMapEditing::commitOpenEditors()
{
    for (ColumnGrid *g : m_grids)
        g->commitOpenEditor();
}

void AccessMapEditing::undo()
{
    // A text being typed is a step of its own, the first to go.
    commitOpenEditors();
    if (!m_undo.canUndo())
        return;
    // The step undo is about to revert; it stays owned by the stack, still available to redo, so
    // the pointer is valid for reveal.
    const QUndoCommand *step = m_undo.command(m_undo.index() - 1);
    m_undo.undo();
    reveal(step);
}

void AccessMapEditing::redo()
{
    commitOpenEditors();
    if (!m_undo.canRedo())
        return;
    // index() is the step redo will apply next.
    const QUndoCommand *step = m_undo.command(m_undo.index());
    m_undo.redo();
    reveal(step);
}

// Switches to the list the step changed and selects what it changed.
void AccessMapEditing::reveal(const QUndoCommand *step)
{
    const auto [grid, line] = changedPlace(step);
    if (!grid)
        return;
    m_pages->setCurrentIndex(int(listOf(grid)));
    const int last = changedLastLine(step);
    // A step over a few lines shows them all selected; over many (lines
    // moved by a delete or insert) just where it began.
    if (last > line && last - line < 64) {
        QList<int> lines;
        for (int n = line; n <= last; ++n)
            lines.append(n);
        grid->selectLines(lines);
        noteSelection(listOf(grid), lines);
        return;
    }
    // Column 1 when there is no current column.
    grid->setCurrentCell(line, qMax(1, grid->currentColumn()));
}

// False when change altered no text; then no step is pushed.
bool AccessMapEditing::record(ColumnGrid *grid, const std::function<void()> &change)
{
    LinesChange *step = recordLinesChange(grid, change);
    if (!step)
        return false;
    // push runs the step's redo, which LinesChange skips once, as the texts are already changed.
    m_undo.push(step);
    return true;
}

// Both snapshots cover the edited line only: before is after with `previous` put back in the
// edited cell.
void AccessMapEditing::cellEdited(ColumnGrid *grid, int row, int col, const QString &previous)
{
    const LinesSnapshot after(grid->lines(), row, row);
    LinesSnapshot before = after;
    before.setText(row, col, previous);
    // An editor closed on the text the cell already had makes no step.
    if (before.sameTexts(after))
        return;
    m_undo.push(new LinesChange(grid, before, after));
}

// Keeps the list's ByteUsage in step with lines first..last, then recomputes problems for both
// lists.
void AccessMapEditing::linesChanged(ColumnGrid *grid, int first, int last)
{
    const MapList list = listOf(grid);
    ByteUsage &u = m_strips[size_t(list)]->usage();
    // One line at a time while that is cheaper than counting afresh.
    if (last - first < 16) {
        for (int n = first; n <= last; ++n)
            u.setLine(n, rowAt(grid, n));
    } else {
        u.setLines(gridRows(grid));
    }
    m_strips[size_t(list)]->changed();
    updateProblems();
}

// Recomputes problems from both lists' full texts on every call; marks and fault cells go to the
// grids, tail banners and tab icons are set, and the filter is reapplied when on.
void AccessMapEditing::updateProblems()
{
    const QList<AccessRow> read = gridRows(m_grids[0]), write = gridRows(m_grids[1]);
    m_problems = mapProblems(read, write, m_strips[0]->usage(), m_strips[1]->usage(), m_state.texts);
    m_panel->setProblems(m_problems);
    const QList<AccessRow> *rows[2] = {&read, &write};
    for (MapList list : kMapLists) {
        const LinesLeftOut left = linesLeftOut(*rows[size_t(list)]);
        // When linesLeftOut reports lines in use (inUse > 0), the grid greys from blankLine on; 0
        // means nothing is greyed and no banner shows.
        const int greyFrom = left.inUse > 0 ? left.blankLine : 0;
        m_grids[size_t(list)]->setMarks(m_problems.marks[size_t(list)], m_problems.faultCells[size_t(list)], greyFrom);
        QLabel *banner = m_banners[size_t(list)];
        const bool show = greyFrom > 0;
        if (show) {
            const QString text = m_state.text(Text::TailBanner).arg(left.blankLine).arg(left.inUse);
            if (banner->text() != text) {
                banner->setText(text);
                banner->setToolTip(text);
            }
        }
        // isHidden() equals show only when the banner's visibility must flip; only then are the
        // box and tab icon updated.
        if (banner->isHidden() == show) {
            banner->setVisible(show);
            m_statusBoxes[size_t(list)]->setVisible(show || !m_selectionNotes[size_t(list)]->isHidden());
            // Seen from the other list too.
            m_pages->setTabIcon(int(list), show ? m_pages->style()->standardIcon(QStyle::SP_MessageBoxWarning) : QIcon());
        }
        // The banner text also becomes the tab tooltip so it can be read from the other tab; it is
        // empty when no banner shows.
        const QString tabHint = show ? banner->text() : QString();
        if (m_pages->tabToolTip(int(list)) != tabHint)
            m_pages->setTabToolTip(int(list), tabHint);
    }
    // Which lines have problems may have changed, so the filter must be applied again.
    if (m_problemsOnly)
        applyFilter();
}

void AccessMapEditing::applyFilter()
{
    int hidden = 0; // rows, not empty lines
    for (MapList list : kMapLists) {
        ColumnGrid *grid = m_grids[size_t(list)];
        // With the filter off every entry is true, so every row is shown again.
        std::vector<bool> keep(size_t(grid->rowCount()), !m_problemsOnly);
        if (m_problemsOnly)
            for (int line : m_problems.problemLines(list))
                keep[size_t(line)] = true;
        for (int line = 1; line < grid->rowCount(); ++line) {
            // isRowHidden equals keep only when the row's state must change.
            if (grid->isRowHidden(line - 1) == keep[size_t(line)])
                grid->setRowHidden(line - 1, !keep[size_t(line)]);
            // Blank lines are hidden too but not counted in the banner.
            if (!keep[size_t(line)] && gridLineInUse(grid->lines(), line))
                ++hidden;
        }
    }
    if (m_problemsOnly) {
        const QString text = m_state.text(Text::ProblemsFilterBanner)
                                 .arg(hidden)
                                 .arg(m_actions[6]->shortcut().toString(QKeySequence::NativeText));
        if (m_filterBanner->text() != text)
            m_filterBanner->setText(text);
    }
    m_filterBanner->setVisible(m_problemsOnly);
}

// The action and the find bar's check box both call this; the early return and the signal blockers
// stop each from calling back through the other.
void AccessMapEditing::setProblemsOnly(bool on)
{
    if (on == m_problemsOnly)
        return;
    m_problemsOnly = on;
    // Either switch, the other follows.
    const QSignalBlocker a(m_actions[6]), b(m_problemsOnlyBox);
    m_actions[6]->setChecked(on);
    m_problemsOnlyBox->setChecked(on);
    applyFilter();
    // Rows hidden or shown move the current cell, so it is scrolled back into view.
    for (ColumnGrid *g : m_grids)
        if (g->currentLine() >= 1)
            g->scrollTo(g->currentIndex());
}

// Counts the lines whose column-1 cell meets the viewport; the note shows only for more than one
// line with some out of sight, e.g. 20 lines with 12 visible gives a note naming 20 lines from the
// first.
void AccessMapEditing::noteSelection(MapList list, const QList<int> &lines)
{
    ColumnGrid *grid = m_grids[size_t(list)];
    QLabel *note = m_selectionNotes[size_t(list)];
    int inView = 0;
    const QRect view = grid->viewport()->rect();
    for (int line : lines)
        if (view.intersects(grid->visualRect(grid->model()->index(line - 1, 1))))
            ++inView;
    if (lines.size() > 1 && inView < lines.size()) {
        note->setText(m_state.text(Text::LinesSelectedFrom).arg(lines.size()).arg(lines.first()));
        note->show();
    } else {
        note->hide();
    }
    m_statusBoxes[size_t(list)]->setVisible(!note->isHidden() || !m_banners[size_t(list)]->isHidden());
}

// Unlike noteSelection, the text is always shown and keeps the status box visible until the next
// move of the current cell hides it.
void AccessMapEditing::note(MapList list, const QString &text)
{
    QLabel *label = m_selectionNotes[size_t(list)];
    label->setText(text);
    label->setToolTip(text);
    label->show();
    m_statusBoxes[size_t(list)]->setVisible(true);
}

void AccessMapEditing::pickLines(MapList list, const QList<int> &lines)
{
    m_pages->setCurrentIndex(int(list));
    m_grids[size_t(list)]->selectLines(lines);
    m_grids[size_t(list)]->setFocus();
    noteSelection(list, lines);
}

void AccessMapEditing::showCell(MapList list, int line, int column)
{
    ColumnGrid *grid = m_grids[size_t(list)];
    if (!grid->lines().isDataLine(line))
        return;
    if (m_problemsOnly && grid->isRowHidden(line - 1))
        grid->setRowHidden(line - 1, false);
    m_pages->setCurrentIndex(int(list));
    // The column is kept within the data columns: 0 becomes 1, one past the last becomes the last.
    grid->setCurrentCell(line, qBound(1, column, grid->columnCount() - 1));
    grid->scrollTo(grid->currentIndex(), QAbstractItemView::PositionAtCenter);
    grid->setFocus();
}

// Searches the shown list, or both, from the current cell and shows the match; returns the status
// text for the bar.
QString AccessMapEditing::find(const QString &query, bool bothLists, bool backwards)
{
    commitOpenEditors();
    const MapList shown = m_pages->currentIndex() == 1 ? MapList::Write : MapList::Read;
    const bool withRead = bothLists || shown == MapList::Read, withWrite = bothLists || shown == MapList::Write;
    const QList<AccessRow> read = withRead ? gridRows(m_grids[0]) : QList<AccessRow>();
    const QList<AccessRow> write = withWrite ? gridRows(m_grids[1]) : QList<AccessRow>();
    // A list left out of the search is passed as null, so findInMap skips it.
    const QList<AccessRow> *lists[2] = {withRead ? &read : nullptr, withWrite ? &write : nullptr};
    QList<MapMatch> matches = findInMap(lists, query);
    if (m_problemsOnly) // hidden lines are not there to be found
        matches.removeIf([this](const MapMatch &m) { return m_grids[size_t(m.list)]->isRowHidden(m.line - 1); });
    const ColumnGrid *grid = m_grids[size_t(shown)];
    const MapMatch from{shown, qMax(0, grid->currentLine()), grid->currentLine() >= 1 ? grid->currentColumn() : 0};
    bool wrapped = false;
    // nextMatch gives -1 when nothing matches and sets `wrapped` when it passed the end; the
    // status counts matches from 1.
    const int i = nextMatch(matches, from, backwards, &wrapped);
    if (i < 0)
        return m_state.text(Text::FindNoMatch);
    const MapMatch &m = matches[i];
    showCell(m.list, m.line, m.column);
    return m_state.text(wrapped ? Text::FindWrapped : Text::FindMatchOf).arg(i + 1).arg(matches.size());
}

void AccessMapEditing::openFindBar()
{
    m_findBar->show();
    m_findText->setFocus(Qt::ShortcutFocusReason);
    m_findText->selectAll();
}

void AccessMapEditing::findFromBar(bool backwards)
{
    // A blank query does not search; it opens the bar, focused with its text selected.
    if (m_findText->text().trimmed().isEmpty()) {
        openFindBar();
        return;
    }
    const QString status = find(m_findText->text(), m_findBoth->isChecked(), backwards);
    m_findStatus->setText(status);
    m_findStatus->setToolTip(status);
}

void AccessMapEditing::goToLine(int line)
{
    ColumnGrid *grid = m_grids[m_pages->currentIndex() == 1 ? 1 : 0];
    // The line is clamped into the data lines: 500 in a grid of 129 lines goes to 128, 0 goes to
    // 1.
    showCell(listOf(grid), qBound(1, line, grid->rowCount() - 1), qMax(1, grid->currentColumn()));
}

void AccessMapEditing::goToLineWithDialog()
{
    ColumnGrid *grid = m_grids[m_pages->currentIndex() == 1 ? 1 : 0];
    const int last = grid->rowCount() - 1;
    bool ok = false;
    // The dialog accepts only 1..last and starts at the current line, or at 1 without one.
    const int line = QInputDialog::getInt(m_pages->window(), m_state.text(Text::GoToLineTitle),
                                          m_state.text(Text::GoToLineLabel).arg(last),
                                          qMax(1, grid->currentLine()), 1, last, 1, &ok);
    if (ok)
        goToLine(line);
}

// Deletes the selected lines after a question; declining changes nothing.
void AccessMapEditing::deleteLines(ColumnGrid *grid)
{
    // Plain variables, not a structured binding: lambdas below capture them.
    const auto selected = grid->selectedLines();
    const int first = selected.first, last = selected.second;
    // A first line below 1 means there is no current line.
    if (first < 1)
        return;
    if (first == last) {
        if (MessageBox::confirm(grid, m_state.text(Text::DeleteRowQuestionWhole).arg(first)))
            record(grid, [&] { deleteRow(first, grid); });
        return;
    }
    if (!MessageBox::confirm(grid, m_state.text(Text::DeleteRowsQuestion).arg(first).arg(last)))
        return;
    record(grid, [&] { grid->changeLines([&](GridLines &g) { deleteGridRows(g, first, last - first + 1); }); });
    // The current cell is put back on the first line the delete reached.
    grid->setCurrentCell(first, qMax(1, grid->currentColumn()));
}

// Inserts as many blank lines as are selected, above the first one.
void AccessMapEditing::insertLines(ColumnGrid *grid)
{
    const auto selected = grid->selectedLines();
    const int first = selected.first, last = selected.second;
    if (first < 1)
        return;
    if (first == last) {
        // A full list loses its last line: say which, before it goes.
        const GridLines &g = grid->lines();
        const int bottom = g.rowCount() - 1;
        // The question names the last line with its Address (column 1) and Mnemonic (column 4).
        if (gridLineInUse(g, bottom)
            && !MessageBox::confirm(grid, m_state.text(Text::InsertLosesNamedLine)
                                              .arg(bottom)
                                              .arg(g.cell(bottom, 1), g.cell(bottom, 4))))
            return;
        record(grid, [&] { grid->changeLines([&](GridLines &lines) { insertGridRow(lines, first); }); });
        return;
    }
    const int count = last - first + 1;
    const GridLines &g = grid->lines();
    // The lines pushed out at the bottom hold texts: the same question as
    // for one line.
    if (anyLineInUse(g, g.rowCount() - count, g.rowCount() - 1)
        && !MessageBox::confirm(grid, m_state.text(Text::InsertLosesLastLine)))
        return;
    record(grid, [&] { grid->changeLines([&](GridLines &lines) { insertGridRows(lines, first, count); }); });
}

// Pastes the copied lines over the lines from the current one on, as one undo step.
void AccessMapEditing::pasteCopiedLine(ColumnGrid *grid, bool copied)
{
    const int line = grid->currentLine();
    if (line < 1)
        return;
    // One line, or a buffer replaced since: the row routine and its
    // messages.
    if (m_copiedLines.size() <= 1 || !copied || m_copiedRow != m_copiedLines.first()) {
        // The filter is turned off only when the paste changed something.
        if (record(grid, [&] { pasteRow(m_state, m_copiedRow, grid, line, copied); }))
            setProblemsOnly(false);
        return;
    }
    const QList<QStringList> rows = m_copiedLines;
    const int count = int(rows.size());
    const GridLines &g = grid->lines();
    // The size check comes before the overwrite question, so a block that cannot fit is refused
    // without asking.
    if (!copiedLinesFit(grid, line))
        return;
    setProblemsOnly(false); // the lines placed are shown
    if (anyLineInUse(g, line, line + count - 1)
        && !MessageBox::confirm(grid, m_state.text(Text::PasteBlockOverwrite).arg(line).arg(line + count - 1)))
        return;
    record(grid, [&] {
        grid->changeLines([&](GridLines &lines) {
            for (int i = 0; i < count; ++i)
                pasteGridRow(lines, line + i, rows[i]);
        });
    });
    selectPlacedLines(grid, line, count);
}

bool AccessMapEditing::copiedLinesFit(ColumnGrid *grid, int line)
{
    const int count = int(m_copiedLines.size());
    const int last = grid->lines().rowCount() - 1;
    if (line + count - 1 <= last)
        return true;
    MessageBox::error(grid, m_state.text(Text::PasteRowsTooMany).arg(count).arg(line).arg(last - line + 1));
    return false;
}

void AccessMapEditing::selectPlacedLines(ColumnGrid *grid, int line, int count)
{
    grid->selectLines(line, line + count - 1);
    QList<int> picked;
    for (int i = 0; i < count; ++i)
        picked.append(line + i);
    noteSelection(listOf(grid), picked);
}

// Copies the selected lines into both buffers; a later paste compares the first to tell whether
// the row buffer was replaced since.
void AccessMapEditing::copyLines(ColumnGrid *grid)
{
    const auto [first, last] = grid->selectedLines();
    if (first < 1)
        return;
    // What every other reader of the row buffer expects: one line.
    copyRow(m_copiedRow, grid, first);
    m_copiedLines.clear();
    for (int line = first; line <= last; ++line)
        m_copiedLines.append(grid->lines().dataTexts(line));
}

// Inserts blank lines at the current line for every copied line, then fills them, as one undo
// step.
void AccessMapEditing::insertCopiedLines(ColumnGrid *grid, bool copied)
{
    const int line = grid->currentLine();
    if (line < 1)
        return;
    // A line may have been copied since: the buffer tells.
    if (!copied || m_copiedLines.isEmpty() || m_copiedRow != m_copiedLines.first()) {
        MessageBox::error(grid, m_state.text(Text::PasteNothingCopied));
        return;
    }
    const QList<QStringList> rows = m_copiedLines;
    const int count = int(rows.size());
    const GridLines &g = grid->lines();
    const int last = g.rowCount() - 1;
    if (!copiedLinesFit(grid, line))
        return;
    setProblemsOnly(false); // the lines placed are shown
    // The inserted lines push the bottom count lines out; the question is asked only when any of
    // them holds text.
    if (anyLineInUse(g, g.rowCount() - count, last)
        && !MessageBox::confirm(grid, m_state.text(Text::InsertRowsLoseLines).arg(count)))
        return;
    record(grid, [&] {
        grid->changeLines([&](GridLines &lines) {
            insertGridRows(lines, line, count);
            for (int i = 0; i < count; ++i)
                pasteGridRow(lines, line + i, rows[i]);
        });
    });
    selectPlacedLines(grid, line, count);
}

// Puts the selected data cells on the clipboard as tab-separated text.
void AccessMapEditing::copyCells(ColumnGrid *grid)
{
    const CellRange r = grid->selectedCells();
    // A top below 1 means no selection and no current cell.
    if (r.top < 1)
        return;
    // Formula-like texts go out as the CSV export writes them, inert in a
    // spreadsheet; a paste takes the guard off again.
    CellBlock block = gridBlock(grid->lines(), r.top, r.bottom, r.left, r.right);
    for (QStringList &row : block)
        for (QString &cell : row)
            cell = spreadsheetGuarded(cell);
    auto *mime = new QMimeData;
    mime->setText(blockToTsv(block));
    // The clipboard takes ownership of the mime data.
    QApplication::clipboard()->setMimeData(mime);
}

void AccessMapEditing::pasteCells(ColumnGrid *grid)
{
    pasteText(grid, QApplication::clipboard()->text());
}

// Pastes tab-separated text as a block whose top left is the current cell, after checks that
// refuse it with a message.
void AccessMapEditing::pasteText(ColumnGrid *grid, const QString &text)
{
    CellBlock block = tsvToBlock(text);
    for (QStringList &cells : block)
        for (QString &cell : cells)
            cell = spreadsheetUnguarded(cell);
    const int row = grid->currentLine();
    // From the line-number column the block starts at column 1.
    const int col = qMax(1, grid->currentColumn());
    if (block.isEmpty() || row < 1)
        return;
    const AppState &s = m_state;
    for (qsizetype i = 0; i < block.size(); ++i)
        for (qsizetype j = 0; j < block[i].size(); ++j)
            if (const qsizetype length = block[i][j].size(); length > kMaxCellChars) {
                MessageBox::error(grid, s.text(Text::PasteCellTooLong)
                                            .arg(row + i)
                                            .arg(grid->cell(0, int(qMin<qsizetype>(col + j, 4))))
                                            .arg(length)
                                            .arg(kMaxCellChars));
                return;
            }
    // planBlockPaste decides whether the block fits, holds only allowed characters and would
    // overwrite texts; each refusal shows its message and returns with nothing changed.
    const BlockPaste p = planBlockPaste(grid->lines(), row, col, block);
    switch (p.step) {
    case BlockPaste::Step::TooManyLines:
        MessageBox::error(grid, s.text(Text::PasteBlockTooManyLines).arg(p.lines).arg(row).arg(p.linesFit));
        return;
    case BlockPaste::Step::TooManyColumns:
        MessageBox::error(grid,
                          s.text(Text::PasteBlockTooManyColumns).arg(p.columns).arg(grid->cell(0, col)).arg(p.columnsFit));
        return;
    case BlockPaste::Step::BadCharacter:
        MessageBox::error(grid, s.text(Text::PasteBlockBadCharacter)
                                    .arg(p.badLine)
                                    .arg(grid->cell(0, p.badColumn))
                                    .arg(int(p.badCode)));
        return;
    case BlockPaste::Step::AskOverwrite:
        if (!MessageBox::confirm(grid, s.text(Text::PasteBlockOverwrite).arg(row).arg(row + p.lines - 1)))
            return;
        break;
    case BlockPaste::Step::Paste:
        break;
    }
    setProblemsOnly(false); // the cells placed are shown
    record(grid, [&] { grid->changeLines([&](GridLines &g) { pasteBlock(g, row, col, block); }); });
    grid->selectCells({row, col, row + p.lines - 1, col + p.columns - 1});
}

// Empties every selected data cell as one undo step; x of each point is the column, y the line.
void AccessMapEditing::clearCells(ColumnGrid *grid)
{
    const QList<QPoint> cells = grid->selectedCellList();
    if (cells.isEmpty())
        return;
    record(grid, [&] {
        grid->changeLines([&](GridLines &g) {
            for (const QPoint &c : cells)
                g.setCell(c.y(), c.x(), QString());
        });
    });
}

MapLists AccessMapEditing::shownList() const
{
    return only(m_pages->currentIndex() == 1 ? MapList::Write : MapList::Read);
}

// Writes the chosen lists as CSV to `path`; on failure shows the save's fault and returns false.
bool AccessMapEditing::exportCsv(MapLists lists, const QString &path)
{
    commitOpenEditors();
    // What a save would store: each list up to its first blank Address.
    const AccessMap map{listUpToBlankAddress(gridRows(m_grids[0])), listUpToBlankAddress(gridRows(m_grids[1]))};
    MapCsvOptions options;
    // Spreadsheets that write a decimal comma expect semicolons.
    options.separator = QLocale().decimalPoint() == QStringLiteral(",") ? u';' : u',';
    options.byteOrderMark = true;
    const SaveResult saved = saveFileWhole(path, mapCsv(map, lists, options));
    if (!saved) {
        MessageBox::error(m_pages, m_state.text(saved.fault()));
        return false;
    }
    return true;
}

// Reads the CSV into the chosen lists as one undo step and reports the row counts; a refused file
// shows its faults and leaves the grids untouched.
bool AccessMapEditing::importCsv(MapLists lists, const QString &path)
{
    commitOpenEditors();
    // The byte counts of both lists go to the reader, which checks the rows against them.
    const MapCsvImport csv = readMapCsv(path, lists, m_bytes[0], m_bytes[1]);
    if (!csv.ok) {
        MessageBox::errorWithDetails(m_pages, m_state.text(Text::ImportRefused).arg(QDir::toNativeSeparators(path)),
                                     mapCsvFaultLines(csv, m_state.texts).join(u'\n'));
        return false;
    }
    // Both lists are one step.
    auto *step = new QUndoCommand;
    for (MapList list : kMapLists) {
        if (!includes(lists, list))
            continue;
        ColumnGrid *grid = m_grids[size_t(list)];
        // An open editor is dropped so its text does not land over the imported lines.
        grid->discardOpenEditor();
        const QList<AccessRow> &rows = csv.map[list];
        // A list whose texts do not change adds no child to the step.
        recordLinesChange(
            grid, [&] { grid->changeLines([&](GridLines &g) { fillLines(g, rows); }); }, step);
    }
    // A file matching both grids makes no step. Pushing the parent runs the base redo, which
    // redoes each child, and each child skips its first redo.
    if (step->childCount() == 0)
        delete step;
    else
        m_undo.push(step);
    setProblemsOnly(false); // the rows read are shown
    // Importing one list shows its tab; importing both leaves the shown tab as it is.
    if (lists != MapLists::Both)
        m_pages->setCurrentIndex(lists == MapLists::Write ? 1 : 0);
    const MapList shownList = m_pages->currentIndex() == 1 ? MapList::Write : MapList::Read;
    ColumnGrid *shown = m_grids[size_t(shownList)];
    shown->setCurrentCell(1, 1);
    shown->setFocus();
    const QString file = QDir::toNativeSeparators(path);
    const QString said = lists == MapLists::Both
                             ? m_state.text(Text::ImportedIntoBoth).arg(csv.map[MapList::Read].size()).arg(csv.map[MapList::Write].size()).arg(file)
                         : lists == MapLists::Read ? m_state.text(Text::ImportedIntoRead).arg(csv.map[MapList::Read].size()).arg(file)
                                                   : m_state.text(Text::ImportedIntoWrite).arg(csv.map[MapList::Write].size()).arg(file);
    note(shownList, said);
    return true;
}

QString AccessMapEditing::csvFolder() const
{
    // The project folder when one is set, else the home folder.
    return m_state.projectDir.isEmpty() ? QDir::homePath() : m_state.projectDir;
}

void AccessMapEditing::exportWithDialog(MapLists lists)
{
    // The default name is the project name, or map, plus _IN for the read list, _OUT for the write
    // list and nothing for both, e.g. plant_IN.csv.
    const QString suffix = lists == MapLists::Read ? QStringLiteral("_IN") : lists == MapLists::Write ? QStringLiteral("_OUT")
                                                                                                      : QString();
    const QString base = (m_state.activeProject.isEmpty() ? QStringLiteral("map") : m_state.activeProject) + suffix;
    QFileDialog dialog(m_pages->window(), m_state.text(lists == MapLists::Both ? Text::CsvExportBoth : Text::CsvExportShown),
                       QDir(csvFolder()).filePath(base + QStringLiteral(".csv")), m_state.text(Text::CsvFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // Cancelling, or a dialog with no file, exports nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    exportCsv(lists, dialog.selectedFiles().first());
}

void AccessMapEditing::importWithDialog(MapLists lists)
{
    const QString path = QFileDialog::getOpenFileName(
        m_pages->window(),
        m_state.text(lists == MapLists::Both ? Text::CsvImportBoth : Text::CsvImportShown), csvFolder(),
        m_state.text(Text::CsvFilter));
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty())
        importCsv(lists, path);
}

} // namespace ru
