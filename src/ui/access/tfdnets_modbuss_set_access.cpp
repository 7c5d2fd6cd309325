/*
 * A dialog that edits two access lists, read and write, each on its own tab in a ColumnGrid. Each
 * grid has a header line and kAccessListLines data lines with a number, an address, high and low
 * values and a mnemonic. exec() first runs FormShow, which loads the file into both grids and
 * keeps a copy of their rows as loaded. OK commits open editors, asks about lines left out, checks
 * the rows with firstAccessFault, writes the lists and accepts. Cancel or closing asks first when
 * the rows differ from the loaded copy. The row buttons act on the current line of the grid on the
 * shown tab.
 */
#include "access/tfdnets_modbuss_set_access.h"

#include "access/accesscheck.h"
#include "access/columngrid.h"
#include "access/gridroutines.h"
#include "app/appstate.h"
#include "kit/look.h"
#include "kit/messagebox.h"
#include "kit/plaintext.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ru {

namespace {

constexpr int kLines = kAccessListLines + 1; // header line and the data lines
constexpr int kColumns = 5;
// Pixel widths for the number, address, high, low and mnemonic columns.
constexpr int kWidths[kColumns] = {60, 120, 150, 150, 230};

QFont tahoma(bool bold)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(11);
    f.setBold(bold);
    return f;
}

} // namespace

TFDNetS_ModBusS_Set_Access::TFDNetS_ModBusS_Set_Access(AppState &state, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("FDNetS_ModBusS_Set_Access"));
    applyWindowLook(this, verdana(11));
    // The fixed height is split into a 69-pixel title, 337-69-40 = 228 pixels of tabs and a
    // 40-pixel button row.
    setFixedClientSize(this, 798, 337);

    P_Title = new TitlePanel(this, 69);
    P_Title->setGeometry(0, 0, 798, 69);
    L_SW_Code = P_Title->L_SW_Code;
    L_SW_Desc = P_Title->L_SW_Desc;
    setFittedText(L_SW_Code, m_state.Code_SW);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 69, 798, 337 - 69 - 40);
    TS_Modbus_Read = new QWidget;
    TS_Modbus_Read->setObjectName(QStringLiteral("TS_Modbus_Read"));
    TS_Modbus_Write = new QWidget;
    TS_Modbus_Write->setObjectName(QStringLiteral("TS_Modbus_Write"));
    PageControl1->addTab(TS_Modbus_Read, QString());
    PageControl1->addTab(TS_Modbus_Write, QString());
    sga = makeGrid(TS_Modbus_Read, "sga");
    sgb = makeGrid(TS_Modbus_Write, "sgb");

    P_Button = new QWidget(this);
    P_Button->setObjectName(QStringLiteral("P_Button"));
    P_Button->setGeometry(0, 337 - 40, 798, 40);
    // Kept in the same order as names below and as the text numbers in Set_Lang: index i in each
    // array describes the same button.
    const std::pair<PictureButton **, Glyph> buttons[] = {
        {&Btn_OK, Glyph::Ok},           {&Btn_Cancel, Glyph::Cancel},   {&Btn_DelRow, Glyph::DeleteRow},
        {&Btn_InsRow, Glyph::InsertRow}, {&Btn_CopyRow, Glyph::CopyRow}, {&Btn_PasteRow, Glyph::PasteRow}};
    const char *names[] = {"Btn_OK", "Btn_Cancel", "Btn_DelRow", "Btn_InsRow", "Btn_CopyRow", "Btn_PasteRow"};
    // Each button is 110 wide with an 8-pixel gap, so the sixth starts at 16+5*118 = 606 and ends
    // at 716.
    int x = 16;
    for (int i = 0; i < 6; ++i) {
        auto *b = new PictureButton(buttons[i].second, 20, P_Button);
        b->setObjectName(QLatin1String(names[i]));
        b->setGeometry(x, 6, 110, 28);
        // Every button goes through Btn_Click, which commits open editors before acting.
        connect(b, &QAbstractButton::clicked, this, [this, b] { Btn_Click(b); });
        *buttons[i].first = b;
        x += 118;
    }

    Set_Lang();
}

ColumnGrid *TFDNetS_ModBusS_Set_Access::makeGrid(QWidget *page, const char *name)
{
    auto *g = new ColumnGrid(kLines, kColumns, page);
    g->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(g);

    g->setFont(tahoma(false));
    g->horizontalHeader()->setFont(tahoma(true));
    g->horizontalHeader()->setFixedHeight(21);
    // Lowers the minimum so the fixed 21-pixel line height is not raised.
    g->verticalHeader()->setMinimumSectionSize(1);
    g->verticalHeader()->setDefaultSectionSize(21);
    g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int c = 0; c < kColumns; ++c)
        g->setColumnWidth(c, kWidths[c]);
    // Column 1 is light cyan, the high and low columns share a pink, and the mnemonic column is
    // white.
    g->setColumnColour(0, kBackground);
    g->setColumnColour(1, QColor(0xE0, 0xFA, 0xFE));
    g->setColumnColour(2, QColor(0xFC, 0xD6, 0xF4));
    g->setColumnColour(3, QColor(0xFC, 0xD6, 0xF4));
    g->setColumnColour(4, QColor(Qt::white));

    g->OnKeyPress = [this, g](QChar &key) { Grid_Enter_Key(m_state, g, key); };
    g->OnDblClickCell = [this, g](int row, int col) { Grid_Auto_Size_Column(m_state, g, row, col); };
    return g;
}

void TFDNetS_ModBusS_Set_Access::Set_Lang()
{
    const AppState &s = m_state;
    setLiteralWindowTitle(this, s.text(1300));
    setFittedText(L_SW_Desc, s.text(1301));
    const std::pair<PictureButton *, int> buttons[] = {{Btn_OK, 1302},      {Btn_Cancel, 1303},  {Btn_DelRow, 1304},
                                                       {Btn_InsRow, 1305},  {Btn_CopyRow, 1306}, {Btn_PasteRow, 1307}};
    for (const auto &[b, n] : buttons) {
        b->setText(s.text(n));
        // Each tooltip is 18 numbers after its caption: OK takes 1302 and 1320.
        b->setToolTip(s.text(n + 18));
    }
    PageControl1->setTabText(0, literalMnemonicText(s.text(1308)));
    PageControl1->setTabText(1, literalMnemonicText(s.text(1309)));
    for (int c = 0; c < kColumns; ++c) {
        // Read headers use texts 1310 to 1314, write headers 1315 to 1319.
        sga->setCell(0, c, s.text(1310 + c));
        sgb->setCell(0, c, s.text(1315 + c));
    }
    Hint_Read.clear();
    Hint_Write.clear();
    // Four header hints per list: 1326 to 1329 for read, 1330 to 1333 for write.
    for (int i = 0; i < 4; ++i) {
        Hint_Read.append(s.text(1326 + i));
        Hint_Write.append(s.text(1330 + i));
    }
    sga->setHeaderHints(Hint_Read);
    sgb->setHeaderHints(Hint_Write);
}

void TFDNetS_ModBusS_Set_Access::fillGrid(ColumnGrid *grid, const QList<AccessRow> &rows)
{
    grid->changeLines([&rows](GridLines &g) {
        for (int n = 1; n < g.rowCount(); ++n) {
            g.setCell(n, 0, QString::number(n));
            const bool stored = n - 1 < rows.size();
            const AccessRow empty;
            const AccessRow &r = stored ? rows[n - 1] : empty;
            g.setCell(n, 1, r.Address);
            g.setCell(n, 2, r.Add_DeviceNet_Hi);
            g.setCell(n, 3, r.Add_DeviceNet_Lo);
            g.setCell(n, 4, r.Mnemonic);
        }
    });
    // Puts the cursor on the first data line's address.
    grid->setCurrentCell(1, 1);
}

bool TFDNetS_ModBusS_Set_Access::FormShow()
{
    // An editor left open by an earlier showing would store its old text
    // into the new contents.
    sga->discardOpenEditor();
    sgb->discardOpenEditor();
    // The grids are filled even when reading failed, so they never keep an earlier showing's
    // contents.
    const SdoLoad sdo = readSdo(m_state.File_Access);
    fillGrid(sga, sdo.map.in);
    fillGrid(sgb, sdo.map.out);
    // The rows as loaded; changesPending compares against these.
    m_loadedRead = gridRows(sga);
    m_loadedWrite = gridRows(sgb);
    PageControl1->setCurrentIndex(0);
    ParGenFile parGen;
    readParGenFile(m_state.File_ParGen, parGen); // unreadable: the counts' defaults
    // These byte counts are limits that Controllo_dati passes to the check.
    Byte_IN = byteCountFromParGen(parGen, "DN_NB_IN");
    Byte_OUT = byteCountFromParGen(parGen, "DN_NB_OUT");
    // A row copied during an earlier showing cannot be pasted into this one.
    Do_Copy_Read = false;
    Do_Copy_Write = false;
    // Only an existing but unreadable file stops the showing; a missing file opens with empty
    // lists.
    if (sdo.exists && !sdo.ok) {
        MessageBox::error(parentWidget(), sdo.error);
        return false;
    }
    return true;
}

int TFDNetS_ModBusS_Set_Access::exec()
{
    // An unreadable file rejects without ever showing the dialog.
    if (!FormShow())
        return QDialog::Rejected;
    centreOnScreen(this);
    return QDialog::exec();
}

QList<AccessRow> TFDNetS_ModBusS_Set_Access::gridRows(const ColumnGrid *grid)
{
    const GridLines &g = grid->lines();
    QList<AccessRow> rows;
    rows.reserve(g.rowCount() - 1);
    // Every data line gives a row, blank ones included, so rows from the same grid always have the
    // same length.
    for (int n = 1; n < g.rowCount(); ++n)
        rows.append({g.cell(n, 1), g.cell(n, 2), g.cell(n, 3), g.cell(n, 4)});
    return rows;
}

bool TFDNetS_ModBusS_Set_Access::Controllo_dati()
{
    // Only the first fault found is shown, and the dialog stays open.
    const auto fault = firstAccessFault(gridRows(sga), gridRows(sgb), Byte_IN, Byte_OUT, m_state.Lang);
    if (!fault)
        return true;
    MessageBox::error(this, fault->text);
    return false;
}

void TFDNetS_ModBusS_Set_Access::commitOpenEditors()
{
    sga->commitOpenEditor();
    sgb->commitOpenEditor();
}

bool TFDNetS_ModBusS_Set_Access::changesPending() const
{
    return gridRows(sga) != m_loadedRead || gridRows(sgb) != m_loadedWrite;
}

void TFDNetS_ModBusS_Set_Access::reject()
{
    // When the dialog is hidden, reject closes it without asking. Escape, closing the window and
    // Cancel all come here.
    if (isVisible()) {
        commitOpenEditors();
        if (changesPending() && !MessageBox::confirm(this, m_state.text(1350)))
            return;
    }
    QDialog::reject();
}

bool TFDNetS_ModBusS_Set_Access::confirmLinesLeftOut()
{
    // Each grid is paired with its tab caption's text number, used in the question.
    const std::pair<ColumnGrid *, int> lists[] = {{sga, 1308}, {sgb, 1309}};
    for (int page = 0; page < 2; ++page) {
        const auto [grid, caption] = lists[page];
        const LinesLeftOut left = linesLeftOut(gridRows(grid));
        // No in-use lines after a blank line means nothing would be lost on this list.
        if (left.inUse == 0)
            continue;
        const AppState &s = m_state;
        const QString question = s.text(1351) + QString::number(left.blankLine) + s.text(1352) + s.text(caption)
                                 + s.text(1353) + QString::number(left.inUse) + s.text(1354);
        if (!MessageBox::confirm(this, question)) {
            // On refusal, the tab and line holding the gap are shown, and the read list is never
            // followed by the write list's question.
            PageControl1->setCurrentIndex(page);
            grid->setCurrentCell(left.blankLine, 1);
            grid->setFocus();
            return false;
        }
    }
    return true;
}

void TFDNetS_ModBusS_Set_Access::Btn_OKClick()
{
    commitOpenEditors();
    // Asked before the check, which sees only the lines that would be stored.
    if (!confirmLinesLeftOut())
        return;
    if (!Controllo_dati())
        return;
    // Each grid's rows pass through listUpToBlankAddress before they are written.
    const AccessMap map{listUpToBlankAddress(gridRows(sga)), listUpToBlankAddress(gridRows(sgb))};
    const SaveResult saved = writeSdo(m_state.File_Access, map);
    // A failed write keeps the dialog open with the user's edits.
    if (!saved.ok) {
        MessageBox::error(this, saved.error);
        return;
    }
    accept();
}

ColumnGrid *TFDNetS_ModBusS_Set_Access::shownGrid() const
{
    // Tab 1 is the write list; any other index gives the read grid.
    return PageControl1->currentIndex() == 1 ? sgb : sga;
}

void TFDNetS_ModBusS_Set_Access::Btn_Click(QObject *b)
{
    // A button pressed without taking the focus leaves a cell editor open;
    // its text belongs to the grid before any row moves.
    commitOpenEditors();
    if (b == Btn_OK) {
        Btn_OKClick();
        return;
    }
    if (b == Btn_Cancel) {
        reject();
        return;
    }
    ColumnGrid *g = shownGrid();
    const int line = g->Row();
    if (line < 1)
        return;
    if (b == Btn_DelRow) {
        if (MessageBox::confirm(this, m_state.text(1341) + QString::number(line)))
            Grid_Delete_Row(line, g);
    } else if (b == Btn_InsRow) {
        Grid_Insert_Row(m_state, line, g);
    } else if (b == Btn_CopyRow) {
        Grid_Copy_Row(m_state, g, line);
        // Exactly one flag is set: the one for the grid the row came from.
        Do_Copy_Read = g == sga;
        Do_Copy_Write = g == sgb;
    } else if (b == Btn_PasteRow) {
        // A row copied from the other grid leaves this grid's flag false.
        Grid_Paste_Row(m_state, g, line, g == sga ? Do_Copy_Read : Do_Copy_Write);
    }
}

} // namespace ru
