#include "ui/access/accessmapdialog.h"

#include "core/access/accesscheck.h"
#include "core/lang/faulttext.h"
#include "ui/access/columngrid.h"
#include "ui/access/gridroutines.h"
#include "ui/access/mapediting.h"
#include "ui/access/problemspanel.h"
#include "ui/access/bytestrip.h"
#include "core/app/appstate.h"
#include "ui/kit/everywindow.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/plaintext.h"

#include <algorithm>
#include <QAction>
#include <QGridLayout>
#include <QResizeEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWindow>
#include <QHeaderView>
#include <QMenu>
#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace ru {

namespace {

constexpr int kLines = kAccessListLines + 1; // header line and the data lines
constexpr int kColumns = 5;
constexpr int kWidths[kColumns] = {60, 120, 150, 150, 230};
// The size the window opens at, the smallest it may take.
constexpr int kWidth = 798;
constexpr int kHeight = 337;
constexpr int kTitleHeight = 69;
constexpr int kButtonBand = 40;
constexpr int kStripWidth = 56;

QFont tahoma(bool bold)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(11);
    f.setBold(bold);
    return f;
}

} // namespace

AccessMapDialog::AccessMapDialog(AppState &state, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("FDNetS_ModBusS_Set_Access"));
    applyWindowLook(this, verdana(11));
    // Opens at its own size; may then grow and be maximised, the grids
    // taking the room.
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(kWidth, kHeight);

    P_Title = new TitlePanel(this, kTitleHeight);
    L_SW_Code = P_Title->L_SW_Code;
    L_SW_Desc = P_Title->L_SW_Desc;
    setFittedText(L_SW_Code, m_state.productCode);

    // Between the bands: the find bar when asked for, then the lists over
    // the problems panel.
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("P_Content"));
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TS_Modbus_Read = new QWidget;
    TS_Modbus_Read->setObjectName(QStringLiteral("TS_Modbus_Read"));
    TS_Modbus_Write = new QWidget;
    TS_Modbus_Write->setObjectName(QStringLiteral("TS_Modbus_Write"));
    PageControl1->addTab(TS_Modbus_Read, QString());
    PageControl1->addTab(TS_Modbus_Write, QString());
    m_grids[MapList::Read] = makeGrid(TS_Modbus_Read, "sga");
    m_grids[MapList::Write] = makeGrid(TS_Modbus_Write, "sgb");

    // Created in the order of the eye, which is the order Tab follows:
    // the find bar, the list's tabs and grid, the problems, then the
    // buttons left to right (the content joins the window as one piece
    // below). Ctrl+Tab leaves a grid.
    editing = new AccessMapEditing(m_state, PageControl1, m_grids[MapList::Read], m_grids[MapList::Write], this);
    if (QAction *insertCopied = editing->findChild<QAction *>(QStringLiteral("ActInsertCopied")))
        connect(insertCopied, &QAction::triggered, this, [this] {
            commitOpenEditors();
            ColumnGrid *g = shownGrid();
            editing->insertCopiedLines(g, copiedFrom == listOf(g));
        });

    m_splitter = new QSplitter(Qt::Vertical);
    m_splitter->setObjectName(QStringLiteral("ListsAndProblems"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(PageControl1);
    m_splitter->addWidget(editing->problemsPanel());
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 1);
    editing->problemsPanel()->setMinimumHeight(editing->problemsPanel()->header()->sizeHint().height() + 2);
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { m_splitterMoved = true; });
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(editing->findBar());
    column->addWidget(editing->filterBanner());
    column->addWidget(m_splitter, 1);
    connect(editing->problemsPanel(), &ProblemsPanel::listWanted, this, &AccessMapDialog::showProblemList);

    P_Button = new QWidget(this);
    P_Button->setObjectName(QStringLiteral("P_Button"));
    const std::pair<PictureButton **, Glyph> buttons[] = {
        {&Btn_OK, Glyph::Ok}, {&Btn_Cancel, Glyph::Cancel}, {&Btn_DelRow, Glyph::DeleteRow}, {&Btn_InsRow, Glyph::InsertRow}, {&Btn_CopyRow, Glyph::CopyRow}, {&Btn_PasteRow, Glyph::PasteRow}};
    const char *names[] = {"Btn_OK", "Btn_Cancel", "Btn_DelRow", "Btn_InsRow", "Btn_CopyRow", "Btn_PasteRow"};
    int x = 16;
    for (int i = 0; i < 6; ++i) {
        auto *b = new PictureButton(buttons[i].second, 20, P_Button);
        b->setObjectName(QLatin1String(names[i]));
        b->setGeometry(x, 6, 110, 28);
        connect(b, &QAbstractButton::clicked, this, [this, b] { buttonClicked(b); });
        *buttons[i].first = b;
        x += 118;
    }
    // OK and Cancel keep their Alt keys whatever shows up later (the find bar).
    keepMnemonicFirst(Btn_OK);
    keepMnemonicFirst(Btn_Cancel);
    // Export and import share the band's room right of the row buttons.
    Btn_Csv = new PictureButton(Glyph::None, 0, P_Button);
    Btn_Csv->setObjectName(QStringLiteral("Btn_Csv"));

    connect(Btn_Csv, &QAbstractButton::clicked, this,
            [this] { editing->csvMenu()->popup(Btn_Csv->mapToGlobal(QPoint(0, Btn_Csv->height()))); });
    layoutBands();

    retranslate();
    connect(&m_state, &AppState::languageChanged, this, &AccessMapDialog::retranslate);
}

ColumnGrid *AccessMapDialog::makeGrid(QWidget *page, const char *name)
{
    auto *g = new ColumnGrid(kLines, kColumns, page);
    g->setObjectName(QLatin1String(name));
    // The byte picture and its notes join the grid here (AccessMapEditing).
    auto *layout = new QGridLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(g, 0, 0);

    g->setFont(tahoma(false));
    g->horizontalHeader()->setFont(tahoma(true));
    g->horizontalHeader()->setFixedHeight(21);
    g->verticalHeader()->setMinimumSectionSize(1);
    g->verticalHeader()->setDefaultSectionSize(21);
    g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int c = 0; c < kColumns; ++c)
        g->setColumnWidth(c, kWidths[c]);
    g->setColumnColour(0, kBackground);
    g->setColumnColour(1, QColor(0xE0, 0xFA, 0xFE));
    g->setColumnColour(2, QColor(0xFC, 0xD6, 0xF4));
    g->setColumnColour(3, QColor(0xFC, 0xD6, 0xF4));
    g->setColumnColour(4, QColor(Qt::white));

    g->viewport()->installEventFilter(this);
    connect(g, &ColumnGrid::keyTyped, this, [this, g](QChar &key) { enterKeyInGrid(m_state, g, key); });
    connect(g, &ColumnGrid::cellDoubleClicked, this,
            [this, g](int row, int column) { autoSizeGridColumn(m_state, g, row, column); });
    return g;
}

void AccessMapDialog::retranslate()
{
    const AppState &s = m_state;
    setLiteralWindowTitle(this, s.text(Text::AccessTitle));
    setFittedText(L_SW_Desc, s.text(Text::AccessDescription));
    const std::tuple<PictureButton *, int, int> buttons[] = {
        {Btn_OK, Text::AccessOk, Text::AccessOkHint}, {Btn_Cancel, Text::AccessCancel, Text::AccessCancelHint}, {Btn_DelRow, Text::DeleteRow, Text::DeleteRowHint}, {Btn_InsRow, Text::InsertRow, Text::InsertRowHint}, {Btn_CopyRow, Text::CopyRow, Text::CopyRowHint}, {Btn_PasteRow, Text::PasteRow, Text::PasteRowHint}};
    for (const auto &[b, caption, hint] : buttons) {
        b->setText(s.text(caption));
        b->setToolTip(s.text(hint));
    }
    PageControl1->setTabText(0, literalMnemonicText(s.text(Text::ReadList)));
    PageControl1->setTabText(1, literalMnemonicText(s.text(Text::WriteList)));
    for (int c = 0; c < kColumns; ++c) {
        m_grids[MapList::Read]->setCell(0, c, s.text(Text::ReadColumn0 + c));
        m_grids[MapList::Write]->setCell(0, c, s.text(Text::WriteColumn0 + c));
    }
    readHints.clear();
    writeHints.clear();
    for (int i = 0; i < 4; ++i) {
        readHints.append(s.text(Text::ReadHeaderHint1 + i));
        writeHints.append(s.text(Text::WriteHeaderHint1 + i));
    }
    m_grids[MapList::Read]->setHeaderHints(readHints);
    m_grids[MapList::Write]->setHeaderHints(writeHints);
    Btn_Csv->setText(s.text(Text::CsvButton));
    Btn_Csv->setToolTip(s.text(Text::CsvButtonHint));
    editing->retranslate();
}

bool AccessMapDialog::load()
{
    // An editor left open by an earlier showing would store its old text
    // into the new contents.
    for (ColumnGrid *g : m_grids)
        g->discardOpenEditor();
    const Result<AccessMap> sdo = wholeMap(readAccessFile(m_state.accessFile));
    const AccessMap stored = sdo ? *sdo : AccessMap();
    for (const MapList l : {MapList::Read, MapList::Write}) {
        const QList<AccessRow> *rows = &stored[l];
        m_grids[l]->changeLines([rows](GridLines &g) { fillLines(g, *rows); });
        m_grids[l]->setCurrentCell(1, 1);
        m_loaded[l] = gridRows(m_grids[l]);
    }
    PageControl1->setCurrentIndex(0);
    // Unreadable: the counts' defaults.
    const Result<ParGenFile> read = readParGenFile(m_state.parGenFile);
    const ParGenFile parGen = read ? *read : ParGenFile();
    bytesIn = byteCountFromParGen(parGen, MapList::Read);
    bytesOut = byteCountFromParGen(parGen, MapList::Write);
    copiedFrom.reset();
    editing->reset(bytesIn, bytesOut);
    if (!sdo && !sdo.missing()) {
        MessageBox::error(parentWidget(), m_state.text(sdo.fault()));
        return false;
    }
    return true;
}

void AccessMapDialog::layoutBands()
{
    if (!m_splitter) // still being built
        return;
    const int w = width(), h = height();
    P_Title->setGeometry(0, 0, w, kTitleHeight);
    m_content->setGeometry(0, kTitleHeight, w, qMax(0, h - kTitleHeight - kButtonBand));
    P_Button->setGeometry(0, h - kButtonBand, w, kButtonBand);
    const int csvLeft = 16 + 6 * 118;
    if (w >= kWidth) {
        // The opening size's band: a caption longer than its button takes
        // the room that shorter ones leave (the CSV button's included).
        const QList<PictureButton *> band{Btn_OK, Btn_Cancel, Btn_DelRow, Btn_InsRow, Btn_CopyRow, Btn_PasteRow, Btn_Csv};
        const int room = kWidth - 8 - 16 - 6 * 8;
        QList<int> widths;
        int needed = 0;
        for (PictureButton *b : band) {
            widths << qMax(b == Btn_Csv ? kWidth - 8 - csvLeft : 110, b->sizeHint().width());
            needed += widths.constLast();
        }
        // Wider than the band: each gives back in proportion to its width
        // above what its caption needs.
        const int over = needed - room;
        if (over > 0) {
            int spare = 0;
            for (qsizetype i = 0; i < band.size(); ++i)
                spare += qMax(0, widths[i] - band[i]->sizeHint().width());
            int left = over;
            for (qsizetype i = 0; i < band.size() && spare > 0; ++i) {
                const int slack = qMax(0, widths[i] - band[i]->sizeHint().width());
                const int give = std::min({left, slack, over * slack / spare + 1});
                widths[i] -= give;
                left -= give;
            }
        }
        widths.last() += qBound(0, w - kWidth, qMax(0, 200 - widths.last()));
        int x = 16;
        for (qsizetype i = 0; i < band.size(); ++i) {
            band[i]->setGeometry(x, 6, widths[i], 28);
            x += widths[i] + 8;
        }
    } else {
        // A screen narrower than the opening size (a large scale factor):
        // the seven buttons share the band, their captions elided, so none
        // is out of reach.
        const int each = qMax(24, (w - 16 - 8 - 6 * 8) / 7);
        int x = 16;
        for (PictureButton *b : {Btn_OK, Btn_Cancel, Btn_DelRow, Btn_InsRow, Btn_CopyRow, Btn_PasteRow, Btn_Csv}) {
            b->setGeometry(x, 6, each, 28);
            x += each + 8;
        }
    }
    // The byte pictures grow with the window, slower than the grids.
    const int strip = kStripWidth + qBound(0, (w - kWidth) / 4, 260);
    for (MapList list : kMapLists)
        if (editing->strip(list)->width() != strip)
            editing->strip(list)->setFixedWidth(strip);
    if (!m_splitterMoved) {
        // The panel shows its summary at the opening size and takes a
        // quarter of the height the window gains.
        const int panel = editing->problemsPanel()->minimumHeight() + qMin(360, qMax(0, (h - kHeight) / 4));
        const int total = m_splitter->height();
        if (total > 0)
            m_splitter->setSizes({qMax(0, total - panel - m_splitter->handleWidth()), panel});
        // At the opening size the panel is its summary line alone, which
        // then opens the list.
        editing->problemsPanel()->setVerticalScrollBarPolicy(panel < 48 ? Qt::ScrollBarAlwaysOff
                                                                        : Qt::ScrollBarAsNeeded);
        editing->problemsPanel()->setSummaryOnly(panel < 48, m_state.text(Text::ProblemsShowList));
    }
}

void AccessMapDialog::showProblemList()
{
    ProblemsPanel *panel = editing->problemsPanel();
    const int total = m_splitter->height();
    // Half of the room, the lists keeping a few lines in view.
    const int want = qMax(panel->minimumHeight(), qMin(total / 2, total - 4 * 21 - PageControl1->tabBar()->height()));
    m_splitter->setSizes({qMax(0, total - want - m_splitter->handleWidth()), want});
    m_splitterMoved = true;
    panel->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    panel->setSummaryOnly(false, QString());
    panel->setFocus(Qt::OtherFocusReason);
    if (panel->topLevelItemCount() > 0 && !panel->currentItem())
        panel->setCurrentItem(panel->topLevelItem(0));
}

void AccessMapDialog::keyPressEvent(QKeyEvent *e)
{
    // Esc in an inner field closes that field and gives the grid back; only
    // Esc elsewhere is the window's Cancel.
    if (e->key() == Qt::Key_Escape && !e->modifiers()) {
        QWidget *focus = focusWidget();
        if (editing->findBar()->isVisible() && focus && editing->findBar()->isAncestorOf(focus)) {
            editing->closeFindBar();
            return;
        }
    }
    QDialog::keyPressEvent(e);
}

namespace {
int resizeGrew(QEvent *event)
{
    auto *r = static_cast<QResizeEvent *>(event);
    return r->oldSize().width() < 0 ? 0 : r->size().width() - r->oldSize().width();
}
} // namespace

bool AccessMapDialog::eventFilter(QObject *watched, QEvent *event)
{
    // In a window wider than its opening size the Mnemonic column fills the
    // grid's width; back at that size it has its own width again.
    if (event->type() == QEvent::Resize) {
        for (ColumnGrid *g : m_grids) {
            if (watched != g->viewport())
                continue;
            // The number columns show their headers whole; at the opening
            // size the room a longer header needs comes from the Mnemonic.
            const QFontMetrics header(g->horizontalHeader()->font());
            int wider = 0;
            for (int c = 1; c < 4; ++c) {
                const int need = qMax(kWidths[c], header.horizontalAdvance(g->cell(0, c)) + 14);
                wider += need - kWidths[c];
                if (g->columnWidth(c) < need || (resizeGrew(event) < 0 && width() <= kWidth))
                    g->setColumnWidth(c, need);
            }
            int others = 0;
            for (int c = 0; c < 4; ++c)
                others += g->columnWidth(c);
            const int fill = g->viewport()->width() - others;
            const int classic = qMax(kWidths[4] / 2, kWidths[4] - wider);
            const int want = width() > kWidth ? qMax(classic, fill) : classic;
            if (g->columnWidth(4) != want)
                g->setColumnWidth(4, want);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AccessMapDialog::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    layoutBands();
}

void AccessMapDialog::rememberGeometry()
{
    const QSize normal = isMaximized() ? normalGeometry().size() : size();
    if (normal.isValid()) {
        m_state.settings.accessEditorWidth = normal.width();
        m_state.settings.accessEditorHeight = normal.height();
    }
    m_state.settings.accessEditorMaximised = isMaximized();
}

void AccessMapDialog::done(int result)
{
    if (isVisible())
        rememberGeometry();
    QDialog::done(result);
}

void AccessMapDialog::openAtRememberedSize()
{
    QSize want(kWidth, kHeight);
    if (m_state.settings.accessEditorWidth >= kWidth && m_state.settings.accessEditorHeight >= kHeight)
        want = QSize(m_state.settings.accessEditorWidth, m_state.settings.accessEditorHeight);
    // Never larger than the screen's free area (the frame included).
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QSize frame = frameGeometry().size() - size();
        const QSize room = screen->availableGeometry().size() - frame;
        want = want.boundedTo(room).expandedTo(QSize(qMin(kWidth, room.width()), qMin(kHeight, room.height())));
    }
    setMinimumSize(QSize(kWidth, kHeight).boundedTo(want));
    m_splitterMoved = false;
    resize(want);
    layoutBands();
}

int AccessMapDialog::exec()
{
    if (!load())
        return QDialog::Rejected;
    openAtRememberedSize();
    centreOnScreen(this);
    if (m_state.settings.accessEditorMaximised)
        setWindowState(windowState() | Qt::WindowMaximized);
    return QDialog::exec();
}

bool AccessMapDialog::validate()
{
    const auto fault
        = firstAccessFault(gridRows(m_grids[MapList::Read]), gridRows(m_grids[MapList::Write]), bytesIn, bytesOut);
    if (!fault)
        return true;
    MessageBox::error(this, phraseText(m_state.texts, fault->text));
    // The message names the line; the grid shows it.
    int column = 1;
    for (const MapProblem &p : editing->problems().items)
        if (p.kind == MapProblem::Kind::Fault && p.list == fault->list && p.line == fault->line) {
            column = p.column;
            break;
        }
    editing->showCell(fault->list, fault->line, column);
    return false;
}

void AccessMapDialog::commitOpenEditors()
{
    for (ColumnGrid *g : m_grids)
        g->commitOpenEditor();
}

bool AccessMapDialog::changesPending() const
{
    return gridRows(m_grids[MapList::Read]) != m_loaded[MapList::Read]
           || gridRows(m_grids[MapList::Write]) != m_loaded[MapList::Write];
}

void AccessMapDialog::reject()
{
    if (isVisible()) {
        commitOpenEditors();
        if (changesPending() && !MessageBox::confirm(this, m_state.text(Text::AccessDiscardQuestion)))
            return;
    }
    QDialog::reject();
}

bool AccessMapDialog::confirmLinesLeftOut()
{
    for (const MapList page : {MapList::Read, MapList::Write}) {
        ColumnGrid *grid = m_grids[page];
        const int caption = page == MapList::Read ? Text::ReadList : Text::WriteList;
        const LinesLeftOut left = linesLeftOut(gridRows(grid));
        if (left.inUse == 0)
            continue;
        const AppState &s = m_state;
        const QString question = s.text(Text::LinesLeftOutQuestion)
                                     .arg(QString::number(left.blankLine), s.text(caption), QString::number(left.inUse));
        if (!MessageBox::confirm(this, question)) {
            PageControl1->setCurrentIndex(int(page));
            grid->setCurrentCell(left.blankLine, 1);
            grid->setFocus();
            return false;
        }
    }
    return true;
}

void AccessMapDialog::submit()
{
    commitOpenEditors();
    // Asked before the check, which sees only the lines that would be stored.
    if (!confirmLinesLeftOut())
        return;
    if (!validate())
        return;
    const AccessMap map{listUpToBlankAddress(gridRows(m_grids[MapList::Read])),
                        listUpToBlankAddress(gridRows(m_grids[MapList::Write]))};
    const SaveResult saved = writeSdo(m_state.accessFile, map);
    if (!saved) {
        MessageBox::error(this, m_state.text(saved.fault()));
        return;
    }
    accept();
}

int AccessMapDialog::openAt(MapList list, int line, int column)
{
    // Placed once load() has filled the grids and the window is shown; not
    // at all when the map could not be loaded.
    QTimer::singleShot(0, this, [this, list, line, column] {
        if (!isVisible())
            return;
        PageControl1->setCurrentIndex(int(list));
        ColumnGrid *grid = m_grids[list];
        grid->setCurrentCell(qMin(line, grid->rowCount() - 1), column);
        grid->setFocus(Qt::OtherFocusReason);
    });
    return exec();
}

ColumnGrid *AccessMapDialog::shownGrid() const
{
    return m_grids[PageControl1->currentIndex() == 1 ? MapList::Write : MapList::Read];
}

MapList AccessMapDialog::listOf(const ColumnGrid *grid) const
{
    return grid == m_grids[MapList::Write] ? MapList::Write : MapList::Read;
}

void AccessMapDialog::buttonClicked(QObject *b)
{
    // A button pressed without taking the focus leaves a cell editor open;
    // its text belongs to the grid before any row moves.
    commitOpenEditors();
    if (b == Btn_OK) {
        submit();
        return;
    }
    if (b == Btn_Cancel) {
        reject();
        return;
    }
    ColumnGrid *g = shownGrid();
    const int line = g->currentLine();
    if (line < 1)
        return;
    // Delete and Insert act on a range of lines as on one; every change is a
    // step of the undo stack.
    if (b == Btn_DelRow) {
        editing->deleteLines(g);
    } else if (b == Btn_InsRow) {
        editing->insertLines(g);
    } else if (b == Btn_CopyRow) {
        editing->copyLines(g);
        copiedFrom = listOf(g);
    } else if (b == Btn_PasteRow) {
        editing->pasteCopiedLine(g, copiedFrom == listOf(g));
    }
    // Typing goes on in the grid, on the line acted on, never into the buttons.
    if (g->currentLine() < 1)
        g->setCurrentCell(line, 1);
    g->setFocus(Qt::OtherFocusReason);
}

} // namespace ru
