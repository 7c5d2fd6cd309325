#include "ui/access/mapediting.h"

#include "core/access/sdo.h"
#include "core/app/appstate.h"
#include "core/io/savefile.h"
#include "core/lang/texts.h"
#include "ui/access/bytestrip.h"
#include "ui/access/columngrid.h"
#include "ui/access/gridroutines.h"
#include "ui/access/gridundo.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/plaintext.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>

namespace ru {

namespace {

constexpr int kStripWidth = 56;
constexpr int kNotesHeight = 15;

QList<AccessRow> rowsOf(const ColumnGrid *grid)
{
    const GridLines &g = grid->lines();
    QList<AccessRow> rows;
    rows.reserve(g.rowCount() - 1);
    for (int n = 1; n < g.rowCount(); ++n)
        rows.append({g.cell(n, 1), g.cell(n, 2), g.cell(n, 3), g.cell(n, 4)});
    return rows;
}

AccessRow rowAt(const ColumnGrid *grid, int n)
{
    const GridLines &g = grid->lines();
    return {g.cell(n, 1), g.cell(n, 2), g.cell(n, 3), g.cell(n, 4)};
}

// The list's lines from 1, the rest emptied.
void fillLines(GridLines &g, const QList<AccessRow> &rows)
{
    for (int n = 1; n < g.rowCount(); ++n) {
        const AccessRow empty;
        const AccessRow &r = n - 1 < rows.size() ? rows[n - 1] : empty;
        g.setCell(n, 1, r.Address);
        g.setCell(n, 2, r.Add_DeviceNet_Hi);
        g.setCell(n, 3, r.Add_DeviceNet_Lo);
        g.setCell(n, 4, r.Mnemonic);
    }
}

} // namespace

AccessMapEditing::AccessMapEditing(AppState &state, QTabWidget *pages, ColumnGrid *readGrid, ColumnGrid *writeGrid,
                                   QWidget *parent)
    : QObject(parent)
    , m_state(state)
    , m_pages(pages)
    , m_grids{readGrid, writeGrid}
{
    setObjectName(QStringLiteral("AccessMapEditing"));
    for (int list = 0; list < 2; ++list) {
        ColumnGrid *grid = m_grids[list];
        QWidget *page = grid->parentWidget();
        // Beside the grid its byte picture, under both the notes.
        auto *layout = qobject_cast<QGridLayout *>(page->layout());
        Q_ASSERT(layout);
        auto *strip = new ByteStrip(list == 1, m_state.texts, page);
        strip->setObjectName(QLatin1String(list == 0 ? "BytesRead" : "BytesWrite"));
        strip->setFixedWidth(kStripWidth);
        // The notes change with every edit: kept out of the layout (in a
        // box of their own) so that a new text never lays out the page.
        auto *box = new QWidget(page);
        box->setFixedHeight(kNotesHeight);
        box->installEventFilter(this);
        QLabel *notes = newPlainLabel(box, QLatin1String(list == 0 ? "NotesRead" : "NotesWrite"));
        layout->addWidget(strip, 0, 1);
        layout->addWidget(box, 1, 0, 1, 2);
        m_strips[list] = strip;
        m_notes[list] = notes;

        connect(strip, &ByteStrip::linesPicked, this, [this, list](const QList<int> &lines) { pickLines(list, lines); });
        connect(grid, &ColumnGrid::cellEdited, this, [this, grid](int row, int col, const QString &previous) {
            cellEdited(grid, row, col, previous);
        });
        connect(grid, &ColumnGrid::linesChanged, this,
                [this, grid](int first, int last) { linesChanged(grid, first, last); });
        connect(grid, &ColumnGrid::copyRequested, this, [this, grid] { copyCells(grid); });
        connect(grid, &ColumnGrid::pasteRequested, this, [this, grid] { pasteCells(grid); });
        connect(grid, &ColumnGrid::clearRequested, this, [this, grid] { clearCells(grid); });
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this,
                [this, grid](QPoint pos) { m_csvMenu->popup(grid->viewport()->mapToGlobal(pos)); });
    }

    auto *undo = new QAction(this);
    undo->setObjectName(QStringLiteral("ActUndo"));
    undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    auto *redo = new QAction(this);
    redo->setObjectName(QStringLiteral("ActRedo"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    for (QAction *a : {undo, redo}) {
        a->setShortcutContext(Qt::WindowShortcut);
        parent->addAction(a);
    }
    connect(undo, &QAction::triggered, this, &AccessMapEditing::undo);
    connect(redo, &QAction::triggered, this, &AccessMapEditing::redo);

    m_csvMenu = new QMenu(parent);
    m_csvMenu->setObjectName(QStringLiteral("CsvMenu"));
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
    retranslate();
}

void AccessMapEditing::retranslate()
{
    m_exportShown->setText(literalMnemonicText(m_state.text(Text::CsvExportShown)));
    m_exportBoth->setText(literalMnemonicText(m_state.text(Text::CsvExportBoth)));
    m_importShown->setText(literalMnemonicText(m_state.text(Text::CsvImportShown)));
    m_importBoth->setText(literalMnemonicText(m_state.text(Text::CsvImportBoth)));
    for (int list = 0; list < 2; ++list)
        showNotes(list);
}

void AccessMapEditing::reset(int bytesIn, int bytesOut)
{
    m_undo.clear();
    m_bytes[0] = bytesIn;
    m_bytes[1] = bytesOut;
    for (int list = 0; list < 2; ++list) {
        ByteUsage &u = m_strips[list]->usage();
        u.setByteCount(m_bytes[list]);
        u.setLines(rowsOf(m_grids[list]));
        m_strips[list]->changed();
        showNotes(list);
    }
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
    const QUndoCommand *step = m_undo.command(m_undo.index() - 1);
    m_undo.undo();
    reveal(step);
}

void AccessMapEditing::redo()
{
    commitOpenEditors();
    if (!m_undo.canRedo())
        return;
    const QUndoCommand *step = m_undo.command(m_undo.index());
    m_undo.redo();
    reveal(step);
}

void AccessMapEditing::reveal(const QUndoCommand *step)
{
    const auto [grid, line] = changedPlace(step);
    if (!grid)
        return;
    m_pages->setCurrentIndex(listOf(grid));
    grid->setCurrentCell(line, qMax(1, grid->currentColumn()));
}

bool AccessMapEditing::record(ColumnGrid *grid, const std::function<void()> &change)
{
    LinesChange *step = recordLinesChange(grid, change);
    if (!step)
        return false;
    m_undo.push(step);
    return true;
}

void AccessMapEditing::cellEdited(ColumnGrid *grid, int row, int col, const QString &previous)
{
    const LinesSnapshot after(grid->lines(), row, row);
    LinesSnapshot before = after;
    before.setText(row, col, previous);
    if (before.sameTexts(after))
        return;
    m_undo.push(new LinesChange(grid, before, after));
}

void AccessMapEditing::linesChanged(ColumnGrid *grid, int first, int last)
{
    const int list = listOf(grid);
    ByteUsage &u = m_strips[list]->usage();
    // One line at a time while that is cheaper than counting afresh.
    if (last - first < 16) {
        for (int n = first; n <= last; ++n)
            u.setLine(n, rowAt(grid, n));
    } else {
        u.setLines(rowsOf(grid));
    }
    m_strips[list]->changed();
    showNotes(list);
}

void AccessMapEditing::showNotes(int list)
{
    QLabel *label = m_notes[list];
    const QList<ByteNote> notes = m_strips[list]->usage().notes();
    const QString line = m_strips[list]->notesLine(notes);
    const QString shown = label->fontMetrics().elidedText(line, Qt::ElideRight, label->width());
    if (label->text() != shown)
        label->setText(shown);
    label->setToolTip(m_strips[list]->notesHint(notes));
}

bool AccessMapEditing::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        for (int list = 0; list < 2; ++list) {
            if (watched == m_notes[list]->parentWidget()) {
                m_notes[list]->setGeometry(m_notes[list]->parentWidget()->rect());
                showNotes(list);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void AccessMapEditing::pickLines(int list, const QList<int> &lines)
{
    m_pages->setCurrentIndex(list);
    m_grids[list]->selectLines(lines);
    m_grids[list]->setFocus();
}

void AccessMapEditing::deleteLines(ColumnGrid *grid)
{
    // Plain variables, not a structured binding: lambdas below capture them.
    const auto selected = grid->selectedLines();
    const int first = selected.first, last = selected.second;
    if (first < 1)
        return;
    if (first == last) {
        if (MessageBox::confirm(grid, m_state.text(Text::DeleteRowQuestion) + QString::number(first)))
            record(grid, [&] { deleteRow(first, grid); });
        return;
    }
    if (!MessageBox::confirm(grid, m_state.text(Text::DeleteRowsQuestion).arg(first).arg(last)))
        return;
    record(grid, [&] { grid->changeLines([&](GridLines &g) { deleteGridRows(g, first, last - first + 1); }); });
    grid->setCurrentCell(first, qMax(1, grid->currentColumn()));
}

void AccessMapEditing::insertLines(ColumnGrid *grid)
{
    const auto selected = grid->selectedLines();
    const int first = selected.first, last = selected.second;
    if (first < 1)
        return;
    if (first == last) {
        record(grid, [&] { insertRow(m_state, first, grid); });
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

void AccessMapEditing::pasteCopiedLine(ColumnGrid *grid, bool copied)
{
    const int line = grid->currentLine();
    if (line < 1)
        return;
    record(grid, [&] { pasteRow(m_state, grid, line, copied); });
}

void AccessMapEditing::copyCells(ColumnGrid *grid)
{
    const CellRange r = grid->selectedCells();
    if (r.top < 1)
        return;
    auto *mime = new QMimeData;
    mime->setText(blockToTsv(gridBlock(grid->lines(), r.top, r.bottom, r.left, r.right)));
    QApplication::clipboard()->setMimeData(mime);
}

void AccessMapEditing::pasteCells(ColumnGrid *grid)
{
    pasteText(grid, QApplication::clipboard()->text());
}

void AccessMapEditing::pasteText(ColumnGrid *grid, const QString &text)
{
    const CellBlock block = tsvToBlock(text);
    const int row = grid->currentLine();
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
    record(grid, [&] { grid->changeLines([&](GridLines &g) { pasteBlock(g, row, col, block); }); });
    grid->selectCells({row, col, row + p.lines - 1, col + p.columns - 1});
}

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
    return m_pages->currentIndex() == 1 ? MapLists::Write : MapLists::Read;
}

bool AccessMapEditing::exportCsv(MapLists lists, const QString &path)
{
    commitOpenEditors();
    // What a save would store: each list up to its first blank Address.
    const AccessMap map{listUpToBlankAddress(rowsOf(m_grids[0])), listUpToBlankAddress(rowsOf(m_grids[1]))};
    MapCsvOptions options;
    // Spreadsheets that write a decimal comma expect semicolons.
    options.separator = QLocale().decimalPoint() == QStringLiteral(",") ? u';' : u',';
    options.byteOrderMark = true;
    const SaveResult saved = saveFileWhole(path, mapCsv(map, lists, options));
    if (!saved) {
        MessageBox::error(m_pages, saved.error);
        return false;
    }
    return true;
}

bool AccessMapEditing::importCsv(MapLists lists, const QString &path)
{
    commitOpenEditors();
    const MapCsvImport csv = readMapCsv(path, lists, m_bytes[0], m_bytes[1], m_state.texts);
    if (!csv.ok) {
        MessageBox::error(m_pages, m_state.text(Text::ImportRefused).arg(QDir::toNativeSeparators(path)) + u'\n'
                                       + csv.faults.join(u'\n'));
        return false;
    }
    // Both lists are one step.
    auto *step = new QUndoCommand;
    for (int list = 0; list < 2; ++list) {
        if ((list == 0 && lists == MapLists::Write) || (list == 1 && lists == MapLists::Read))
            continue;
        ColumnGrid *grid = m_grids[list];
        grid->discardOpenEditor();
        const QList<AccessRow> &rows = list == 0 ? csv.map.in : csv.map.out;
        recordLinesChange(grid, [&] { grid->changeLines([&](GridLines &g) { fillLines(g, rows); }); }, step);
    }
    if (step->childCount() == 0)
        delete step;
    else
        m_undo.push(step);
    if (lists != MapLists::Both)
        m_pages->setCurrentIndex(lists == MapLists::Write ? 1 : 0);
    ColumnGrid *shown = m_grids[m_pages->currentIndex() == 1 ? 1 : 0];
    shown->setCurrentCell(1, 1);
    return true;
}

QString AccessMapEditing::csvFolder() const
{
    return m_state.projectDir.isEmpty() ? QDir::homePath() : m_state.projectDir;
}

void AccessMapEditing::exportWithDialog(MapLists lists)
{
    const QString suffix = lists == MapLists::Read ? QStringLiteral("_IN") : lists == MapLists::Write
                                                                               ? QStringLiteral("_OUT")
                                                                               : QString();
    const QString base = (m_state.activeProject.isEmpty() ? QStringLiteral("map") : m_state.activeProject) + suffix;
    QFileDialog dialog(m_pages->window(), m_state.text(lists == MapLists::Both ? Text::CsvExportBoth
                                                                               : Text::CsvExportShown),
                       QDir(csvFolder()).filePath(base + QStringLiteral(".csv")), m_state.text(Text::CsvFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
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
    if (!path.isEmpty())
        importCsv(lists, path);
}

} // namespace ru
