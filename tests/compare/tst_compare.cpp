// The comparison window and the two buttons of the main window that
// compare and print the active configuration.
#include "core/app/appstate.h"
#include "core/configuration/configurationfolder.h"
#include "ui/app/mainwindow.h"
#include "ui/app/program.h"
#include "ui/compare/comparedialog.h"
#include "words/comparewords.h"
#include "configfixture.h"
#include "core/image/configimage.h"
#include "ui/access/accessmapdialog.h"
#include "ui/access/columngrid.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "messageboxscript.h"
#include "programfixture.h"
#include "testutil.h"
#include "clirun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QListWidget>
#include <QTableWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QSignalSpy>

using namespace ru;
using namespace ru::test;

namespace {

// Builds one XML row element per list entry, taking the fields in order: address, DeviceNet high,
// DeviceNet low, mnemonic. Each list needs four strings. Escaping keeps markup in a value literal,
// so "Level <m>" is written escaped and the table shows it unchanged.
QString rowsWithMnemonics(const QList<QStringList> &rows)
{
    QString xml;
    for (const QStringList &r : rows)
        xml += QStringLiteral("<row Address=\"%1\" Add_DeviceNet_Hi=\"%2\" Add_DeviceNet_Lo=\"%3\" Mnemonic=\"%4\"/>")
                   .arg(r[0].toHtmlEscaped(), r[1].toHtmlEscaped(), r[2].toHtmlEscaped(), r[3].toHtmlEscaped());
    return xml;
}

// Writes the two files a configuration folder holds and returns the folder. writeFile makes the
// folder first, and a failed write is not reported here.
QString makeConfig(const QString &folder, const QByteArray &parGen, const QByteArray &sdo)
{
    writeFile(folder + QStringLiteral("/ParGen.xml"), parGen);
    writeFile(folder + QStringLiteral("/sdo.xml"), sdo);
    return folder;
}

// Gives one string per column of a table row, empty where a cell has no item, so a row can be
// compared with a four-entry list whose note is empty.
QStringList rowTexts(const QTableWidget *t, int row)
{
    QStringList cells;
    for (int c = 0; c < t->columnCount(); ++c)
        cells << (t->item(row, c) ? t->item(row, c)->text() : QString());
    return cells;
}

} // namespace

// Qt Test runs each private slot as a test case in declaration order; a slot ending in _data
// supplies the rows of the slot of the same name.
class TestCompare : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tableOrderAndHighlight();
    void equalConfigurations();
    void bankFiles();
    void mainWindowButtons();
    void printSheetOnDevice();
    void printSheetOnChosenPaper_data();
    void printSheetOnChosenPaper();
    void rowsLinedUp_data();
    void rowsLinedUp();
    void rowsLinedUpInCli();
    void secondFromListThenEditorAtCell();
};

void TestCompare::tableOrderAndHighlight()
{
    QTemporaryDir dir;
    AppState state;
    state.texts.reset();
    const QString a = makeConfig(dir.filePath(QStringLiteral("Line A")), parGenXml(),
                                 sdoXmlRaw(rowsWithMnemonics({{"1", "0", "1", "Level <m>"}, {"2", "2", "3", ""}}),
                                           rowsWithMnemonics({{"16", "0", "1", "Valve"}})));
    // Differences in the write list, then the read list, then the
    // parameters, so the order of the table is its own.
    const QString b = makeConfig(dir.filePath(QStringLiteral("Line B")), parGenXml({{"Ser_Baud", "7"}, {"DN_ID", "$5"}}),
                                 sdoXmlRaw(rowsWithMnemonics({{"1", "0", "1", "Level"}, {"2", "4", "3", ""}}),
                                           rowsWithMnemonics({{"$10", "0", "1", "Valve"}, {"17", "1", "0", "Pump"}})));
    CompareDialog dlg(state);
    dlg.compare(a, b);
    const QTableWidget *t = dlg.Grid_Differences;
    QCOMPARE(t->horizontalHeaderItem(1)->text(), QStringLiteral("Line A"));
    QCOMPARE(t->horizontalHeaderItem(2)->text(), QStringLiteral("Line B"));
    QCOMPARE(t->horizontalHeaderItem(3)->text(), QStringLiteral("Note"));
    // Columns are label, side A, side B and note. Parameters come first, then the DeviceNet IN
    // list, then the Modbus Write list. An inserted row shows its four fields joined by bars
    // against "(no row)".
    const QList<QStringList> expected = {
        // A list index shows as the parameters window shows it.
        {"Modbus Slave / Baudrate", "9600", "115200", ""},
        {"DeviceNet Slave / ID Device", "5", "$5", "same value, spelled differently"},
        {"DeviceNet IN --> Modbus Read, line 1, Mnemonic", "Level <m>", "Level", "mnemonic only, not compiled"},
        {"DeviceNet IN --> Modbus Read, line 2, Address DeviceNet High", "2", "4", ""},
        {"Modbus Write --> DeviceNet OUT, line 1, Address Register", "16", "$10", "same value, spelled differently"},
        {"Modbus Write --> DeviceNet OUT, line 2", "(no row)", "17 | 1 | 0 | Pump", "row inserted"},
    };
    QCOMPARE(t->rowCount(), expected.size());
    for (int r = 0; r < expected.size(); ++r) {
        QCOMPARE(rowTexts(t, r), expected[r]);
        // Both values of a row carry its colour; the label and note do not.
        const bool real = expected[r][3].isEmpty() || expected[r][3] == QLatin1String("row inserted");
        const QColor want = real ? CompareDialog::differsColour() : CompareDialog::looksDifferentColour();
        QCOMPARE(t->item(r, 1)->background().color(), want);
        QCOMPARE(t->item(r, 2)->background().color(), want);
        QCOMPARE(t->item(r, 0)->background().style(), Qt::NoBrush);
    }
    // The colour checks above would prove nothing if both colours were the same.
    QVERIFY(CompareDialog::differsColour() != CompareDialog::looksDifferentColour());
    // The count of six includes the spelling-only and mnemonic-only rows; the second line names
    // the bank images reported as differing.
    QCOMPARE(dlg.L_Summary->text(),
             QStringLiteral("Differences: 6\nThe images would differ: bank.bin, bank2.bin"));
    QCOMPARE(dlg.L_Summary->textFormat(), Qt::PlainText);

    // A typed letter never moves to another row, though rows 1 to 3 start
    // with it.
    dlg.Grid_Differences->setCurrentCell(0, 0);
    // Rows 1 to 3 begin with D, so a keyboard search would jump to row 1 if the table allowed it.
    QTest::keyClicks(dlg.Grid_Differences, QStringLiteral("D"));
    QCOMPARE(t->currentRow(), 0);

    // A language file changes the notes and headers at once.
    state.texts.applyLanguageData("STR1437 = gleicher Wert, anders geschrieben\r\nSTR1435 = Wo\r\n");
    // The entry set to "Wo" reappears as the first header, and the other entry as row 1's note;
    // retranslate() is called to refresh the table already shown.
    dlg.retranslate();
    QCOMPARE(t->horizontalHeaderItem(0)->text(), QStringLiteral("Wo"));
    QCOMPARE(t->item(1, 3)->text(), QStringLiteral("gleicher Wert, anders geschrieben"));
}

// Identical files on both sides give no rows, and the summary's second line states equality
// instead of naming images.
void TestCompare::equalConfigurations()
{
    QTemporaryDir dir;
    AppState state;
    state.texts.reset();
    const QString a = makeConfig(dir.filePath(QStringLiteral("A")), parGenXml(), sdoXml());
    const QString b = makeConfig(dir.filePath(QStringLiteral("B")), parGenXml(), sdoXml());
    CompareDialog dlg(state);
    dlg.compare(a, b);
    QCOMPARE(dlg.Grid_Differences->rowCount(), 0);
    QCOMPARE(dlg.L_Summary->text(), QStringLiteral("Differences: 0\nThe configurations are equal."));
}

void TestCompare::bankFiles()
{
    QTemporaryDir dir;
    AppState state;
    state.texts.reset();
    const QString conf = makeConfig(dir.filePath(QStringLiteral("Conf")), parGenXml(), sdoXml());
    ConfigImage image;
    QVERIFY(image.compile(conf + QStringLiteral("/ParGen.xml"), conf + QStringLiteral("/sdo.xml")));
    QVERIFY(ConfigurationFolder(conf).saveBanks(image));
    // Ser_ID changes only after the banks were saved, so the XML now says 7 while bank.bin still
    // holds 1.
    QVERIFY(writeFile(conf + QStringLiteral("/ParGen.xml"), parGenXml({{"Ser_ID", "7"}})));

    CompareDialog dlg(state);
    // A configuration is compared with its own bin folder; the column header shows the last two
    // path parts, Conf/bin.
    dlg.compare(conf, conf + QStringLiteral("/bin"));
    QCOMPARE(dlg.Grid_Differences->horizontalHeaderItem(2)->text(), QStringLiteral("Conf/bin"));
    QCOMPARE(rowTexts(dlg.Grid_Differences, 0),
             (QStringList{"bank.bin Ser_ID", "7 (Modbus slave ID)", "1 (Modbus slave ID)", ""}));
    QVERIFY(dlg.L_Summary->text().endsWith(QStringLiteral("The bank files are stale.")));
}

void TestCompare::mainWindowButtons()
{
    const test::MessageBoxScript boxes;
    test::TempProgram p;
    MainWindow *w = p->mainWindow.get();
    // Beside Steps 2 and 3, clear of every control the window had.
    QCOMPARE(child<QAbstractButton>(w, QStringLiteral("Btn_Compare"))->geometry(), QRect(258, 156, 170, 36));
    QCOMPARE(child<QAbstractButton>(w, QStringLiteral("Btn_Print_Sheet"))->geometry(), QRect(258, 200, 170, 36));
    for (QWidget *other : {child<QWidget>(w, QStringLiteral("Btn_Open")), child<QWidget>(w, QStringLiteral("Btn_CreateBinSer")),
                           child<QWidget>(w, QStringLiteral("Btn_Prm_Gen")), child<QWidget>(w, QStringLiteral("Btn_Set_Access")),
                           child<QWidget>(w, QStringLiteral("L_Zorvik"))}) {
        QVERIFY(!other->geometry().intersects(child<QAbstractButton>(w, QStringLiteral("Btn_Compare"))->geometry()));
        QVERIFY(!other->geometry().intersects(child<QAbstractButton>(w, QStringLiteral("Btn_Print_Sheet"))->geometry()));
    }
    QCOMPARE(child<QAbstractButton>(w, QStringLiteral("Btn_Compare"))->text(), QStringLiteral("Compare\u2026"));
    QCOMPARE(child<QAbstractButton>(w, QStringLiteral("Btn_Print_Sheet"))->text(), QStringLiteral("Print sheet\u2026"));
    QCOMPARE(w->size(), QSize(694, 396));

    // With a configuration: a folder that is neither kind is refused by
    // name; a second configuration opens the table.
    const QString a = makeConfig(p.dir.filePath(QStringLiteral("PROJECTS/A")), parGenXml(), sdoXml());
    makeConfig(p.dir.filePath(QStringLiteral("PROJECTS/B")), parGenXml({{"DN_ID", "9"}}), sdoXml());
    p->state.activateProject(QStringLiteral("A"));
    QCOMPARE(p->state.projectDir, a);
    QVERIFY(QDir().mkpath(p.dir.filePath(QStringLiteral("Empty"))));
    boxes.clear();
    // A plain empty folder is reported in exactly one message box, and no table opens.
    w->compareWith(p.dir.filePath(QStringLiteral("Empty")));
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY(boxes.texts().first().contains(QStringLiteral("not a configuration folder")));

    QStringList seen;
    // Fires once the compare dialog's modal loop runs, since compareWith below blocks until that
    // dialog closes. It records column 0's labels and accepts the dialog so compareWith can
    // return; if no compare dialog is modal, seen stays empty and the check fails.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<CompareDialog *>(QApplication::activeModalWidget());
        if (dlg) {
            for (int r = 0; r < dlg->Grid_Differences->rowCount(); ++r)
                seen << dlg->Grid_Differences->item(r, 0)->text();
            dlg->accept();
        }
    });
    w->compareWith(p.dir.filePath(QStringLiteral("PROJECTS/B")));
    // B differs from A only in DN_ID, so there is exactly one row.
    QCOMPARE(seen, QStringList{QStringLiteral("DeviceNet Slave / ID Device")});
}

void TestCompare::printSheetOnDevice()
{
    const test::MessageBoxScript boxes;
    test::TempProgram p;
    MainWindow *w = p->mainWindow.get();
    makeConfig(p.dir.filePath(QStringLiteral("PROJECTS/Pump 2")), parGenXml(), sdoXml());
    p->state.activateProject(QStringLiteral("Pump 2"));
    const QString pdf = p.dir.filePath(QStringLiteral("sheet.pdf"));
    {
        // The writer lives in its own block, so its destructor finishes the file before it is read
        // back.
        QPdfWriter writer(pdf);
        QVERIFY(w->printSheetOn(writer));
    }
    const QByteArray bytes = readFile(pdf);
    QVERIFY(bytes.startsWith("%PDF"));
    // The page tree's /Count entry shows that the sheet has two pages.
    QVERIFY(bytes.contains("/Count 2"));

    // A configuration that does not compile: an error box, nothing drawn.
    writeFile(p.dir.filePath(QStringLiteral("PROJECTS/Pump 2/ParGen.xml")), parGenXml({{"Ser_Baud", "x"}}));
    boxes.clear();
    QPdfWriter writer(p.dir.filePath(QStringLiteral("none.pdf")));
    // Ser_Baud "x" does not compile, so printSheetOn returns false, and its single box quotes the
    // bad value.
    QVERIFY(!w->printSheetOn(writer));
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY(boxes.texts().first().contains(QStringLiteral("\"x\"")));
}

// The paper chosen in the print dialog is the sheet's: Letter stays Letter.
void TestCompare::printSheetOnChosenPaper_data()
{
    // Page sizes are in PDF points, 72 to the inch: Letter, 8.5 by 11 inches, is 612 x 792, and
    // Legal, 8.5 by 14 inches, is 612 x 1008.
    QTest::addColumn<int>("paper");
    QTest::addColumn<QString>("size");
    QTest::newRow("Letter") << int(QPageSize::Letter) << QStringLiteral("612 x 792 pts");
    QTest::newRow("A4") << int(QPageSize::A4) << QStringLiteral("595 x 842 pts");
    QTest::newRow("Legal") << int(QPageSize::Legal) << QStringLiteral("612 x 1008 pts");
}

void TestCompare::printSheetOnChosenPaper()
{
    QFETCH(int, paper);
    QFETCH(QString, size);
    // Without pdfinfo the page size cannot be read, so the test fails rather than skipping.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        QFAIL("pdfinfo (poppler-utils) is missing: scripts/setup installs it");
    const test::MessageBoxScript boxes;
    test::TempProgram p;
    makeConfig(p.dir.filePath(QStringLiteral("PROJECTS/Pump 2")), parGenXml(), sdoXml());
    p->state.activateProject(QStringLiteral("Pump 2"));
    const QString pdf = p.dir.filePath(QStringLiteral("sheet.pdf"));
    {
        // The printer goes out of scope before pdfinfo runs, which finishes the PDF file.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QVERIFY(printer.setPageSize(QPageSize(QPageSize::PageSizeId(paper))));
        QVERIFY(p->mainWindow->printSheetOn(printer));
    }
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished(30000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    // simplified() folds pdfinfo's column padding to single blanks, so a padded "Page size:" line
    // still matches. A valid configuration must raise no message box.
    QVERIFY2(out.simplified().contains(QStringLiteral("Page size: ") + size), qPrintable(out));
    QVERIFY(boxes.texts().isEmpty());
}

QTEST_MAIN(TestCompare)
#include "tst_compare.moc"

namespace {

// Twelve rows of the read list, then the same with one row inserted after
// line 3, line 6 deleted and line 10 moved to the top.
QList<RowText> twelveRows()
{
    QList<RowText> rows;
    for (int i = 0; i < 12; ++i)
        rows.append({QString::number(100 + i), QString::number(i + 1), QString::number(0)});
    return rows;
}

QList<RowText> twelveRowsEdited()
{
    QList<RowText> rows = twelveRows();
    const RowText moved = rows[9];
    rows.removeAt(9);
    rows.removeAt(5);
    rows.insert(3, {QStringLiteral("500"), QStringLiteral("40"), QStringLiteral("41")});
    rows.prepend(moved);
    return rows;
}

QString kindsOf(const ConfigDiff &diff)
{
    QStringList kinds;
    for (const Difference &d : diff.differences)
        kinds << QStringLiteral("%1:%2>%3").arg(QLatin1String(kindName(d.kind))).arg(d.lineA).arg(d.lineB);
    kinds.sort();
    return kinds.join(u' ');
}

} // namespace

void TestCompare::rowsLinedUp_data()
{
    QTest::addColumn<QList<RowText>>("a");
    QTest::addColumn<QList<RowText>>("b");
    QTest::addColumn<QString>("kinds");
    QList<RowText> oneValue = twelveRows();
    oneValue[4].lo = QStringLiteral("9");
    QList<RowText> spelled = twelveRows();
    spelled[7].address = QStringLiteral("$6B");
    QList<RowText> inserted = twelveRows();
    inserted.insert(0, {QStringLiteral("7"), QStringLiteral("7"), QStringLiteral("7")});
    // Rows between common ones pair up by their unique address.
    QList<RowText> addressKept = twelveRows();
    addressKept[2].hi = QStringLiteral("30");
    addressKept.insert(2, {QStringLiteral("900"), QStringLiteral("1"), QStringLiteral("1")});
    QTest::newRow("insert, delete, move") << twelveRows() << twelveRowsEdited()
                                          << QStringLiteral("moved:10>1 onlyInA:6>0 onlyInB:0>5");
    QTest::newRow("one value") << twelveRows() << oneValue << QStringLiteral("value:5>5");
    QTest::newRow("spelling only") << twelveRows() << spelled << QStringLiteral("spelling:8>8");
    QTest::newRow("inserted at the top") << twelveRows() << inserted << QStringLiteral("onlyInB:0>1");
    QTest::newRow("inserted beside a change") << twelveRows() << addressKept
                                              << QStringLiteral("onlyInB:0>3 value:3>4");
    // Starting from no rows, each of B's rows is reported as inserted, with lineA 0.
    QTest::newRow("empty to full") << QList<RowText>{} << QList<RowText>{{"1", "1", "1"}, {"2", "2", "2"}}
                                   << QStringLiteral("onlyInB:0>1 onlyInB:0>2");
}

void TestCompare::rowsLinedUp()
{
    QFETCH(QList<RowText>, a);
    QFETCH(QList<RowText>, b);
    QFETCH(QString, kinds);
    QTemporaryDir dir;
    AppState state;
    state.texts.reset();
    const QString fa = makeConfig(dir.filePath(QStringLiteral("A")), parGenXml(), sdoXml(a, {}));
    const QString fb = makeConfig(dir.filePath(QStringLiteral("B")), parGenXml(), sdoXml(b, {}));
    // The same folders go through diffConfigurations directly and through the dialog, and table
    // row r is checked against difference r.
    const ConfigDiff diff = diffConfigurations(fa, fb, state.texts);
    QCOMPARE(kindsOf(diff), kinds);

    // The window shows as many lines, the notes naming what happened.
    CompareDialog dialog(state);
    dialog.compare(fa, fb);
    QCOMPARE(dialog.Grid_Differences->rowCount(), int(diff.differences.size()));
    for (int r = 0; r < dialog.Grid_Differences->rowCount(); ++r) {
        const Difference &d = diff.differences[r];
        const QString note = dialog.Grid_Differences->item(r, 3)->text();
        // A moved row's note ends with its line on side A, for example the moved text followed by
        // 10.
        if (d.kind == Difference::Kind::Moved)
            QCOMPARE(note, state.text(Text::CompareMoved) + QString::number(d.lineA));
        if (d.kind == Difference::Kind::OnlyInB)
            QCOMPARE(note, state.text(Text::CompareInserted));
        if (d.kind == Difference::Kind::OnlyInA)
            QCOMPARE(note, state.text(Text::CompareDeleted));
        // A double-click on a row of the first side opens the editor there.
        QSignalSpy open(&dialog, &CompareDialog::openMapCell);
        // A fresh spy is made for each row, so first() holds this row's signal. Only differences
        // with a line on side A open the editor; an inserted row has lineA 0 and returns false.
        QCOMPARE(dialog.openDifference(r), d.lineA > 0);
        if (d.lineA > 0)
            QCOMPARE(open.first().at(1).toInt(), d.lineA);
    }
}

void TestCompare::rowsLinedUpInCli()
{
    QTemporaryDir dir;
    const QString fa = makeConfig(dir.filePath(QStringLiteral("A")), parGenXml(), sdoXml(twelveRows(), {}));
    const QString fb = makeConfig(dir.filePath(QStringLiteral("B")), parGenXml(), sdoXml(twelveRowsEdited(), {}));
    const CliRun r = runCli({QStringLiteral("diff"), QStringLiteral("--json"), fa, fb});
    // The command ends with code 1 for these differing folders.
    QCOMPARE(r.code, 1);
    const QJsonObject doc = QJsonDocument::fromJson(r.out).object();
    QJsonArray differences;
    // Takes the differences from the last entry of a comparisons array when there is one,
    // otherwise from a top-level differences array, so either JSON layout passes.
    for (const QJsonValue &c : doc.value(QStringLiteral("comparisons")).toArray())
        differences = c.toObject().value(QStringLiteral("differences")).toArray();
    if (differences.isEmpty())
        differences = doc.value(QStringLiteral("differences")).toArray();
    // Tokens are built as kindsOf builds them, so the command line must report the same line pairs
    // as the table test.
    QStringList kinds;
    for (const QJsonValue &v : differences) {
        const QJsonObject o = v.toObject();
        kinds << QStringLiteral("%1:%2>%3").arg(o.value(QStringLiteral("kind")).toString()).arg(o.value(QStringLiteral("lineA")).toInt()).arg(o.value(QStringLiteral("lineB")).toInt());
    }
    kinds.sort();
    QCOMPARE(kinds.join(u' '), QStringLiteral("moved:10>1 onlyInA:6>0 onlyInB:0>5"));
    // The text output: one line a difference, then the verdict.
    const CliRun text = runCli({QStringLiteral("diff"), fa, fb});
    // The text output is checked only for the inserted and moved notes.
    QVERIFY(text.out.contains("row inserted"));
    QVERIFY(text.out.contains("row moved from line 10"));
}

// Compare... offers the other configurations by name; Enter compares with
// the one selected, and a double-click on a map difference opens the
// editor of the active configuration at that cell.
void TestCompare::secondFromListThenEditorAtCell()
{
    test::TempProgram p;
    MainWindow *w = p->mainWindow.get();
    makeConfig(p.dir.filePath(QStringLiteral("PROJECTS/A")), parGenXml(), sdoXml(twelveRows(), {}));
    QList<RowText> changed = twelveRows();
    changed[6].lo = QStringLiteral("9");
    makeConfig(p.dir.filePath(QStringLiteral("PROJECTS/B")), parGenXml(), sdoXml(changed, {}));
    p->state.activateProject(QStringLiteral("A"));
    w->show();

    QStringList offered;
    bool emptyHint = true;
    int editorLine = -1, editorColumn = -1, editorTab = -1;
    int differences = -1;
    // Each modal dialog blocks the call that opened it, so every step is queued before the call
    // that opens the dialog it inspects. This step runs inside the pick dialog, the next inside
    // the compare table, and the last inside the editor. QVERIFY in a lambda only leaves that
    // lambda, so the starting values -1 and true make the final checks fail.
    QTimer::singleShot(0, [&] {
        auto *pick = qobject_cast<ComparePickDialog *>(QApplication::activeModalWidget());
        QVERIFY(pick);
        auto *list = child<QListWidget>(pick, QStringLiteral("ListBox1"));
        for (int i = 0; i < list->count(); ++i)
            offered << list->item(i)->text();
        // The hint label must be hidden while a configuration is offered.
        emptyHint = child<QLabel>(pick, QStringLiteral("L_Empty"))->isVisible();
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<CompareDialog *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            differences = dlg->Grid_Differences->rowCount();
            QTimer::singleShot(0, [&] {
                auto *editor = qobject_cast<AccessMapDialog *>(QApplication::activeModalWidget());
                // editor is copied in because the lambda that found it has returned by the time
                // this 50 ms timer fires. Rejecting the editor and accepting the table unwinds
                // both modal loops.
                QTimer::singleShot(50, [&, editor] {
                    if (editor) {
                        editorTab = child<QTabWidget>(editor, QStringLiteral("PageControl1"))->currentIndex();
                        editorLine = editor->shownGrid()->currentLine();
                        editorColumn = editor->shownGrid()->currentColumn();
                        editor->done(QDialog::Rejected);
                    }
                    dlg->accept();
                });
            });
            QVERIFY(dlg->openDifference(0));
        });
        list->setFocus();
        // Return on the list takes the selected entry, B, and opens the compare table.
        QTest::keyClick(list, Qt::Key_Return);
    });
    // Blocks in the pick dialog; the whole queued chain above runs before it returns.
    w->compareConfiguration();
    QCOMPARE(offered, QStringList{QStringLiteral("B")});
    QVERIFY(!emptyHint);
    QCOMPARE(differences, 1);
    QCOMPARE(editorTab, 0);
    QCOMPARE(editorLine, 7);
    QCOMPARE(editorColumn, 3);
}
