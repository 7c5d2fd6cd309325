// The access map editor at work: undo and redo, ranges of lines, the
// spreadsheet clipboard, CSV export and import in the window, and the
// picture of the DeviceNet bytes.
#include "core/access/mapcsv.h"
#include "core/access/sdo.h"
#include "core/app/appstate.h"
#include "core/app/settings.h"
#include "core/lang/texts.h"
#include "accessfixture.h"
#include "messageboxscript.h"
#include "testutil.h"
#include "ui/access/accessmapdialog.h"
#include "ui/access/bytestrip.h"
#include "ui/access/columngrid.h"
#include "ui/access/mapediting.h"
#include "ui/access/problemspanel.h"
#include "ui/app/mainwindow.h"
#include "ui/app/program.h"
#include "ui/kit/everywindow.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "core/lang/stringtable.h"
#include "core/sheet/sheetdata.h"
#include "sheet/commissioningsheet.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>
#include <QClipboard>
#include <QLabel>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QTabBar>
#include <QHeaderView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace ru;

namespace {

using Fixture = test::AccessEditorFixture;

AccessMap smallMap()
{
    AccessMap m;
    m[ru::MapList::Read] = {{"100", "1", "2", "speed"}, {"101", "3", "0", "level"}, {"102", "4", "5", "temp"}};
    m[ru::MapList::Write] = {{"200", "1", "0", "start"}, {"201", "2", "3", "stop"}};
    return m;
}

// Every line of a grid, "|" between the cells, up to the last line in use.
QString dump(const ColumnGrid *g)
{
    QStringList lines;
    for (int r = 1; r < g->rowCount(); ++r)
        lines << g->lines().dataTexts(r).join('|');
    while (!lines.isEmpty() && lines.last() == "|||")
        lines.removeLast();
    return lines.join('\n');
}

QString dumpBoth(const Fixture &f)
{
    return dump(f.sga) + "\n--\n" + dump(f.sgb);
}

void type(ColumnGrid *g, int row, int col, const QString &text)
{
    g->model()->setData(g->model()->index(row - 1, col), text);
}

void key(QWidget *w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(w, Qt::Key(k), mods);
}

// 455 + 455 rows without a fault: addresses and bytes all different.
AccessMap fullMap()
{
    AccessMap m;
    for (int i = 0; i < kAccessListLines; ++i) {
        m[ru::MapList::Read].append({QString::number(1000 + i), QString::number(i + 1), "0", QStringLiteral("Motor %1 temperature °C").arg(i)});
        m[ru::MapList::Write].append({QString::number(2000 + i), "0", QString::number(i + 1), QStringLiteral("Valve %1 setpoint").arg(i)});
    }
    return m;
}

// Data lines whose rows the grid shows whole.
int linesInView(const ColumnGrid *g)
{
    int n = 0;
    for (int line = 1; line < g->rowCount(); ++line)
        if (g->viewport()->rect().contains(g->visualRect(g->model()->index(line - 1, 1))))
            ++n;
    return n;
}

QPoint lineNumber(const ColumnGrid *g, int line)
{
    return g->visualRect(g->model()->index(line - 1, 0)).center();
}

// Types `text` key by key into whatever has the focus, as a user does.
void typeKeys(const QString &text)
{
    for (QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

} // namespace

class TestAccessMapEditing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QLocale::setDefault(QLocale::c());
    }

    void layout();
    void pasteBlockOverUsedLines();
    void pasteRefusals_data();
    void pasteRefusals();
    void pasteKeepsTextsExactly();
    void copyAsTabSeparatedText();
    void undoRedoEachStep_data();
    void undoRedoEachStep();
    void undoFollowsBothLists();
    void rangeOfLines();
    void bytePicture();
    void exportImport();
    void importRefusedChangesNothing();
    void resizeAndMaximise();
    void find_data();
    void find();
    void findAndGoToInAFullMap();
    void problemsListedAndReached();
    void greyTailAndBanner();
    void copyAndPasteRanges();
    void keyboardLeavesTheGrid();
    void sheetWrapsAtWords();
    void hugeImportRefusedShortly_data();
    void hugeImportRefusedShortly();
    void cellBoundWhileTyping();
    void keysStayOnTheCurrentLine();
    void escapeInTheFindBarKeepsTheEditor();
    void filterEndsWithTheOpening();
    void okAndCancelKeepTheirKeys();
    void rowButtonsGiveTheGridBack_data();
    void rowButtonsGiveTheGridBack();
    void ctrlPageSwitchesLists();
    void problemsLineOpensTheList();
    void insertOnAFullListNamesTheLostRow();
    void clipboardGuardsFormulas();
    void importSaysWhatItRead();
};

void TestAccessMapEditing::layout()
{
    Fixture f(smallMap());
    QVERIFY(f.open());
    // The row buttons keep their fixed places; the list button follows them.
    QCOMPARE(f.button("Btn_PasteRow")->geometry(), QRect(606, 6, 110, 28));
    QCOMPARE(f.button("Btn_Csv")->geometry().left(), 724);
    QVERIFY(f.button("Btn_Csv")->geometry().right() < 798);
    QCOMPARE(f.w->size(), QSize(798, 337));
    for (ColumnGrid *g : {f.sga, f.sgb}) {
        f.pages->setCurrentWidget(g->parentWidget());
        QApplication::processEvents();
        // The five columns fit beside the picture without a scroll bar.
        QVERIFY(!g->horizontalScrollBar()->isVisible());
        const ByteStrip *strip = f.editing()->strip(g == f.sgb ? MapList::Write : MapList::Read);
        QVERIFY(strip->isVisible());
        QVERIFY(strip->geometry().left() >= g->geometry().right());
    }
}

void TestAccessMapEditing::pasteBlockOverUsedLines()
{
    const test::MessageBoxScript boxes;
    Fixture f(smallMap());
    QVERIFY(f.open());
    ColumnGrid *g = f.sga;
    const QString before = dumpBoth(f);
    QApplication::clipboard()->setText("7\t7\t7\tnew\n8\t8\t8\tnewer\n");
    g->setCurrentCell(2, 1);
    boxes.answer(false);
    key(g, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(boxes.texts(), QStringList{f.text(Text::PasteBlockOverwrite).arg(2).arg(3)});
    QCOMPARE(dumpBoth(f), before);
    QCOMPARE(f.undo()->count(), 0);

    // Yes: the whole block, one step.
    boxes.clear();
    boxes.answer(true);
    key(g, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(boxes.texts().size(), 1);
    QCOMPARE(dump(g), QStringLiteral("100|1|2|speed\n7|7|7|new\n8|8|8|newer"));
    QCOMPARE(f.undo()->count(), 1);
    // Onto empty lines nothing is asked.
    boxes.clear();
    g->setCurrentCell(10, 1);
    key(g, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(boxes.texts().isEmpty());
    QCOMPARE(g->cell(11, 4), QStringLiteral("newer"));
}

void TestAccessMapEditing::pasteRefusals_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("message");
    QTest::newRow("past line 455") << 454 << 1 << "1\n2\n3\n"
                                   << "3 rows, but from row 454 only 2 fit";
    QTest::newRow("past column 4") << 5 << 3 << "1\t2\t3\n"
                                   << "3 columns, but from the column Address DeviceNet Low only 2 fit";
    QTest::newRow("control character") << 5 << 1 << "1\t2\n3\tx\x07y\n"
                                       << "Row 6, Address DeviceNet High: the character with code 7";
    QTest::newRow("a cell beyond the bound") << 5 << 4 << "ok\n" + QString(1001, u'&') + "\n"
                                             << "Row 6, Mnemonic: the pasted cell holds 1001 characters; a cell holds at most 1000. Nothing";
    QTest::newRow("a 10 MB cell") << 5 << 4 << QString(10 * 1000 * 1000, u'm')
                                  << "Row 5, Mnemonic: the pasted cell holds 10000000 characters; a cell holds at most 1000. Nothing";
}

void TestAccessMapEditing::pasteRefusals()
{
    QFETCH(int, line);
    QFETCH(int, col);
    QFETCH(QString, clipboard);
    QFETCH(QString, message);
    const test::MessageBoxScript boxes;
    Fixture f(smallMap());
    QVERIFY(f.open());
    const QString before = dumpBoth(f);
    ColumnGrid *g = f.sga;
    g->setCurrentCell(line, col);
    QApplication::clipboard()->setText(clipboard);
    key(g, Qt::Key_V, Qt::ControlModifier);
    const QList<MessageBox::Shown> shown = boxes.shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Error);
    QVERIFY2(shown[0].text.contains(message), qPrintable(shown[0].text));
    QCOMPARE(dumpBoth(f), before);
    QCOMPARE(f.undo()->count(), 0);
}

void TestAccessMapEditing::pasteKeepsTextsExactly()
{
    const test::MessageBoxScript boxes;
    Fixture f;
    QVERIFY(f.open());
    ColumnGrid *g = f.sgb;
    f.pages->setCurrentIndex(1);
    g->setFocus();
    g->setCurrentCell(1, 1);
    // As a spreadsheet puts it: a cell with a line break in quotes, CR LF.
    QApplication::clipboard()->setText(QStringLiteral(
        " 1\t$2\t0x3 \t\"two\nlines, \"\"q\"\"\"\r\n"
        "4\t5\t6\t  ü € \r\n"));
    key(g, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(boxes.texts().isEmpty());
    QCOMPARE(g->lines().dataTexts(1), (QStringList{" 1", "$2", "0x3 ", "two\nlines, \"q\""}));
    QCOMPARE(g->lines().dataTexts(2), (QStringList{"4", "5", "6", QStringLiteral("  ü € ")}));
    QVERIFY(g->lines().dataTexts(3).join("").isEmpty());
}

void TestAccessMapEditing::copyAsTabSeparatedText()
{
    Fixture f(smallMap());
    QVERIFY(f.open());
    ColumnGrid *g = f.sga;
    g->selectCells({1, 2, 2, 4});
    key(g, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("1\t2\tspeed\n3\t0\tlevel\n"));

    // Whole lines by their numbers: a click, then Shift+click.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, lineNumber(g, 3));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ShiftModifier, lineNumber(g, 2));
    QCOMPARE(g->selectedLines(), (std::pair<int, int>{2, 3}));
    key(g, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("101\t3\t0\tlevel\n102\t4\t5\ttemp\n"));
    // Pasting it elsewhere gives the same lines.
    g->setCurrentCell(7, 1);
    key(g, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(g->lines().dataTexts(7), g->lines().dataTexts(2));
    QCOMPARE(g->lines().dataTexts(8), g->lines().dataTexts(3));
}

// Each kind of change is one step: undone by Ctrl+Z, done again by
// Ctrl+Shift+Z and by Ctrl+Y.
void TestAccessMapEditing::undoRedoEachStep_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *k : {"cell edit", "delete row", "delete range", "insert row", "insert range", "paste row",
                          "clipboard paste", "clear cells", "import"})
        QTest::newRow(k) << QString::fromLatin1(k);
}

void TestAccessMapEditing::undoRedoEachStep()
{
    QFETCH(QString, kind);
    const test::MessageBoxScript boxes; // Delete Row asks: Yes
    Fixture f(smallMap());
    QVERIFY(f.open());
    AccessMapDialog *w = f.w;
    ColumnGrid *g = f.sga;
    const QString loaded = dumpBoth(f);
    if (kind == "cell edit") {
        type(g, 2, 4, "renamed");
    } else if (kind == "delete row") {
        g->setCurrentCell(1, 1);
        f.button("Btn_DelRow")->click();
    } else if (kind == "delete range") {
        g->selectLines(1, 2);
        f.button("Btn_DelRow")->click();
    } else if (kind == "insert row") {
        g->setCurrentCell(2, 1);
        f.button("Btn_InsRow")->click();
    } else if (kind == "insert range") {
        g->selectLines(2, 3);
        f.button("Btn_InsRow")->click();
    } else if (kind == "paste row") {
        g->setCurrentCell(1, 1);
        f.button("Btn_CopyRow")->click();
        g->setCurrentCell(5, 1);
        f.button("Btn_PasteRow")->click();
    } else if (kind == "clipboard paste") {
        g->setCurrentCell(3, 2);
        f.editing()->pasteText(g, "9\t9\n");
    } else if (kind == "clear cells") {
        g->selectCells({1, 1, 2, 2});
        key(g, Qt::Key_Delete);
    } else if (kind == "import") {
        const QString csv = f.dir.filePath("in.csv");
        QVERIFY(test::writeFile(csv, "List,Address,DeviceNet High,DeviceNet Low,Mnemonic\nIN,5,0,0,a\nOUT,6,0,0,b\n"));
        QVERIFY(f.editing()->importCsv(MapLists::Both, csv));
    }
    const QString changed = dumpBoth(f);
    QVERIFY(changed != loaded);
    QCOMPARE(f.undo()->count(), 1);

    f.sga->setFocus();
    key(f.sga, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(dumpBoth(f), loaded);
    QVERIFY(!w->changesPending());
    key(f.sga, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(dumpBoth(f), changed);
    key(f.sga, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(dumpBoth(f), loaded);
    key(f.sga, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(dumpBoth(f), changed);
    // The picture follows the steps.
    const ByteUsage &u = f.editing()->strip(MapList::Read)->usage();
    ByteUsage fresh(MapList::Read, u.byteCount());
    fresh.setLines(gridRows(f.sga));
    for (int b = 1; b <= u.byteCount(); ++b)
        QCOMPARE(u.linesUsing(b), fresh.linesUsing(b));

    // A new opening starts without steps.
    QVERIFY(w->load());
    QCOMPARE(f.undo()->count(), 0);
}

void TestAccessMapEditing::undoFollowsBothLists()
{
    const test::MessageBoxScript boxes;
    Fixture f(smallMap());
    QVERIFY(f.open());
    AccessMapDialog *w = f.w;
    type(f.sga, 1, 4, "read edit");
    f.pages->setCurrentIndex(1);
    type(f.sgb, 2, 1, "999");
    f.pages->setCurrentIndex(0);
    // Undo goes back in the order of the changes, showing each list.
    f.editing()->undo();
    QCOMPARE(f.pages->currentIndex(), 1);
    QCOMPARE(f.sgb->cell(2, 1), QStringLiteral("201"));
    QCOMPARE(f.sga->cell(1, 4), QStringLiteral("read edit"));
    f.editing()->undo();
    QCOMPARE(f.pages->currentIndex(), 0);
    QCOMPARE(f.sga->cell(1, 4), QStringLiteral("speed"));
    // Cancel still throws everything away.
    f.editing()->redo();
    boxes.answer(true);
    w->reject();
    QVERIFY(w->isHidden());
    const Result<AccessMap> saved = wholeMap(readAccessFile(f.state().accessFile));
    QVERIFY(saved.ok());
    QCOMPARE(*saved, smallMap());
}

void TestAccessMapEditing::rangeOfLines()
{
    const test::MessageBoxScript boxes;
    Fixture f(smallMap());
    QVERIFY(f.open());
    ColumnGrid *g = f.sga;
    // Shift+arrows extend the selection over lines.
    g->setCurrentCell(1, 2);
    key(g, Qt::Key_Down, Qt::ShiftModifier);
    key(g, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(g->selectedLines(), (std::pair<int, int>{1, 3}));

    // Delete Row asks once, naming the first and last line; No keeps all.
    const QString loaded = dump(g);
    boxes.answer(false);
    f.button("Btn_DelRow")->click();
    QCOMPARE(boxes.texts(), QStringList{f.text(Text::DeleteRowsQuestion).arg(1).arg(3)});
    QVERIFY(boxes.texts().first().contains("1") && boxes.texts().first().contains("3"));
    QCOMPARE(dump(g), loaded);
    boxes.clear();
    g->selectLines(2, 3);
    f.button("Btn_DelRow")->click();
    QCOMPARE(boxes.texts().size(), 1);
    QCOMPARE(dump(g), QStringLiteral("100|1|2|speed"));
    QCOMPARE(f.undo()->count(), 1);
    f.editing()->undo();
    QCOMPARE(dump(g), loaded);

    // Insert Row inserts as many lines as are selected.
    g->selectLines(2, 3);
    f.button("Btn_InsRow")->click();
    QCOMPARE(dump(g), QStringLiteral("100|1|2|speed\n|||\n|||\n101|3|0|level\n102|4|5|temp"));

    // Copy Row on one line: the shared buffer holds it.
    f.editing()->undo();
    g->selectLines(1, 2);
    g->setCurrentCell(2, 1);
    f.button("Btn_CopyRow")->click();
    QCOMPARE(f.editing()->copiedRow(), (QStringList{"101", "3", "0", "level"}));
}

void TestAccessMapEditing::bytePicture()
{
    const test::MessageBoxScript boxes;
    // 6 input bytes. Byte 1 by line 1, byte 2 by lines 1 and 2, byte 9 is
    // beyond the count (line 3); output byte 1 written by both lines.
    AccessMap m;
    m[ru::MapList::Read] = {{"10", "1", "2", ""}, {"11", "2", "0", ""}, {"12", "9", "0", ""}};
    m[ru::MapList::Write] = {{"20", "1", "0", ""}, {"20", "0", "1", ""}, {"21", "0", "0", ""}};
    Fixture f(m, "<Par_Gen><DN_NB_IN>6</DN_NB_IN><DN_NB_OUT>4</DN_NB_OUT></Par_Gen>");
    QVERIFY(f.open());
    const ByteStrip *in = f.editing()->strip(MapList::Read);
    QCOMPARE(in->cellCount(), 7); // six bytes and the one beyond
    QCOMPARE(in->usage().byteClass(1), ByteClass::One);
    QCOMPARE(in->usage().byteClass(2), ByteClass::Several);
    QCOMPARE(in->usage().byteClass(3), ByteClass::Unused);
    QVERIFY(in->colour(1) != in->colour(2));
    QVERIFY(in->colour(2) != in->colour(3));
    QVERIFY(in->colour(7) != in->colour(1) && in->colour(7) != in->colour(2) && in->colour(7) != in->colour(3));
    QCOMPARE(in->hint(2), f.text(Text::ByteRows).arg(2).arg("1, 2"));
    QCOMPARE(in->hint(3), f.text(Text::ByteUnused).arg(3));
    QCOMPARE(in->hint(7), f.text(Text::BeyondRows).arg(6).arg("3"));

    // A click on a byte selects its lines.
    QTest::mouseClick(const_cast<ByteStrip *>(in), Qt::LeftButton, Qt::NoModifier, in->cellRect(2).center());
    QCOMPARE(f.sga->selectedLines(), (std::pair<int, int>{1, 2}));

    // Typing changes the picture at once.
    type(f.sga, 2, 2, "3");
    QCOMPARE(in->usage().byteClass(2), ByteClass::One);
    QCOMPARE(in->usage().byteClass(3), ByteClass::One);
    type(f.sga, 3, 2, "6");
    QCOMPARE(in->cellCount(), 6);

    // Notes of the write list, which never stop OK, in the problems panel.
    const QString notes = f.editing()->problemsPanel()->shownTexts().join('\n');
    QVERIFY2(notes.contains(f.text(Text::NoteWrittenTwice).arg(1).arg("1, 2")), qPrintable(notes));
    QVERIFY2(notes.contains(f.text(Text::NoteSameAddress).arg(20).arg("1, 2")), qPrintable(notes));
    QVERIFY2(notes.contains(f.text(Text::NoteNoByte).arg(3)), qPrintable(notes));
    f.w->submit();
    QVERIFY(boxes.texts().isEmpty());
    QVERIFY(f.w->isHidden());
}

void TestAccessMapEditing::exportImport()
{
    AccessMap m = smallMap();
    m[ru::MapList::Read][0].Mnemonic = QStringLiteral("a,\"b\";\nü");
    Fixture f(m);
    QVERIFY(f.open());
    const QString both = f.dir.filePath("both.csv");
    QVERIFY(f.editing()->exportCsv(MapLists::Both, both));
    QCOMPARE(test::readFile(both), QByteArray("\xEF\xBB\xBF") + mapCsv(m));
    const QString out = f.dir.filePath("out.csv");
    QVERIFY(f.editing()->exportCsv(MapLists::Write, out));
    QCOMPARE(test::readFile(out), QByteArray("\xEF\xBB\xBF") + mapCsv(m, MapLists::Write));

    // Into the other list's grid of another configuration's window.
    Fixture g;
    QVERIFY(g.open());
    g.pages->setCurrentIndex(1);
    QVERIFY(g.editing()->importCsv(MapLists::Write, out));
    QCOMPARE(gridRows(g.sgb).first(2), m[ru::MapList::Write]);
    QCOMPARE(dump(g.sga), QString());
    QVERIFY(g.editing()->importCsv(MapLists::Both, both));
    QCOMPARE(g.undo()->count(), 2);
    g.w->submit();
    QCOMPARE(test::readFile(g.state().accessFile), sdoXml(m));
}

void TestAccessMapEditing::importRefusedChangesNothing()
{
    const test::MessageBoxScript boxes;
    Fixture f(smallMap());
    QVERIFY(f.open());
    const QString before = dumpBoth(f);
    const QString csv = f.dir.filePath("bad.csv");
    QVERIFY(test::writeFile(csv, "List,Address,DeviceNet High,DeviceNet Low,Mnemonic\nIN,1,1,1,\nIN,x,1,1,\nOUT,1,1\n"));
    QVERIFY(!f.editing()->importCsv(MapLists::Both, csv));
    const QStringList shown = boxes.texts();
    QCOMPARE(shown.size(), 1);
    const QStringList lines = shown[0].split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[1].startsWith(csv + ":3: "));
    QVERIFY(lines[2].startsWith(csv + ":4: "));
    QCOMPARE(dumpBoth(f), before);
    QCOMPARE(f.undo()->count(), 0);
}

void TestAccessMapEditing::resizeAndMaximise()
{
    Fixture f(fullMap());
    QVERIFY(f.open());
    // The opening size and the classic places.
    QCOMPARE(f.w->size(), QSize(798, 337));
    QCOMPARE(test::child<QWidget>(f.w, "P_Button")->geometry(), QRect(0, 297, 798, 40));
    QCOMPARE(f.button("Btn_OK")->geometry(), QRect(16, 6, 110, 28));
    // The classic columns' width in all; a number column whose header is
    // longer than its classic width takes the room from the Mnemonic.
    int classic = 0;
    for (int c = 0; c < 5; ++c)
        classic += f.sga->columnWidth(c);
    QCOMPARE(classic, 60 + 120 + 150 + 150 + 230);
    const QFontMetrics header(f.sga->horizontalHeader()->font());
    for (int c = 1; c < 4; ++c)
        QVERIFY(header.horizontalAdvance(f.sga->cell(0, c)) < f.sga->columnWidth(c));
    const int seen = linesInView(f.sga);
    QVERIFY(seen >= 3);

    // Grown: the grids take the height, the Mnemonic column the width, the
    // band and the byte picture follow the edges.
    f.w->resize(1600, 1100);
    QApplication::processEvents();
    QVERIFY2(linesInView(f.sga) >= 4 * seen, qPrintable(QString::number(linesInView(f.sga))));
    QCOMPARE(test::child<QWidget>(f.w, "P_Button")->geometry(), QRect(0, 1060, 1600, 40));
    QCOMPARE(f.button("Btn_PasteRow")->geometry(), QRect(606, 6, 110, 28));
    QVERIFY(f.sga->columnWidth(4) > 230 + 500);
    QVERIFY(f.editing()->strip(MapList::Read)->width() > 56);
    QVERIFY(f.editing()->problemsPanel()->height() > 100);

    // Closing remembers the size; the next opening takes it.
    f.w->reject();
    QCOMPARE(f.state().accessEditorWidth, 1600);
    QCOMPARE(f.state().accessEditorHeight, 1100);
    QVERIFY(!f.state().accessEditorMaximised);
    // Kept in the settings file, in a group of its own.
    const QByteArray xml = settingsXml(f.state());
    QVERIFY2(xml.contains("<lasteditor><access_width>1600</access_width><access_height>1100</access_height>"
                          "<access_maximised>0</access_maximised></lasteditor>"),
             xml.constData());
    AppState read;
    QVERIFY(readSettingsXml(read, xml));
    QCOMPARE(QSize(read.accessEditorWidth, read.accessEditorHeight), QSize(1600, 1100));
    // A file without it (or with nonsense) opens at the classic size.
    QVERIFY(readSettingsXml(read,
                            "<Conf_Settings><lasteditor><access_width>-5</access_width>"
                            "<access_height>x</access_height></lasteditor></Conf_Settings>"));
    QCOMPARE(QSize(read.accessEditorWidth, read.accessEditorHeight), QSize(0, 0));
    QSize reopened;
    QTimer::singleShot(0, f.w, [&] {
        reopened = f.w->size();
        f.w->reject();
    });
    f.w->exec();
    // Within the screen, frame included.
    const QSize room = f.w->screen()->availableGeometry().size() - (f.w->frameGeometry().size() - f.w->size());
    QCOMPARE(reopened, QSize(1600, 1100).boundedTo(room));
}

void TestAccessMapEditing::find_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("both");
    QTest::addColumn<QList<QPoint>>("hits"); // (list * 1000 + line, column), in the order F3 visits them
    // smallMap: IN 100|1|2|speed, 101|3|0|level, 102|4|5|temp;
    //           OUT 200|1|0|start, 201|2|3|stop
    QTest::newRow("address, hex") << "$64" << true << QList<QPoint>{{1, 1}};
    QTest::newRow("address, 0x") << "0xC9" << true << QList<QPoint>{{1002, 1}};
    QTest::newRow("byte in both lists") << "3" << true << QList<QPoint>{{2, 2}, {1002, 3}, {2, 2}};
    QTest::newRow("byte, shown list only") << "3" << false << QList<QPoint>{{2, 2}, {2, 2}};
    QTest::newRow("mnemonic, any case") << "ST" << true << QList<QPoint>{{1001, 4}, {1002, 4}, {1001, 4}};
    QTest::newRow("no match") << "nothing" << true << QList<QPoint>{};
}

void TestAccessMapEditing::find()
{
    QFETCH(QString, query);
    QFETCH(bool, both);
    QFETCH(QList<QPoint>, hits);
    Fixture f(smallMap());
    QVERIFY(f.open());
    f.sga->setCurrentCell(1, 1);
    QTest::keyClick(f.sga, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(f.editing()->findBar()->isVisible());
    auto *text = test::child<QLineEdit>(f.w, "FindText");
    QVERIFY(text->hasFocus());
    text->setText(query);
    test::child<QCheckBox>(f.w, "FindBoth")->setChecked(both);
    if (hits.isEmpty()) {
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(test::child<QLabel>(f.w, "FindStatus")->text(), f.text(Text::FindNoMatch));
        return;
    }
    // From the cell after line 1, column 1: the first hit may lie before it
    // and be reached by wrapping around.
    for (const QPoint &hit : hits) {
        QTest::keyClick(f.w, Qt::Key_F3);
        ColumnGrid *g = f.pages->currentIndex() == 1 ? f.sgb : f.sga;
        QCOMPARE(QPoint((g == f.sgb) * 1000 + g->currentLine(), g->currentColumn()), hit);
    }
    // Shift+F3 goes back.
    if (hits.size() >= 2 && hits[0] != hits[1]) {
        QTest::keyClick(f.w, Qt::Key_F3, Qt::ShiftModifier);
        ColumnGrid *g = f.pages->currentIndex() == 1 ? f.sgb : f.sga;
        QCOMPARE(QPoint((g == f.sgb) * 1000 + g->currentLine(), g->currentColumn()), hits[hits.size() - 2]);
    }
}

void TestAccessMapEditing::findAndGoToInAFullMap()
{
    Fixture f(fullMap());
    QVERIFY(f.open());
    // A register far down, and its row brought into view.
    f.sga->setCurrentCell(1, 1);
    QCOMPARE(f.editing()->find("$4C4", false, false), f.text(Text::FindMatchOf).arg(1).arg(1)); // 1220
    QCOMPARE(f.sga->currentLine(), 221);
    QVERIFY(f.sga->viewport()->rect().contains(f.sga->visualRect(f.sga->currentIndex())));
    f.editing()->goToLine(400);
    QCOMPARE(f.sga->currentLine(), 400);
    QVERIFY(f.sga->viewport()->rect().contains(f.sga->visualRect(f.sga->currentIndex())));
}

void TestAccessMapEditing::problemsListedAndReached()
{
    const test::MessageBoxScript boxes;
    // Line 2: Address out of range; line 3: High beyond the 6 bytes; write
    // list line 1: Low not a number. Notes: output byte 1 twice, etc.
    AccessMap m = smallMap();
    m[ru::MapList::Read][1].Address = "70000";
    m[ru::MapList::Read][2].Add_DeviceNet_Hi = "7";
    m[ru::MapList::Write][0].Add_DeviceNet_Lo = "x";
    Fixture f(m, "<Par_Gen><DN_NB_IN>6</DN_NB_IN><DN_NB_OUT>4</DN_NB_OUT></Par_Gen>");
    QVERIFY(f.open());
    const MapProblems &p = f.editing()->problems();
    QCOMPARE(p.faultCount, 3);
    // The first fault is the one OK reports, in its words.
    QCOMPARE(p.items[0].text, f.text(Text::FaultRow) + "2" + f.text(Text::ReadAddressFault));
    // Every fault is marked where it is, with its reason as the hint.
    QVERIFY(f.sga->isFaultCell(2, 1));
    QVERIFY(f.sga->isFaultCell(3, 2));
    QVERIFY(f.sgb->isFaultCell(1, 3));
    QCOMPARE(f.sga->model()->index(1, 1).data(Qt::ToolTipRole).toString(), p.items[0].text);
    QVERIFY(f.sga->model()->index(1, 1).data(Qt::BackgroundRole).value<QColor>() != QColor(0xE0, 0xFA, 0xFE));

    // A click on the write list's fault selects its cell on its tab (the
    // window grown so that the panel shows its list).
    f.w->resize(798, 700);
    QApplication::processEvents();
    ProblemsPanel *panel = f.editing()->problemsPanel();
    QTreeWidgetItem *target = nullptr;
    for (int i = 0; i < panel->topLevelItemCount(); ++i)
        for (int j = 0; j < panel->topLevelItem(i)->childCount(); ++j)
            if (panel->topLevelItem(i)->child(j)->text(0) == p.items[2].text)
                target = panel->topLevelItem(i)->child(j);
    QVERIFY(target);
    panel->scrollToItem(target);
    QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, panel->visualItemRect(target).center());
    QCOMPARE(f.pages->currentIndex(), 1);
    QCOMPARE(f.sgb->currentLine(), 1);
    QCOMPARE(f.sgb->currentColumn(), 3);

    // Typing a fix updates marks and panel at once.
    type(f.sgb, 1, 3, "0");
    QVERIFY(!f.sgb->isFaultCell(1, 3));
    QCOMPARE(f.editing()->problems().faultCount, 2);

    // OK: the first fault's message, the window stays, the cell is shown.
    f.pages->setCurrentIndex(1);
    f.button("Btn_OK")->click();
    QCOMPARE(boxes.texts(), QStringList{p.items[0].text});
    QVERIFY(f.w->isVisible());
    QCOMPARE(f.pages->currentIndex(), 0);
    QCOMPARE(f.sga->currentLine(), 2);
    QCOMPARE(f.sga->currentColumn(), 1);

    // Only rows with problems: the others hidden, their texts untouched.
    const QString before = dumpBoth(f);
    f.editing()->setProblemsOnly(true);
    QVERIFY(f.sga->isRowHidden(0));
    QVERIFY(!f.sga->isRowHidden(1));
    QVERIFY(!f.sga->isRowHidden(2));
    QVERIFY(f.sga->isRowHidden(10));
    f.editing()->setProblemsOnly(false);
    QVERIFY(!f.sga->isRowHidden(0));
    QCOMPARE(dumpBoth(f), before);
}

void TestAccessMapEditing::greyTailAndBanner()
{
    const test::MessageBoxScript boxes;
    Fixture f(fullMap());
    QVERIFY(f.open());
    QVERIFY(f.editing()->banner(MapList::Read)->isHidden());
    QCOMPARE(f.sga->greyFrom(), 0);
    type(f.sga, 3, 1, "");
    QCOMPARE(f.sga->greyFrom(), 3);
    QVERIFY(f.editing()->banner(MapList::Read)->isVisible());
    QCOMPARE(f.editing()->banner(MapList::Read)->text(), f.text(Text::TailBanner).arg(3).arg(453));
    QCOMPARE(f.sga->model()->index(10, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(0x80, 0x80, 0x80));
    QVERIFY(f.sga->model()->index(1, 1).data(Qt::ForegroundRole).isNull());
    // OK still asks before it drops them.
    boxes.answer(false);
    f.button("Btn_OK")->click();
    QCOMPARE(boxes.texts().size(), 1);
    QCOMPARE(boxes.texts().first(), f.text(Text::LinesLeftOutQuestion).arg("3", f.text(Text::ReadList), "453"));
    f.editing()->undo();
    QCOMPARE(f.sga->greyFrom(), 0);
    QVERIFY(f.editing()->banner(MapList::Read)->isHidden());
}

void TestAccessMapEditing::copyAndPasteRanges()
{
    const test::MessageBoxScript boxes;
    Fixture f(smallMap());
    QVERIFY(f.open());
    ColumnGrid *g = f.sga;
    const QString loaded = dump(g);
    // Copy Row on lines 1-2: the shared buffer keeps the first.
    g->selectLines(1, 2);
    f.button("Btn_CopyRow")->click();
    QCOMPARE(f.editing()->copiedRow(), (QStringList{"100", "1", "2", "speed"}));
    QCOMPARE(f.editing()->copiedLineCount(), 2);

    // Paste Row from line 3 overwrites 3 and 4, asking since 3 is in use.
    g->setCurrentCell(3, 1);
    boxes.answer(true);
    f.button("Btn_PasteRow")->click();
    QCOMPARE(boxes.texts(), QStringList{f.text(Text::PasteBlockOverwrite).arg(3).arg(4)});
    QCOMPARE(dump(g), QStringLiteral("100|1|2|speed\n101|3|0|level\n100|1|2|speed\n101|3|0|level"));
    QCOMPARE(f.undo()->count(), 1);
    f.editing()->undo();
    QCOMPARE(dump(g), loaded);
    // Undo shows the lines it changed.
    QCOMPARE(g->selectedLines(), (std::pair<int, int>{3, 4}));

    // Insert copied rows at line 2: one step, the rest moves down.
    boxes.clear();
    g->setCurrentCell(2, 1);
    test::child<QAction>(f.editing(), "ActInsertCopied")->trigger();
    QVERIFY(boxes.texts().isEmpty());
    QCOMPARE(dump(g), QStringLiteral("100|1|2|speed\n100|1|2|speed\n101|3|0|level\n101|3|0|level\n102|4|5|temp"));
    QCOMPARE(g->selectedLines(), (std::pair<int, int>{2, 3}));
    f.editing()->undo();
    QCOMPARE(dump(g), loaded);
    f.editing()->redo();
    QCOMPARE(g->cell(3, 1), QStringLiteral("101"));

    // Too many lines from near the end: refused, nothing changes.
    boxes.clear();
    const QString now = dump(g);
    g->setCurrentCell(455, 1);
    f.button("Btn_PasteRow")->click();
    QCOMPARE(boxes.texts(), QStringList{f.text(Text::PasteRowsTooMany).arg(2).arg(455).arg(1)});
    QCOMPARE(dump(g), now);

    // In the write list nothing was copied.
    boxes.clear();
    f.pages->setCurrentIndex(1);
    f.sgb->setCurrentCell(1, 1);
    f.button("Btn_PasteRow")->click();
    QCOMPARE(boxes.texts(), QStringList{f.text(Text::PasteNothingCopied)});
}

void TestAccessMapEditing::keyboardLeavesTheGrid()
{
    Fixture f(smallMap());
    QVERIFY(f.open());
    f.sga->setCurrentCell(1, 1);
    f.sga->setFocus();
    // Tab stays in the grid; Ctrl+Tab goes on to the next control.
    QTest::keyClick(f.sga, Qt::Key_Tab);
    QVERIFY(f.sga->hasFocus());
    QCOMPARE(f.sga->currentColumn(), 2);
    QTest::keyClick(f.sga, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), f.editing()->problemsPanel());
    QCOMPARE(f.pages->currentIndex(), 0);
    // Tab goes on along the buttons, left to right.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.button("Btn_OK"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.button("Btn_Cancel"));
    // Ctrl+Shift+Tab leaves it backwards, for the tabs above it.
    f.sga->setFocus();
    QTest::keyClick(f.sga, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(QApplication::focusWidget() != f.sga);
    QVERIFY(f.pages->tabBar()->hasFocus());
    // Every step the keys reach is in the grids' menu.
    QStringList names;
    for (QAction *a : f.editing()->contextMenu()->actions())
        names << a->objectName();
    for (const char *name : {"ActUndo", "ActRedo", "ActFind", "ActFindNext", "ActGoToLine", "ActProblemsOnly",
                             "ActInsertCopied", "ActExportShown", "ActImportBoth"})
        QVERIFY2(names.contains(QLatin1String(name)), name);
}

void TestAccessMapEditing::sheetWrapsAtWords()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext (poppler-utils) is missing: scripts/setup installs it");
    // A full map of long mnemonics, as an engineer writes them.
    SheetData d;
    d.product = "RU40517";
    d.name = "P1";
    d.version = "1";
    d.date = QDateTime(QDate(2026, 1, 2), QTime(3, 4));
    const QStringList words = {"winding", "temperature", "°C", "measured", "bearing", "housing", "setpoint",
                               "pressure", "downstream", "feedback"};
    for (int i = 0; i < kAccessListLines; ++i) {
        QStringList m;
        for (int k = 0; k < 12; ++k)
            m << words[(i + k * 3) % words.size()];
        d.map[ru::MapList::Read].append({QString::number(40000 + i), QString::number(i + 1), "0", m.join(' ')});
        d.map[ru::MapList::Write].append({QString::number(i), "0", QString::number(i + 1), m.mid(3).join(' ')});
    }
    StringTable lang;
    lang.reset();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("sheet.pdf");
    QVERIFY(test::writeFile(pdf, commissioningSheetPdf(d, lang, SheetPaper::A4)));
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Every word of a mnemonic comes out whole: none is broken where a blank
    // was near.
    QHash<QString, int> tokens, written;
    for (const QString &t : text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
        ++tokens[t];
    for (const QList<AccessRow> *rows : {&d.map[ru::MapList::Read], &d.map[ru::MapList::Write]})
        for (const AccessRow &r : *rows)
            for (const QString &w : r.Mnemonic.split(' '))
                ++written[w];
    for (const QString &w : words)
        QVERIFY2(tokens.value(w) == written.value(w),
                 qPrintable(QStringLiteral("%1: %2 of %3").arg(w).arg(tokens.value(w)).arg(written.value(w))));
    QVERIFY(!text.contains(lang.text(Text::SheetMissingGlyphs)));

    // A character no font of the system has is named on the sheet.
    d.map[ru::MapList::Read] = {{"1", "1", "0", QStringLiteral("valve \U0010FFFD")}};
    d.map[ru::MapList::Write].clear();
    QVERIFY(test::writeFile(pdf, commissioningSheetPdf(d, lang, SheetPaper::A4)));
    p.start("pdftotext", {pdf, "-"});
    QVERIFY(p.waitForFinished(60000));
    const QString named = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    QVERIFY2(named.contains(lang.text(Text::SheetMissingGlyphs).simplified() + " U+10FFFD"), qPrintable(named));
}

void TestAccessMapEditing::hugeImportRefusedShortly_data()
{
    constexpr int k15MB = 15 * 1000 * 1000;
    QTest::addColumn<QByteArray>("lines");
    QTest::newRow("one 15 MB mnemonic") << "IN,1,1,1," + QByteArray(k15MB, 'm') + "\n";
    QTest::newRow("15 MB of bad lines") << QByteArray("IN,x,1,1,\n").repeated(k15MB / 10);
}

void TestAccessMapEditing::hugeImportRefusedShortly()
{
    QFETCH(QByteArray, lines);
    const test::MessageBoxScript boxes;
    Fixture f(smallMap());
    QVERIFY(f.open());
    const QString before = dumpBoth(f);
    const QString csv = f.dir.filePath("huge.csv");
    QVERIFY(test::writeFile(csv, "List,Address,DeviceNet High,DeviceNet Low,Mnemonic\n" + lines));
    QVERIFY(!f.editing()->importCsv(MapLists::Both, csv));
    const QStringList shown = boxes.texts();
    QCOMPARE(shown.size(), 1);
    const QStringList boxLines = shown[0].split('\n');
    QVERIFY(boxLines.size() <= 1 + 20 + 1);
    for (const QString &l : boxLines)
        QVERIFY2(l.size() < 400, qPrintable(l.left(400)));
    QCOMPARE(dumpBoth(f), before);
}

void TestAccessMapEditing::cellBoundWhileTyping()
{
    Fixture f(smallMap());
    QVERIFY(f.open());
    ColumnGrid *g = f.sga;
    g->setCurrentCell(2, 4);
    g->edit(g->currentIndex());
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(edit);
    QCOMPARE(edit->maxLength(), kMaxCellChars);
    edit->setText(QString(kMaxCellChars + 5, u'x'));
    QCOMPARE(edit->text().size(), kMaxCellChars);
}

QTEST_MAIN(TestAccessMapEditing)
// Home, then digits and Tab: the keys stay on the current line. The line
// numbers never become the current cell and take no text; no search by
// first letters jumps to another line.
void TestAccessMapEditing::keysStayOnTheCurrentLine()
{
    const test::MessageBoxScript boxes;
    Fixture f(fullMap());
    QVERIFY(f.open());
    ColumnGrid *g = f.sga;
    QStringList before = dump(g).split(u'\n');
    g->setCurrentCell(5, 3);
    key(g, Qt::Key_Home);
    QCOMPARE(std::make_pair(g->currentLine(), g->currentColumn()), std::make_pair(5, 1));
    typeKeys("121");
    key(QApplication::focusWidget(), Qt::Key_Tab);
    typeKeys("9");
    g->commitOpenEditor();
    before[4] = QStringLiteral("121|9|0|Motor 4 temperature °C");
    QCOMPARE(dump(g).split(u'\n'), before);
    QCOMPARE(g->currentLine(), 5);

    // Left and Shift+Tab stop short of the line numbers; Ctrl+Home goes to
    // the first cell that takes text.
    key(g, Qt::Key_Home);
    key(g, Qt::Key_Left);
    QCOMPARE(g->currentColumn(), 1);
    key(g, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(std::make_pair(g->currentLine(), g->currentColumn()), std::make_pair(4, 4));
    key(g, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(std::make_pair(g->currentLine(), g->currentColumn()), std::make_pair(1, 1));

    // Where no cell takes text (a line number made current by a program):
    // nothing typed goes anywhere, and the way to a line is named.
    g->selectionModel()->setCurrentIndex(g->model()->index(6, 0), QItemSelectionModel::NoUpdate);
    typeKeys("121");
    QCOMPARE(g->currentLine(), 7);
    QCOMPARE(dump(g).split(u'\n'), before);
    QCOMPARE(f.editing()->selectionNote(MapList::Read)->text(), f.text(Text::GoToLineKeyHint));
    g->keyboardSearch("121");
    QCOMPARE(g->currentLine(), 7);
    QVERIFY(boxes.texts().isEmpty());
}

void TestAccessMapEditing::escapeInTheFindBarKeepsTheEditor()
{
    const test::MessageBoxScript boxes;
    Fixture f(smallMap());
    QVERIFY(f.open());
    type(f.sga, 2, 4, "edited");
    key(f.sga, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(f.editing()->findBar()->isVisible());
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("FindText"));
    typeKeys("temp");
    key(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(f.w->isVisible());
    QVERIFY(!f.editing()->findBar()->isVisible());
    QCOMPARE(QApplication::focusWidget(), f.sga);
    // From the bar's other controls too.
    key(f.sga, Qt::Key_F, Qt::ControlModifier);
    f.editing()->findBar()->findChild<QCheckBox *>("FindBoth")->setFocus();
    key(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(f.w->isVisible());
    QVERIFY(!f.editing()->findBar()->isVisible());
    QVERIFY(boxes.texts().isEmpty());
    // Esc in the grid is the window's Cancel, asking about the edit.
    boxes.answer(false);
    key(f.sga, Qt::Key_Escape);
    QCOMPARE(boxes.texts(), QStringList{f.text(Text::AccessDiscardQuestion)});
    QVERIFY(f.w->isVisible());
}

// A filter left on would show a fresh map as an empty grid: every opening
// starts without, a banner counts what it hides, and an import or paste
// shows all lines again.
void TestAccessMapEditing::filterEndsWithTheOpening()
{
    const test::MessageBoxScript boxes;
    AccessMap map = smallMap();
    map[ru::MapList::Read][1].Address = "70000"; // one fault: beyond 65535
    Fixture f(map);
    QVERIFY(f.open());
    QLabel *banner = f.editing()->filterBanner();
    QVERIFY(!banner->isVisible());
    key(f.sga, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(f.editing()->problemsOnly());
    QVERIFY(f.sga->isRowHidden(0));
    QVERIFY(!f.sga->isRowHidden(1));
    QVERIFY(banner->isVisible());
    int hidden = 0;
    for (ColumnGrid *g : {f.sga, f.sgb})
        for (int line = 1; line < g->rowCount(); ++line)
            hidden += g->isRowHidden(line - 1) && gridLineInUse(g->lines(), line);
    QCOMPARE(hidden, 4);
    QCOMPARE(banner->text(), f.text(Text::ProblemsFilterBanner).arg(4).arg("Ctrl+Shift+P"));

    // Closed and opened again: every line shown.
    f.w->reject();
    QVERIFY(!f.w->isVisible());
    QVERIFY(f.open());
    QVERIFY(!f.editing()->problemsOnly());
    QVERIFY(!banner->isVisible());
    QVERIFY(!f.sga->isRowHidden(0));
    QVERIFY(!f.sgb->isRowHidden(0));

    // The same key ends it; a paste shows the lines it changed.
    key(f.sga, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    key(f.sga, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!f.editing()->problemsOnly());
    f.editing()->setProblemsOnly(true);
    f.sga->setCurrentCell(2, 1);
    f.editing()->pasteText(f.sga, "300\t1\t1\tpasted\n");
    QVERIFY(!f.editing()->problemsOnly());
    QVERIFY(!f.sga->isRowHidden(1));
    // And an import.
    f.editing()->setProblemsOnly(true);
    const QString csv = f.dir.filePath("map.csv");
    QVERIFY(test::writeFile(csv, "List,Address,DeviceNet High,DeviceNet Low,Mnemonic\nIN,7,1,0,a\nIN,8,2,0,b\n"));
    QVERIFY(f.editing()->importCsv(MapLists::Read, csv));
    QVERIFY(!f.editing()->problemsOnly());
    QVERIFY(!banner->isVisible());
    QVERIFY(!f.sga->isRowHidden(0) && !f.sga->isRowHidden(1));
}

// The find bar's controls come and go; OK and Cancel keep Alt+O and Alt+C.
void TestAccessMapEditing::okAndCancelKeepTheirKeys()
{
    Fixture f(smallMap());
    QVERIFY(f.open());
    assignMnemonics(f.w);
    const QKeySequence ok = f.button("Btn_OK")->shortcut(), cancel = f.button("Btn_Cancel")->shortcut();
    QCOMPARE(ok, QKeySequence(Qt::ALT | Qt::Key_O));
    QCOMPARE(cancel, QKeySequence(Qt::ALT | Qt::Key_C));
    key(f.sga, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(f.editing()->findBar()->isVisible());
    assignMnemonics(f.w);
    QCOMPARE(f.button("Btn_OK")->shortcut(), ok);
    QCOMPARE(f.button("Btn_Cancel")->shortcut(), cancel);
    QList<QKeySequence> keys;
    for (QAbstractButton *b : f.w->findChildren<QAbstractButton *>())
        if (b->isVisible() && !b->shortcut().isEmpty()) {
            QVERIFY2(!keys.contains(b->shortcut()), qPrintable(b->objectName()));
            keys.append(b->shortcut());
        }
    QVERIFY(!f.editing()->findBar()->findChild<QCheckBox *>("ProblemsOnly")->shortcut().isEmpty());
}

void TestAccessMapEditing::rowButtonsGiveTheGridBack_data()
{
    QTest::addColumn<QString>("button");
    for (const char *b : {"Btn_DelRow", "Btn_InsRow", "Btn_CopyRow", "Btn_PasteRow"})
        QTest::newRow(b) << QString::fromLatin1(b);
}

// After a row button the next key goes into a cell of the line it acted on.
void TestAccessMapEditing::rowButtonsGiveTheGridBack()
{
    QFETCH(QString, button);
    const test::MessageBoxScript boxes; // every question: Yes
    Fixture f(smallMap());
    QVERIFY(f.open());
    ColumnGrid *g = f.sga;
    g->setCurrentCell(2, 1);
    QTest::mouseClick(f.button("Btn_CopyRow"), Qt::LeftButton);
    g->setCurrentCell(2, 3);
    QTest::mouseClick(f.button(button.toLatin1().constData()), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), g);
    QCOMPARE(g->currentLine(), 2);
    typeKeys("7");
    g->commitOpenEditor();
    QCOMPARE(g->cell(2, g->currentColumn()), QStringLiteral("7"));
}

// As in every program with tabs: Ctrl+PageDown and Ctrl+PageUp switch the
// lists, the grid shown taking the keys; PageDown alone pages.
void TestAccessMapEditing::ctrlPageSwitchesLists()
{
    Fixture f(fullMap());
    QVERIFY(f.open());
    key(f.sga, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(f.pages->currentIndex(), 1);
    QCOMPARE(QApplication::focusWidget(), f.sgb);
    key(f.sgb, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(f.pages->currentIndex(), 0);
    QCOMPARE(QApplication::focusWidget(), f.sga);
    key(f.sga, Qt::Key_PageUp, Qt::ControlModifier); // around
    QCOMPARE(f.pages->currentIndex(), 1);
    const int line = f.sgb->currentLine();
    key(f.sgb, Qt::Key_PageDown);
    QCOMPARE(f.pages->currentIndex(), 1);
    QVERIFY(f.sgb->currentLine() > line + 1);
}

// At the opening size the problems are a summary line, which opens the
// list; a list's cut-off tail is marked on its tab, seen from the other.
void TestAccessMapEditing::problemsLineOpensTheList()
{
    AccessMap map = smallMap();
    map[ru::MapList::Write].append({"", "", "", "after the end"});
    map[ru::MapList::Write].append({"209", "1", "1", "beyond"});
    Fixture f;
    QVERIFY(writeSdo(f.state().accessFile, map));
    QVERIFY(f.open());
    f.w->resize(798, 337);
    QTest::qWait(20);
    ProblemsPanel *panel = f.editing()->problemsPanel();
    QVERIFY(panel->summaryOnly());
    QVERIFY(panel->height() < 48);
    QCOMPARE(panel->headerItem()->toolTip(0), f.text(Text::ProblemsShowList));
    QVERIFY(!f.pages->tabIcon(1).isNull());
    QVERIFY(f.pages->tabIcon(0).isNull());
    QCOMPARE(f.pages->tabToolTip(1), f.editing()->banner(MapList::Write)->text());
    Q_EMIT panel->header()->sectionClicked(0);
    QTRY_VERIFY(panel->height() >= 80);
    QVERIFY(!panel->summaryOnly());
    QCOMPARE(QApplication::focusWidget(), panel);
    QVERIFY(f.sga->height() > 4 * 21);
}

void TestAccessMapEditing::insertOnAFullListNamesTheLostRow()
{
    const test::MessageBoxScript boxes({false, true});
    Fixture f(fullMap());
    QVERIFY(f.open());
    ColumnGrid *g = f.sga;
    const QString before = dump(g);
    g->setCurrentCell(3, 2);
    QTest::mouseClick(f.button("Btn_InsRow"), Qt::LeftButton);
    QCOMPARE(boxes.texts(),
             QStringList{f.text(Text::InsertLosesNamedLine).arg(455).arg("1454", QStringLiteral("Motor 454 temperature °C"))});
    QCOMPARE(dump(g), before);
    QTest::mouseClick(f.button("Btn_InsRow"), Qt::LeftButton);
    QCOMPARE(g->lines().dataTexts(3), (QStringList{"", "", "", ""}));
    QCOMPARE(g->cell(4, 1), QStringLiteral("1002"));
    QCOMPARE(g->cell(455, 1), QStringLiteral("1453"));
}

// Copied cells reach a spreadsheet inert, as the CSV export writes them,
// and come back exactly.
void TestAccessMapEditing::clipboardGuardsFormulas()
{
    AccessMap map;
    const QStringList mnemonics = {"=1+1", "\t=1+1", "\rx", "'=x", "@sum", "-5 V", "plain", "'plain", "''"};
    for (int i = 0; i < mnemonics.size(); ++i)
        map[ru::MapList::Read].append({QString::number(100 + i), "1", "0", mnemonics[i]});
    Fixture f(map);
    QVERIFY(f.open());
    ColumnGrid *g = f.sga;
    g->selectCells({1, 4, int(mnemonics.size()), 4});
    key(g, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("'=1+1\n\"'\t=1+1\"\n\"'\rx\"\n''=x\n'@sum\n'-5 V\nplain\n'plain\n'''\n"));
    g->setCurrentCell(20, 4);
    key(g, Qt::Key_V, Qt::ControlModifier);
    for (int i = 0; i < mnemonics.size(); ++i)
        QCOMPARE(g->cell(20 + i, 4), mnemonics[i]);
    // The CSV export guards the same texts.
    const QByteArray csv = mapCsv(map, MapLists::Read);
    QVERIFY(csv.contains("\"'\t=1+1\""));
    QVERIFY(csv.contains("\"'\rx\""));
}

void TestAccessMapEditing::importSaysWhatItRead()
{
    const test::MessageBoxScript boxes;
    Fixture f(smallMap());
    QVERIFY(f.open());
    const QString csv = f.dir.filePath("map.csv");
    QVERIFY(test::writeFile(csv, "List,Address,DeviceNet High,DeviceNet Low,Mnemonic\n"
                                 "IN,7,1,0,a\nOUT,8,2,0,b\nIN,9,3,0,c\n"));
    QVERIFY(f.editing()->importCsv(MapLists::Both, csv));
    QLabel *note = f.editing()->selectionNote(MapList::Read);
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), f.text(Text::ImportedIntoBoth).arg(2).arg(1).arg(QDir::toNativeSeparators(csv)));
    QVERIFY(test::writeFile(csv, "List,Address,DeviceNet High,DeviceNet Low,Mnemonic\nOUT,8,2,0,b\n"));
    QVERIFY(f.editing()->importCsv(MapLists::Write, csv));
    QCOMPARE(f.pages->currentIndex(), 1);
    QCOMPARE(f.editing()->selectionNote(MapList::Write)->text(),
             f.text(Text::ImportedIntoWrite).arg(1).arg(QDir::toNativeSeparators(csv)));
    QVERIFY(boxes.texts().isEmpty());
}

#include "tst_accessedit.moc"
