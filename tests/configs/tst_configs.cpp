// Creating and opening configurations: the folder rules, the listing and the
// two dialogs driven through the main window.
#include "ui/app/program.h"
#include "ui/app/mainwindow.h"
#include "core/configuration/manage.h"
#include "core/configuration/list.h"
#include "ui/configs/newconfigurationdialog.h"
#include "ui/configs/openconfigurationdialog.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "programfixture.h"
#include "messageboxscript.h"
#include "testutil.h"

#include <QApplication>
#include <QDirIterator>
#include <QSettings>
#include <QSignalSpy>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <sys/stat.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace ru;
using namespace ru::test;

namespace {

// Every path below `root`, to show that nothing was created anywhere.
QStringList tree(const QString &root)
{
    // Collects full paths rather than names, so two snapshots differ if anything is added, removed
    // or renamed anywhere below `root`, including hidden entries.
    QStringList r;
    // Hidden brings in dot entries, NoDotAndDotDot keeps each folder's "." and ".." out, and
    // Subdirectories makes the walk recursive.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        r << it.next();
    // The iterator's order is not fixed, so sorting lets two snapshots of the same tree compare
    // equal.
    r.sort();
    return r;
}

// The built-in texts, for data tables.
const StringTable &texts()
{
    // Built once on the first call and shared by every later call. Data functions run before any
    // TempProgram exists, so their rows cannot ask a running program for its texts.
    static const StringTable table = [] {
        StringTable t;
        t.reset();
        return t;
    }();
    return table;
}

// Presses `button` of the main window and runs `inside` once the dialog's
// modal loop is up; the dialog is closed afterwards if `inside` did not.
void pressWithDialog(QAbstractButton *button, QDialog *dialog, const std::function<void()> &inside)
{
    // Set only by the timer callback, so the check after the click shows that the press really
    // entered a modal loop.
    bool ran = false;
    // A zero-delay timer fires only when an event loop runs. During the click, that is the
    // dialog's own nested loop. QVERIFY failures inside this lambda leave only the lambda, but
    // QtTest still records them.
    QTimer::singleShot(0, dialog, [&] {
        ran = true;
        QVERIFY(dialog->isVisible());
        inside();
        // Ending with -1 lets the nested loop return, and with it the mouseClick below, when
        // `inside` left the dialog open.
        if (dialog->isVisible())
            dialog->done(-1);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(ran);
}

} // namespace

// QtTest runs the private slots in their declaration order, not the order of the definitions
// below. Each `_data` slot fills the table for the slot of the same name, which then runs once per
// row.
class TestConfigs : public QObject {
    Q_OBJECT
private Q_SLOTS:

    void listingFoldersOnlyIgnoringCase();
    void searchIgnoresCaseOfAtoZ_data();
    void searchIgnoresCaseOfAtoZ();
    void refusedNames_data();
    void refusedNames();
    void duplicateRenameDelete();
    void duplicateKeepsModes();
    void trashMustBeUsersOwnFolder_data();
    void trashMustBeUsersOwnFolder();
    void openOnEnterAndDoubleClick();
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
    // A fresh empty folder, so only the entries made here can be listed.
    QTemporaryDir dir;
    // ".copy*Ab12Cd": a duplicate a crash left half-built, never listed.
    for (const char *d : {"beta", "Alpha", "gamma", "Beta2", "BETA", ".hidden", ".copy*Ab12Cd"})
        QVERIFY(QDir().mkpath(dir.filePath(d)));
    // A plain file beside the folders, which the listing must leave out.
    QVERIFY(writeFile(dir.filePath("aaa.txt"), "x"));
    // The listing contains folders only. The hidden one is included, and the half-built copy and
    // the file are not. Names are sorted ignoring letter case, so "Alpha" comes before "beta".
    // "BETA" comes before "beta" although it was made later, so creation order does not decide
    // ties.
    QCOMPARE(listConfigurations(dir.path()),
             (QStringList{".hidden", "Alpha", "BETA", "beta", "Beta2", "gamma"}));
    // A folder that does not exist gives an empty list rather than an error.
    QVERIFY(listConfigurations(dir.filePath("missing")).isEmpty());
    // The name of a configuration is the last part of its path under the projects folder. An empty
    // path gives an empty name.
    QCOMPARE(configurationNameOf(joinPath("/x/PROJECTS", "Plant 1"), "/x/PROJECTS"), QStringLiteral("Plant 1"));
    QCOMPARE(configurationNameOf(QString(), "/x/PROJECTS"), QString());
}

void TestConfigs::searchIgnoresCaseOfAtoZ_data()
{
    // Each row gives the listed names, the name searched for, and the index expected back, where
    // -1 means not found.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");
    QTest::newRow("exact") << QStringList{"a", "Plant"} << "Plant" << 1;
    QTest::newRow("other case") << QStringList{"a", "Plant"} << "pLANT" << 1;
    // With two entries that differ only in case, the first match wins: index 0, even though the
    // entry at index 1 matches exactly.
    QTest::newRow("first of two") << QStringList{"ABC", "abc"} << "abc" << 0;
    // Only A to Z are folded. An accented capital and its small letter do not match, so the search
    // returns -1.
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
    // searchConfiguration returns the index of the first match in `names`, or -1.
    QCOMPARE(searchConfiguration(names, name), expected);
}

void TestConfigs::refusedNames_data()
{
    // The message of the check, and the line saying why.
    QTest::addColumn<QString>("name");
    // The index of the main message in the program's text table, looked up with `p->state.text`
    // once a program is running.
    QTest::addColumn<int>("message");
    // The reason line expected under the message. Empty means the message stands alone.
    QTest::addColumn<QString>("why");
    const StringTable &s = texts();
    const QString used = s.text(Text::NameUsed);
    const QString character = s.text(Text::NameBadCharacter);
    // Empty input gives its own message and no reason line.
    QTest::newRow("empty") << "" << 107 << QString();
    // The reason names the folder as it is on disk ("Plant"), not as it was typed, so clashes are
    // found ignoring case.
    QTest::newRow("existing folder, other case") << "plant" << 106 << used + "Plant";
    QTest::newRow("existing folder") << "Plant" << 106 << used + "Plant";
    // A file also blocks the name, again ignoring case, and the reason gives the file's real name.
    QTest::newRow("file of that name") << "NOTES.TXT" << 105 << used + "notes.txt";
    QTest::newRow("colon") << "a:b" << 105 << character + "\":\"";
    QTest::newRow("question mark") << "what?" << 105 << character + "\"?\"";
    // "." and ".." are refused as a bad ending, not as a bad character.
    QTest::newRow("dot") << "." << 105 << s.text(Text::NameBadEnd);
    QTest::newRow("dot dot") << ".." << 105 << s.text(Text::NameBadEnd);
    // Any path separator is refused, so a name can never reach outside the projects folder.
    QTest::newRow("parent path") << "../x" << 105 << character + "\"/\"";
    QTest::newRow("absolute path") << "/tmp/x" << 105 << character + "\"/\"";
    QTest::newRow("backslash") << "a\\b" << 105 << character + "\"\\\"";
    // Device names are refused whatever their case or extension. The reason shows the device part
    // in capitals, for example "con" becomes "CON" and "LPT1.txt" becomes "LPT1".
    QTest::newRow("device name") << "con" << 105 << s.text(Text::NameReserved) + "CON";
    QTest::newRow("device name with extension") << "LPT1.txt" << 105 << s.text(Text::NameReserved) + "LPT1";
    QTest::newRow("trailing dot") << "name." << 105 << s.text(Text::NameBadEnd);
    QTest::newRow("trailing blank") << "name " << 105 << s.text(Text::NameBadEnd);
    QTest::newRow("control character") << "a\tb" << 105 << s.text(Text::NameControlCharacter);
    // 256 characters is past the length limit.
    QTest::newRow("too long") << QString(256, u'x') << 105 << s.text(Text::NameTooLong);
}

void TestConfigs::refusedNames()
{
    QFETCH(QString, name);
    QFETCH(int, message);
    QFETCH(QString, why);
    // Installed for the whole test, so every message box shown is recorded instead of blocking on
    // user input.
    const test::MessageBoxScript boxes;
    // The program's files live under "app" in the temporary folder, so the projects folder is
    // app/PROJECTS.
    test::TempProgram p(test::TempProgram::Now, "app");
    // A file inside the existing folder, checked at the end to show that a refused name never
    // overwrote it.
    QVERIFY(writeFile(p.dir.filePath("app/PROJECTS/Plant/keep.txt"), "mine"));
    QVERIFY(writeFile(p.dir.filePath("app/PROJECTS/notes.txt"), "file"));
    // Snapshot taken before the attempt, compared afterwards to show nothing was created.
    const QStringList before = tree(p.dir.path());
    NewConfigurationDialog *d = test::child<NewConfigurationDialog>(p->mainWindow, "FNew_Project");
    pressWithDialog(test::child<PictureButton>(p->mainWindow, "Btn_New"), d, [&] {
        test::child<QLineEdit>(d, "E_New_Proj")->setText(name);
        QTest::mouseClick(test::child<PictureButton>(d, "Btn_OK"), Qt::LeftButton);
        // A refused name keeps the dialog open with the typed text unchanged, so the user can
        // correct it.
        QVERIFY(d->isVisible());
        QCOMPARE(test::child<QLineEdit>(d, "E_New_Proj")->text(), name);
    });
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown().first().kind, MessageBox::Error);
    // The full text is the message alone, or the message, a newline and the reason.
    QCOMPARE(boxes.shown().first().text, why.isEmpty() ? p->state.text(message) : p->state.text(message) + u'\n' + why);
    QCOMPARE(tree(p.dir.path()), before);

    // Duplicate and Rename refuse the same names for the same reasons.
    QVERIFY(QDir().mkpath(p.dir.filePath("app/PROJECTS/Other")));
    OpenConfigurationDialog *o = test::child<OpenConfigurationDialog>(p->mainWindow, "FOpenConf");
    // load() fills the list from disk without showing the dialog, so its methods can be called
    // directly.
    o->load();
    o->findChild<QListWidget *>("ListBox1")->setCurrentRow(o->findConfiguration("Other"));
    // First duplicateSelected, then renameSelected, with the same name.
    for (bool duplicate : {true, false}) {
        boxes.clear();
        const QStringList earlier = tree(p.dir.path());
        // Both methods return false on refusal.
        QVERIFY(!(duplicate ? o->duplicateSelected(name) : o->renameSelected(name)));
        // Exactly one box: the list of all texts holds just the first shown text.
        QCOMPARE(boxes.texts(), QStringList{boxes.shown().value(0).text});
        QCOMPARE(boxes.shown().first().text, why.isEmpty() ? p->state.text(message) : p->state.text(message) + u'\n' + why);
        QCOMPARE(tree(p.dir.path()), earlier);
    }
    boxes.clear();
    // The refusals above left the existing configuration's contents alone.
    QCOMPARE(readFile(p.dir.filePath("app/PROJECTS/Plant/keep.txt")), QByteArray("mine"));
    // No configuration was opened along the way, and the main window still says so.
    QVERIFY(!p->state.hasActiveProject());
    QCOMPARE(test::child<QLabel>(p->mainWindow, "L_Name_Conf")->text(), p->state.text(Text::NoConfigurationOpen));
}

void TestConfigs::enterActsAsOk()
{
    const test::MessageBoxScript boxes;
    test::TempProgram p;
    NewConfigurationDialog *d = test::child<NewConfigurationDialog>(p->mainWindow, "FNew_Project");
    pressWithDialog(test::child<PictureButton>(p->mainWindow, "Btn_New"), d, [&] {
        // Return with an empty field acts as OK. It is refused with the empty-name message, and
        // the dialog stays open.
        QTest::keyClick(test::child<QLineEdit>(d, "E_New_Proj"), Qt::Key_Return);
        QVERIFY(d->isVisible());
        QCOMPARE(boxes.texts(), QStringList{p->state.text(Text::NameEmpty)});
        QTest::keyClicks(test::child<QLineEdit>(d, "E_New_Proj"), "Line 2");
        QTest::keyClick(test::child<QLineEdit>(d, "E_New_Proj"), Qt::Key_Enter);
    });
    QCOMPARE(d->result(), int(QDialog::Accepted));
    // Only the first refusal showed a box, so the successful creation showed none.
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(p->state.activeProject, QStringLiteral("Line 2"));
    // Creating a configuration also creates its bin subfolder.
    QVERIFY(QFileInfo(p.dir.filePath("PROJECTS/Line 2/bin")).isDir());
}

void TestConfigs::createThenReopenAfterRestart()
{
    const test::MessageBoxScript boxes;
    test::TempProgram p;
    {
        MainWindow *w = p->mainWindow.get();
        // Shown, so that focus can be checked inside the dialog, since hidden windows do not take
        // focus.
        w->show();
        NewConfigurationDialog *d = test::child<NewConfigurationDialog>(w, "FNew_Project");
        pressWithDialog(test::child<PictureButton>(w, "Btn_New"), d, [&] {
            QVERIFY(test::child<QLineEdit>(d, "E_New_Proj")->text().isEmpty());
            // The name field has focus when the dialog opens, so typing goes straight into it.
            QCOMPARE(d->focusWidget(), test::child<QLineEdit>(d, "E_New_Proj"));
            QTest::keyClicks(test::child<QLineEdit>(d, "E_New_Proj"), "Plant 7");
            QTest::mouseClick(test::child<PictureButton>(d, "Btn_OK"), Qt::LeftButton);
        });
        QVERIFY(boxes.shown().isEmpty());
        const QString folder = p.dir.filePath("PROJECTS/Plant 7");
        // The new folder holds only an empty bin folder. Its ParGen.xml and sdo.xml are named in
        // the state but not yet written.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"bin"});
        QVERIFY(QDir(folder + "/bin").isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QCOMPARE(test::child<QLabel>(w, "L_Name_Conf")->text(), p->state.text(Text::OpenedConfiguration));
        QCOMPARE(test::child<QLabel>(w, "L_Name_Conf_L2")->text(), QStringLiteral("Plant 7"));
        // Compared as absolute paths, so a relative or differently joined path still matches.
        QCOMPARE(QFileInfo(p->state.parGenFile).absoluteFilePath(), QFileInfo(folder + "/ParGen.xml").absoluteFilePath());
        QCOMPARE(QFileInfo(p->state.accessFile).absoluteFilePath(), QFileInfo(folder + "/sdo.xml").absoluteFilePath());

        // The next showing starts empty again; Cancel changes nothing.
        pressWithDialog(test::child<PictureButton>(w, "Btn_New"), d, [&] {
            QVERIFY(test::child<QLineEdit>(d, "E_New_Proj")->text().isEmpty());
            QTest::keyClicks(test::child<QLineEdit>(d, "E_New_Proj"), "Other");
            QTest::mouseClick(test::child<PictureButton>(d, "Btn_Cancel"), Qt::LeftButton);
        });
        // Cancel leaves the active configuration as it was and creates no folder for the typed
        // name.
        QCOMPARE(p->state.activeProject, QStringLiteral("Plant 7"));
        QVERIFY(!QFileInfo::exists(p.dir.filePath("PROJECTS/Other")));
        // The window is closed before the restart below.
        w->close();
    }
    // A second folder, so the reopened list has two entries and preselection has to find "Plant 7"
    // instead of taking the first.
    QVERIFY(QDir().mkpath(p.dir.filePath("PROJECTS/Alpha")));
    // After the restart, the active configuration is read back from what the first run saved.
    p.restart();
    QCOMPARE(p->state.activeProject, QStringLiteral("Plant 7"));
    OpenConfigurationDialog *o = test::child<OpenConfigurationDialog>(p->mainWindow, "FOpenConf");
    pressWithDialog(test::child<PictureButton>(p->mainWindow, "Btn_Open"), o, [&] {
        QCOMPARE(test::child<QListWidget>(o, "ListBox1")->count(), 2);
        // The active configuration is preselected on opening, and OK keeps it.
        QCOMPARE(test::child<QListWidget>(o, "ListBox1")->currentItem()->text(), QStringLiteral("Plant 7"));
        QTest::mouseClick(test::child<PictureButton>(o, "Btn_OK"), Qt::LeftButton);
    });
    QCOMPARE(p->state.activeProject, QStringLiteral("Plant 7"));
    QCOMPARE(test::child<QLabel>(p->mainWindow, "L_Name_Conf_L2")->text(), QStringLiteral("Plant 7"));
}

void TestConfigs::folderCannotBeCreated()
{
    const test::MessageBoxScript boxes;
    test::TempProgram p;
    // A file where PROJECTS belongs refuses every folder, whoever we run as.
    QVERIFY(QDir(p.dir.filePath("PROJECTS")).removeRecursively());
    QVERIFY(writeFile(p.dir.filePath("PROJECTS"), "not a folder"));
    NewConfigurationDialog *d = test::child<NewConfigurationDialog>(p->mainWindow, "FNew_Project");
    pressWithDialog(test::child<PictureButton>(p->mainWindow, "Btn_New"), d, [&] {
        test::child<QLineEdit>(d, "E_New_Proj")->setText("Plant");
        // Submitted directly instead of through the OK button.
        d->submit();
        QVERIFY(d->isVisible());
    });
    QCOMPARE(boxes.shown().size(), 1);
    const QString msg = boxes.shown().first().text;
    // Message 105, with the folder and the file system's reason under it.
    QVERIFY2(msg.startsWith(p->state.text(Text::NameRefused) + '\n'), qPrintable(msg));
    // The message names the folder that could not be made, in native separators.
    QVERIFY2(msg.contains(QDir::toNativeSeparators(joinPath(p->state.projectsDir, "Plant"))), qPrintable(msg));
    QVERIFY(!p->state.hasActiveProject());
}

void TestConfigs::dialogLayouts()
{
    test::TempProgram p;
    NewConfigurationDialog *n = test::child<NewConfigurationDialog>(p->mainWindow, "FNew_Project");
    // The new-configuration dialog has a fixed size: its minimum and maximum are equal.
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
    OpenConfigurationDialog *o = test::child<OpenConfigurationDialog>(p->mainWindow, "FOpenConf");
    // The open dialog's height includes the extra row returned by kManageRowHeight.
    QCOMPARE(o->size(), QSize(377, 351 + OpenConfigurationDialog::kManageRowHeight));
    QCOMPARE(test::child<QListWidget>(o, "ListBox1")->geometry(), QRect(16, 94, 345, 211));
    o->show();
    // Grown by 123 across (377 to 500) and 69 down (351 to 420), so the list must grow by the same
    // amounts: 345 to 468 and 211 to 280.
    o->resize(500, 420 + OpenConfigurationDialog::kManageRowHeight);
    QCOMPARE(test::child<QListWidget>(o, "ListBox1")->geometry(), QRect(16, 94, 468, 280));
    // Cancel's left edge is expected at 500 - 16 - 110 = 374, and its top at 34 above the bottom
    // edge, so it keeps its place against the lower right corner.
    QCOMPARE(test::child<PictureButton>(o, "Btn_Cancel")->mapTo(o, QPoint()), QPoint(500 - 16 - 110, 420 + OpenConfigurationDialog::kManageRowHeight - 40 + 6));
    // OK sits just left of Cancel: its x plus 110 plus 8 gives Cancel's x.
    QCOMPARE(test::child<PictureButton>(o, "Btn_OK")->mapTo(o, QPoint()).x() + 110 + 8, test::child<PictureButton>(o, "Btn_Cancel")->mapTo(o, QPoint()).x());
    QCOMPARE(test::child<QListWidget>(o, "ListBox1")->toolTip(), QStringLiteral("Select from this list the configuration to open"));
    // Hidden again so the later tests' modal showings start from a closed dialog.
    o->hide();
}

void TestConfigs::preselection()
{
    test::TempProgram p;
    OpenConfigurationDialog *o = test::child<OpenConfigurationDialog>(p->mainWindow, "FOpenConf");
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
    p->state.activateProject("PLANT");
    o->load();
    QCOMPARE(test::child<QListWidget>(o, "ListBox1")->currentItem()->text(), QStringLiteral("Plant"));
    QCOMPARE(o->selectedName(), QStringLiteral("Plant"));
    // findConfiguration also ignores case: "ZETA" is row 2, and an unlisted name gives -1.
    QCOMPARE(o->findConfiguration("ZETA"), 2);
    QCOMPARE(o->findConfiguration("beta"), -1);
    // Active but deleted meanwhile: the first listed.
    QVERIFY(QDir(p.dir.filePath("PROJECTS/Plant")).removeRecursively());
    // The active name no longer has a folder, so the selection falls back to row 0.
    o->load();
    QCOMPARE(test::child<QListWidget>(o, "ListBox1")->count(), 2);
    QCOMPARE(o->selectedName(), QStringLiteral("alpha"));
}

void TestConfigs::openPicksClickedEntry()
{
    const test::MessageBoxScript boxes;
    // Started later, so the folders below exist before the program starts.
    test::TempProgram p(test::TempProgram::Later);
    for (const char *d : {"A", "B", "C"})
        QVERIFY(QDir().mkpath(p.dir.filePath(QStringLiteral("PROJECTS/") + d)));
    p.start();
    p->state.activateProject("A");
    OpenConfigurationDialog *o = test::child<OpenConfigurationDialog>(p->mainWindow, "FOpenConf");
    // Clicks the center of an item's rectangle on the list's viewport, which is the widget that
    // receives mouse input for the items.
    auto clickRow = [o](int row) {
        QListWidgetItem *item = test::child<QListWidget>(o, "ListBox1")->item(row);
        QTest::mouseClick(test::child<QListWidget>(o, "ListBox1")->viewport(), Qt::LeftButton, {}, test::child<QListWidget>(o, "ListBox1")->visualItemRect(item).center());
    };
    // Click and Cancel: nothing changes; the next showing preselects again.
    pressWithDialog(test::child<PictureButton>(p->mainWindow, "Btn_Open"), o, [&] {
        clickRow(2);
        // A click changes the selection at once, before OK or Cancel.
        QCOMPARE(o->selectedName(), QStringLiteral("C"));
        QTest::mouseClick(test::child<PictureButton>(o, "Btn_Cancel"), Qt::LeftButton);
    });
    QCOMPARE(p->state.activeProject, QStringLiteral("A"));
    pressWithDialog(test::child<PictureButton>(p->mainWindow, "Btn_Open"), o, [&] {
        // After the Cancel, the next showing preselects the active "A" again, not the "C" clicked
        // last time.
        QCOMPARE(o->selectedName(), QStringLiteral("A"));
        clickRow(1);
        QTest::mouseClick(test::child<PictureButton>(o, "Btn_OK"), Qt::LeftButton);
    });
    QCOMPARE(p->state.activeProject, QStringLiteral("B"));
    // Opening sets the configuration's folder and its ParGen.xml from the projects folder and the
    // chosen name.
    QCOMPARE(p->state.projectDir, joinPath(p->state.projectsDir, "B"));
    QCOMPARE(p->state.parGenFile, joinPath(joinPath(p->state.projectsDir, "B"), "ParGen.xml"));
    QCOMPARE(test::child<QLabel>(p->mainWindow, "L_Name_Conf_L2")->text(), QStringLiteral("B"));
    QVERIFY(boxes.shown().isEmpty());
}

void TestConfigs::openOnEmptyList()
{
    const test::MessageBoxScript boxes;
    test::TempProgram p;
    OpenConfigurationDialog *o = test::child<OpenConfigurationDialog>(p->mainWindow, "FOpenConf");
    // OK on an empty list still closes the dialog accepted.
    pressWithDialog(test::child<PictureButton>(p->mainWindow, "Btn_Open"), o, [&] { QTest::mouseClick(test::child<PictureButton>(o, "Btn_OK"), Qt::LeftButton); });
    QCOMPARE(o->result(), int(QDialog::Accepted));
    // Nothing is opened, and both labels of the main window keep their no-configuration texts.
    QVERIFY(!p->state.hasActiveProject());
    QCOMPARE(test::child<QLabel>(p->mainWindow, "L_Name_Conf")->text(), p->state.text(Text::NoConfigurationOpen));
    QCOMPARE(test::child<QLabel>(p->mainWindow, "L_Name_Conf_L2")->text(), p->state.text(Text::UseStep1ToOpen));
    // A step that needs a configuration then refuses with a message.
    QTest::mouseClick(test::child<PictureButton>(p->mainWindow, "Btn_Prm_Gen"), Qt::LeftButton);
    QCOMPARE(boxes.texts(), QStringList{p->state.text(Text::ProjectNotValid)});
}

// A configuration folder that is a link (restored from an archive) is
// listed as such and opened, so saved through, only when the user says so;
// one whose name is not UTF-8 is named, not offered.
void TestConfigs::openLinkedOrUnreachableFolders()
{
    const test::MessageBoxScript boxes;
    test::TempProgram p(test::TempProgram::Later);
    QTemporaryDir elsewhere;
    QVERIFY(QDir().mkpath(p.dir.filePath("PROJECTS/Plain")));
    QVERIFY(QFile::link(elsewhere.path(), p.dir.filePath("PROJECTS/Linked")));
    // Raw bytes, so the name keeps a byte that is not valid UTF-8 on its own, which QString could
    // not carry.
    const QByteArray bad = QFile::encodeName(p.dir.filePath("PROJECTS")) + "/Bad\xe9";
    // Made with mkdir directly because the name cannot go through a QString path.
    QCOMPARE(::mkdir(bad.constData(), 0755), 0);
    const auto removeBad = qScopeGuard([&] { ::rmdir(bad.constData()); }); // QTemporaryDir goes by texts
    p.start();
    OpenConfigurationDialog *o = test::child<OpenConfigurationDialog>(p->mainWindow, "FOpenConf");
    QListWidget *list = test::child<QListWidget>(o, "ListBox1");
    o->load();
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    // On failure, prints the items actually listed, joined by '|'.
    QVERIFY2(list->count() == 3, qPrintable(items.join(u'|')));
    // The link is listed under its name with " (link)" added, and it sorts first.
    QCOMPARE(list->item(0)->text(), QStringLiteral("Linked (link)"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("Plain"));
    // The unreadable name is shown with its byte written out and a reason.
    QCOMPARE(list->item(2)->text(), QStringLiteral("Bad\\xE9: the name is not valid UTF-8"));
    // No flags, so the entry cannot be selected or opened.
    QCOMPARE(list->item(2)->flags(), Qt::NoItemFlags);
    // selectedName() gives the bare folder name, without the " (link)" suffix shown in the list.
    QCOMPARE(o->selectedName(), QStringLiteral("Linked"));

    // Answers No and then Yes to the single question that opening the link asks.
    for (const bool yes : {false, true}) {
        boxes.clear();
        boxes.answer({yes});
        pressWithDialog(test::child<PictureButton>(p->mainWindow, "Btn_Open"), o, [&] {
            QTest::mouseClick(test::child<PictureButton>(o, "Btn_OK"), Qt::LeftButton);
        });
        const QStringList shown = boxes.texts();
        QCOMPARE(shown.size(), 1);
        // The question names both the link's path under the projects folder and the folder it
        // points to.
        QVERIFY2(shown[0].startsWith("The configuration folder " + p->state.projectsDir + "/Linked is a symbolic link to "
                                     + elsewhere.path()),
                 qPrintable(shown[0]));
        // No leaves nothing open, and Yes opens the link under its own name.
        QCOMPARE(p->state.activeProject, yes ? QStringLiteral("Linked") : QString());
    }
}

void TestConfigs::languageChange()
{
    const test::MessageBoxScript boxes;
    test::TempProgram p(test::TempProgram::Later);
    // A language file whose STR lines replace the built-in texts of the same numbers, including
    // 107, the empty-name message used in refusedNames.
    QVERIFY(writeFile(p.dir.filePath("LANGUAGE/Italiano.lng"),
                      "STR100 = Nuova\nSTR102 = Nome\nSTR200 = Apri\nSTR205 = Scegli\nSTR107 = Nome vuoto\n"));
    p.start();
    p->state.languageName = "Italiano";
    // loadLanguage returns the name to keep, which is stored back into the state.
    p->state.languageName = p->state.loadLanguage(p->state.languageName);
    NewConfigurationDialog *n = test::child<NewConfigurationDialog>(p->mainWindow, "FNew_Project");
    // The dialogs take the new texts without being reopened.
    QCOMPARE(n->windowTitle(), QStringLiteral("Nuova"));
    QCOMPARE(test::child<QLabel>(n, "Label1")->text(), QStringLiteral("Nome"));
    QCOMPARE(test::child<OpenConfigurationDialog>(p->mainWindow, "FOpenConf")->windowTitle(), QStringLiteral("Apri"));
    QCOMPARE(test::child<QListWidget>(test::child<OpenConfigurationDialog>(p->mainWindow, "FOpenConf"), "ListBox1")->toolTip(), QStringLiteral("Scegli"));
    // Submitting the empty field shows the message in the loaded language.
    n->submit();
    QCOMPARE(boxes.texts(), QStringList{"Nome vuoto"});
}

void TestConfigs::duplicateRenameDelete()
{
    const test::MessageBoxScript boxes;
    test::TempProgram p(test::TempProgram::Later, "app");
    // The trash of the desktop, inside the test's folder.
    qputenv("XDG_DATA_HOME", p.dir.filePath("data").toLocal8Bit());
    QVERIFY(QDir().mkpath(p.dir.filePath("data")));
    // The program's own folder under "app", which holds PROJECTS.
    const QString base = p.path();
    QVERIFY(writeFile(base + "/PROJECTS/Line 1/ParGen.xml", "<Par_Gen/>"));
    QVERIFY(writeFile(base + "/PROJECTS/Line 1/sdo.xml", "<sdo/>"));
    QVERIFY(writeFile(base + "/PROJECTS/Line 1/bin/bank.bin", "bank"));
    // A log that must not be carried into a duplicate.
    QVERIFY(writeFile(base + "/PROJECTS/Line 1/bin/update.log", "another device"));
    p.start();
    p->state.activateProject("Line 1");
    OpenConfigurationDialog *o = test::child<OpenConfigurationDialog>(p->mainWindow, "FOpenConf");
    auto *list = test::child<QListWidget>(o, "ListBox1");
    o->load();
    QCOMPARE(list->count(), 1);
    // Each entry names its last change.
    QVERIFY(list->item(0)->toolTip().contains(p->state.text(Text::ConfigurationLastChange)));

    // Duplicate: every file but the update log, the copy selected.
    QVERIFY(o->duplicateSelected("Line 2"));
    QCOMPARE(readFile(base + "/PROJECTS/Line 2/ParGen.xml"), QByteArray("<Par_Gen/>"));
    QCOMPARE(readFile(base + "/PROJECTS/Line 2/bin/bank.bin"), QByteArray("bank"));
    QVERIFY(!QFileInfo::exists(base + "/PROJECTS/Line 2/bin/update.log"));
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Line 2"));
    QCOMPARE(QDir(base + "/PROJECTS").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"Line 1", "Line 2"}));
    // A link inside is refused and nothing of the copy stays.
    QVERIFY(QFile::link(base + "/PROJECTS/Line 1/sdo.xml", base + "/PROJECTS/Line 2/link.xml"));
    QVERIFY(!o->duplicateSelected("Line 3"));
    // The message names the offending entry.
    QVERIFY(boxes.texts().value(0).contains("link.xml"));
    QCOMPARE(QDir(base + "/PROJECTS").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"Line 1", "Line 2"}));
    // Removed so that the next check meets only the pipe.
    QFile::remove(base + "/PROJECTS/Line 2/link.xml");
    // So is a pipe, which would block a reader.
    QVERIFY(::mkfifo(QFile::encodeName(base + "/PROJECTS/Line 2/bin/pipe").constData(), 0600) == 0);
    boxes.clear();
    QVERIFY(!o->duplicateSelected("Line 3"));
    QVERIFY(boxes.texts().value(0).contains("pipe"));
    QCOMPARE(QDir(base + "/PROJECTS").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"Line 1", "Line 2"}));
    QFile::remove(base + "/PROJECTS/Line 2/bin/pipe");
    boxes.clear();

    // Rename of the active configuration: it stays active under its new
    // name, and the settings remember that name.
    list->setCurrentRow(o->findConfiguration("Line 1"));
    // Counts the signal for a rename of the active configuration.
    QSignalSpy renamed(o, &OpenConfigurationDialog::activeConfigurationRenamed);
    // The rename updates the active name, the ParGen.xml path, the main window's label and the
    // saved settings.
    QVERIFY(o->renameSelected("Line A"));
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(p->state.activeProject, QStringLiteral("Line A"));
    QCOMPARE(p->state.parGenFile, base + "/PROJECTS/Line A/ParGen.xml");
    QCOMPARE(test::child<QLabel>(p->mainWindow, "L_Name_Conf_L2")->text(), QStringLiteral("Line A"));
    QVERIFY(readFile(p->state.settingsFile()).contains("Line A"));
    // Letter case alone may change.
    QVERIFY(o->renameSelected("LINE A"));
    QCOMPARE(p->state.activeProject, QStringLiteral("LINE A"));
    // Onto another configuration's name: refused, nothing replaced, even an
    // empty folder.
    QVERIFY(QDir().mkpath(base + "/PROJECTS/Empty"));
    // "empty" matches the existing "Empty" ignoring case, so the rename is refused even though
    // that folder is empty.
    QVERIFY(!o->renameSelected("empty"));
    QVERIFY(QFileInfo(base + "/PROJECTS/LINE A/ParGen.xml").isFile());
    boxes.clear();

    // Delete: the active one is refused with its name.
    QVERIFY(!o->deleteSelected());
    QCOMPARE(boxes.texts(), QStringList{p->state.text(Text::ConfigurationDeleteActive) + "LINE A"});
    boxes.clear();
    // Another one: asked first naming it; No keeps it.
    list->setCurrentRow(o->findConfiguration("Line 2"));
    // Sets the answer for the confirmation question.
    boxes.answer(false);
    QVERIFY(!o->deleteSelected());
    QCOMPARE(boxes.texts(), QStringList{p->state.text(Text::ConfigurationDeleteQuestion) + "Line 2"});
    QVERIFY(QFileInfo(base + "/PROJECTS/Line 2").isDir());
    // Yes: into the trash, whole.
    boxes.answer(true);
    QVERIFY(o->deleteSelected());
    QVERIFY(!QFileInfo::exists(base + "/PROJECTS/Line 2"));
    QCOMPARE(readFile(p.dir.filePath("data/Trash/files/Line 2/bin/bank.bin")), QByteArray("bank"));
    // The dialog's own list is updated after the delete.
    QCOMPARE(o->configurations, (QStringList{"Empty", "LINE A"}));
    qunsetenv("XDG_DATA_HOME");
}

void TestConfigs::duplicateKeepsModes()
{
    QTemporaryDir dir;
    const QString projects = dir.filePath("PROJECTS");
    QVERIFY(writeFile(projects + "/A/ParGen.xml", "<Par_Gen/>"));
    QVERIFY(writeFile(projects + "/A/sdo.xml", "<sdo/>"));
    QVERIFY(writeFile(projects + "/A/bin/bank.bin", "bank"));
    const auto modeOf = [](const QString &path) {
        // lstat, so a link would be measured itself and not its target.
        struct stat st {};
        // Keeps the permission, setuid, setgid and sticky bits. A missing path gives -1.
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    QVERIFY(::chmod(QFile::encodeName(projects + "/A/sdo.xml").constData(), 0600) == 0);
    QVERIFY(::chmod(QFile::encodeName(projects + "/A/ParGen.xml").constData(), 0640) == 0);
    QVERIFY(::chmod(QFile::encodeName(projects + "/A/bin").constData(), 0700) == 0);
    // The folder's mode is set after its files have been written.
    QVERIFY(::chmod(QFile::encodeName(projects + "/A").constData(), 0750) == 0);
    QVERIFY(duplicateConfiguration(projects, "A", "B").ok());
    // The empty entry compares the copied folder itself.
    for (const char *entry : {"", "/sdo.xml", "/ParGen.xml", "/bin", "/bin/bank.bin"})
        QCOMPARE(modeOf(projects + "/B" + entry), modeOf(projects + "/A" + entry));
    // Shows that the copy exists and carries 0600, not a default mode.
    QCOMPARE(modeOf(projects + "/B/sdo.xml"), 0600);
}

void TestConfigs::trashMustBeUsersOwnFolder_data()
{
    QTest::addColumn<QString>("trash"); // what stands where the trash belongs
    // 0 means success. Any other value is the FaultKind expected.
    QTest::addColumn<int>("fault");
    QTest::newRow("missing: made") << "missing" << 0;
    QTest::newRow("a folder of its own") << "folder" << 0;
    QTest::newRow("a regular file") << "file" << int(FaultKind::TrashNotFolder);
    // The trash itself as a link, versus its files folder as a link in the next row.
    QTest::newRow("a link to a folder") << "link" << int(FaultKind::TrashIsLink);
    QTest::newRow("files is a link") << "files link" << int(FaultKind::TrashIsLink);
    QTest::newRow("another user's folder") << "foreign" << int(FaultKind::TrashNotOwn);
}

void TestConfigs::trashMustBeUsersOwnFolder()
{
    QFETCH(QString, trash);
    QFETCH(int, fault);
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    const QString projects = dir.filePath("PROJECTS");
    QVERIFY(QDir().mkpath(data));
    QVERIFY(QDir().mkpath(dir.filePath("elsewhere")));
    QVERIFY(writeFile(projects + "/Line 1/sdo.xml", "<sdo/>"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    // Unsets the variable on every exit from the test, including failures and the skip.
    auto restore = qScopeGuard([] { qunsetenv("XDG_DATA_HOME"); });
    const QString place = data + "/Trash";
    // These three cases need a real trash folder with info beside the link or ownership under
    // test.
    if (trash == "folder" || trash == "files link" || trash == "foreign")
        QVERIFY(QDir().mkpath(place + "/info"));
    if (trash == "file")
        QVERIFY(writeFile(place, "not a folder"));
    if (trash == "link")
        QVERIFY(QFile::link(dir.filePath("elsewhere"), place));
    if (trash == "files link")
        QVERIFY(QFile::link(dir.filePath("elsewhere"), place + "/files"));
    if (trash == "foreign") {
        // Only root can give a folder to another user, so this row is skipped otherwise.
        if (::geteuid() != 0)
            QSKIP("needs root to give the trash to another user");
        QVERIFY(::chown(QFile::encodeName(place).constData(), 65534, 65534) == 0);
    }
    const ManageResult r = trashConfiguration(projects, "Line 1");
    if (fault == 0) {
        QVERIFY(r.ok());
        QVERIFY(!QFileInfo::exists(projects + "/Line 1"));
        QCOMPARE(readFile(place + "/files/Line 1/sdo.xml"), QByteArray("<sdo/>"));
        const QByteArray info = readFile(place + "/info/Line 1.trashinfo");
        QVERIFY2(info.startsWith("[Trash Info]\nPath=" + QUrl::toPercentEncoding(projects + "/Line 1", "/") + "\n"),
                 info.constData());
        // A second of the same name goes beside it.
        QVERIFY(writeFile(projects + "/Line 1/sdo.xml", "<second/>"));
        QVERIFY(trashConfiguration(projects, "Line 1").ok());
        QCOMPARE(readFile(place + "/files/Line 1.2/sdo.xml"), QByteArray("<second/>"));
        QVERIFY(QFileInfo(place + "/info/Line 1.2.trashinfo").isFile());
        return;
    }
    QVERIFY(r.fault);
    QCOMPARE(int(r.fault->kind), fault);
    // The fault's first detail is the offending path: the trash folder, or its files folder for
    // the files-link row.
    QCOMPARE(r.fault->details.value(0), place + (trash == "files link" ? "/files" : ""));
    // Left where it was, nothing put elsewhere.
    QCOMPARE(readFile(projects + "/Line 1/sdo.xml"), QByteArray("<sdo/>"));
    // Nothing was written through the link into the folder it points to.
    QCOMPARE(QDir(dir.filePath("elsewhere")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{});
}

void TestConfigs::openOnEnterAndDoubleClick()
{
    test::TempProgram p;
    OpenConfigurationDialog *o = test::child<OpenConfigurationDialog>(p->mainWindow, "FOpenConf");
    // The empty list says how to make one.
    pressWithDialog(test::child<PictureButton>(p->mainWindow, "Btn_Open"), o, [&] {
        // With no configurations, the dialog shows a label saying how to make one.
        QVERIFY(test::child<QLabel>(o, "L_Empty")->isVisible());
        QCOMPARE(test::child<QLabel>(o, "L_Empty")->text(), p->state.text(Text::ConfigurationListEmpty));
    });
    for (const char *d : {"alpha", "beta"})
        QVERIFY(QDir().mkpath(p.dir.filePath(QStringLiteral("PROJECTS/") + d)));
    // Enter on the list opens the selected entry.
    pressWithDialog(test::child<PictureButton>(p->mainWindow, "Btn_Open"), o, [&] {
        QVERIFY(!test::child<QLabel>(o, "L_Empty")->isVisible());
        auto *list = test::child<QListWidget>(o, "ListBox1");
        list->setFocus();
        // Nothing is active, so row 0 ("alpha") starts selected, and Down moves to "beta".
        QTest::keyClick(list, Qt::Key_Down);
        // Return on the list opens the selected entry and closes the dialog.
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(!o->isVisible());
    });
    QCOMPARE(p->state.activeProject, QStringLiteral("beta"));
    // A double-click opens the entry clicked.
    pressWithDialog(test::child<PictureButton>(p->mainWindow, "Btn_Open"), o, [&] {
        auto *list = test::child<QListWidget>(o, "ListBox1");
        const QPoint at = list->visualItemRect(list->item(0)).center();
        // As a mouse sends it: press and release, then the double-click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(!o->isVisible());
    });
    QCOMPARE(p->state.activeProject, QStringLiteral("alpha"));
}

// Builds the application object, then runs every test slot of the class.
QTEST_MAIN(TestConfigs)
#include "tst_configs.moc"
