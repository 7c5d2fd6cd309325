// The program as main() builds it: the main window alone at start, every
// other window made when its button first asks for it, in the language then
// in force, and kept for the next time.
#include "configfixture.h"
#include "messageboxscript.h"
#include "testutil.h"

#include "cli/moduleloader.h"
#include "core/app/appstate.h"
#include "ui/app/mainwindow.h"
#include "ui/app/program.h"
#include "ui/kit/everywindow.h"
#include "ui/kit/look.h"
#include "ui/options/optionsdialog.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ru;

namespace {

// A program as the user starts it, with configuration "Line 1" open.
struct FirstUseProgram {
    FirstUseProgram()
    {
        const QString folder = dir.filePath(QStringLiteral("PROJECTS/Line 1"));
        test::writeFile(folder + QStringLiteral("/ParGen.xml"), test::parGenXml());
        test::writeFile(folder + QStringLiteral("/sdo.xml"), test::sdoXml());
        program = std::make_unique<Program>(dir.path(), QString(), Program::Windows::OnFirstUse);
        program->state.activateProject(QStringLiteral("Line 1"));
        program->mainWindow->showActiveConfiguration();
    }
    MainWindow *window() const { return program->mainWindow.get(); }
    // Clicks a button of the main window and closes the window it opens.
    QWidget *openWith(const char *button)
    {
        QPointer<QWidget> opened;
        QTimer::singleShot(0, window(), [&opened] {
            opened = QApplication::activeModalWidget();
            if (auto *d = qobject_cast<QDialog *>(opened.data()))
                d->reject();
        });
        test::child<QAbstractButton>(window(), QString::fromLatin1(button))->click();
        return opened;
    }

    QTemporaryDir dir;
    std::unique_ptr<Program> program;
};

} // namespace

class TestFirstUse : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nothingBuiltAtStart();
    void windowOnFirstUse_data();
    void windowOnFirstUse();
    void laterWindowsSpeakTheLanguage();
    void moduleFaultsSpeakTheLanguage();
    void mnemonicsFollowRetranslation();
    void workAfterFirstPaint();
    void deviceLibrariesComeWithTheirModule();
};

void TestFirstUse::nothingBuiltAtStart()
{
    FirstUseProgram p;
    QVERIFY(p.window()->findChildren<QDialog *>().isEmpty());
    QCOMPARE(p.window()->size(), QSize(694, 396));
    // Built on request, as a test or the first click would build them.
    p.window()->createWindows();
    for (const char *name : {"FNew_Project", "FOpenConf", "FAbout", "FSoftOptions", "FParGen", "FBoot",
                             "FDNetS_ModBusS_Set_Access"})
        QCOMPARE(p.window()->findChildren<QDialog *>(QString::fromLatin1(name)).size(), 1);
}

void TestFirstUse::windowOnFirstUse_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("window");
    QTest::newRow("new") << "Btn_New" << "FNew_Project";
    QTest::newRow("open") << "Btn_Open" << "FOpenConf";
    QTest::newRow("about") << "Btn_Info" << "FAbout";
    QTest::newRow("options") << "Btn_Opz" << "FSoftOptions";
    QTest::newRow("communication") << "Btn_Prm_Gen" << "FParGen";
    QTest::newRow("access map") << "Btn_Set_Access" << "FDNetS_ModBusS_Set_Access";
}

void TestFirstUse::windowOnFirstUse()
{
    QFETCH(QString, button);
    QFETCH(QString, window);
    test::MessageBoxScript boxes;
    FirstUseProgram p;
    p.window()->show();
    QWidget *first = p.openWith(qPrintable(button));
    QVERIFY2(first, "no window opened");
    QCOMPARE(first->objectName(), window);
    QCOMPARE(first->parentWidget(), p.window());
    // The one window of its kind, the others still unbuilt.
    QCOMPARE(p.window()->findChildren<QDialog *>().size(), 1);
    QCOMPARE(p.openWith(qPrintable(button)), first);
    QCOMPARE(p.window()->findChildren<QDialog *>().size(), 1);
    QVERIFY(boxes.texts().isEmpty());
}

void TestFirstUse::laterWindowsSpeakTheLanguage()
{
    FirstUseProgram p;
    test::writeFile(p.dir.filePath(QStringLiteral("LANGUAGE/Italiano.lng")),
                    "\xEF\xBB\xBFSTR522 = Informazioni\nSTR300 = Opzioni\n");
    AppState &s = p.program->state;
    s.languageName = s.loadLanguage(QStringLiteral("Italiano"));
    QWidget *about = p.openWith("Btn_Info");
    QVERIFY(about);
    QCOMPARE(about->windowTitle(), QStringLiteral("Informazioni"));
    // A window built earlier follows a later change.
    s.languageName = s.loadLanguage(QStringLiteral("English"));
    QCOMPARE(about->windowTitle(), QStringLiteral("About..."));
    QCOMPARE(p.openWith("Btn_Opz")->windowTitle(), QStringLiteral("Software Options"));
}

void TestFirstUse::moduleFaultsSpeakTheLanguage()
{
    FirstUseProgram p;
    test::writeFile(p.dir.filePath(QStringLiteral("LANGUAGE/Italiano.lng")),
                    "\xEF\xBB\xBFSTR571 = A %1 manca il %2, cercato in: %3\n");
    AppState &s = p.program->state;
    s.languageName = s.loadLanguage(QStringLiteral("Italiano"));
    const cli::ModuleKind kind{"ru40517-absent.so", "entry", QStringLiteral("Chi"), QStringLiteral("modulo"), &s.texts};
    QString error;
    QVERIFY(!cli::loadModuleEntry(kind, error));
    QVERIFY2(error.startsWith(QStringLiteral("A Chi manca il ru40517-absent.so, cercato in: ")), qPrintable(error));
}

void TestFirstUse::mnemonicsFollowRetranslation()
{
    // The options window changes the language while it is open; built
    // after the program, it must still get its new texts before the keys
    // are given out.
    FirstUseProgram p;
    test::writeFile(p.dir.filePath(QStringLiteral("LANGUAGE/Zulu.lng")), "\xEF\xBB\xBFSTR312 = Zeta\n");
    auto *options = qobject_cast<OptionsDialog *>(p.openWith("Btn_Opz"));
    QVERIFY(options);
    options->show();
    auto *ok = test::child<QAbstractButton>(options, "Btn_OK");
    QCOMPARE(ok->shortcut(), QKeySequence(Qt::ALT | Qt::Key_O));
    AppState &s = p.program->state;
    s.languageName = s.loadLanguage(QStringLiteral("Zulu"));
    QCOMPARE(ok->text(), QStringLiteral("Zeta"));
    QCOMPARE(ok->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Z));
    options->hide();
}

void TestFirstUse::workAfterFirstPaint()
{
    FirstUseProgram p;
    int done = 0;
    p.window()->afterFirstPaint([&done] { ++done; });
    QTest::qWait(20);
    QCOMPARE(done, 0); // not shown, never painted
    p.window()->show();
    QTRY_COMPARE(done, 1);
    // Once painted, later work runs on the next turn of the event loop.
    p.window()->afterFirstPaint([&done] { done += 10; });
    QCOMPARE(done, 1);
    QTRY_COMPARE(done, 11);
    p.window()->update();
    QTest::qWait(20);
    QCOMPARE(done, 11);
}

// The program starts without the network, serial and print libraries; the
// module that brings them finds every other symbol it needs in the program.
// The dynamic loader's own trace binds every symbol without running either.
void TestFirstUse::deviceLibrariesComeWithTheirModule()
{
    const auto trace = [](const QString &preload) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
        env.insert(QStringLiteral("LD_WARN"), QStringLiteral("yes"));
        env.insert(QStringLiteral("LD_BIND_NOW"), QStringLiteral("yes"));
        if (!preload.isEmpty())
            env.insert(QStringLiteral("LD_PRELOAD"), preload);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(test::binDir() + QStringLiteral("/ru40517"), QStringList());
        p.waitForFinished(10000);
        return p.readAll();
    };
    const QByteArray withModule = trace(test::binDir() + QStringLiteral("/ru40517-devices.so"));
    QVERIFY2(withModule.contains("libQt6Network"), withModule.constData());
    QVERIFY2(!withModule.contains("undefined symbol"), withModule.constData());
#ifdef RU_SANITIZED
    QSKIP("the sanitizers' type checks name the device classes' type information, which links them in");
#endif
    const QByteArray alone = trace(QString());
    QVERIFY2(alone.contains("libQt6Widgets"), alone.constData());
    for (const char *lib : {"libQt6Network", "libQt6SerialPort", "libQt6PrintSupport"})
        QVERIFY2(!alone.contains(lib), lib);
}

QTEST_MAIN(TestFirstUse)
#include "tst_firstuse.moc"
