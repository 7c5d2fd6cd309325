// The grid widget with the shared routines, and the access map editor.
#include "ui/access/columngrid.h"
#include "ui/access/gridroutines.h"
#include "core/access/sdo.h"
#include "ui/access/accessmapdialog.h"
#include "ui/access/mapediting.h"
#include "core/app/appstate.h"
#include "ui/app/program.h"
#include "ui/app/mainwindow.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "accessfixture.h"
#include "messageboxscript.h"
#include "testutil.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ru;

namespace {

// A small grid wired as the editor wires its grids: 5 data lines, 2 data
// columns; line n holds "<n>a", "<n>b", line 4 is empty.
struct SmallGrid {
    AppState state;
    ColumnGrid grid{6, 3};
    SmallGrid()
    {
        grid.changeLines([](GridLines &g) {
            for (int r = 1; r < 6; ++r) {
                g.setCell(r, 0, QString::number(r));
                if (r != 4) {
                    g.setCell(r, 1, QStringLiteral("%1a").arg(r));
                    g.setCell(r, 2, QStringLiteral("%1b").arg(r));
                }
            }
        });
        // The key arrives by reference, so enterKeyInGrid sees it before the grid's own key
        // handling. Whether Enter moves the cell depends on state.enterJumpsFields, which each
        // enterKey case sets before any key is sent.
        QObject::connect(&grid, &ColumnGrid::keyTyped, [this](QChar &k) { enterKeyInGrid(state, &grid, k); });
        // Double clicks go to autoSizeGridColumn with the same state. That routine decides from
        // state.doubleClickAutoSize, and from where the click landed, whether column widths
        // change.
        QObject::connect(&grid, &ColumnGrid::cellDoubleClicked,
                         [this](int r, int c) { autoSizeGridColumn(state, &grid, r, c); });
        // The window is large enough that every cell and header section is on screen, so the mouse
        // positions computed from visualRect and section positions hit real cells.
        grid.resize(400, 200);
    }
    QStringList line(int r) const { return grid.lines().dataTexts(r); }
};

// Snapshot of every data line: fields joined by '|' and lines by newlines. Comparing two snapshots
// proves no cell changed anywhere, the line numbers excluded.
QString dump(const ColumnGrid *g)
{
    QStringList lines;
    for (int r = 1; r < g->rowCount(); ++r)
        lines << g->lines().dataTexts(r).join('|');
    return lines.join('\n');
}

// Writes through the model as a committed edit would, with no editor involved. The grid line is
// 1-based, so type(g, 1, 4, x) sets model index (0, 4).
void type(ColumnGrid *g, int row, int col, const QString &text)
{
    g->model()->setData(g->model()->index(row - 1, col), text);
}

} // namespace

// Each slot ending in _data supplies rows to the slot of the same name, which reads them with
// QFETCH. The editor slots build a fresh Fixture for each row, so no state carries over between
// rows.
class TestAccessGui : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void enterKey_data();
    void enterKey();
    void autoSize_data();
    void autoSize();
    void paste_data();
    void paste();
    // The editor
    void layoutAndTexts();
    void opening_data();
    void opening();
    void openAtPlacesTheCell_data();
    void openAtPlacesTheCell();
    void damagedFileDoesNotOpen_data();
    void damagedFileDoesNotOpen();
    void refusedSaveKeepsEdits_data();
    void refusedSaveKeepsEdits();
    void blankAddressEndsTheList();
    void typingReachesTheCell_data();
    void typingReachesTheCell();
    void escapeInCellEditorRevertsTheCell();
    void leavingAsksBeforeDiscarding_data();
    void leavingAsksBeforeDiscarding();
    void okAsksBeforeDroppingLines_data();
    void okAsksBeforeDroppingLines();
    void insertAsksBeforeLosingTheLastLine_data();
    void insertAsksBeforeLosingTheLastLine();
    void road();
};

// jump is state.enterJumpsFields and editing means Enter is pressed inside an open cell editor.
// row/col is the starting cell and toRow/toCol the cell expected afterwards. The first row shows
// wrapping: from the last cell (5, 2), Enter goes back to (1, 1).
void TestAccessGui::enterKey_data()
{
    QTest::addColumn<bool>("jump");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("toRow");
    QTest::addColumn<int>("toCol");
    QTest::newRow("last cell of the grid wraps to line 1") << true << false << 5 << 2 << 1 << 1;
    QTest::newRow("last column moves to the next line") << true << false << 2 << 2 << 3 << 1;
    QTest::newRow("inside an editor: stored, then moved") << true << true << 3 << 1 << 3 << 2;
    QTest::newRow("off: the grid's own Enter") << false << false << 2 << 1 << 2 << 1;
    // With the option off, Enter still commits the editor's text, but the current cell does not
    // move.
    QTest::newRow("off, inside an editor: stored, stays") << false << true << 5 << 2 << 5 << 2;
}

void TestAccessGui::enterKey()
{
    QFETCH(bool, jump);
    QFETCH(bool, editing);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(int, toRow);
    QFETCH(int, toCol);
    SmallGrid s;
    s.state.enterJumpsFields = jump;
    s.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.grid));
    // Lines and columns here are grid numbers, so (5, 2) is the bottom-right data cell of
    // SmallGrid.
    s.grid.setCurrentCell(row, col);
    if (editing) {
        // Opens the delegate's editor on the current cell; the QLineEdit it creates is found as a
        // child of the viewport.
        s.grid.edit(s.grid.currentIndex());
        auto *editor = s.grid.viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText("typed");
        // Return goes to the editor rather than the grid. The cell must hold the typed text
        // whichever way the option is set, and only the position afterwards depends on jump.
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(s.grid.cell(row, col), QStringLiteral("typed"));
        QVERIFY(!editor->isVisible()); // closed
    } else {
        // A swallowed Enter never reaches the grid's own handling, which
        // reports the current cell as activated.
        QSignalSpy activated(&s.grid, &QAbstractItemView::activated);
        QTest::keyClick(&s.grid, Qt::Key_Return);
        // QAbstractItemView emits activated for Enter on the current cell. A count of 0 therefore
        // shows that the key was consumed before the view handled it.
        QCOMPARE(activated.size(), jump ? 0 : 1);
    }
    QCOMPARE(s.grid.currentLine(), toRow);
    QCOMPARE(s.grid.currentColumn(), toCol);
}

// onHandle aims at the last pixel of the header section, the resize border, instead of its inside.
// fits says whether column 2 should end up exactly as wide as its widest text.
void TestAccessGui::autoSize_data()
{
    QTest::addColumn<bool>("option");
    QTest::addColumn<bool>("onHeader");
    QTest::addColumn<bool>("onHandle");
    QTest::addColumn<bool>("fits");
    QTest::newRow("header, option on") << true << true << false << true;
    QTest::newRow("header border, option on") << true << true << true << true;
    QTest::newRow("header, option off") << false << true << false << false;
    QTest::newRow("header border, option off") << false << true << true << false;
    // A double click on a data cell must leave the width alone even with the option on.
    QTest::newRow("data cell, option on") << true << false << false << false;
}

void TestAccessGui::autoSize()
{
    QFETCH(bool, option);
    QFETCH(bool, onHeader);
    QFETCH(bool, onHandle);
    QFETCH(bool, fits);
    SmallGrid s;
    s.state.doubleClickAutoSize = option;
    const QString wide = QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWW");
    s.grid.setCell(3, 2, wide);
    s.grid.setColumnWidth(2, 40);
    s.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.grid));
    QHeaderView *h = s.grid.horizontalHeader();
    if (onHeader) {
        // Example with the 40 px section: onHandle clicks at start + 39, the border; otherwise at
        // start + 10, well inside the section.
        const int x = h->sectionViewportPosition(2) + (onHandle ? h->sectionSize(2) - 1 : 10);
        QTest::mouseDClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    } else {
        const QRect cell = s.grid.visualRect(s.grid.model()->index(2, 2));
        QTest::mouseDClick(s.grid.viewport(), Qt::LeftButton, {}, cell.center());
    }
    // The expected width is the font's horizontal advance of the text with nothing added. If no
    // resize happens, the width stays at the 40 set above.
    QCOMPARE(s.grid.columnWidth(2), fits ? QFontMetrics(s.grid.font()).horizontalAdvance(wide) : 40);
}

void TestAccessGui::paste_data()
{
    // copied says whether the copy was taken from this grid, and buffer is the copied field list.
    // answer is the scripted reply to any question, shown the texts of every box, and after the
    // data of the target line afterwards.
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QStringList>("buffer");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("after");
    const QStringList buf{"x", "y"};
    const QString ask = "Row Already used. Do you want to overwrite the values?";
    QTest::newRow("no copy of this grid") << false << buf << 4 << true
                                          << QStringList{"Error!!! Copy a valid row before Paste it"}
                                          << QStringList{"", ""};
    // A three-field buffer cannot fit SmallGrid's two data columns, so it gets its own error and
    // nothing is written.
    QTest::newRow("buffer of another length")
        << true << QStringList{"x", "y", "z"} << 4 << true
        << QStringList{"Error in the Copy values!!! Copy a valid row before Paste it"} << QStringList{"", ""};
    QTest::newRow("empty line: no question") << true << buf << 4 << false << QStringList{} << buf;
    QTest::newRow("used line, No") << true << buf << 2 << false << QStringList{ask} << QStringList{"2a", "2b"};
    QTest::newRow("used line, Yes") << true << buf << 2 << true << QStringList{ask} << buf;
    QTest::newRow("empty copy over a used line, Yes")
        << true << QStringList{"", ""} << 5 << true << QStringList{ask} << QStringList{"", ""};
}

void TestAccessGui::paste()
{
    QFETCH(bool, copied);
    QFETCH(QStringList, buffer);
    QFETCH(int, target);
    QFETCH(bool, answer);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, after);
    // The script is made before any box can appear. It records the text of each message box, and
    // answer() sets the reply given to later boxes.
    const test::MessageBoxScript boxes;
    SmallGrid s;
    boxes.answer(answer);
    // The last argument tells pasteRow whether the buffer came from this same grid.
    pasteRow(s.state, buffer, &s.grid, target, copied);
    QCOMPARE(boxes.texts(), shown);
    QCOMPARE(s.line(target), after);
    // The line-number column must survive every paste, whatever the buffer holds.
    QCOMPARE(s.grid.cell(target, 0), QString::number(target));
    QCOMPARE(s.line(1), (QStringList{"1a", "1b"})); // other lines untouched
}

// ---- the editor -----------------------------------------------------------

namespace {

using Fixture = test::AccessEditorFixture;

// Centre of a cell in viewport coordinates, with the 1-based line turned into a model row, for
// mouse clicks on that cell.
QPoint cellCentre(const ColumnGrid *g, int line, int col)
{
    return g->visualRect(g->model()->index(line - 1, col)).center();
}

// Keys as the user types them: each to the widget that has the focus then.
void typeKeys(const QString &text)
{
    // Focus is looked up again for every key, because a click can open a cell editor partway
    // through typing and that editor then owns the keys.
    for (const QChar c : text) {
        QWidget *target = QApplication::focusWidget();
        // QVERIFY in a void helper returns only from the helper; the failure is still recorded
        // against the running test function.
        QVERIFY(target);
        QTest::keyClick(target, c.toLatin1());
    }
}

void pressKey(Qt::Key key)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, key);
}

// Longer than the wait that tells a click from a double click.
int pastDoubleClick()
{
    // The 150 ms on top of the platform double-click interval makes sure any action delayed until
    // a click is known not to be a double click has already run.
    return QApplication::doubleClickInterval() + 150;
}

} // namespace

void TestAccessGui::layoutAndTexts()
{
    Fixture f;
    auto *w = f.w;
    QVERIFY(w);
    // The editor is a child of the program's main window, not a separate top-level window.
    QCOMPARE(w->parentWidget(), f.program->mainWindow.get());
    QCOMPARE(w->size(), QSize(798, 337));
    QCOMPARE(w->windowTitle(), QStringLiteral("Set Modbus Registers Access"));
    QCOMPARE(test::child<QLabel>(w, "L_SW_Code")->text(), QStringLiteral("RU40517"));
    QCOMPARE(test::child<QLabel>(w, "L_SW_Desc")->text(), QStringLiteral("Set Modbus Registers Access"));
    QCOMPARE(test::child<TitlePanel>(w, "P_Title")->geometry(), QRect(0, 0, 798, 69));
    QCOMPARE(test::child<QWidget>(w, "P_Button")->geometry(), QRect(0, 297, 798, 40));
    QCOMPARE(test::child<PictureButton>(w, "Btn_OK")->geometry(), QRect(16, 6, 110, 28));
    QCOMPARE(test::child<PictureButton>(w, "Btn_PasteRow")->geometry(), QRect(606, 6, 110, 28));
    QCOMPARE(test::child<PictureButton>(w, "Btn_DelRow")->text(), QStringLiteral("Delete Row"));
    QCOMPARE(test::child<PictureButton>(w, "Btn_DelRow")->toolTip(), QStringLiteral("Delete the selected Row in the table"));
    QCOMPARE(test::child<PictureButton>(w, "Btn_PasteRow")->toolTip(), QStringLiteral("Paste the Copied Fields in the Selected Row"));
    QCOMPARE(test::child<QTabWidget>(w, "PageControl1")->tabText(1), QStringLiteral("Modbus Write --> DeviceNet OUT"));
    QCOMPARE(w->palette().color(QPalette::Window), kBackground);

    // Both grids must be set up alike, so every check in the loop runs on each of them.
    for (ColumnGrid *g : {test::child<ColumnGrid>(w, "sga"), test::child<ColumnGrid>(w, "sgb")}) {
        // The grid counts its header line, the model does not: 456 grid rows hold 455 data lines,
        // which is also the last line number used by the other editor cases.
        QCOMPARE(g->rowCount(), 456);
        QCOMPARE(g->model()->rowCount(), 455);
        QCOMPARE(g->columnCount(), 5);
        QCOMPARE(g->verticalHeader()->defaultSectionSize(), 21);
        QCOMPARE(g->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(g->font().pixelSize(), 11);
        QVERIFY(g->horizontalHeader()->font().bold());
        // Expected widths of columns 0 to 4, the first being the line-number column.
        const int widths[] = {60, 120, 150, 150, 230};
        for (int c = 0; c < 5; ++c)
            QCOMPARE(g->columnWidth(c), widths[c]);
        QCOMPARE(g->model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(0xE0, 0xFA, 0xFE));
        QCOMPARE(g->model()->index(9, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(0xFC, 0xD6, 0xF4));
        // The line-number column can't be edited; the last data column can.
        QVERIFY(!(g->model()->flags(g->model()->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(g->model()->flags(g->model()->index(0, 4)) & Qt::ItemIsEditable);
        // Hints on the header cells of columns 1 to 4 only.
        QVERIFY(g->model()->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isNull());
        // Data cells carry no tooltip of their own; hints exist only on header sections.
        QVERIFY(g->model()->index(0, 1).data(Qt::ToolTipRole).isNull());
    }
    QCOMPARE(test::child<ColumnGrid>(w, "sga")->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Address Register"));
    QCOMPARE(test::child<ColumnGrid>(w, "sgb")->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("N"));
    QCOMPARE(test::child<ColumnGrid>(w, "sga")->model()->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(),
             QStringLiteral("Insert the address of Register Modbus where read information"));
    QCOMPARE(test::child<ColumnGrid>(w, "sgb")->model()->headerData(4, Qt::Horizontal, Qt::ToolTipRole).toString(),
             QStringLiteral("Insert a description of Register"));
    // One hint list entry for each of the four hinted header columns.
    QCOMPARE(w->writeHints.size(), 4);

    // A change of language replaces the texts and the hint lists.
    QVERIFY(test::writeFile(f.dir.filePath("LANGUAGE/Italiano.lng"),
                            "STR1304 = Cancella riga\nSTR1316 = Indirizzo\nSTR1330 = Scrivi qui\n"));
    f.state().languageName = "Italiano";
    // loadLanguage returns the name in effect, which is stored back, as the application would do.
    f.state().languageName = f.state().loadLanguage(f.state().languageName);
    QCOMPARE(test::child<PictureButton>(w, "Btn_DelRow")->text(), QStringLiteral("Cancella riga"));
    QCOMPARE(test::child<ColumnGrid>(w, "sgb")->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Indirizzo"));
    // After reloading, the hint list still has 4 entries, so it was replaced rather than added to.
    QCOMPARE(w->writeHints.size(), 4);
    QCOMPARE(test::child<ColumnGrid>(w, "sgb")->model()->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Scrivi qui"));
}

void TestAccessGui::opening_data()
{
    QTest::addColumn<QByteArray>("parGen"); // empty: no file
    // Expected bytesIn and bytesOut once loaded. Where ParGen.xml is missing, or a count is not a
    // number, 455 is expected.
    QTest::addColumn<int>("byteIn");
    QTest::addColumn<int>("byteOut");
    QTest::newRow("no ParGen.xml") << QByteArray() << 455 << 455;
    // A count of 0 is taken as given rather than replaced by 455.
    QTest::newRow("counts given") << QByteArray("<Par_Gen><DN_NB_IN>0</DN_NB_IN><DN_NB_OUT>12</DN_NB_OUT></Par_Gen>") << 0
                                  << 12;
    // Each count falls back on its own: the valid 8 is kept while the bad output count becomes
    // 455.
    QTest::newRow("one count not a number") << QByteArray("<Par_Gen><DN_NB_IN>8</DN_NB_IN><DN_NB_OUT>x</DN_NB_OUT></Par_Gen>")
                                            << 8 << 455;
}

void TestAccessGui::opening()
{
    QFETCH(QByteArray, parGen);
    QFETCH(int, byteIn);
    QFETCH(int, byteOut);
    const test::MessageBoxScript boxes;
    Fixture f;
    if (!parGen.isEmpty())
        QVERIFY(test::writeFile(f.state().parGenFile, parGen));
    // The read list has two rows, the second with an empty Mnemonic; the write list has one row.
    // Field order is Address, Add_DeviceNet_Hi, Add_DeviceNet_Lo, Mnemonic, as
    // okAsksBeforeDroppingLines shows.
    const AccessMap stored{{{"1", "0", "0", "a"}, {"2", "0", "0", ""}}, {{"9", "0", "0", "out"}}};
    QVERIFY(writeSdo(f.state().accessFile, stored).ok());

    // Leftovers of an earlier, cancelled opening must not show.
    auto *w = f.w;
    // Every piece of state that load must reset is made stale first: the write page is shown, a
    // cell in each grid is filled and a copy marker is set.
    test::child<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
    test::child<ColumnGrid>(w, "sga")->setCell(3, 1, "stale");
    test::child<ColumnGrid>(w, "sgb")->setCell(455, 4, "stale");
    w->copiedFrom = ru::MapList::Write;

    // load must succeed without showing any box.
    QVERIFY(w->load());
    QVERIFY(boxes.shown().isEmpty());
    QCOMPARE(w->bytesIn, byteIn);
    QCOMPARE(w->bytesOut, byteOut);
    // The copy marker is cleared, so a paste right after opening is refused.
    QVERIFY(!w->copiedFrom);
    QCOMPARE(w->shownGrid(), test::child<ColumnGrid>(w, "sga"));
    QCOMPARE(gridRows(test::child<ColumnGrid>(w, "sga")).first(3),
             (QList<AccessRow>{stored[ru::MapList::Read][0], stored[ru::MapList::Read][1], AccessRow{}}));
    QCOMPARE(gridRows(test::child<ColumnGrid>(w, "sgb")).first(1), stored[ru::MapList::Write]);
    QVERIFY(test::child<ColumnGrid>(w, "sgb")->cell(455, 4).isEmpty());
    QCOMPARE(test::child<ColumnGrid>(w, "sgb")->cell(455, 0), QStringLiteral("455"));
    QCOMPARE(test::child<ColumnGrid>(w, "sga")->cell(1, 0), QStringLiteral("1"));
}

void TestAccessGui::openAtPlacesTheCell_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("expectedLine");
    // Each row gives a list, a requested line and column, and the line the cursor should land on.
    QTest::newRow("write list") << int(MapList::Write) << 2 << 4 << 2;
    QTest::newRow("read list") << int(MapList::Read) << 3 << 2 << 3;
    QTest::newRow("past the end: the last line") << int(MapList::Write) << 999 << 1 << 455;
}

void TestAccessGui::openAtPlacesTheCell()
{
    QFETCH(int, list);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(int, expectedLine);
    const test::MessageBoxScript boxes;
    Fixture f;
    const AccessMap stored{{{"1", "0", "0", "a"}, {"2", "0", "0", "b"}}, {{"9", "0", "0", "out"}}};
    QVERIFY(writeSdo(f.state().accessFile, stored).ok());
    auto *w = f.w;
    ColumnGrid *wanted = test::child<ColumnGrid>(w, list == int(MapList::Read) ? "sga" : "sgb");
    QPoint at;
    bool focused = false;
    bool shownPage = false;
    // Looked at after the editor placed the cell, which it does once shown.
    QTimer::singleShot(0, w, [&] {
        QTimer::singleShot(0, w, [&] {
            // Column first as x, line as y, to match the QPoint built from the expected values
            // below.
            at = QPoint(wanted->currentColumn(), wanted->currentLine());
            focused = w->focusWidget() == wanted;
            shownPage = w->shownGrid() == wanted;
            // Rejecting ends the modal loop, so openAt returns QDialog::Rejected.
            w->reject();
        });
    });
    QCOMPARE(w->openAt(MapList(list), line, column), int(QDialog::Rejected));
    QVERIFY(shownPage);
    QCOMPARE(at, QPoint(column, expectedLine));
    QVERIFY(focused);
    QVERIFY(boxes.shown().isEmpty());
}

void TestAccessGui::damagedFileDoesNotOpen_data()
{
    QTest::addColumn<QByteArray>("file");
    // Three kinds of damage: XML that is not well formed, a file with no DeviceNet_OUT list, and a
    // row missing attributes.
    QTest::newRow("not well-formed") << QByteArray("<Serial_to_DeviceNet><DeviceNet_IN>");
    QTest::newRow("no DeviceNet_OUT") << QByteArray(
        "<Serial_to_DeviceNet><DeviceNet_IN><row Address=\"1\" Add_DeviceNet_Hi=\"1\" Add_DeviceNet_Lo=\"1\" "
        "Mnemonic=\"\"/></DeviceNet_IN></Serial_to_DeviceNet>");
    QTest::newRow("row without an attribute") << QByteArray(
        "<Serial_to_DeviceNet><DeviceNet_IN><row Address=\"1\" Add_DeviceNet_Hi=\"1\" Add_DeviceNet_Lo=\"1\" "
        "Mnemonic=\"\"/><row Address=\"2\"/></DeviceNet_IN><DeviceNet_OUT/></Serial_to_DeviceNet>");
}

void TestAccessGui::damagedFileDoesNotOpen()
{
    QFETCH(QByteArray, file);
    const test::MessageBoxScript boxes;
    Fixture f;
    QVERIFY(test::writeFile(f.state().accessFile, file));
    bool opened = false;
    // The timer only records whether the dialog got shown and closes it, so exec cannot hang if
    // the editor does open.
    QTimer::singleShot(0, f.w, [&] {
        opened = f.w->isVisible();
        f.w->reject();
    });
    QCOMPARE(f.w->exec(), int(QDialog::Rejected));
    QVERIFY(!opened);
    // Exactly one error box is expected, naming the file path with native separators.
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown().first().kind, MessageBox::Error);
    QVERIFY(boxes.shown().first().text.contains(QDir::toNativeSeparators(f.state().accessFile)));
    QVERIFY(!f.w->isVisible());
    // A refused file is left byte for byte as written.
    QCOMPARE(test::readFile(f.state().accessFile), file);
}

void TestAccessGui::refusedSaveKeepsEdits_data()
{
    QTest::addColumn<QString>("mnemonic");
    QTest::addColumn<bool>("folderInTheWay");
    QTest::addColumn<QString>("message");
    QTest::newRow("character a file cannot hold") << QStringLiteral("bell\x07") << false
                                                  << "Error row 2 [DeviceNet IN --> Modbus Read] Mnemonic";
    QTest::newRow("file cannot be written") << QStringLiteral("fine") << true << "Cannot write ";
}

void TestAccessGui::refusedSaveKeepsEdits()
{
    QFETCH(QString, mnemonic);
    QFETCH(bool, folderInTheWay);
    QFETCH(QString, message);
    const test::MessageBoxScript boxes;
    Fixture f;
    // The file starts with one read row and an empty write list.
    const QByteArray stored = sdoXml({{{"7", "0", "0", "old"}}, {}});
    const QString target = f.state().accessFile;
    // mkpath makes a directory at the file's own path, so nothing can be written there.
    if (folderInTheWay)
        QVERIFY(QDir().mkpath(target));
    else
        QVERIFY(test::writeFile(target, stored));
    auto *w = f.w;
    QVERIFY(w->load());
    w->show();
    type(test::child<ColumnGrid>(w, "sga"), 1, 1, "7");
    type(test::child<ColumnGrid>(w, "sga"), 1, 2, "0");
    type(test::child<ColumnGrid>(w, "sga"), 1, 3, "0");
    type(test::child<ColumnGrid>(w, "sga"), 1, 4, "kept");
    type(test::child<ColumnGrid>(w, "sga"), 2, 1, "8");
    type(test::child<ColumnGrid>(w, "sga"), 2, 2, "1");
    type(test::child<ColumnGrid>(w, "sga"), 2, 3, "2");
    type(test::child<ColumnGrid>(w, "sga"), 2, 4, mnemonic);
    // Grid snapshot taken just before OK, to prove a refused save changes no cell.
    const QString before = dump(test::child<ColumnGrid>(w, "sga"));
    test::child<PictureButton>(w, "Btn_OK")->click();
    QCOMPARE(boxes.shown().size(), 1);
    // QVERIFY2 prints the actual box text if the prefix doesn't match.
    QVERIFY2(boxes.shown().first().text.startsWith(message), qPrintable(boxes.shown().first().text));
    if (folderInTheWay)
        QVERIFY(boxes.shown().first().text.contains(QDir::toNativeSeparators(target)));
    else
        QCOMPARE(test::readFile(target), stored);
    QVERIFY(w->isVisible());
    // The dialog stays open and its result is not Accepted.
    QCOMPARE(w->result(), int(QDialog::Rejected));
    QCOMPARE(dump(test::child<ColumnGrid>(w, "sga")), before);
    w->reject();
}

void TestAccessGui::blankAddressEndsTheList()
{
    const test::MessageBoxScript boxes;
    Fixture f;
    auto *w = f.w;
    QVERIFY(w->load());
    w->show();
    for (int line : {1, 2, 4}) {
        type(test::child<ColumnGrid>(w, "sga"), line, 1, QString::number(line));
        type(test::child<ColumnGrid>(w, "sga"), line, 2, "0");
        type(test::child<ColumnGrid>(w, "sga"), line, 3, "0");
    }
    type(test::child<ColumnGrid>(w, "sga"), 3, 2, "not checked");
    type(test::child<ColumnGrid>(w, "sga"), 3, 1, " ");
    boxes.answer(true); // save without lines 3 and 4
    test::child<PictureButton>(w, "Btn_OK")->click();
    QCOMPARE(boxes.texts(),
             QStringList{"Row 3 of [DeviceNet IN --> Modbus Read] has no Address Register: the list ends there and 2 "
                         "row(s) in use from there on will not be saved. Do you want to save anyway?"});
    QCOMPARE(w->result(), int(QDialog::Accepted));
    const Result<AccessMap> back = wholeMap(readAccessFile(f.state().accessFile));
    QVERIFY(back.ok());
    QCOMPARE((*back)[ru::MapList::Read].size(), 2);
    QVERIFY((*back)[ru::MapList::Write].isEmpty());
    QVERIFY(w->load());
    QVERIFY(test::child<ColumnGrid>(w, "sga")->cell(4, 1).isEmpty());
}

// A click on the cell that is already current, then typing at once: every key
// reaches the cell, whether the keys come before, across or after the moment
// the click would open the editor by itself.
void TestAccessGui::typingReachesTheCell_data()
{
    QTest::addColumn<QString>("keys");
    // pauseAfter is the index of the key before which typing waits past the double-click interval,
    // or -1 for no pause.
    QTest::addColumn<int>("pauseAfter"); // keys typed before a pause; -1: none
    QTest::addColumn<bool>("waitFirst"); // the click's own editor opens first
    QTest::newRow("typed at once") << "100" << -1 << false;
    QTest::newRow("pause after the first key") << "345" << 1 << false;
    QTest::newRow("typed into the editor the click opened") << "100" << -1 << true;
}

void TestAccessGui::typingReachesTheCell()
{
    QFETCH(QString, keys);
    QFETCH(int, pauseAfter);
    QFETCH(bool, waitFirst);
    Fixture f;
    QVERIFY(writeSdo(f.state().accessFile, {{{"7", "0", "0", "old"}}, {}}).ok());
    QVERIFY(f.open());
    ColumnGrid *a = test::child<ColumnGrid>(f.w, "sga");
    QCOMPARE(a->currentLine(), 1);
    QCOMPARE(a->currentColumn(), 1);
    QTest::mouseClick(a->viewport(), Qt::LeftButton, {}, cellCentre(a, 1, 1));
    if (waitFirst)
        QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    for (int i = 0; i < keys.size(); ++i) {
        // The pause falls between keys, so the delayed editor opening happens in the middle of
        // typing.
        if (i == pauseAfter)
            QTest::qWait(pastDoubleClick());
        typeKeys(keys.mid(i, 1));
    }
    // Return commits the editor, so the cell can be read straight after.
    pressKey(Qt::Key_Return);
    QCOMPARE(a->cell(1, 1), keys);
    // Waiting again past the double-click interval catches any late editor or pending action that
    // would overwrite the cell.
    QTest::qWait(pastDoubleClick()); // nothing pending may change it later
    QCOMPARE(a->cell(1, 1), keys);
    // The Mnemonic of the same line must keep its loaded value.
    QCOMPARE(a->cell(1, 4), QStringLiteral("old"));
    test::child<PictureButton>(f.w, "Btn_OK")->click();
    QVERIFY(!f.w->isVisible());
    const Result<AccessMap> saved = wholeMap(readAccessFile(f.state().accessFile));
    QVERIFY(saved.ok());
    // The saved read list is the single edited row: the typed Address plus the untouched fields.
    QCOMPARE((*saved)[ru::MapList::Read], (QList<AccessRow>{{keys, "0", "0", "old"}}));
}

void TestAccessGui::escapeInCellEditorRevertsTheCell()
{
    const test::MessageBoxScript boxes;
    Fixture f;
    QVERIFY(writeSdo(f.state().accessFile, {{{"7", "0", "0", "old"}}, {}}).ok());
    const QByteArray stored = test::readFile(f.state().accessFile);
    QVERIFY(f.open());
    ColumnGrid *a = test::child<ColumnGrid>(f.w, "sga");
    // F2 opens the editor on the Mnemonic, and selectAll lets the typed text replace "old"
    // entirely.
    a->setCurrentCell(1, 4);
    pressKey(Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    typeKeys("new");
    QCOMPARE(editor->text(), QStringLiteral("new"));
    // The first Escape goes to the editor: it closes, the cell keeps "old" and the dialog stays
    // open.
    pressKey(Qt::Key_Escape);
    QVERIFY(!editor->isVisible());
    QCOMPARE(a->cell(1, 4), QStringLiteral("old"));
    QVERIFY(f.w->isVisible());
    QVERIFY(boxes.shown().isEmpty());
    // Nothing changed, so a second Esc leaves at once.
    pressKey(Qt::Key_Escape);
    QVERIFY(!f.w->isVisible());
    QCOMPARE(f.w->result(), int(QDialog::Rejected));
    QVERIFY(boxes.shown().isEmpty());
    // Leaving without saving must not touch the file, not even rewrite the same content.
    QCOMPARE(test::readFile(f.state().accessFile), stored);
}

// Esc, Cancel and the close box leave at once when nothing differs from what
// was loaded, and ask first otherwise.
void TestAccessGui::leavingAsksBeforeDiscarding_data()
{
    // way is how the dialog is left, and change what was done before leaving. answer is the reply
    // to the question, asked whether it should appear, and closed whether the dialog is gone
    // afterwards.
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    for (const char *way : {"Esc", "Cancel", "close box"}) {
        const QString w = QLatin1String(way);
        QTest::addRow("%s, nothing changed", way) << w << "none" << false << false << true;
        // Typing 8 and then 7 back leaves the content as loaded, and no question is expected. The
        // check compares content, not whether something was typed.
        QTest::addRow("%s, typed and typed back", way) << w << "back" << false << false << true;
        QTest::addRow("%s, changed, No", way) << w << "read" << false << true << false;
        QTest::addRow("%s, changed, Yes", way) << w << "read" << true << true << true;
        // A change on the write list alone must also trigger the question.
        QTest::addRow("%s, write list changed, No", way) << w << "write" << false << true << false;
    }
    // Inserting a row changes the content without any typing.
    QTest::newRow("Cancel, row inserted, No") << "Cancel"
                                              << "insert" << false << true << false;
    // Text still in an open editor, not yet committed, also counts as a change.
    QTest::newRow("Cancel, typed in an open cell editor, No") << "Cancel"
                                                              << "open editor" << false << true << false;
}

void TestAccessGui::leavingAsksBeforeDiscarding()
{
    QFETCH(QString, way);
    QFETCH(QString, change);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    const test::MessageBoxScript boxes;
    Fixture f;
    // Both lists hold a row, so either grid can be edited against loaded content.
    QVERIFY(writeSdo(f.state().accessFile, {{{"7", "0", "0", "old"}}, {{"9", "0", "0", ""}}}).ok());
    const QByteArray stored = test::readFile(f.state().accessFile);
    QVERIFY(f.open());
    auto *w = f.w;
    if (change == "back") {
        type(test::child<ColumnGrid>(w, "sga"), 1, 1, "8");
        type(test::child<ColumnGrid>(w, "sga"), 1, 1, "7");
    } else if (change == "read") {
        type(test::child<ColumnGrid>(w, "sga"), 2, 4, "new");
    } else if (change == "write") {
        type(test::child<ColumnGrid>(w, "sgb"), 1, 4, "new");
    } else if (change == "insert") {
        test::child<ColumnGrid>(w, "sga")->setCurrentCell(1, 1);
        test::child<PictureButton>(w, "Btn_InsRow")->click();
    } else if (change == "open editor") {
        test::child<ColumnGrid>(w, "sga")->setCurrentCell(1, 4);
        pressKey(Qt::Key_F2);
        QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        typeKeys("x");
    }
    // Snapshot of both grids before leaving, compared when the user declines.
    const QString before = dump(test::child<ColumnGrid>(w, "sga")) + dump(test::child<ColumnGrid>(w, "sgb"));
    // Boxes from the setup steps are dropped, so only the leaving question is counted.
    boxes.clear();
    boxes.answer(answer);
    if (way == "Esc") {
        // The grid gets the focus so that Escape goes through it, not through some other widget.
        test::child<ColumnGrid>(w, "sga")->setFocus();
        pressKey(Qt::Key_Escape);
    } else if (way == "Cancel") {
        QTest::mouseClick(test::child<PictureButton>(w, "Btn_Cancel"), Qt::LeftButton);
    } else {
        // close() sends a close event as the window's close box does.
        w->close();
    }
    const QStringList question{"Do you want to exit without saving changes to the Registers Access?"};
    QCOMPARE(boxes.texts(), asked ? question : QStringList());
    QCOMPARE(w->isVisible(), !closed);
    QCOMPARE(test::readFile(f.state().accessFile), stored);
    if (!closed) {
        // When the user declines, the editor's typed text is committed to the cell rather than
        // lost.
        if (change != "open editor")
            QCOMPARE(dump(test::child<ColumnGrid>(w, "sga")) + dump(test::child<ColumnGrid>(w, "sgb")), before);
        else
            QCOMPARE(test::child<ColumnGrid>(w, "sga")->cell(1, 4), QStringLiteral("x")); // the editor opens with its text selected
        // Yes is scripted before reject, since the same question may come up again on this second
        // leave.
        boxes.answer(true);
        w->reject();
        QVERIFY(!w->isVisible());
    }
    // Every way out, whether answered or forced, ends Rejected.
    QCOMPARE(w->result(), int(QDialog::Rejected));
}

// OK with lines in use below a blank Address asks first; No goes back to the
// blank line, Yes saves the list as it stands.
void TestAccessGui::okAsksBeforeDroppingLines_data()
{
    QTest::addColumn<int>("list"); // 0 read, 1 write
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("faultAbove"); // a line above the gap fails the check
    QTest::newRow("read list, No") << 0 << QList<bool>{false} << false;
    QTest::newRow("read list, Yes") << 0 << QList<bool>{true} << false;
    QTest::newRow("write list, No") << 1 << QList<bool>{false} << false;
    QTest::newRow("write list, Yes") << 1 << QList<bool>{true} << false;
    QTest::newRow("Yes, then the check refuses") << 0 << QList<bool>{true} << true;
    QTest::newRow("No: asked before the check") << 0 << QList<bool>{false} << true;
}

void TestAccessGui::okAsksBeforeDroppingLines()
{
    QFETCH(int, list);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, faultAbove);
    const test::MessageBoxScript boxes;
    Fixture f;
    QVERIFY(writeSdo(f.state().accessFile, {{{"7", "0", "0", "old"}}, {}}).ok());
    const QByteArray stored = test::readFile(f.state().accessFile);
    QVERIFY(f.open());
    auto *w = f.w;
    ColumnGrid *g = list == 0 ? test::child<ColumnGrid>(w, "sga") : test::child<ColumnGrid>(w, "sgb");
    const QList<AccessRow> lines{{"1", faultAbove ? "999" : "0", "0", "kept"},
                                 {"2", "0", "0", ""},
                                 {" ", "0", "", "gap"}, // blank Address, in use
                                 {},
                                 {"5", "0", "0", "lost"},
                                 {"", "", "", "note"}};
    for (int i = 0; i < lines.size(); ++i) {
        type(g, i + 1, 1, lines[i].Address);
        type(g, i + 1, 2, lines[i].Add_DeviceNet_Hi);
        type(g, i + 1, 3, lines[i].Add_DeviceNet_Lo);
        type(g, i + 1, 4, lines[i].Mnemonic);
    }
    // The other page is shown and another cell is current.
    test::child<QTabWidget>(w, "PageControl1")->setCurrentIndex(1 - list);
    g->setCurrentCell(1, 4);
    boxes.answer(answers);
    test::child<PictureButton>(w, "Btn_OK")->click();

    const QString listName = list == 0 ? "DeviceNet IN --> Modbus Read" : "Modbus Write --> DeviceNet OUT";
    QStringList expected{"Row 3 of [" + listName +
                         "] has no Address Register: the list ends there and 3 row(s) in use "
                         "from there on will not be saved. Do you want to save anyway?"};
    // High 999 exceeds 455, the count that applies with no ParGen.xml written. This error only
    // comes after Yes, so the question precedes the check.
    if (answers.first() && faultAbove)
        expected << "Error row 1!! [DeviceNet IN --> Modbus Read] Address DeviceNet High must be between 0 and 455";
    QCOMPARE(boxes.texts(), expected);

    if (answers.first() && !faultAbove) {
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(QDialog::Accepted));
        const Result<AccessMap> saved = wholeMap(readAccessFile(f.state().accessFile));
        QVERIFY(saved.ok());
        // Only the two lines above the gap are saved.
        QCOMPARE((*saved)[ru::MapList(list)], lines.first(2));
        return;
    }
    QVERIFY(w->isVisible());
    QCOMPARE(test::readFile(f.state().accessFile), stored);
    // Whether refused or declined, every line stays in the grid, the gap and the lines below
    // included.
    QCOMPARE(gridRows(g).first(lines.size()), lines);
    if (!answers.first()) {
        QCOMPARE(test::child<QTabWidget>(w, "PageControl1")->currentIndex(), list);
        QCOMPARE(w->shownGrid(), g);
        QCOMPARE(g->currentLine(), 3);
        QCOMPARE(g->currentColumn(), 1);
    }
    // Yes is scripted for any question on leaving, so reject can close the dialog.
    boxes.answer(true);
    w->reject();
}

// Insert Row never pushes a line in use out of the grid unasked.
void TestAccessGui::insertAsksBeforeLosingTheLastLine_data()
{
    QTest::addColumn<QString>("last"); // Mnemonic of line 455
    QTest::addColumn<int>("at");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("inserted");
    QTest::newRow("last line empty: no question") << "" << 10 << false << false << true;
    QTest::newRow("last line only blanks: no question") << "  " << 10 << false << false << true;
    QTest::newRow("last line in use, No") << "end" << 10 << false << true << false;
    QTest::newRow("last line in use, Yes") << "end" << 10 << true << true << true;
    QTest::newRow("at the last line in use, No") << "end" << 455 << false << true << false;
    QTest::newRow("at the last line in use, Yes") << "end" << 455 << true << true << true;
}

void TestAccessGui::insertAsksBeforeLosingTheLastLine()
{
    QFETCH(QString, last);
    QFETCH(int, at);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, inserted);
    const test::MessageBoxScript boxes;
    Fixture f;
    QVERIFY(f.open());
    auto *w = f.w;
    ColumnGrid *a = test::child<ColumnGrid>(w, "sga");
    for (int n = 1; n < 455; ++n)
        type(a, n, 1, QString::number(n));
    type(a, 455, 4, last);
    const QString before = dump(a);
    // The cursor sits in column 2, not in the Address column, so any column of the current line
    // selects where to insert.
    a->setCurrentCell(at, 2);
    boxes.answer(answer);
    test::child<PictureButton>(w, "Btn_InsRow")->click();
    // The question names the row that would go.
    const QStringList question{"The list is full: inserting a row loses line 455 (Address , Mnemonic \"end\"). "
                               "Insert anyway?"};
    QCOMPARE(boxes.texts(), asked ? question : QStringList());
    if (!inserted) {
        QCOMPARE(dump(a), before);
    } else {
        // The inserted line is blank in every data column.
        QVERIFY(a->lines().dataTexts(at).join(QString()).isEmpty());
        if (at < 455) {
            QCOMPARE(a->cell(at + 1, 1), QString::number(at));
            QCOMPARE(a->cell(455, 1), QStringLiteral("454"));
            QVERIFY(a->cell(455, 4).isEmpty());
        }
    }
    // Line numbers are not shifted by the insert.
    QCOMPARE(a->cell(455, 0), QStringLiteral("455"));
    boxes.answer(true);
    w->reject();
}

// The user's whole road through the main window: open, fill both lists, use
// every row button, meet the check, save, reopen the same map.
void TestAccessGui::road()
{
    const test::MessageBoxScript boxes;
    Fixture f;
    // The counts are 8 in and 4 out. The limit of 8 reappears in the error after the first OK.
    QVERIFY(test::writeFile(f.state().parGenFile,
                            "<Par_Gen><DN_NB_IN>8</DN_NB_IN><DN_NB_OUT>4</DN_NB_OUT></Par_Gen>"));
    auto *main = f.program->mainWindow.get();
    auto *w = f.w;
    main->show();
    // The Mnemonic has quotes, an ampersand, angle brackets, a tab, a newline and non-ASCII
    // letters. It must survive saving and reading back unchanged.
    const QString odd = QString::fromUtf8("Temp \"A\" & <B>\tline1\nline2 – é");

    QList<int> results;
    // run schedules drive on a zero timer, then clicks the main window button that opens the
    // editor modally. The timer fires inside that modal loop. When the click returns, the dialog's
    // result is recorded.
    auto run = [&](const std::function<void()> &drive) {
        // drive is copied into the timer lambda, which runs after run has been entered but before
        // the blocking click returns.
        QTimer::singleShot(0, w, [&, drive] {
            drive();
            if (w->isVisible()) // whatever failed, do not leave the loop hanging
                w->reject();
        });
        // The click returns only after the modal editor has closed.
        QTest::mouseClick(test::child<PictureButton>(main, "Btn_Set_Access"), Qt::LeftButton);
        results.append(w->result());
    };

    run([&] {
        QVERIFY(w->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), w);
        ColumnGrid *a = test::child<ColumnGrid>(w, "sga");
        // Line 1 and 2 of the read list.
        type(a, 1, 1, "100");
        type(a, 1, 2, "1");
        type(a, 1, 3, "2");
        type(a, 1, 4, odd);
        type(a, 2, 1, "$10");
        type(a, 2, 2, "0");
        type(a, 2, 3, "8");
        // Insert before line 2, fill it; line 2 moves to 3.
        a->setCurrentCell(2, 3);
        test::child<PictureButton>(w, "Btn_InsRow")->click();
        QCOMPARE(a->cell(3, 1), QStringLiteral("$10"));
        QVERIFY(a->cell(2, 1).isEmpty());
        type(a, 2, 1, "101");
        type(a, 2, 2, "3");
        type(a, 2, 3, "9"); // over bytesIn
        // Copy line 1 to line 4.
        a->setCurrentCell(1, 2);
        test::child<PictureButton>(w, "Btn_CopyRow")->click();
        a->setCurrentCell(4, 1);
        test::child<PictureButton>(w, "Btn_PasteRow")->click();
        QCOMPARE(a->lines().dataTexts(4), a->lines().dataTexts(1));
        // The copy belongs to the read grid: the write grid refuses it.
        test::child<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
        ColumnGrid *b = test::child<ColumnGrid>(w, "sgb");
        b->setCurrentCell(1, 1);
        // The copy came from the read grid, so pasting it into the write grid is refused.
        test::child<PictureButton>(w, "Btn_PasteRow")->click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("Error!!! Copy a valid row before Paste it"));
        type(b, 1, 1, "200");
        type(b, 1, 2, "4");
        type(b, 1, 3, "0");
        type(b, 1, 4, "ß");
        type(b, 2, 1, "201");
        b->setCurrentCell(2, 1);
        // Two replies for the two delete presses below: No for the first, Yes for the second.
        boxes.answer({false, true});
        test::child<PictureButton>(w, "Btn_DelRow")->click(); // answered No
        QCOMPARE(b->cell(2, 1), QStringLiteral("201"));
        test::child<PictureButton>(w, "Btn_DelRow")->click(); // Yes
        QCOMPARE(boxes.texts().last(), QStringLiteral("Are you sure to delete the Row number 2?"));
        QVERIFY(b->cell(2, 1).isEmpty());
        // The check stops at the read list's fault; fixed, OK saves.
        boxes.clear();
        test::child<PictureButton>(w, "Btn_OK")->click();
        // Only the first fault is reported; the write list has none.
        QCOMPARE(boxes.texts(),
                 QStringList{"Error row 2!! [DeviceNet IN --> Modbus Read] Address DeviceNet Low must be between 0 and 8"});
        QVERIFY(w->isVisible());
        // With Low corrected to 8, the second OK passes the check, saves and closes the dialog.
        type(a, 2, 3, "8");
        test::child<PictureButton>(w, "Btn_OK")->click();
        QVERIFY(!w->isVisible());
    });
    QCOMPARE(results.last(), int(QDialog::Accepted));

    const AccessMap expected{{{"100", "1", "2", odd}, {"101", "3", "8", ""}, {"$10", "0", "8", ""}, {"100", "1", "2", odd}},
                             {{"200", "4", "0", "ß"}}};
    const Result<AccessMap> saved = wholeMap(readAccessFile(f.state().accessFile));
    // If reading fails, the fault text is printed.
    QVERIFY2(saved.ok(), qPrintable(test::faultWords(saved)));
    QCOMPARE(*saved, expected);

    // Reopen: the same map, the copy no longer pastable; Cancel writes nothing.
    boxes.clear();
    const QByteArray file = test::readFile(f.state().accessFile);
    run([&] {
        QCOMPARE(gridRows(test::child<ColumnGrid>(w, "sga")).first(5), expected[ru::MapList::Read] + QList<AccessRow>{AccessRow{}});
        QCOMPARE(gridRows(test::child<ColumnGrid>(w, "sgb")).first(1), expected[ru::MapList::Write]);
        // The copy taken in the first session is not pastable after reopening.
        test::child<ColumnGrid>(w, "sga")->setCurrentCell(6, 1);
        test::child<PictureButton>(w, "Btn_PasteRow")->click();
        QCOMPARE(boxes.texts(), QStringList{"Error!!! Copy a valid row before Paste it"});
        type(test::child<ColumnGrid>(w, "sga"), 1, 4, "changed");
        // Cancel with a change pending; the dialog must end Rejected and leave the file bytes
        // unchanged.
        test::child<PictureButton>(w, "Btn_Cancel")->click();
    });
    QCOMPARE(results.last(), int(QDialog::Rejected));
    QCOMPARE(test::readFile(f.state().accessFile), file);
}

// QTEST_MAIN supplies main(), creates the QApplication the widgets need, and runs every private
// slot.
QTEST_MAIN(TestAccessGui)

#include "tst_accessgui.moc"
