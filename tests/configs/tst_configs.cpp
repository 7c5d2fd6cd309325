// Creating and opening configurations: the folder rules, the listing and the
// two dialogs driven through the main window.
#include "ui/app/program.h"
#include "ui/app/mainwindow.h"
#include "core/configs/configs.h"
#include "ui/configs/newconfigurationdialog.h"
#include "ui/configs/openconfigurationdialog.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "programfixture.h"
#include "testutil.h"

#include <QApplication>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace ru;
using namespace ru::test;

namespace {

// Every path below `root`, to show that nothing was created anywhere.
QStringList tree(const QString &root)
{
    QStringList r;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        r << it.next();
    r.sort();
    return r;
}

// Presses `button` of the main window and runs `inside` once the dialog's
// modal loop is up; the dialog is closed afterwards if `inside` did not.
void pressWithDialog(QAbstractButton *button, QDialog *dialog, const std::function<void()> &inside)
{
    bool ran = false;
    QTimer::singleShot(0, dialog, [&] {
        ran = true;
        QVERIFY(dialog->isVisible());
        inside();
        if (dialog->isVisible())
            dialog->done(-1);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(ran);
}

} // namespace

class TestConfigs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { MessageBox::setTestMode(true); }
    void cleanup() { MessageBox::setTestMode(false); }

    void listingFoldersOnlyIgnoringCase();
    void searchIgnoresCaseOfAtoZ_data();
    void searchIgnoresCaseOfAtoZ();
    void refusedNames_data();
    void refusedNames();
    void enterActsAsOk();
    void createThenReopenAfterRestart();
    void folderCannotBeCreated();
    void dialogLayouts();
    void preselection();
    void openPicksClickedEntry();
    void openOnEmptyList();
    void openLinkedOrUnreachableFolders();
    void languageChange();
};

void TestConfigs::listingFoldersOnlyIgnoringCase()
{
    QTemporaryDir dir;
    for (const char *d : {"beta", "Alpha", "gamma", "Beta2", "BETA", ".hidden"})
        QVERIFY(QDir().mkpath(dir.filePath(d)));
    QVERIFY(writeFile(dir.filePath("aaa.txt"), "x"));
    QCOMPARE(listConfigurations(dir.path()),
             (QStringList{".hidden", "Alpha", "BETA", "beta", "Beta2", "gamma"}));
    QVERIFY(listConfigurations(dir.filePath("missing")).isEmpty());
    QCOMPARE(configurationNameOf(joinPath("/x/PROJECTS", "Plant 1"), "/x/PROJECTS"), QStringLiteral("Plant 1"));
    QCOMPARE(configurationNameOf(QString(), "/x/PROJECTS"), QString());
}

void TestConfigs::searchIgnoresCaseOfAtoZ_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");
    QTest::newRow("exact") << QStringList{"a", "Plant"} << "Plant" << 1;
    QTest::newRow("other case") << QStringList{"a", "Plant"} << "pLANT" << 1;
    QTest::newRow("first of two") << QStringList{"ABC", "abc"} << "abc" << 0;
    QTest::newRow("accented letters keep their case") << QStringList{QString::fromUtf8("É")} << QString::fromUtf8("é")
                                                      << -1;
    QTest::newRow("empty name") << QStringList{"a"} << "" << -1;
    QTest::newRow("empty list") << QStringList{} << "a" << -1;
}

void TestConfigs::searchIgnoresCaseOfAtoZ()
{
    QFETCH(QStringList, names);
    QFETCH(QString, name);
    QFETCH(int, expected);
    QCOMPARE(searchConfiguration(names, name), expected);
}

void TestConfigs::refusedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("message");
    QTest::newRow("empty") << "" << 107;
    QTest::newRow("existing folder, other case") << "plant" << 106;
    QTest::newRow("existing folder") << "Plant" << 106;
    QTest::newRow("file of that name") << "NOTES.TXT" << 105;
    QTest::newRow("colon") << "a:b" << 105;
    QTest::newRow("question mark") << "what?" << 105;
    QTest::newRow("dot") << "." << 105;
    QTest::newRow("dot dot") << ".." << 105;
    QTest::newRow("parent path") << "../x" << 105;
    QTest::newRow("absolute path") << "/tmp/x" << 105;
    QTest::newRow("backslash") << "a\\b" << 105;
    QTest::newRow("device name") << "con" << 105;
    QTest::newRow("device name with extension") << "LPT1.txt" << 105;
    QTest::newRow("trailing dot") << "name." << 105;
    QTest::newRow("trailing blank") << "name " << 105;
    QTest::newRow("control character") << "a\tb" << 105;
}

void TestConfigs::refusedNames()
{
    QFETCH(QString, name);
    QFETCH(int, message);
    QTemporaryDir dir;
    const QString base = dir.filePath("app");
    Program p(base);
    QVERIFY(writeFile(dir.filePath("app/PROJECTS/Plant/keep.txt"), "mine"));
    QVERIFY(writeFile(dir.filePath("app/PROJECTS/notes.txt"), "file"));
    const QStringList before = tree(dir.path());
    NewConfigurationDialog *d = test::child<NewConfigurationDialog>(p.mainWindow, "FNew_Project");
    pressWithDialog(test::child<PictureButton>(p.mainWindow, "Btn_New"), d, [&] {
        test::child<QLineEdit>(d, "E_New_Proj")->setText(name);
        QTest::mouseClick(test::child<PictureButton>(d, "Btn_OK"), Qt::LeftButton);
        QVERIFY(d->isVisible());
        QCOMPARE(test::child<QLineEdit>(d, "E_New_Proj")->text(), name);
    });
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().kind, MessageBox::Error);
    QCOMPARE(MessageBox::shown().first().text, p.state.text(message));
    QCOMPARE(tree(dir.path()), before);
    QCOMPARE(readFile(dir.filePath("app/PROJECTS/Plant/keep.txt")), QByteArray("mine"));
    QVERIFY(!p.state.hasActiveProject());
    QCOMPARE(test::child<QLabel>(p.mainWindow, "L_Name_Conf")->text(), p.state.text(Text::NoConfigurationOpen));
}

void TestConfigs::enterActsAsOk()
{
    test::TempProgram p;
    NewConfigurationDialog *d = test::child<NewConfigurationDialog>(p.mainWindow, "FNew_Project");
    pressWithDialog(test::child<PictureButton>(p.mainWindow, "Btn_New"), d, [&] {
        QTest::keyClick(test::child<QLineEdit>(d, "E_New_Proj"), Qt::Key_Return);
        QVERIFY(d->isVisible());
        QCOMPARE(MessageBox::shownTexts(), QStringList{p.state.text(Text::NameEmpty)});
        QTest::keyClicks(test::child<QLineEdit>(d, "E_New_Proj"), "Line 2");
        QTest::keyClick(test::child<QLineEdit>(d, "E_New_Proj"), Qt::Key_Enter);
    });
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(p.state.activeProject, QStringLiteral("Line 2"));
    QVERIFY(QFileInfo(p.dir.filePath("PROJECTS/Line 2/bin")).isDir());
}

void TestConfigs::createThenReopenAfterRestart()
{
    QTemporaryDir dir;
    {
        Program p(dir.path());
        MainWindow *w = p.mainWindow.get();
        w->show();
        NewConfigurationDialog *d = test::child<NewConfigurationDialog>(w, "FNew_Project");
        pressWithDialog(test::child<PictureButton>(w, "Btn_New"), d, [&] {
            QVERIFY(test::child<QLineEdit>(d, "E_New_Proj")->text().isEmpty());
            QCOMPARE(d->focusWidget(), test::child<QLineEdit>(d, "E_New_Proj"));
            QTest::keyClicks(test::child<QLineEdit>(d, "E_New_Proj"), "Plant 7");
            QTest::mouseClick(test::child<PictureButton>(d, "Btn_OK"), Qt::LeftButton);
        });
        QVERIFY(MessageBox::shown().isEmpty());
        const QString folder = dir.filePath("PROJECTS/Plant 7");
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"bin"});
        QVERIFY(QDir(folder + "/bin").isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QCOMPARE(test::child<QLabel>(w, "L_Name_Conf")->text(), p.state.text(Text::OpenedConfiguration));
        QCOMPARE(test::child<QLabel>(w, "L_Name_Conf_L2")->text(), QStringLiteral("Plant 7"));
        QCOMPARE(QFileInfo(p.state.parGenFile).absoluteFilePath(), QFileInfo(folder + "/ParGen.xml").absoluteFilePath());
        QCOMPARE(QFileInfo(p.state.accessFile).absoluteFilePath(), QFileInfo(folder + "/sdo.xml").absoluteFilePath());

        // The next showing starts empty again; Cancel changes nothing.
        pressWithDialog(test::child<PictureButton>(w, "Btn_New"), d, [&] {
            QVERIFY(test::child<QLineEdit>(d, "E_New_Proj")->text().isEmpty());
            QTest::keyClicks(test::child<QLineEdit>(d, "E_New_Proj"), "Other");
            QTest::mouseClick(test::child<PictureButton>(d, "Btn_Cancel"), Qt::LeftButton);
        });
        QCOMPARE(p.state.activeProject, QStringLiteral("Plant 7"));
        QVERIFY(!QFileInfo::exists(dir.filePath("PROJECTS/Other")));
        w->close();
    }
    QVERIFY(QDir().mkpath(dir.filePath("PROJECTS/Alpha")));
    Program p(dir.path());
    QCOMPARE(p.state.activeProject, QStringLiteral("Plant 7"));
    OpenConfigurationDialog *o = test::child<OpenConfigurationDialog>(p.mainWindow, "FOpenConf");
    pressWithDialog(test::child<PictureButton>(p.mainWindow, "Btn_Open"), o, [&] {
        QCOMPARE(test::child<QListWidget>(o, "ListBox1")->count(), 2);
        QCOMPARE(test::child<QListWidget>(o, "ListBox1")->currentItem()->text(), QStringLiteral("Plant 7"));
        QTest::mouseClick(test::child<PictureButton>(o, "Btn_OK"), Qt::LeftButton);
    });
    QCOMPARE(p.state.activeProject, QStringLiteral("Plant 7"));
    QCOMPARE(test::child<QLabel>(p.mainWindow, "L_Name_Conf_L2")->text(), QStringLiteral("Plant 7"));
}

void TestConfigs::folderCannotBeCreated()
{
    test::TempProgram p;
    // A file where PROJECTS belongs refuses every folder, whoever we run as.
    QVERIFY(QDir(p.dir.filePath("PROJECTS")).removeRecursively());
    QVERIFY(writeFile(p.dir.filePath("PROJECTS"), "not a folder"));
    NewConfigurationDialog *d = test::child<NewConfigurationDialog>(p.mainWindow, "FNew_Project");
    pressWithDialog(test::child<PictureButton>(p.mainWindow, "Btn_New"), d, [&] {
        test::child<QLineEdit>(d, "E_New_Proj")->setText("Plant");
        d->submit();
        QVERIFY(d->isVisible());
    });
    QCOMPARE(MessageBox::shown().size(), 1);
    const QString msg = MessageBox::shown().first().text;
    // Message 105, with the folder and the file system's reason under it.
    QVERIFY2(msg.startsWith(p.state.text(Text::NameRefused) + '\n'), qPrintable(msg));
    QVERIFY2(msg.contains(QDir::toNativeSeparators(joinPath(p.state.projectsDir, "Plant"))), qPrintable(msg));
    QVERIFY(!p.state.hasActiveProject());
}

void TestConfigs::dialogLayouts()
{
    test::TempProgram p;
    NewConfigurationDialog *n = test::child<NewConfigurationDialog>(p.mainWindow, "FNew_Project");
    QCOMPARE(n->size(), QSize(331, 162));
    QCOMPARE(n->minimumSize(), n->maximumSize());
    QCOMPARE(test::child<QLineEdit>(n, "E_New_Proj")->geometry(), QRect(16, 94, 297, 21));
    QCOMPARE(test::child<PictureButton>(n, "Btn_OK")->mapTo(n, QPoint()), QPoint(85, 128));
    QCOMPARE(test::child<PictureButton>(n, "Btn_Cancel")->mapTo(n, QPoint()), QPoint(203, 128));
    QCOMPARE(n->windowTitle(), QStringLiteral("Create New Configuration"));
    QCOMPARE(test::child<QLabel>(n, "L_SW_Code")->text(), QStringLiteral("RU40517"));
    QCOMPARE(test::child<QLineEdit>(n, "E_New_Proj")->toolTip(), QStringLiteral("Insert here the name of new configuration"));
    QCOMPARE(n->palette().color(QPalette::Window), kBackground);

    // The open dialog grows with its window: list and buttons follow the edges.
    OpenConfigurationDialog *o = test::child<OpenConfigurationDialog>(p.mainWindow, "FOpenConf");
    QCOMPARE(o->size(), QSize(377, 351));
    QCOMPARE(test::child<QListWidget>(o, "ListBox1")->geometry(), QRect(16, 94, 345, 211));
    o->show();
    o->resize(500, 420);
    QCOMPARE(test::child<QListWidget>(o, "ListBox1")->geometry(), QRect(16, 94, 468, 280));
    QCOMPARE(test::child<PictureButton>(o, "Btn_Cancel")->mapTo(o, QPoint()), QPoint(500 - 16 - 110, 420 - 40 + 6));
    QCOMPARE(test::child<PictureButton>(o, "Btn_OK")->mapTo(o, QPoint()).x() + 110 + 8, test::child<PictureButton>(o, "Btn_Cancel")->mapTo(o, QPoint()).x());
    QCOMPARE(test::child<QListWidget>(o, "ListBox1")->toolTip(), QStringLiteral("Select from this list the configuration to open"));
    o->hide();
}

void TestConfigs::preselection()
{
    test::TempProgram p;
    OpenConfigurationDialog *o = test::child<OpenConfigurationDialog>(p.mainWindow, "FOpenConf");
    // Empty list: nothing selected, nothing handed back.
    o->load();
    QCOMPARE(test::child<QListWidget>(o, "ListBox1")->count(), 0);
    QVERIFY(o->selectedName().isEmpty());

    for (const char *d : {"zeta", "Plant", "alpha"})
        QVERIFY(QDir().mkpath(p.dir.filePath(QStringLiteral("PROJECTS/") + d)));
    // None active: the first listed.
    o->load();
    QCOMPARE(test::child<QListWidget>(o, "ListBox1")->currentRow(), 0);
    QCOMPARE(o->selectedName(), QStringLiteral("alpha"));
    // Active under another case of its letters: still found.
    p.state.activateProject("PLANT");
    o->load();
    QCOMPARE(test::child<QListWidget>(o, "ListBox1")->currentItem()->text(), QStringLiteral("Plant"));
    QCOMPARE(o->selectedName(), QStringLiteral("Plant"));
    QCOMPARE(o->findConfiguration("ZETA"), 2);
    QCOMPARE(o->findConfiguration("beta"), -1);
    // Active but deleted meanwhile: the first listed.
    QVERIFY(QDir(p.dir.filePath("PROJECTS/Plant")).removeRecursively());
    o->load();
    QCOMPARE(test::child<QListWidget>(o, "ListBox1")->count(), 2);
    QCOMPARE(o->selectedName(), QStringLiteral("alpha"));
}

void TestConfigs::openPicksClickedEntry()
{
    QTemporaryDir dir;
    for (const char *d : {"A", "B", "C"})
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("PROJECTS/") + d)));
    Program p(dir.path());
    p.state.activateProject("A");
    OpenConfigurationDialog *o = test::child<OpenConfigurationDialog>(p.mainWindow, "FOpenConf");
    auto clickRow = [o](int row) {
        QListWidgetItem *item = test::child<QListWidget>(o, "ListBox1")->item(row);
        QTest::mouseClick(test::child<QListWidget>(o, "ListBox1")->viewport(), Qt::LeftButton, {}, test::child<QListWidget>(o, "ListBox1")->visualItemRect(item).center());
    };
    // Click and Cancel: nothing changes; the next showing preselects again.
    pressWithDialog(test::child<PictureButton>(p.mainWindow, "Btn_Open"), o, [&] {
        clickRow(2);
        QCOMPARE(o->selectedName(), QStringLiteral("C"));
        QTest::mouseClick(test::child<PictureButton>(o, "Btn_Cancel"), Qt::LeftButton);
    });
    QCOMPARE(p.state.activeProject, QStringLiteral("A"));
    pressWithDialog(test::child<PictureButton>(p.mainWindow, "Btn_Open"), o, [&] {
        QCOMPARE(o->selectedName(), QStringLiteral("A"));
        clickRow(1);
        QTest::mouseClick(test::child<PictureButton>(o, "Btn_OK"), Qt::LeftButton);
    });
    QCOMPARE(p.state.activeProject, QStringLiteral("B"));
    QCOMPARE(p.state.projectDir, joinPath(p.state.projectsDir, "B"));
    QCOMPARE(p.state.parGenFile, joinPath(joinPath(p.state.projectsDir, "B"), "ParGen.xml"));
    QCOMPARE(test::child<QLabel>(p.mainWindow, "L_Name_Conf_L2")->text(), QStringLiteral("B"));
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestConfigs::openOnEmptyList()
{
    test::TempProgram p;
    OpenConfigurationDialog *o = test::child<OpenConfigurationDialog>(p.mainWindow, "FOpenConf");
    pressWithDialog(test::child<PictureButton>(p.mainWindow, "Btn_Open"), o, [&] { QTest::mouseClick(test::child<PictureButton>(o, "Btn_OK"), Qt::LeftButton); });
    QCOMPARE(o->result(), int(QDialog::Accepted));
    QVERIFY(!p.state.hasActiveProject());
    QCOMPARE(test::child<QLabel>(p.mainWindow, "L_Name_Conf")->text(), p.state.text(Text::NoConfigurationOpen));
    QCOMPARE(test::child<QLabel>(p.mainWindow, "L_Name_Conf_L2")->text(), p.state.text(Text::UseStep1ToOpen));
    QTest::mouseClick(test::child<PictureButton>(p.mainWindow, "Btn_Prm_Gen"), Qt::LeftButton);
    QCOMPARE(MessageBox::shownTexts(), QStringList{p.state.text(Text::ProjectNotValid)});
}

// A configuration folder that is a link (restored from an archive) is
// listed as such and opened, so saved through, only when the user says so;
// one whose name is not UTF-8 is named, not offered.
void TestConfigs::openLinkedOrUnreachableFolders()
{
    QTemporaryDir dir, elsewhere;
    QVERIFY(QDir().mkpath(dir.filePath("PROJECTS/Plain")));
    QVERIFY(QFile::link(elsewhere.path(), dir.filePath("PROJECTS/Linked")));
    const QByteArray bad = QFile::encodeName(dir.filePath("PROJECTS")) + "/Bad\xe9";
    QCOMPARE(::mkdir(bad.constData(), 0755), 0);
    const auto removeBad = qScopeGuard([&] { ::rmdir(bad.constData()); }); // QTemporaryDir goes by texts
    Program p(dir.path());
    OpenConfigurationDialog *o = test::child<OpenConfigurationDialog>(p.mainWindow, "FOpenConf");
    QListWidget *list = test::child<QListWidget>(o, "ListBox1");
    o->load();
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    QVERIFY2(list->count() == 3, qPrintable(items.join(u'|')));
    QCOMPARE(list->item(0)->text(), QStringLiteral("Linked (link)"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("Plain"));
    QCOMPARE(list->item(2)->text(), QStringLiteral("Bad\\xE9: the name is not valid UTF-8"));
    QCOMPARE(list->item(2)->flags(), Qt::NoItemFlags);
    QCOMPARE(o->selectedName(), QStringLiteral("Linked"));

    for (const bool yes : {false, true}) {
        MessageBox::clearShown();
        MessageBox::setNextAnswers({yes});
        pressWithDialog(test::child<PictureButton>(p.mainWindow, "Btn_Open"), o, [&] {
            QTest::mouseClick(test::child<PictureButton>(o, "Btn_OK"), Qt::LeftButton);
        });
        const QStringList shown = MessageBox::shownTexts();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith("The configuration folder " + p.state.projectsDir + "/Linked is a symbolic link to "
                                     + elsewhere.path()),
                 qPrintable(shown[0]));
        QCOMPARE(p.state.activeProject, yes ? QStringLiteral("Linked") : QString());
    }
}

void TestConfigs::languageChange()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("LANGUAGE/Italiano.lng"),
                      "STR100 = Nuova\nSTR102 = Nome\nSTR200 = Apri\nSTR205 = Scegli\nSTR107 = Nome vuoto\n"));
    Program p(dir.path());
    p.state.languageName = "Italiano";
    p.state.languageName = p.state.loadLanguage(p.state.languageName);
    NewConfigurationDialog *n = test::child<NewConfigurationDialog>(p.mainWindow, "FNew_Project");
    QCOMPARE(n->windowTitle(), QStringLiteral("Nuova"));
    QCOMPARE(test::child<QLabel>(n, "Label1")->text(), QStringLiteral("Nome"));
    QCOMPARE(test::child<OpenConfigurationDialog>(p.mainWindow, "FOpenConf")->windowTitle(), QStringLiteral("Apri"));
    QCOMPARE(test::child<QListWidget>(test::child<OpenConfigurationDialog>(p.mainWindow, "FOpenConf"), "ListBox1")->toolTip(), QStringLiteral("Scegli"));
    n->submit();
    QCOMPARE(MessageBox::shownTexts(), QStringList{"Nome vuoto"});
}

QTEST_MAIN(TestConfigs)
#include "tst_configs.moc"
