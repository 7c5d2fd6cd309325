// The options dialog, the about box and their place in the main window.
#include "core/app/appstate.h"
#include "core/app/maker.h"
#include "ui/kit/qttranslations.h"
#include "ui/app/program.h"
#include "core/app/settings.h"
#include "ui/app/mainwindow.h"
#include "ui/configs/newconfigurationdialog.h"
#include "ui/compare/comparedialog.h"
#include "core/lang/stringtable.h"
#include "httpfixture.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "ui/options/aboutdialog.h"
#include "ui/options/optionsdialog.h"
#include "device/versioncheck.h"
#include "programfixture.h"
#include "messageboxscript.h"
#include "testutil.h"

#include <QMessageBox>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QTabBar>
#include <QDesktopServices>
#include <QImage>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace ru;
using ru::test::HttpFixture;

namespace {

// Stands in for the web browser: links are recorded, nothing is started.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Links in the order QDesktopServices handed them over; init clears it, so each test function
    // and data row sees only the links it caused.
    QList<QUrl> opened;
public Q_SLOTS:
    // setUrlHandler finds this slot by its name "open" and a QUrl argument, so both must stay as
    // they are; the link is only appended, nothing is launched.
    void open(const QUrl &url) { opened << url; }
};

// The LANGUAGE folder inside the temporary program folder, where the options dialog looks for
// language files and flag pictures.
QString languageDir(const QTemporaryDir &dir)
{
    return dir.filePath(QStringLiteral("LANGUAGE"));
}

// Writes one language file into LANGUAGE; the default content holds a single string entry so the
// file is never empty. A failed QVERIFY here returns from this helper only, but QTest still marks
// the calling test as failed.
void addLanguage(const QTemporaryDir &dir, const QString &fileName, const QByteArray &content = "STR0 = x\n")
{
    QVERIFY(test::writeFile(languageDir(dir) + QLatin1Char('/') + fileName, content));
}

// An 8x8 BMP filled with one colour, so a test can read pixel (0,0) of a slot's picture and tell
// which file it came from.
void addPicture(const QTemporaryDir &dir, const QString &fileName, const QColor &colour)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(colour);
    QVERIFY(img.save(languageDir(dir) + QLatin1Char('/') + fileName, "BMP"));
}

// Opens `dialog` modally through `trigger`; `inside` runs while it is shown.
// The dialog is closed afterwards whatever `inside` did, so a failed check
// cannot leave the test waiting.
int runModal(QDialog *dialog, const std::function<void()> &trigger, const std::function<void()> &inside)
{
    // Stays false unless the dialog is already visible when the queued call runs, which shows that
    // `trigger` really opened it; then the result is -1.
    bool ran = false;
    // Posted with a zero delay before `trigger` runs, so the event loop of the modal dialog
    // delivers it while the dialog is shown; the dialog as context object drops the call if the
    // dialog is destroyed first.
    QTimer::singleShot(0, dialog, [&] {
        ran = dialog->isVisible();
        inside();
        // A failing QCOMPARE inside `inside` returns early from that lambda; this reject still
        // ends the modal loop, so the test goes on and reports the failure.
        if (dialog->isVisible())
            dialog->reject();
    });
    // Created before `trigger`, so the finished signal emitted while the modal loop closes is
    // caught.
    QSignalSpy finished(dialog, &QDialog::finished);
    trigger();
    // The dialog's result code when it really opened and finished exactly once, else -1, which
    // equals neither Accepted (1) nor Rejected (0), so the caller's QCOMPARE fails. Example: a
    // trigger that opens nothing leaves `ran` false and gives -1.
    return ran && finished.size() == 1 ? finished.at(0).at(0).toInt() : -1;
}

// Visibility of each name label L_L1 .. L_L<SlotsPerPage>, checked relative to the dialog;
// position k-1 holds slot k.
QList<bool> slotsShown(OptionsDialog *d)
{
    QList<bool> shown;
    for (int k = 1; k <= OptionsDialog::SlotsPerPage; ++k)
        shown << test::child<QLabel>(d, QStringLiteral("L_L%1").arg(k))->isVisibleTo(d);
    return shown;
}

// A click on the box itself, not on the empty space right of the caption.
void clickBox(QCheckBox *cb)
{
    QTest::mouseClick(cb, Qt::LeftButton, {}, QPoint(8, cb->height() / 2));
}

// Texts of the visible name labels in slot order; a page holding fewer languages than slots gives
// a shorter list.
QStringList slotNames(OptionsDialog *d)
{
    QStringList names;
    for (int k = 1; k <= OptionsDialog::SlotsPerPage; ++k) {
        const QLabel *l = test::child<QLabel>(d, QStringLiteral("L_L%1").arg(k));
        if (l->isVisibleTo(d))
            names << l->text();
    }
    return names;
}

} // namespace

// Qt test functions for the options dialog, the about box and the update check; each *_data
// function feeds rows to the function of the same name without the suffix.
class TestOptionsGui : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void languagePages_data();
    void languagePages();
    void languageListing();
    void pickLanguage();
    void builtinEnglishAlwaysListed();
    void keyboardPicksLanguage();
    void shippedLanguagesEveryWindow_data();
    void shippedLanguagesEveryWindow();
    void qtTextsFollowLanguage_data();
    void qtTextsFollowLanguage();
    void optionsResultInMainWindow_data();
    void optionsResultInMainWindow();
    void checkBoxDependencies_data();
    void checkBoxDependencies();
    void manualCheck();
    void periodicCheck();
    void aboutBox();

private:
    // Registered for http and https in initTestCase, so links the program opens are recorded here
    // instead of starting a browser.
    UrlCatcher m_browser;
};

void TestOptionsGui::initTestCase()
{
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
}

void TestOptionsGui::cleanupTestCase()
{
    // Unregistered at the end, so QDesktopServices keeps no pointer to m_browser once the test
    // object is gone.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void TestOptionsGui::init()
{
    // Runs before every test function and every data row, so each check of `opened` counts only
    // that row's links.
    m_browser.opened.clear();
}

void TestOptionsGui::languagePages_data()
{
    // The built-in English is always listed besides the files.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("onLastPage");
    // Columns: language files written, expected page count, name slots shown on the last page.
    // With the built-in English added: 0+1 = 1 slot on one page; 5+1 = 6 fills one page; 6+1 = 7
    // gives 6 and 1; 12+1 = 13 gives 6, 6 and 1.
    QTest::newRow("none") << 0 << 1 << 1;
    QTest::newRow("five") << 5 << 1 << 6;
    QTest::newRow("six") << 6 << 2 << 1;
    QTest::newRow("twelve") << 12 << 3 << 1;
}

void TestOptionsGui::languagePages()
{
    QFETCH(int, count);
    QFETCH(int, pages);
    QFETCH(int, onLastPage);
    test::TempProgram p;
    for (int i = 0; i < count; ++i)
        addLanguage(p.dir, QStringLiteral("L%1.lng").arg(i, 2, 10, QLatin1Char('0')));
    OptionsDialog *d = test::child<OptionsDialog>(p->mainWindow, "FSoftOptions");
    d->show();
    // One more entry than files: the built-in English is listed alongside them.
    QCOMPARE(d->languageFiles.size(), count + 1);
    // The dialog opens on its language tab.
    QCOMPARE(test::child<QTabWidget>(d, "PC_Options")->currentWidget(), test::child<QWidget>(d, "TS_Language"));

    // Walk forward to the last page, then back to the first.
    for (int page = 1; page <= qMax(pages, 1); ++page) {
        QCOMPARE(test::child<QLabel>(d, "L_Page_Lang")->text(), QStringLiteral("Page %1 / %2").arg(page).arg(pages));
        QCOMPARE(test::child<PictureButton>(d, "Btn_Prev")->isVisibleTo(d), page > 1);
        QCOMPARE(test::child<PictureButton>(d, "Btn_Next")->isVisibleTo(d), page != pages);
        // Every page but the last is full with 6 slots; the last shows onLastPage of them.
        const int shown = page < pages ? 6 : onLastPage;
        for (int k = 0; k < 6; ++k)
            QCOMPARE(slotsShown(d).at(k), k < shown);
        // English sorts first, then L00, L01, ...
        const int first = (page - 1) * 6;
        QCOMPARE(test::child<QLabel>(d, QStringLiteral("L_L1"))->text(),
                 first == 0 ? QStringLiteral("English") : QStringLiteral("L%1").arg(first - 1, 2, 10, QLatin1Char('0')));
        if (page < pages)
            QTest::mouseClick(test::child<PictureButton>(d, "Btn_Next"), Qt::LeftButton);
    }
    // Next past the last page changes nothing.
    d->nextPage();
    QCOMPARE(d->shownPage, qMax(pages, 1));
    // pages-1 clicks on Prev lead back to page 1, where previousPage also stays put.
    for (int page = pages; page > 1; --page)
        QTest::mouseClick(test::child<PictureButton>(d, "Btn_Prev"), Qt::LeftButton);
    d->previousPage();
    QCOMPARE(d->shownPage, 1);
    QCOMPARE(test::child<QLabel>(d, "L_Page_Lang")->text(), QStringLiteral("Page 1 / %1").arg(pages));
    // reject hides the dialog; it remains a child of the main window and is reused by later
    // showings.
    d->reject();
}

void TestOptionsGui::languageListing()
{
    test::TempProgram p;
    addLanguage(p.dir, QStringLiteral("b.lng"));
    addLanguage(p.dir, QStringLiteral("A.LNG"));
    addLanguage(p.dir, QStringLiteral("c.Lng"));
    addLanguage(p.dir, QStringLiteral("notes.txt"));
    addLanguage(p.dir, QStringLiteral("old.lng.bak"));
    addLanguage(p.dir, QStringLiteral("Locked.lng"));
    addLanguage(p.dir, QStringLiteral("Shared.lng"));
    // A folder whose name ends in .lng, which must not appear as a language.
    QVERIFY(QDir().mkpath(languageDir(p.dir) + QStringLiteral("/Folder.lng")));
    const QString base = languageDir(p.dir) + QLatin1Char('/');
    // Nobody may write: read-only. Only the group may write: still listed.
    QVERIFY(QFile::setPermissions(base + QStringLiteral("Locked.lng"),
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(QFile::setPermissions(base + QStringLiteral("Shared.lng"),
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::WriteGroup));
    addPicture(p.dir, QStringLiteral("A.bmp"), Qt::red);
    addPicture(p.dir, QStringLiteral("DefaultFlag.bmp"), Qt::green);
    // A .bmp that is no picture: its language falls back to the default flag, as flagColour(2)
    // checks.
    QVERIFY(test::writeFile(base + QStringLiteral("c.bmp"), "not a picture"));

    OptionsDialog *d = test::child<OptionsDialog>(p->mainWindow, "FSoftOptions");
    d->show();
    // Matched case-insensitively on the .lng extension and sorted case-insensitively; notes.txt,
    // old.lng.bak, the folder and Locked.lng (no write permission for anyone) are left out, and
    // English.lng appears without any such file being written.
    QCOMPARE(d->languageFiles, (QStringList{"A.LNG", "b.lng", "c.Lng", "English.lng", "Shared.lng"}));
    QCOMPARE(slotNames(d), (QStringList{"A", "b", "c", "English", "Shared"}));
    // Takes a zero-based position k and reads the first pixel of picture label I_L(k+1).
    auto flagColour = [d](int k) { return QColor(test::child<QLabel>(d, QStringLiteral("I_L%1").arg((k) + 1))->pixmap().toImage().pixel(0, 0)); };
    QCOMPARE(flagColour(0), QColor(Qt::red));   // its own flag
    QCOMPARE(flagColour(1), QColor(Qt::green)); // default flag
    QCOMPARE(flagColour(2), QColor(Qt::green)); // own flag unreadable
    // A, b, c and English all show a picture: their own flag or the default one.
    for (int k = 0; k < 4; ++k)
        QVERIFY(test::child<QLabel>(d, QStringLiteral("I_L%1").arg((k) + 1))->isVisibleTo(d));
    d->reject();

    // Without the default flag a language without its own shows no picture,
    // its name stays; a file added meanwhile appears at the next showing.
    QVERIFY(QFile::remove(base + QStringLiteral("DefaultFlag.bmp")));
    // Written while the dialog is hidden; aa sorts between A and b because the order ignores case.
    addLanguage(p.dir, QStringLiteral("aa.lng"));
    d->show();
    QCOMPARE(slotNames(d), (QStringList{"A", "aa", "b", "c", "English", "Shared"}));
    // A keeps its own red flag; aa in slot 2 has none and no default exists, so only its picture
    // hides while its name stays.
    QVERIFY(test::child<QLabel>(d, QStringLiteral("I_L%1").arg((0) + 1))->isVisibleTo(d));
    QVERIFY(!test::child<QLabel>(d, QStringLiteral("I_L%1").arg((1) + 1))->isVisibleTo(d));
    QVERIFY(test::child<QLabel>(d, QStringLiteral("L_L%1").arg((1) + 1))->isVisibleTo(d));
    d->reject();
}

void TestOptionsGui::pickLanguage()
{
    // Gives scripted answers to the message boxes the program raises and records what they showed.
    const test::MessageBoxScript boxes;
    test::TempProgram p;
    // Deutsch only has string 15; sorted with English, the slots are Deutsch, English, Italiano,
    // so slot 3 is Italiano. Strings 304 and 305 carry a marker byte where the dialog inserts the
    // language name and the page numbers, as the later checks "Lingua : Italiano" and "Pagina 1 /
    // 1" show.
    addLanguage(p.dir, QStringLiteral("Deutsch.lng"), "STR15 = Neue Konfiguration\n");
    addLanguage(p.dir, QStringLiteral("Italiano.lng"),
                "STR15 = Nuova Configurazione\nSTR100 = Nuova\nSTR300 = Opzioni\n"
                "STR304 = Lingua : \xb6\nSTR305 = Pagina \xb6\n");
    MainWindow *w = p->mainWindow.get();
    OptionsDialog *d = test::child<OptionsDialog>(w, "FSoftOptions");

    // No: every text stays.
    const int noResult = runModal(
        d, [&] { QTest::mouseClick(test::child<PictureButton>(w, "Btn_Opz"), Qt::LeftButton); }, [&] {
        boxes.answer({false});
        // A click on the name label asks the question; the scripted No leaves every text and the
        // setting as they were.
        QTest::mouseClick(test::child<QLabel>(d, QStringLiteral("L_L3")), Qt::LeftButton);
        d->reject(); });
    QCOMPARE(noResult, int(QDialog::Rejected));
    QCOMPARE(boxes.texts(),
             QStringList{QStringLiteral("Do you want to change the language from English to Italiano?")});
    QCOMPARE(test::child<PictureButton>(w, "Btn_New")->text(), QStringLiteral("New Configuration"));
    QCOMPARE(d->windowTitle(), QStringLiteral("Software Options"));

    // Yes, then Cancel: the texts of every window follow at once, the
    // setting does not.
    boxes.clear();
    QString selected, page;
    const int cancelResult = runModal(
        d, [&] { QTest::mouseClick(test::child<PictureButton>(w, "Btn_Opz"), Qt::LeftButton); }, [&] {
        // Yes this time, and the flag picture I_L3 is clicked instead of the name: a click on the
        // picture asks the question too.
        boxes.answer({true});
        QTest::mouseClick(test::child<QLabel>(d, QStringLiteral("I_L3")), Qt::LeftButton);
        selected = test::child<QLabel>(d, "L_Sel_Lang")->text();
        page = test::child<QLabel>(d, "L_Page_Lang")->text();
        // Cancel after Yes: the new texts are already in every window, yet neither languageName
        // nor the settings file changes.
        QTest::mouseClick(test::child<PictureButton>(d, "Btn_Cancel"), Qt::LeftButton); });
    QCOMPARE(cancelResult, int(QDialog::Rejected));
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown().at(0).kind, MessageBox::Question);
    QCOMPARE(selected, QStringLiteral("Lingua : Italiano"));
    QCOMPARE(page, QStringLiteral("Pagina 1 / 1"));
    QCOMPARE(test::child<PictureButton>(w, "Btn_New")->text(), QStringLiteral("Nuova Configurazione"));
    QCOMPARE(test::child<NewConfigurationDialog>(w, "FNew_Project")->windowTitle(), QStringLiteral("Nuova"));
    QCOMPARE(d->windowTitle(), QStringLiteral("Opzioni"));
    QCOMPARE(p->state.languageName, QStringLiteral("English"));
    QVERIFY(!QFileInfo::exists(p->state.settingsFile()));

    // The next opening starts from the saved language; a pick of a file that
    // vanished meanwhile falls back to English texts yet keeps the name, and
    // OK makes it the saved setting.
    const int okResult = runModal(
        d, [&] { QTest::mouseClick(test::child<PictureButton>(w, "Btn_Opz"), Qt::LeftButton); }, [&] {
        // languageInUse starts again from the saved English, not from the Italiano picked before
        // Cancel.
        QCOMPARE(d->languageInUse, QStringLiteral("English"));
        // Removed while the dialog is shown; slot 1 still lists Deutsch because the list was built
        // when the dialog was shown.
        QVERIFY(QFile::remove(languageDir(p.dir) + QStringLiteral("/Deutsch.lng")));
        boxes.answer({true});
        // Slot numbers are one-based and count on the shown page.
        d->pickLanguage(1);
        QTest::mouseClick(test::child<PictureButton>(d, "Btn_OK"), Qt::LeftButton); });
    QCOMPARE(okResult, int(QDialog::Accepted));
    QCOMPARE(test::child<PictureButton>(w, "Btn_New")->text(), QStringLiteral("New Configuration"));
    QCOMPARE(p->state.languageName, QStringLiteral("Deutsch"));
    // A fresh AppState read back from disk confirms that OK really wrote the setting.
    AppState saved;
    QVERIFY(readSettings(saved, p->state.settingsFile()));
    QCOMPARE(saved.languageName, QStringLiteral("Deutsch"));
}

// English is offered even when every file in LANGUAGE is another language,
// so the way back always exists; the language in force is marked.
void TestOptionsGui::builtinEnglishAlwaysListed()
{
    const test::MessageBoxScript boxes;
    test::TempProgram p;
    addLanguage(p.dir, QStringLiteral("Italiano.lng"), "STR300 = Opzioni\n");
    addPicture(p.dir, QStringLiteral("DefaultFlag.bmp"), Qt::green);
    OptionsDialog *d = test::child<OptionsDialog>(p->mainWindow, "FSoftOptions");
    d->show();
    QCOMPARE(slotNames(d), (QStringList{"English", "Italiano"}));
    // The name of the language in force is bold; at first that is English in slot 1.
    auto bold = [d](int k) { return test::child<QLabel>(d, QStringLiteral("L_L%1").arg(k))->font().bold(); };
    QVERIFY(bold(1));
    QVERIFY(!bold(2));
    // Without a file of its own English shows the default flag.
    QVERIFY(test::child<QLabel>(d, "I_L1")->isVisibleTo(d));

    boxes.answer({true});
    // Slot 2 is Italiano; its file sets only the title, so the title is the quick way to see it
    // applied.
    d->pickLanguage(2);
    QCOMPARE(d->windowTitle(), QStringLiteral("Opzioni"));
    QVERIFY(!bold(1));
    QVERIFY(bold(2));
    // Back to the built-in texts.
    boxes.answer({true});
    d->pickLanguage(1);
    QCOMPARE(d->windowTitle(), QStringLiteral("Software Options"));
    QCOMPARE(d->languageInUse, QStringLiteral("English"));
    d->reject();
}

// Tab reaches the language names, the arrows move between them (turning
// pages), Enter or Space picks one.
void TestOptionsGui::keyboardPicksLanguage()
{
    const test::MessageBoxScript boxes;
    test::TempProgram p;
    // Seven files plus English make 8 entries: page 1 holds English and L0 .. L4, page 2 holds L5
    // and L6. Each file sets the title to "Title i", so the title shows which file is applied.
    for (int i = 0; i < 7; ++i)
        addLanguage(p.dir, QStringLiteral("L%1.lng").arg(i), "STR300 = Title " + QByteArray::number(i) + "\n");
    OptionsDialog *d = test::child<OptionsDialog>(p->mainWindow, "FSoftOptions");
    d->show();
    QApplication::setActiveWindow(d);
    QVERIFY(QTest::qWaitForWindowActive(d));
    QTabBar *tabs = test::child<QTabWidget>(d, "PC_Options")->tabBar();
    // Focus on the tab bar first, so a single Tab shows that the name labels take keyboard focus,
    // starting with slot 1.
    tabs->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tabs, Qt::Key_Tab);
    auto *first = test::child<QLabel>(d, "L_L1");
    QCOMPARE(QApplication::focusWidget(), first);
    QCOMPARE(first->text(), QStringLiteral("English"));

    // English, L0 .. L4 on page 1; Down from the last slot turns the page.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(d->shownPage, 2);
    QCOMPARE(QApplication::focusWidget(), test::child<QLabel>(d, "L_L1"));
    QCOMPARE(test::child<QLabel>(d, "L_L1")->text(), QStringLiteral("L5"));
    // Right moves from L5 to L6 in slot 2; the second Right finds no later entry and keeps the
    // focus there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right); // past the end: stays
    QCOMPARE(QApplication::focusWidget(), test::child<QLabel>(d, "L_L2"));
    boxes.answer({true});
    // Return picks the focused language once the question is answered Yes.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(d->languageInUse, QStringLiteral("L6"));
    QCOMPARE(d->windowTitle(), QStringLiteral("Title 6"));

    // The first Up goes from L6 to L5 in slot 1; the second turns back to page 1 and lands on slot
    // 6, L4.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(d->shownPage, 1);
    QCOMPARE(QApplication::focusWidget(), test::child<QLabel>(d, "L_L6"));
    boxes.answer({true});
    // Space picks as Return does.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(d->languageInUse, QStringLiteral("L4"));
    d->reject();
}

void TestOptionsGui::shippedLanguagesEveryWindow_data()
{
    QTest::addColumn<QString>("name");
    // The names hold non-ASCII letters, so they are read as UTF-8 for both the row tag and the
    // value.
    for (const char *n : {"Deutsch", "Español", "Français", "Italiano"})
        QTest::newRow(n) << QString::fromUtf8(n);
}

// Picking a shipped language in Options changes every window at once: a
// sample of each window's texts reads as the file says.
void TestOptionsGui::shippedLanguagesEveryWindow()
{
    QFETCH(QString, name);
    const test::MessageBoxScript messages;
    // The shipped language files come from the source tree named by RU_SOURCE_DIR; when it is
    // unset the path ends up as "/lang", the read finds nothing and the QVERIFY below fails.
    const QString shared = qEnvironmentVariable("RU_SOURCE_DIR") + QStringLiteral("/lang");
    const QByteArray file = test::readFile(shared + QLatin1Char('/') + name + QStringLiteral(".lng"));
    QVERIFY(!file.isEmpty());
    // The expected texts come from the same file, loaded into a separate table that is reset first
    // so no earlier data mixes in.
    StringTable expected;
    expected.reset();
    expected.applyLanguageData(file);

    test::TempProgram p;
    // Points the program at the shipped folder instead of the empty LANGUAGE folder of the
    // temporary program.
    p->state.sharedLanguageDir = shared;
    MainWindow *w = p->mainWindow.get();
    OptionsDialog *d = test::child<OptionsDialog>(w, "FSoftOptions");
    d->show();
    const qsizetype index = d->languageFiles.indexOf(name + QStringLiteral(".lng"));
    // pickLanguage takes a slot on the shown page, so the language must sit on page 1 for index +
    // 1 to be its slot.
    QVERIFY(index >= 0 && index < OptionsDialog::SlotsPerPage);
    QVERIFY(test::child<QLabel>(d, QStringLiteral("I_L%1").arg(index + 1))->isVisibleTo(d)); // its flag
    messages.answer({true});
    d->pickLanguage(int(index) + 1);
    d->reject();

    // Whole, or elided with the whole text as its hint.
    auto shows = [](const QString &shown, const QString &hint, const QString &text) {
        return shown == text || hint == text;
    };
    // A window's object name, a control's object name and the number of the string it should show.
    struct Sample {
        const char *window;
        const char *control; // nullptr: the window title
        int number;
    };
    const Sample samples[] = {
        {"FVodedoruzFirmWare", "Btn_New", 15},
        {"FVodedoruzFirmWare", "Btn_Open", 16},
        {"FVodedoruzFirmWare", "Btn_Prm_Gen", 20},
        {"FNew_Project", nullptr, 100},
        {"FOpenConf", nullptr, 200},
        {"FSoftOptions", nullptr, 300},
        {"FSoftOptions", "CB_En_Con", 309},
        {"FSoftOptions", "Btn_OK", 312},
        {"FParGen", nullptr, 400},
        {"FBoot", "CB_Update_Option_Read_Back", 1018},
        {"FDNetS_ModBusS_Set_Access", nullptr, 1300},
        {"FDNetS_ModBusS_Set_Access", "Btn_DelRow", 1304},
        {"FDNetS_ModBusS_Set_Access", "Btn_InsRow", 1305},
    };
    for (const Sample &s : samples) {
        // The main window itself has no parent to search, so its name maps to `w`; every other
        // window is found among its children by object name.
        QWidget *window = QLatin1String(s.window) == QLatin1String("FVodedoruzFirmWare")
                              ? static_cast<QWidget *>(w)
                              : test::child<QWidget>(w, QLatin1String(s.window));
        const QString text = expected.text(s.number);
        if (!s.control) {
            QCOMPARE(window->windowTitle(), text);
            continue;
        }
        auto *b = test::child<QAbstractButton>(window, QLatin1String(s.control));
        QString shown = b->text();
        // "&&" in a button text is a literal ampersand; turning it back into "&" makes it
        // comparable with the table's text.
        shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
        QVERIFY2(shows(shown, b->toolTip(), text), qPrintable(QStringLiteral("%1/%2: \"%3\" for \"%4\"").arg(s.window, s.control, shown, text)));
    }
    // A dialog built only after the pick takes the picked texts as well.
    CompareDialog compare(p->state);
    QCOMPARE(compare.windowTitle(), expected.text(1434));

    // Message boxes take their texts when shown: a step without an active
    // configuration.
    messages.clear();
    // With no configuration active the step refuses, and the box it shows must use the picked
    // string 18.
    QTest::mouseClick(test::child<PictureButton>(w, "Btn_Prm_Gen"), Qt::LeftButton);
    QCOMPARE(messages.texts(), QStringList{expected.text(18)});
}

void TestOptionsGui::qtTextsFollowLanguage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("yes");    // a question's Yes button
    QTest::addColumn<QString>("cancel"); // a box's Cancel button
    QTest::addColumn<QString>("undo");   // Ctrl+Z as menus name it
    // Columns: the language, then Qt's own translations of Yes, Cancel and the Ctrl+Z shortcut
    // name; Spanish writes the modifier out as "Control".
    const char *rows[][4] = {{"Deutsch", "Ja", "Abbrechen", "Strg+Z"},
                             {"Español", "Sí", "Cancelar", "Control+Z"},
                             {"Français", "Oui", "Annuler", "Ctrl+Z"},
                             {"Italiano", "Sì", "Annulla", "Ctrl+Z"}};
    for (const auto &r : rows)
        QTest::newRow(r[0]) << QString::fromUtf8(r[0]) << QString::fromUtf8(r[1]) << QString::fromUtf8(r[2])
                            << QString::fromUtf8(r[3]);
}

// Qt's own texts switch with the language, both ways, while windows are
// open: the buttons of message boxes and the names of shortcut keys.
void TestOptionsGui::qtTextsFollowLanguage()
{
    QFETCH(QString, name);
    QFETCH(QString, yes);
    QFETCH(QString, cancel);
    QFETCH(QString, undo);
    test::TempProgram p;
    p->state.sharedLanguageDir = qEnvironmentVariable("RU_SOURCE_DIR") + QStringLiteral("/lang");
    // Created before the switch, so its button texts can change only through the LanguageChange
    // events the switch sends.
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::Cancel);
    // Drops the mnemonic markers, which differ between translations, before comparing.
    const auto shown = [&box](QMessageBox::StandardButton b) { return box.button(b)->text().remove(u'&'); };
    const QKeySequence ctrlZ(Qt::CTRL | Qt::Key_Z);
    QCOMPARE(shown(QMessageBox::Yes), QStringLiteral("Yes"));

    // loadLanguage returns the name of the language it loaded, here the one requested.
    QCOMPARE(p->state.loadLanguage(name), name);
    // A language other than English loads a file of Qt's own translations.
    QVERIFY(!p->qtTranslations->loadedFile().isEmpty());
    // The application passes LanguageChange on to its windows.
    const auto deliver = [] {
        // Several rounds of processEvents let the application's LanguageChange reach the open box
        // and its buttons before the texts are read.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };
    deliver();
    QCOMPARE(shown(QMessageBox::Yes), yes);
    QCOMPARE(shown(QMessageBox::Cancel), cancel);
    QCOMPARE(ctrlZ.toString(QKeySequence::NativeText), undo);

    QCOMPARE(p->state.loadLanguage(QStringLiteral("English")), QStringLiteral("English"));
    deliver();
    // Back to English, no Qt translation file stays loaded and the built-in texts return.
    QVERIFY(p->qtTranslations->loadedFile().isEmpty());
    QCOMPARE(shown(QMessageBox::Yes), QStringLiteral("Yes"));
    QCOMPARE(ctrlZ.toString(QKeySequence::NativeText), QStringLiteral("Ctrl+Z"));
}

void TestOptionsGui::optionsResultInMainWindow_data()
{
    QTest::addColumn<bool>("startOn");
    QTest::addColumn<bool>("tickInternet");
    QTest::addColumn<bool>("tickUpdate");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("timerAfter");
    // Columns: flags before, ticks wanted for internet and update, OK or Cancel, whether
    // Timer_Update runs afterwards. The timer runs after OK only with both ticks; Cancel keeps
    // whatever state it had.
    QTest::newRow("OK switches the check on") << false << true << true << true << true;
    QTest::newRow("OK without update check") << false << true << false << true << false;
    QTest::newRow("OK, internet unticked") << true << false << true << true << false;
    QTest::newRow("Cancel keeps everything") << false << true << true << false << false;
    QTest::newRow("Cancel keeps running check") << true << false << false << false << true;
    QTest::newRow("OK keeps running check") << true << true << true << true << true;
}

void TestOptionsGui::optionsResultInMainWindow()
{
    QFETCH(bool, startOn);
    QFETCH(bool, tickInternet);
    QFETCH(bool, tickUpdate);
    QFETCH(bool, ok);
    QFETCH(bool, timerAfter);
    test::TempProgram p;
    MainWindow *w = p->mainWindow.get();
    OptionsDialog *d = test::child<OptionsDialog>(w, "FSoftOptions");
    // The chained assignment sets both flags to startOn.
    p->state.internetEnabled = p->state.updateCheckEnabled = startOn;
    // A coarse timer may move its due time by a few percent either way.
    test::child<QTimer>(w, "Timer_Update")->setTimerType(Qt::PreciseTimer);
    // Starts or stops Timer_Update from the two flags.
    w->updateTimerState();
    QCOMPARE(test::child<QTimer>(w, "Timer_Update")->isActive(), startOn);
    // Let a running countdown advance, so that a restart would show.
    constexpr int kElapsed = 200;
    if (startOn)
        QTest::qWait(kElapsed);

    const int result = runModal(
        d, [&] { QTest::mouseClick(test::child<PictureButton>(w, "Btn_Opz"), Qt::LeftButton); }, [&] {
        QCOMPARE(test::child<QCheckBox>(d, "CB_En_Con")->isChecked(), startOn);
        test::child<QTabWidget>(d, "PC_Options")->setCurrentWidget(test::child<QWidget>(d, "TS_Con_Options"));
        // Clicked only when the tick differs from the wanted one, so each box ends as the row asks
        // whatever it started with.
        if (test::child<QCheckBox>(d, "CB_En_Con")->isChecked() != tickInternet)
            clickBox(test::child<QCheckBox>(d, "CB_En_Con"));
        if (test::child<QCheckBox>(d, "CB_Update")->isChecked() != tickUpdate)
            clickBox(test::child<QCheckBox>(d, "CB_Update"));
        // Set without a click; OK must make enterJumpsFields true, while Cancel leaves it false.
        test::child<QCheckBox>(d, "CB_Soft_Set_Jump_Table")->setChecked(true);
        QTest::mouseClick(ok ? test::child<PictureButton>(d, "Btn_OK") : test::child<PictureButton>(d, "Btn_Cancel"), Qt::LeftButton); });
    QCOMPARE(result, int(ok ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(test::child<QTimer>(w, "Timer_Update")->isActive(), timerAfter);
    // The interval stays one minute in every row: the first tick always comes one minute after the
    // timer starts.
    QCOMPARE(test::child<QTimer>(w, "Timer_Update")->interval(), 60000);
    if (startOn && timerAfter)
        QVERIFY2(test::child<QTimer>(w, "Timer_Update")->remainingTime() <= 60000 - kElapsed,
                 qPrintable(QString::number(test::child<QTimer>(w, "Timer_Update")->remainingTime())));
    // Only OK writes the settings file.
    QCOMPARE(QFileInfo::exists(p->state.settingsFile()), ok);
    QCOMPARE(p->state.internetEnabled, ok ? tickInternet : startOn);
    // A disabled CB_Update is stored with its tick.
    QCOMPARE(p->state.updateCheckEnabled, ok ? tickUpdate : startOn);
    QCOMPARE(p->state.enterJumpsFields, ok);
    if (ok) {
        AppState saved;
        QVERIFY(readSettings(saved, p->state.settingsFile()));
        QCOMPARE(saved.internetEnabled, tickInternet);
        QCOMPARE(saved.updateCheckEnabled, tickUpdate);
        QCOMPARE(saved.enterJumpsFields, true);
    }
}

void TestOptionsGui::checkBoxDependencies_data()
{
    QTest::addColumn<bool>("internet");
    QTest::addColumn<bool>("update");
    QTest::addColumn<bool>("updateEnabled");
    QTest::addColumn<bool>("buttonEnabled");
    // Columns: the two stored flags, then whether CB_Update is enabled (only with internet) and
    // whether the check button is (only with both).
    QTest::newRow("both") << true << true << true << true;
    QTest::newRow("internet only") << true << false << true << false;
    QTest::newRow("update only") << false << true << false << false;
    QTest::newRow("neither") << false << false << false << false;
}

void TestOptionsGui::checkBoxDependencies()
{
    QFETCH(bool, internet);
    QFETCH(bool, update);
    QFETCH(bool, updateEnabled);
    QFETCH(bool, buttonEnabled);
    test::TempProgram p;
    OptionsDialog *d = test::child<OptionsDialog>(p->mainWindow, "FSoftOptions");
    p->state.internetEnabled = internet;
    p->state.updateCheckEnabled = update;
    // A stored flag switched on to show that the dialog reads its ticks from the state when it is
    // shown.
    p->state.doubleClickAutoSize = true;
    d->show();
    QCOMPARE(test::child<QCheckBox>(d, "CB_En_Con")->isChecked(), internet);
    QCOMPARE(test::child<QCheckBox>(d, "CB_Update")->isChecked(), update);
    QCOMPARE(test::child<QCheckBox>(d, "CB_DoubleClick_Auto_Size")->isChecked(), true);
    QCOMPARE(test::child<QCheckBox>(d, "CB_Soft_Set_Jump_Table")->isChecked(), false);
    QCOMPARE(test::child<QCheckBox>(d, "CB_Update")->isEnabled(), updateEnabled);
    QCOMPARE(test::child<PictureButton>(d, "Btn_Check_Update")->isEnabled(), buttonEnabled);

    // Clicking the internet box back and forth never touches the tick of
    // CB_Update.
    test::child<QTabWidget>(d, "PC_Options")->setCurrentWidget(test::child<QWidget>(d, "TS_Con_Options"));
    for (int i = 0; i < 2; ++i) {
        clickBox(test::child<QCheckBox>(d, "CB_En_Con"));
        const bool on = test::child<QCheckBox>(d, "CB_En_Con")->isChecked();
        // The first click flips the internet box, the second puts it back.
        QCOMPARE(on, i == 0 ? !internet : internet);
        QCOMPARE(test::child<QCheckBox>(d, "CB_Update")->isChecked(), update);
        QCOMPARE(test::child<QCheckBox>(d, "CB_Update")->isEnabled(), on);
        QCOMPARE(test::child<PictureButton>(d, "Btn_Check_Update")->isEnabled(), on && update);
    }
    d->reject();
    // reject discards the clicks: the stored flag keeps its starting value.
    QCOMPARE(p->state.internetEnabled, internet);
}

void TestOptionsGui::manualCheck()
{
    // A local HTTP server; `fallback` is the reply it gives to every request.
    HttpFixture server;
    QVERIFY(server.listen());
    test::TempProgram p;
    OptionsDialog *d = test::child<OptionsDialog>(p->mainWindow, "FSoftOptions");
    // The version check asks the local server instead of the real address.
    p->mainWindow->versionCheck().setUrl(server.queryUrl());
    p->state.internetEnabled = p->state.updateCheckEnabled = true;
    d->show();
    QVERIFY(!test::child<QLabel>(d, "LL_Check_Update")->isVisibleTo(d));
    test::child<QTabWidget>(d, "PC_Options")->setCurrentWidget(test::child<QWidget>(d, "TS_Con_Options"));

    // A version above 2.003, the version the about box shows, so the result is the link to the
    // download page.
    server.fallback = HttpFixture::response(200, "VER. 2.004");
    QTest::mouseClick(test::child<PictureButton>(d, "Btn_Check_Update"), Qt::LeftButton);
    QTRY_VERIFY(test::child<QLabel>(d, "LL_Check_Update")->isVisibleTo(d));
    const QString target = downloadPageUrl();
    QVERIFY(target.endsWith(QStringLiteral("/Home/download/download.asp#RI40517")));
    QCOMPARE(test::child<QLabel>(d, "LL_Check_Update")->textFormat(), Qt::RichText);
    QCOMPARE(test::child<QLabel>(d, "LL_Check_Update")->text(), QStringLiteral("<a href=\"") + target
                                                                    + QStringLiteral("\">New Version Available. Click Here for more Details</a>"));
    // The signal is emitted directly instead of clicking the link; the label's handler opens the
    // address, which reaches m_browser.
    Q_EMIT test::child<QLabel>(d, "LL_Check_Update")->linkActivated(target);
    QCOMPARE(m_browser.opened, QList<QUrl>{QUrl(target)});

    // No newer version: the plain message, no link.
    test::child<QLabel>(d, "LL_Check_Update")->hide();
    server.fallback = HttpFixture::response(200, "VER. 2.003");
    QTest::mouseClick(test::child<PictureButton>(d, "Btn_Check_Update"), Qt::LeftButton);
    QTRY_VERIFY(test::child<QLabel>(d, "LL_Check_Update")->isVisibleTo(d));
    QCOMPARE(test::child<QLabel>(d, "LL_Check_Update")->textFormat(), Qt::PlainText);
    QCOMPARE(test::child<QLabel>(d, "LL_Check_Update")->text(), QStringLiteral("No Update Available"));
    // Each click on the check button made exactly one request.
    QCOMPARE(server.requests.size(), 2);

    // The next showing hides the result again.
    d->reject();
    d->show();
    QVERIFY(!test::child<QLabel>(d, "LL_Check_Update")->isVisibleTo(d));
    d->reject();
}

void TestOptionsGui::periodicCheck()
{
    HttpFixture server;
    QVERIFY(server.listen());
    server.fallback = HttpFixture::response(200, "VER. 2.004");
    // Later delays the start, so the settings written next are what the program reads when it
    // starts.
    test::TempProgram p(test::TempProgram::Later);
    {
        AppState s;
        s.internetEnabled = s.updateCheckEnabled = true;
        QVERIFY(writeSettings(s, p.dir.filePath(QStringLiteral("Vardelon.xml"))).ok());
    }
    p.start();
    MainWindow *w = p->mainWindow.get();
    QVERIFY(test::child<OptionsDialog>(w, "FSoftOptions"));
    w->versionCheck().setUrl(server.queryUrl());
    // Catches the signal VersionCheck emits each time a check ends.
    QSignalSpy checked(&w->versionCheck(), &VersionCheck::checked);

    // Started at start-up by the two flags, first tick after one minute.
    QVERIFY(test::child<QTimer>(w, "Timer_Update")->isActive());
    QCOMPARE(test::child<QTimer>(w, "Timer_Update")->interval(), 60000);
    QVERIFY(!test::child<QLabel>(w, "LL_Update")->isVisibleTo(w));

    // Let the tick come at once: the check runs, then two hours follow.
    test::child<QTimer>(w, "Timer_Update")->setInterval(0);
    QVERIFY(checked.wait(15000));
    QCOMPARE(server.requests.size(), 1);
    // After a check the timer comes back with an interval of 7200000 ms, two hours.
    QCOMPARE(test::child<QTimer>(w, "Timer_Update")->interval(), 7200000);
    QVERIFY(test::child<QTimer>(w, "Timer_Update")->isActive());
    QVERIFY(test::child<QLabel>(w, "LL_Update")->isVisibleTo(w));
    QCOMPARE(test::child<QLabel>(w, "LL_Update")->text(), QStringLiteral("<a href=\"") + downloadPageUrl()
                                                              + QStringLiteral("\">New Version Available. Click Here for more Details</a>"));
    Q_EMIT test::child<QLabel>(w, "LL_Update")->linkActivated(downloadPageUrl());
    QCOMPARE(m_browser.opened, QList<QUrl>{QUrl(downloadPageUrl())});

    // A later check without a newer version hides the link; while it runs
    // the timer waits.
    server.fallback = HttpFixture::response(500, "VER. 2.004");
    w->checkVersion();
    // The timer stops while a check is in flight and restarts when it ends.
    QVERIFY(!test::child<QTimer>(w, "Timer_Update")->isActive());
    QVERIFY(checked.wait(15000));
    QVERIFY(!test::child<QLabel>(w, "LL_Update")->isVisibleTo(w));
    QVERIFY(test::child<QTimer>(w, "Timer_Update")->isActive());
    QCOMPARE(test::child<QTimer>(w, "Timer_Update")->interval(), 7200000);

    // Switched off while a check runs: it stays off afterwards.
    server.silent = true;
    w->versionCheck().setTimeoutMs(200);
    w->checkVersion();
    // The flag switched off while the check is in flight; when the check ends, the timer must not
    // start again.
    p->state.updateCheckEnabled = false;
    w->updateTimerState();
    QVERIFY(checked.wait(15000));
    QVERIFY(!test::child<QTimer>(w, "Timer_Update")->isActive());
}

void TestOptionsGui::aboutBox()
{
    test::TempProgram p;
    MainWindow *w = p->mainWindow.get();
    AboutDialog *a = test::child<AboutDialog>(w, "FAbout");
    QStringList texts;
    QSize size;
    const int result = runModal(
        a, [&] { QTest::mouseClick(test::child<PictureButton>(w, "Btn_Info"), Qt::LeftButton); }, [&] {
        size = a->size();
        for (QLabel *l : {test::child<QLabel>(a, "Label1"), test::child<QLabel>(a, "Label2"), test::child<QLabel>(a, "Label6"), test::child<QLabel>(a, "Label9"), test::child<QLabel>(a, "Label3"), test::child<QLabel>(a, "Label10"), test::child<QLabel>(a, "Label8"), test::child<QLabel>(a, "Label12")})
            texts << l->text();
        // Both the picture and the address label open the home page, hence the two recorded links.
        QTest::mouseClick(test::child<QLabel>(a, "Image2"), Qt::LeftButton);
        QTest::mouseClick(test::child<QLabel>(a, "Label4"), Qt::LeftButton);
        // LbButton1 closes the box with Accepted.
        QTest::mouseClick(test::child<PictureButton>(a, "LbButton1"), Qt::LeftButton); });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(a->windowTitle(), QStringLiteral("About..."));
    // The box keeps a fixed size of 425 by 148.
    QCOMPARE(size, QSize(425, 148));
    QCOMPARE(texts, (QStringList{"Software Vardelon ", "DeviceNet Slave / Modbus Slave - Converter",
                                 "Software Code : ", "RU40517", "Version :", "2.003", "Document Code :",
                                 "MN40517"}));
    QVERIFY(homePageUrl().endsWith(QStringLiteral("/HOME/default.asp?frompg=RU40517")));
    QCOMPARE(m_browser.opened, (QList<QUrl>{QUrl(homePageUrl()), QUrl(homePageUrl())}));
    QCOMPARE(test::child<QLabel>(a, "Label4")->text(), makerWebAddress());
    // The address label ends 9 pixels inside the box's right edge: right() is 416 for a width of
    // 425.
    QCOMPARE(test::child<QLabel>(a, "Label4")->geometry().right(), 425 - 9);
}

QTEST_MAIN(TestOptionsGui)

#include "tst_optionsgui.moc"
