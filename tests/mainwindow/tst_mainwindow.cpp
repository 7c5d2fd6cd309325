/*
 * Tests of the configurator's main window: its fixed layout and texts, the labels tied to the
 * active configuration, the error given by buttons that need a configuration, retranslation,
 * settings written on close, language files that are pipes or devices, and tab order. Each test
 * builds its own program in a temporary folder with test::TempProgram; in Later mode a test places
 * files first and then calls start(). MessageBoxScript collects the boxes the program shows, so a
 * test can check their kind and text.
 */
#include "core/app/appstate.h"
#include "ui/app/program.h"
#include "core/app/settings.h"
#include "ui/app/mainwindow.h"
#include "ui/kit/look.h"
#include "hostilefiles.h"
#include "ui/kit/messagebox.h"
#include "core/options/languages.h"
#include "ui/options/optionsdialog.h"
#include "programfixture.h"
#include "messageboxscript.h"
#include "testutil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace ru;

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layout();
    void tabFollowsTheEye_data();
    void tabFollowsTheEye();
    void labelsFollowActiveConfiguration();
    void guardWithoutConfiguration_data();
    void guardWithoutConfiguration();
    void languageChange();
    void closeWritesSettings();
    void closeWithUnwritableSettings();
    void hostileReadFiles_data();
    void hostileReadFiles();
};

void TestMainWindow::layout()
{
    test::TempProgram p;
    MainWindow *w = p->mainWindow.get();
    QCOMPARE(w->size(), QSize(694, 396));
    // Equal minimum and maximum sizes pin the window at 694 by 396.
    QCOMPARE(w->minimumSize(), w->maximumSize()); // cannot be resized
    QCOMPARE(w->windowTitle(), QStringLiteral("Zorvik - Configurator RU40517 - DeviceNet Slave / Modbus Slave "));
    QCOMPARE(test::child<QLabel>(w, "L_SW_Code")->text(), QStringLiteral("RU40517"));
    QCOMPARE(test::child<QLabel>(w, "L_SW_Desc")->text(), QStringLiteral("DeviceNet Slave / Modbus Slave - Converter"));
    QCOMPARE(test::child<PictureButton>(w, "Btn_New")->geometry(), QRect(80, 112, 170, 36));
    QCOMPARE(test::child<PictureButton>(w, "Btn_CreateBinSer")->geometry(), QRect(258, 244, 170, 36));
    QCOMPARE(test::child<PictureButton>(w, "Btn_Close")->geometry(), QRect(632, 8, 50, 50));
    QCOMPARE(test::child<QLabel>(w, "L_Step_4")->pos(), QPoint(16, 260));
    QCOMPARE(test::child<QLabel>(w, "L_Zorvik")->pos(), QPoint(565, 260));
    QCOMPARE(test::child<PictureButton>(w, "Btn_New")->text(), QStringLiteral("New Configuration"));
    QCOMPARE(test::child<PictureButton>(w, "Btn_New")->toolTip(), QStringLiteral("Create a new configuration for the device"));
    QCOMPARE(test::child<PictureButton>(w, "Btn_Info")->toolTip(), QStringLiteral("Information"));
    // Info carries only a tooltip and no text, while Set Access below has text and no tooltip.
    QVERIFY(test::child<PictureButton>(w, "Btn_Info")->text().isEmpty());
    QCOMPARE(test::child<PictureButton>(w, "Btn_Set_Access")->text(), QStringLiteral("Set Access"));
    QVERIFY(test::child<PictureButton>(w, "Btn_Set_Access")->toolTip().isEmpty());
    // At start the update label is hidden and its timer is idle; the interval of 60000 ms is one
    // minute.
    QVERIFY(!test::child<QLabel>(w, "LL_Update")->isVisibleTo(w));
    QVERIFY(!test::child<QTimer>(w, "Timer_Update")->isActive());
    QCOMPARE(test::child<QTimer>(w, "Timer_Update")->interval(), 60000);
    QCOMPARE(w->palette().color(QPalette::Window), QColor(248, 247, 237));
    QCOMPARE(w->font().family(), QStringLiteral("Verdana"));
}

void TestMainWindow::labelsFollowActiveConfiguration()
{
    test::TempProgram p;
    {
        MainWindow *w = p->mainWindow.get();
        QCOMPARE(test::child<QLabel>(w, "L_Name_Conf")->text(), QStringLiteral("None Configuration Opened "));
        QCOMPARE(test::child<QLabel>(w, "L_Name_Conf_L2")->text(), QStringLiteral("Use Step1 to open or create new configuration"));
        // The name holds entity text, so a label that read it as rich text would show "Pump <1>",
        // which is narrower than the name as typed.
        p->state.activeProject = "Pump &lt;1&gt;";
        QVERIFY(QDir().mkpath(p.dir.filePath("PROJECTS/Pump &lt;1&gt;")));
        // The inner block ends here, so the pointer w cannot outlive the window that restart()
        // replaces.
        w->close();
    }
    // A new program over the same folder; the name comes back only because closing the old window
    // wrote it to the settings.
    p.restart();
    MainWindow *w = p->mainWindow.get();
    QCOMPARE(test::child<QLabel>(w, "L_Name_Conf")->text(), QStringLiteral("Opened Configuration of the Converter : "));
    QCOMPARE(test::child<QLabel>(w, "L_Name_Conf_L2")->text(), QStringLiteral("Pump &lt;1&gt;"));
    // Shown as typed: the label is as wide as the name, not as "Pump <1>".
    QVERIFY(test::child<QLabel>(w, "L_Name_Conf_L2")->width() >= test::child<QLabel>(w, "L_Name_Conf_L2")->fontMetrics().horizontalAdvance("Pump &lt;1&gt;"));
    QVERIFY(p->state.hasActiveProject());
}

// Each row names a main-window button that needs an open configuration.
void TestMainWindow::guardWithoutConfiguration_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Set Communication") << "Btn_Prm_Gen";
    QTest::newRow("Set Access") << "Btn_Set_Access";
    QTest::newRow("Update Device UDP") << "Btn_CreateBin";
    QTest::newRow("Update Device Ser") << "Btn_CreateBinSer";
    QTest::newRow("Compare") << "Btn_Compare";
    QTest::newRow("Print sheet") << "Btn_Print_Sheet";
    QTest::newRow("Monitor") << "Btn_Monitor";
}

// With no configuration, a click must give exactly one error box and no other effect: no modal
// window, no new top-level window and no Devizizi_Dizeze.xml in the program folder.
void TestMainWindow::guardWithoutConfiguration()
{
    QFETCH(QString, button);
    const test::MessageBoxScript boxes;
    test::TempProgram p;
    MainWindow *w = p->mainWindow.get();
    w->show();
    auto *b = w->findChild<QAbstractButton *>(button);
    QVERIFY(b);
    // Counting top-level widgets before the click also catches a window that opens without being
    // modal.
    const auto before = QApplication::topLevelWidgets().size();
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown().first().kind, MessageBox::Error);
    QCOMPARE(boxes.shown().first().text, QStringLiteral("Error! Project not Valid"));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(QApplication::topLevelWidgets().size(), before);
    QVERIFY(!QFileInfo::exists(p.dir.filePath("Devizizi_Dizeze.xml")));
}

void TestMainWindow::languageChange()
{
    test::TempProgram p(test::TempProgram::Later);
    // This file has no byte-order mark. The label must show STR9 without the \xB6 bytes around it,
    // keeping the space before the second one.
    QVERIFY(test::writeFile(p.dir.filePath("LANGUAGE/Italiano.lng"),
                            "STR0 = Inizio\nSTR9 = \xB6Nessuna Configurazione \xB6\nSTR15 = Nuova\nSTR28 = Crea\n"));
    // The language file is in place before start() because the test uses Later mode.
    p.start();
    MainWindow *w = p->mainWindow.get();
    const QString caption = w->windowTitle();
    p->state.languageName = "Italiano";
    // loadLanguage returns the name it actually used, and that name is stored back. The labels are
    // checked with no turn of the event loop, so the new texts reach the window during this call.
    p->state.languageName = p->state.loadLanguage(p->state.languageName);
    QCOMPARE(test::child<QLabel>(w, "L_Begin")->text(), QStringLiteral("Inizio"));
    QCOMPARE(test::child<QLabel>(w, "L_Name_Conf")->text(), QStringLiteral("Nessuna Configurazione "));
    QCOMPARE(test::child<PictureButton>(w, "Btn_New")->text(), QStringLiteral("Nuova"));
    QCOMPARE(test::child<PictureButton>(w, "Btn_New")->toolTip(), QStringLiteral("Crea"));
    // The caption, code, description and Set Access text keep their texts after the change.
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(test::child<QLabel>(w, "L_SW_Code")->text(), QStringLiteral("RU40517"));
    QCOMPARE(test::child<QLabel>(w, "L_SW_Desc")->text(), QStringLiteral("DeviceNet Slave / Modbus Slave - Converter"));
    QCOMPARE(test::child<PictureButton>(w, "Btn_Set_Access")->text(), QStringLiteral("Set Access"));
}

void TestMainWindow::closeWritesSettings()
{
    const test::MessageBoxScript boxes;
    test::TempProgram p;
    p->state.lastIpAddress = "10.9.8.7";
    p->mainWindow->show();
    // A click on the close button must both hide the window and write Vardelon.xml. Reading that
    // file into a fresh AppState shows the value survived.
    QTest::mouseClick(test::child<PictureButton>(p->mainWindow, "Btn_Close"), Qt::LeftButton);
    QVERIFY(!p->mainWindow->isVisible());
    AppState back;
    QVERIFY(readSettings(back, p.dir.filePath("Vardelon.xml")));
    QCOMPARE(back.lastIpAddress, QStringLiteral("10.9.8.7"));
    QVERIFY(boxes.shown().isEmpty());
}

void TestMainWindow::closeWithUnwritableSettings()
{
    const test::MessageBoxScript boxes;
    test::TempProgram p;
    // A folder where the file belongs makes the write fail whoever we run as.
    QVERIFY(QDir().mkpath(p.dir.filePath("Vardelon.xml")));
    p->mainWindow->show();
    p->mainWindow->close();
    QVERIFY(!p->mainWindow->isVisible());
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown().first().kind, MessageBox::Error);
    QVERIFY(boxes.shown().first().text.contains("Vardelon.xml"));
}

void TestMainWindow::hostileReadFiles_data()
{
    QTest::addColumn<QString>("file"); // below LANGUAGE
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("language");  // named by the settings
    QTest::addColumn<QString>("newButton"); // caption of Btn_New once started
    QTest::addColumn<bool>("flagOfA");      // the slot of language A shows a picture
    const std::pair<const char *, test::Hostile> kinds[] = {{"pipe", test::Hostile::Fifo},
                                                            {"dev zero", test::Hostile::DevZero}};
    for (const auto &k : kinds) {
        const int kind = int(k.second);
        // Row names join the case and the kind, for example "English.lng, pipe".
        const auto row = [&](const char *what) -> QTestData & {
            return QTest::newRow(QByteArray(what) + ", " + k.first);
        };
        // The chosen language unreadable: English.lng applies.
        row("active language") << "Italiano.lng" << kind << "Italiano"
                               << "New (English.lng)" << true;
        // English.lng itself unreadable: the built-in texts.
        row("English.lng") << "English.lng" << kind << "English"
                           << "New Configuration" << true;
        // Own flag unreadable: the default flag; default flag unreadable too:
        // no picture.
        row("own flag") << "A.bmp" << kind << "English"
                        << "New (English.lng)" << true;
        // A.bmp is never written, so language A always falls back to the default flag; only this
        // row makes that flag unreadable too, and only here does A show no picture.
        row("default flag") << "DefaultFlag.bmp" << kind << "English"
                            << "New (English.lng)" << false;
    }
}

// A pipe or a device in place of a file the program reads at start or in the
// options dialog is refused at once; the program starts all the same.
void TestMainWindow::hostileReadFiles()
{
    QFETCH(QString, file);
    QFETCH(int, kind);
    QFETCH(QString, language);
    QFETCH(QString, newButton);
    QFETCH(bool, flagOfA);
    test::TempProgram p(test::TempProgram::Later);
    const QString lang = p.dir.filePath("LANGUAGE/");
    // Each file is written unless it is the one this row makes hostile, so no name is both regular
    // and hostile.
    const auto regular = [&](const QString &name, const QByteArray &content) {
        if (name != file)
            QVERIFY(test::writeFile(lang + name, content));
    };
    regular("English.lng", "STR15 = New (English.lng)\n");
    regular("Italiano.lng", "STR15 = Nuova\n");
    regular("A.lng", "STR15 = A\n");
    QImage green(8, 8, QImage::Format_RGB32);
    green.fill(Qt::green);
    // The default flag is a plain green image, so its pixel can be recognised later.
    if (file != "DefaultFlag.bmp")
        QVERIFY(green.save(lang + "DefaultFlag.bmp", "BMP"));
    QVERIFY(test::plantHostile(lang + file, test::Hostile(kind)));
    AppState settings;
    settings.languageName = language;
    // The settings file names the language that start() will load.
    QVERIFY(writeSettings(settings, p.dir.filePath("Vardelon.xml")));

    // The guard covers the planted path; readerWaited() tells whether anything blocked reading it.
    test::FifoGuard guard({lang + file});
    QElapsedTimer clock;
    clock.start();
    p.start();
    OptionsDialog *d = test::child<OptionsDialog>(p->mainWindow, "FSoftOptions");
    d->show();
    // The time covers both start() and showing the options dialog. A blocking open of the pipe, or
    // an endless read of the zero device, would push it past the 1000 ms limit.
    const qint64 took = clock.elapsed();
    QVERIFY2(!guard.readerWaited(), "a reader waited on the pipe");
    QVERIFY2(took < 1000, qPrintable(QStringLiteral("took %1 ms").arg(took)));

    QCOMPARE(test::child<PictureButton>(p->mainWindow, "Btn_New")->text(), newButton);
    // When Italiano.lng cannot be read, the program falls back to English; in every other row it
    // keeps the language the settings named.
    QCOMPARE(p->state.languageName, file == "Italiano.lng" ? QStringLiteral("English") : language);
    // Only regular language files are offered; English is, for its
    // built-in texts.
    QCOMPARE(d->languageFiles.contains(file), file == "English.lng");
    QVERIFY(d->languageFiles.contains("A.lng"));
    // The index counts from zero while the slot labels count from one, so index 0 maps to L_L1 and
    // I_L1.
    const int a = int(d->languageFiles.indexOf("A.lng"));
    QCOMPARE(test::child<QLabel>(d, QStringLiteral("L_L%1").arg((a) + 1))->text(), QStringLiteral("A"));
    QCOMPARE(test::child<QLabel>(d, QStringLiteral("I_L%1").arg((a) + 1))->isVisibleTo(d), flagOfA);
    if (flagOfA)
        QCOMPARE(QColor(test::child<QLabel>(d, QStringLiteral("I_L%1").arg((a) + 1))->pixmap().toImage().pixel(0, 0)), QColor(Qt::green));
    d->reject();
}

void TestMainWindow::tabFollowsTheEye_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("order");
    // The last entry repeats the first, so the walk must wrap round. The loop presses Tab once
    // fewer than the list length: 13 times for the main window.
    QTest::newRow("main") << "FVodedoruzFirmWare"
                          << QStringList{"Btn_New", "Btn_Open", "Btn_Prm_Gen", "Btn_Compare", "Btn_Monitor", "Btn_Set_Access",
                                         "Btn_Print_Sheet", "Btn_Try_Map", "Btn_CreateBin", "Btn_CreateBinSer", "Btn_Info",
                                         "Btn_Opz", "Btn_Close", "Btn_New"};
    QTest::newRow("new configuration") << "FNew_Project" << QStringList{"E_New_Proj", "Btn_OK", "Btn_Cancel", "E_New_Proj"};
    QTest::newRow("open configuration")
        << "FOpenConf" << QStringList{"ListBox1", "Btn_Duplicate", "Btn_Rename", "Btn_Delete", "Btn_OK", "Btn_Cancel", "ListBox1"};
}

// Tab walks each window in reading order, from where the keyboard starts,
// and comes round to the start again.
void TestMainWindow::tabFollowsTheEye()
{
    QFETCH(QString, window);
    QFETCH(QStringList, order);
    test::TempProgram p(test::TempProgram::Later);
    QVERIFY(QDir().mkpath(p.dir.filePath("PROJECTS/Plant")));
    p.start();
    MainWindow *main = p->mainWindow.get();
    main->show();
    // The main window is matched by its own object name, and any other window is looked up among
    // its children.
    QWidget *w = window == main->objectName() ? main : main->findChild<QWidget *>(window);
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // The first entry is whatever holds focus once the window is active, or an empty name if
    // nothing does.
    QStringList seen{QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString()};
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    QCOMPARE(seen, order);
    w->hide();
}

// QTEST_MAIN creates the QApplication and runs each private slot, feeding the rows from its _data
// slot.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
