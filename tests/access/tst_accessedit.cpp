// The access map editor at work: undo and redo, ranges of lines, the
// spreadsheet clipboard, CSV export and import in the window, and the
// picture of the DeviceNet bytes.
#include "core/access/mapcsv.h"
#include "core/access/sdo.h"
#include "core/app/appstate.h"
#include "core/lang/texts.h"
#include "testutil.h"
#include "ui/access/accessmapdialog.h"
#include "ui/access/bytestrip.h"
#include "ui/access/columngrid.h"
#include "ui/access/mapediting.h"
#include "ui/app/mainwindow.h"
#include "ui/app/program.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QTest>

using namespace ru;

namespace {

// A program in a temporary folder with configuration "P1" active, its files
// as given (a null text: no file).
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Program> program;
    AccessMapDialog *w = nullptr;
    ColumnGrid *sga = nullptr;
    ColumnGrid *sgb = nullptr;
    QTabWidget *pages = nullptr;
    AccessMapEditing *ed = nullptr;
    Fixture(const AccessMap &map = {}, const QByteArray &parGen = {})
    {
        QDir().mkpath(dir.filePath("PROJECTS/P1/bin"));
        if (!parGen.isNull())
            test::writeFile(dir.filePath("PROJECTS/P1/ParGen.xml"), parGen);
        if (!map.in.isEmpty() || !map.out.isEmpty())
            writeSdo(dir.filePath("PROJECTS/P1/sdo.xml"), map);
        program = std::make_unique<Program>(dir.path());
        program->state.activateProject("P1");
        w = test::child<AccessMapDialog>(program->mainWindow, "FDNetS_ModBusS_Set_Access");
        sga = test::child<ColumnGrid>(w, "sga");
        sgb = test::child<ColumnGrid>(w, "sgb");
        pages = test::child<QTabWidget>(w, "PageControl1");
        ed = test::child<AccessMapEditing>(w, "AccessMapEditing");
    }
    PictureButton *button(const char *name) { return test::child<PictureButton>(w, QLatin1String(name)); }
    AppState &state() { return program->state; }
    AccessMapEditing *editing() { return ed; }
    QUndoStack *undo() { return ed->undoStack(); }
    // Opens the editor as the active window, so that keys and shortcuts
    // reach it as they reach the user's.
    bool open()
    {
        if (!w->load())
            return false;
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            return false;
        sga->setFocus();
        return true;
    }
    QString text(int n) { return state().text(n); }
};

AccessMap smallMap()
{
    AccessMap m;
    m.in = {{"100", "1", "2", "speed"}, {"101", "3", "0", "level"}, {"102", "4", "5", "temp"}};
    m.out = {{"200", "1", "0", "start"}, {"201", "2", "3", "stop"}};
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

QPoint lineNumber(const ColumnGrid *g, int line)
{
    return g->visualRect(g->model()->index(line - 1, 0)).center();
}

} // namespace

class TestAccessMapEditing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        MessageBox::setTestMode(true);
        MessageBox::clearShown();
        QLocale::setDefault(QLocale::c());
    }
    void cleanup() { MessageBox::setTestMode(false); }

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
    void hugeImportRefusedShortly_data();
    void hugeImportRefusedShortly();
    void cellBoundWhileTyping();
};

void TestAccessMapEditing::layout()
{
    Fixture f(smallMap());
    QVERIFY(f.open());
    // The specified buttons stay where they were; the list button follows.
    QCOMPARE(f.button("Btn_PasteRow")->geometry(), QRect(606, 6, 110, 28));
    QCOMPARE(f.button("Btn_Csv")->geometry().left(), 724);
    QVERIFY(f.button("Btn_Csv")->geometry().right() < 798);
    QCOMPARE(f.w->size(), QSize(798, 337));
    for (ColumnGrid *g : {f.sga, f.sgb}) {
        f.pages->setCurrentWidget(g->parentWidget());
        QApplication::processEvents();
        // The five columns fit beside the picture without a scroll bar.
        QVERIFY(!g->horizontalScrollBar()->isVisible());
        const ByteStrip *strip = f.editing()->strip(g == f.sgb);
        QVERIFY(strip->isVisible());
        QVERIFY(strip->geometry().left() >= g->geometry().right());
    }
}

void TestAccessMapEditing::pasteBlockOverUsedLines()
{
    Fixture f(smallMap());
    QVERIFY(f.open());
    ColumnGrid *g = f.sga;
    const QString before = dumpBoth(f);
    QApplication::clipboard()->setText("7\t7\t7\tnew\n8\t8\t8\tnewer\n");
    g->setCurrentCell(2, 1);
    MessageBox::setNextAnswer(false);
    key(g, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(MessageBox::shownTexts(), QStringList{f.text(Text::PasteBlockOverwrite).arg(2).arg(3)});
    QCOMPARE(dumpBoth(f), before);
    QCOMPARE(f.undo()->count(), 0);

    // Yes: the whole block, one step.
    MessageBox::clearShown();
    MessageBox::setNextAnswer(true);
    key(g, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(MessageBox::shownTexts().size(), 1);
    QCOMPARE(dump(g), QStringLiteral("100|1|2|speed\n7|7|7|new\n8|8|8|newer"));
    QCOMPARE(f.undo()->count(), 1);
    // Onto empty lines nothing is asked.
    MessageBox::clearShown();
    g->setCurrentCell(10, 1);
    key(g, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(MessageBox::shownTexts().isEmpty());
    QCOMPARE(g->cell(11, 4), QStringLiteral("newer"));
}

void TestAccessMapEditing::pasteRefusals_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("message");
    QTest::newRow("past line 455") << 454 << 1 << "1\n2\n3\n" << "3 rows, but from row 454 only 2 fit";
    QTest::newRow("past column 4") << 5 << 3 << "1\t2\t3\n" << "3 columns, but from the column Address DeviceNet Low only 2 fit";
    QTest::newRow("control character") << 5 << 1 << "1\t2\n3\tx\x07y\n" << "Row 6, Address DeviceNet High: the character with code 7";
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
    Fixture f(smallMap());
    QVERIFY(f.open());
    const QString before = dumpBoth(f);
    ColumnGrid *g = f.sga;
    g->setCurrentCell(line, col);
    QApplication::clipboard()->setText(clipboard);
    key(g, Qt::Key_V, Qt::ControlModifier);
    const QList<MessageBox::Shown> shown = MessageBox::shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Error);
    QVERIFY2(shown[0].text.contains(message), qPrintable(shown[0].text));
    QCOMPARE(dumpBoth(f), before);
    QCOMPARE(f.undo()->count(), 0);
}

void TestAccessMapEditing::pasteKeepsTextsExactly()
{
    Fixture f;
    QVERIFY(f.open());
    ColumnGrid *g = f.sgb;
    f.pages->setCurrentIndex(1);
    g->setFocus();
    g->setCurrentCell(1, 1);
    // As a spreadsheet puts it: a cell with a line break in quotes, CR LF.
    QApplication::clipboard()->setText(QStringLiteral(" 1\t$2\t0x3 \t\"two\nlines, \"\"q\"\"\"\r\n"
                                                      "4\t5\t6\t  ü € \r\n"));
    key(g, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(MessageBox::shownTexts().isEmpty());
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
    const ByteUsage &u = f.editing()->strip(0)->usage();
    ByteUsage fresh(false, u.byteCount());
    fresh.setLines(AccessMapDialog::gridRows(f.sga));
    for (int b = 1; b <= u.byteCount(); ++b)
        QCOMPARE(u.linesUsing(b), fresh.linesUsing(b));

    // A new opening starts without steps.
    QVERIFY(w->load());
    QCOMPARE(f.undo()->count(), 0);
}

void TestAccessMapEditing::undoFollowsBothLists()
{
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
    MessageBox::setNextAnswer(true);
    w->reject();
    QVERIFY(w->isHidden());
    QCOMPARE(readSdo(f.state().accessFile).map, smallMap());
}

void TestAccessMapEditing::rangeOfLines()
{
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
    MessageBox::setNextAnswer(false);
    f.button("Btn_DelRow")->click();
    QCOMPARE(MessageBox::shownTexts(), QStringList{f.text(Text::DeleteRowsQuestion).arg(1).arg(3)});
    QVERIFY(MessageBox::shownTexts().first().contains("1") && MessageBox::shownTexts().first().contains("3"));
    QCOMPARE(dump(g), loaded);
    MessageBox::clearShown();
    g->selectLines(2, 3);
    f.button("Btn_DelRow")->click();
    QCOMPARE(MessageBox::shownTexts().size(), 1);
    QCOMPARE(dump(g), QStringLiteral("100|1|2|speed"));
    QCOMPARE(f.undo()->count(), 1);
    f.editing()->undo();
    QCOMPARE(dump(g), loaded);

    // Insert Row inserts as many lines as are selected.
    g->selectLines(2, 3);
    f.button("Btn_InsRow")->click();
    QCOMPARE(dump(g), QStringLiteral("100|1|2|speed\n|||\n|||\n101|3|0|level\n102|4|5|temp"));

    // Copy Row and Paste Row keep to the current line.
    f.editing()->undo();
    g->selectLines(1, 2);
    g->setCurrentCell(2, 1);
    f.button("Btn_CopyRow")->click();
    QCOMPARE(f.state().copiedRow, (QStringList{"101", "3", "0", "level"}));
}

void TestAccessMapEditing::bytePicture()
{
    // 6 input bytes. Byte 1 by line 1, byte 2 by lines 1 and 2, byte 9 is
    // beyond the count (line 3); output byte 1 written by both lines.
    AccessMap m;
    m.in = {{"10", "1", "2", ""}, {"11", "2", "0", ""}, {"12", "9", "0", ""}};
    m.out = {{"20", "1", "0", ""}, {"20", "0", "1", ""}, {"21", "0", "0", ""}};
    Fixture f(m, "<Par_Gen><DN_NB_IN>6</DN_NB_IN><DN_NB_OUT>4</DN_NB_OUT></Par_Gen>");
    QVERIFY(f.open());
    const ByteStrip *in = f.editing()->strip(0);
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

    // Notes of the write list, which never stop OK.
    const QString notes = f.editing()->notes(1)->toolTip();
    QVERIFY2(notes.contains(f.text(Text::NoteWrittenTwice).arg(1).arg("1, 2")), qPrintable(notes));
    QVERIFY2(notes.contains(f.text(Text::NoteSameAddress).arg(20).arg("1, 2")), qPrintable(notes));
    QVERIFY2(notes.contains(f.text(Text::NoteNoByte).arg(3)), qPrintable(notes));
    QVERIFY(!f.editing()->notes(1)->text().isEmpty());
    f.w->submit();
    QVERIFY(MessageBox::shownTexts().isEmpty());
    QVERIFY(f.w->isHidden());
}

void TestAccessMapEditing::exportImport()
{
    AccessMap m = smallMap();
    m.in[0].Mnemonic = QStringLiteral("a,\"b\";\nü");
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
    QCOMPARE(AccessMapDialog::gridRows(g.sgb).first(2), m.out);
    QCOMPARE(dump(g.sga), QString());
    QVERIFY(g.editing()->importCsv(MapLists::Both, both));
    QCOMPARE(g.undo()->count(), 2);
    g.w->submit();
    QCOMPARE(test::readFile(g.state().accessFile), sdoXml(m));
}

void TestAccessMapEditing::importRefusedChangesNothing()
{
    Fixture f(smallMap());
    QVERIFY(f.open());
    const QString before = dumpBoth(f);
    const QString csv = f.dir.filePath("bad.csv");
    QVERIFY(test::writeFile(csv, "List,Address,DeviceNet High,DeviceNet Low,Mnemonic\nIN,1,1,1,\nIN,x,1,1,\nOUT,1,1\n"));
    QVERIFY(!f.editing()->importCsv(MapLists::Both, csv));
    const QStringList shown = MessageBox::shownTexts();
    QCOMPARE(shown.size(), 1);
    const QStringList lines = shown[0].split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[1].startsWith(csv + ":3: "));
    QVERIFY(lines[2].startsWith(csv + ":4: "));
    QCOMPARE(dumpBoth(f), before);
    QCOMPARE(f.undo()->count(), 0);
}

void TestAccessMapEditing::hugeImportRefusedShortly_data()
{
    constexpr int k15MB = 15 * 1000 * 1000;
    QTest::addColumn<QByteArray>("lines");
    QTest::newRow("one 15 MB mnemonic") << "IN,1,1,1," + QByteArray(k15MB, 'm') + "\n";
    QTest::newRow("15 MB of bad lines") << QByteArray("IN,x,1,1,\n").repeated(k15MB / 10);
}

// A refused file as large as the reader takes: the box lists at most twenty
// faults and a count, each line short, and nothing changes.
void TestAccessMapEditing::hugeImportRefusedShortly()
{
    QFETCH(QByteArray, lines);
    Fixture f(smallMap());
    QVERIFY(f.open());
    const QString before = dumpBoth(f);
    const QString csv = f.dir.filePath("huge.csv");
    QVERIFY(test::writeFile(csv, "List,Address,DeviceNet High,DeviceNet Low,Mnemonic\n" + lines));
    QVERIFY(!f.editing()->importCsv(MapLists::Both, csv));
    const QStringList shown = MessageBox::shownTexts();
    QCOMPARE(shown.size(), 1);
    const QStringList boxLines = shown[0].split('\n');
    QVERIFY(boxLines.size() <= 1 + 20 + 1);
    for (const QString &l : boxLines)
        QVERIFY2(l.size() < 400, qPrintable(l.left(400)));
    QCOMPARE(dumpBoth(f), before);
}

// The cell editor stops at the bound of a cell.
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
#include "tst_accessedit.moc"
