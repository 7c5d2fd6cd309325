/*
 * Qt Test cases for the application's settings and start-up layer. Each case writes files into its
 * own QTemporaryDir, then runs readSettings, writeSettings, settingsXml, AppState::startUp,
 * prepareLanguage, isValidConfigurationName or saveFileWhole, and compares the resulting AppState
 * fields or file bytes with expected values. Data-driven cases pair a _data slot, which adds
 * columns and rows, with a slot of the same name that fetches them, so the column names used in
 * QFETCH and QTEST must match. No state is shared between cases. The start-up cases create
 * settings, language and project folders before calling startUp, because startUp reads them.
 */
#include "core/app/appstate.h"
#include "core/app/settings.h"
#include "core/configuration/list.h"
#include "core/io/savefile.h"
#include "testutil.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace ru;

// Each private slot runs as one test. QTest calls a slot's _data twin first, then runs the slot
// once per row it added.
class TestApp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settingsRead_data();
    void settingsRead();
    void settingsFromPipe();
    void settingsRoundTrip();
    void settingsLayout();
    void startUpEmptyFolder();
    void startUpReopensLastConfiguration_data();
    void startUpReopensLastConfiguration();
    void startUpTakesTheLanguageReadAhead_data();
    void startUpTakesTheLanguageReadAhead();
    void projectNames_data();
    void projectNames();
    void saveFileWhole();
};

// A complete settings document with every field set away from its default, reused by several rows.
// Rows that rename its root or prefix it show that the root element's name is ignored and a
// leading XML declaration is skipped, while a leading comment is not.
static const char *kFull =
    "<Conf_Settings><lastproj><projectname>Plant 1</projectname></lastproj>"
    "<lastipadd><ipaddress>10.0.0.7</ipaddress></lastipadd>"
    "<lastlang><language>Italiano</language></lastlang>"
    "<lastinternet><enable_internet>1</enable_internet><enable_update>1</enable_update>"
    "<enable_jump_field_tables>1</enable_jump_field_tables>"
    "<Double_Click_Auto_Size>1</Double_Click_Auto_Size></lastinternet></Conf_Settings>";

void TestApp::settingsRead_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("flags"); // internet, update, jump, autosize as 0/1

    QTest::newRow("no file") << QByteArray() << ""
                             << "192.168.2.205"
                             << "English"
                             << "0000";
    QTest::newRow("full") << QByteArray(kFull) << "Plant 1"
                          << "10.0.0.7"
                          << "Italiano"
                          << "1111";
    QTest::newRow("other root name")
        << QByteArray(kFull).replace("Conf_Settings", "Whatever") << "Plant 1"
        << "10.0.0.7"
        << "Italiano"
        << "1111";
    QTest::newRow("declaration is not the first node")
        << QByteArray("<?xml version=\"1.0\"?>\n") + kFull << "Plant 1"
        << "10.0.0.7"
        << "Italiano"
        << "1111";
    // A comment before the root makes the reader find no settings, so every field falls back to
    // its default, just as with no file.
    QTest::newRow("comment first: nothing found")
        << QByteArray("<!-- x -->") + kFull << ""
        << "192.168.2.205"
        << "English"
        << "0000";
    QTest::newRow("no lastinternet")
        << QByteArray(
               "<Conf_Settings><lastproj><projectname>P</projectname></lastproj>"
               "<lastipadd><ipaddress>1.2.3.4</ipaddress></lastipadd></Conf_Settings>")
        << "P"
        << "1.2.3.4"
        << "English"
        << "0000";
    // Present but empty elements override the defaults with empty strings, unlike missing
    // elements, which keep them. The root may have any name, here C.
    QTest::newRow("empty elements give empty texts")
        << QByteArray("<C><lastipadd><ipaddress/></lastipadd><lastlang><language></language></lastlang></C>")
        << ""
        << ""
        << ""
        << "0000";
    // Only text exactly equal to 1 sets a flag. A leading blank, true and 01 all read as 0, so
    // only the last flag is on.
    QTest::newRow("flags other than exactly 1")
        << QByteArray(
               "<C><lastinternet><enable_internet> 1</enable_internet><enable_update>true</enable_update>"
               "<enable_jump_field_tables>01</enable_jump_field_tables>"
               "<Double_Click_Auto_Size>1</Double_Click_Auto_Size></lastinternet></C>")
        << ""
        << "192.168.2.205"
        << "English"
        << "0001";
    // When read, the update flag is not tied to the internet flag, so 0 and 1 give 0100.
    QTest::newRow("update without internet is read as written")
        << QByteArray(
               "<C><lastinternet><enable_internet>0</enable_internet><enable_update>1</enable_update>"
               "</lastinternet></C>")
        << ""
        << "192.168.2.205"
        << "English"
        << "0100";
    QTest::newRow("names are case-sensitive")
        << QByteArray("<C><LastIpAdd><ipaddress>1.1.1.1</ipaddress></LastIpAdd></C>") << ""
        << "192.168.2.205"
        << "English"
        << "0000";
    // A truncated document yields no partial values: even the project name it does contain is
    // dropped.
    QTest::newRow("not well-formed: all defaults")
        << QByteArray("<Conf_Settings><lastproj><projectname>P</projectname>") << ""
        << "192.168.2.205"
        << "English"
        << "0000";
    QTest::newRow("binary junk: all defaults") << QByteArray("\x00\xff\x10garbage", 10) << ""
                                               << "192.168.2.205"
                                               << "English"
                                               << "0000";
}

// Stale values are seeded into activeProject and updateCheckEnabled before reading, so each row
// proves the reader overwrites those fields, with defaults where the file has nothing. The return
// value is ignored because only the fields are checked.
void TestApp::settingsRead()
{
    QFETCH(QByteArray, file);
    QTemporaryDir dir;
    const QString path = dir.filePath("Vardelon.xml");
    // An empty row leaves the file absent, which exercises the missing-file path.
    if (!file.isEmpty())
        QVERIFY(test::writeFile(path, file));
    AppState s;
    s.activeProject = "stale";
    s.updateCheckEnabled = true;
    (void)readSettings(s, path);
    QTEST(s.activeProject, "project");
    QTEST(s.lastIpAddress, "ip");
    QTEST(s.languageName, "language");
    // Booleans convert to 0 or 1, so the four flags concatenate in the column's order; for
    // example, internet on and the rest off gives 1000.
    const QString flags = QString::number(s.internetEnabled) + QString::number(s.updateCheckEnabled)
                          + QString::number(s.enterJumpsFields) + QString::number(s.doubleClickAutoSize);
    QTEST(flags, "flags");
}

void TestApp::settingsFromPipe()
{
    // A pipe in place of the settings file must not hang start-up.
    QTemporaryDir dir;
    const QString path = dir.filePath("Vardelon.xml");
    // A named pipe with no writer sits at the settings path. readSettings must return false
    // without waiting on it and still reset the fields, as the stale address turning into the
    // default shows.
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    AppState s;
    s.lastIpAddress = "stale";
    QVERIFY(!readSettings(s, path));
    QCOMPARE(s.lastIpAddress, QStringLiteral("192.168.2.205"));
}

void TestApp::settingsRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Vardelon.xml");
    AppState a;
    // Angle brackets, an ampersand, quotes and a non-ASCII letter must be escaped on write and
    // restored unchanged on read.
    a.activeProject = QStringLiteral("Anlage <1> & \"Ü\"");
    a.lastIpAddress = "10.1.2.3";
    a.languageName = "Deutsch";
    a.internetEnabled = true;
    a.enterJumpsFields = true;
    QVERIFY(writeSettings(a, path).ok());
    AppState b;
    QVERIFY(readSettings(b, path));
    QCOMPARE(b.activeProject, a.activeProject);
    QCOMPARE(b.lastIpAddress, a.lastIpAddress);
    QCOMPARE(b.languageName, a.languageName);
    QCOMPARE(b.internetEnabled, true);
    // Flags left at their defaults come back false, so the writer stores 0 for them.
    QCOMPARE(b.updateCheckEnabled, false);
    QCOMPARE(b.enterJumpsFields, true);
    QCOMPARE(b.doubleClickAutoSize, false);

    // Carriage returns and tabs survive; characters no XML file can hold are
    // refused and the previous file stays.
    a.lastIpAddress = "a\r\nb\tc";
    // A no-break space followed by a blank must come back unchanged, so neither the writer nor the
    // reader may trim whitespace.
    a.activeProject = QString::fromUtf8("\u00a0 ");
    QVERIFY(writeSettings(a, path).ok());
    QVERIFY(readSettings(b, path));
    QCOMPARE(b.lastIpAddress, a.lastIpAddress);
    QCOMPARE(b.activeProject, a.activeProject);
    // The saved bytes are captured before the refused write, so the comparison below can show the
    // file left byte for byte as it was. The fault must name Vardelon.xml.
    const QByteArray before = test::readFile(path);
    a.lastIpAddress = QString("x") + QChar(1);
    const SaveResult r = writeSettings(a, path);
    QVERIFY(!r.ok());
    QVERIFY(test::faultWords(r).contains("Vardelon.xml"));
    QCOMPARE(test::readFile(path), before);
}

void TestApp::settingsLayout()
{
    AppState a; // defaults
    // A default state serialises to exactly this byte string, with no declaration, indentation or
    // whitespace between elements. Element names and order are fixed, and flags are written as 0
    // or 1.
    const QByteArray xml = settingsXml(a);
    QCOMPARE(xml,
             QByteArray("<Conf_Settings><lastproj><projectname></projectname></lastproj>"
                        "<lastipadd><ipaddress>192.168.2.205</ipaddress></lastipadd>"
                        "<lastlang><language>English</language></lastlang>"
                        "<lastinternet><enable_internet>0</enable_internet><enable_update>0</enable_update>"
                        "<enable_jump_field_tables>0</enable_jump_field_tables>"
                        "<Double_Click_Auto_Size>0</Double_Click_Auto_Size></lastinternet></Conf_Settings>"));
}

void TestApp::startUpEmptyFolder()
{
    QTemporaryDir dir;
    AppState s;
    // On an empty folder, startUp creates MASTER, PROJECTS and LANGUAGE under it. With no settings
    // or language files present, it keeps the defaults and the built-in English texts.
    s.startUp(dir.path());
    for (const char *f : {"MASTER", "PROJECTS", "LANGUAGE"})
        QVERIFY(QFileInfo(dir.filePath(f)).isDir());
    // Paths held in the state use native separators, so the expected Qt paths are converted the
    // same way before comparing.
    QCOMPARE(s.baseDir, QDir::toNativeSeparators(dir.path()));
    QCOMPARE(s.projectsDir, QDir::toNativeSeparators(dir.filePath("PROJECTS")));
    QVERIFY(s.activeProject.isEmpty());
    QVERIFY(s.projectDir.isEmpty());
    QCOMPARE(s.languageName, QStringLiteral("English"));
    QCOMPARE(s.lastIpAddress, QStringLiteral("192.168.2.205"));
    QVERIFY(!s.internetEnabled && !s.updateCheckEnabled && !s.enterJumpsFields && !s.doubleClickAutoSize);
    QVERIFY(s.updateReadBack);
    QCOMPARE(s.updateOption, 0);
    QCOMPARE(s.text(Text::NewConfiguration), QStringLiteral("New Configuration"));
}

void TestApp::startUpReopensLastConfiguration_data()
{
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<bool>("createFolder");
    QTest::addColumn<bool>("active");
    // A remembered name is reopened only when a folder of that name exists directly under
    // PROJECTS. Both .. and ../MASTER are refused, even when ../MASTER exists.
    QTest::newRow("existing folder") << "Plant 1" << true << true;
    QTest::newRow("deleted folder") << "Gone" << false << false;
    QTest::newRow("outside PROJECTS") << ".." << false << false;
    QTest::newRow("path in name") << "../MASTER" << false << false;
    QTest::newRow("path to an existing folder") << "../MASTER" << true << false;
    // Not a name for a new configuration, but a folder the open dialog lists.
    QTest::newRow("listed folder, refused as new name") << "con" << true << true;
}

void TestApp::startUpReopensLastConfiguration()
{
    QFETCH(QString, remembered);
    QFETCH(bool, createFolder);
    QFETCH(bool, active);
    QTemporaryDir dir;
    AppState a;
    a.activeProject = remembered;
    a.languageName = "Italiano";
    // The settings must be written before startUp, which reads Vardelon.xml from the base folder
    // to learn the project and the language.
    QVERIFY(writeSettings(a, dir.filePath("Vardelon.xml")).ok());
    // The language file lives at LANGUAGE/<name>.lng. The check on the OpenConfiguration text
    // below proves the remembered language, not English, was loaded.
    QVERIFY(test::writeFile(dir.filePath("LANGUAGE/Italiano.lng"), "STR16 = Apri Configurazione\n"));
    if (createFolder)
        QVERIFY(QDir().mkpath(dir.filePath("PROJECTS/" + remembered)));

    AppState s;
    s.startUp(dir.path());
    QCOMPARE(s.text(Text::OpenConfiguration), QStringLiteral("Apri Configurazione"));
    QCOMPARE(s.hasActiveProject(), active);
    if (active) {
        QCOMPARE(s.activeProject, remembered);
        QCOMPARE(s.projectDir, QDir::toNativeSeparators(dir.filePath("PROJECTS/" + remembered)));
        QCOMPARE(s.parGenFile, QDir::toNativeSeparators(dir.filePath("PROJECTS/" + remembered + "/ParGen.xml")));
        QCOMPARE(s.accessFile, QDir::toNativeSeparators(dir.filePath("PROJECTS/" + remembered + "/sdo.xml")));
    } else {
        // A refused name clears the project, its folder and both file paths together.
        QVERIFY(s.activeProject.isEmpty());
        QVERIFY(s.projectDir.isEmpty());
        // No files either: nothing reads or writes "/ParGen.xml".
        QVERIFY(s.parGenFile.isEmpty());
        QVERIFY(s.accessFile.isEmpty());
        // The next write stores no configuration.
        QVERIFY(settingsXml(s).contains("<projectname></projectname>"));
    }
}

// The start reads the language beside the connection to the display; the
// state takes that table only if it was read from the files it would read.
void TestApp::startUpTakesTheLanguageReadAhead_data()
{
    QTest::addColumn<QString>("readFor");
    QTest::addColumn<bool>("otherFolder");
    QTest::addColumn<bool>("taken");
    QTest::newRow("the same files and name") << "Italiano" << false << true;
    QTest::newRow("another name") << "Deutsch" << false << false;
    QTest::newRow("another folder") << "Italiano" << true << false;
}

void TestApp::startUpTakesTheLanguageReadAhead()
{
    QFETCH(QString, readFor);
    QFETCH(bool, otherFolder);
    QFETCH(bool, taken);
    QTemporaryDir dir, other;
    AppState a;
    a.languageName = "Italiano";
    QVERIFY(writeSettings(a, dir.filePath("Vardelon.xml")).ok());
    for (const QString &base : {dir.path(), other.path()})
        for (const char *name : {"LANGUAGE/Italiano.lng", "LANGUAGE/Deutsch.lng"})
            QVERIFY(test::writeFile(QDir(base).filePath(name), "STR16 = Vorher\n"));
    // The table is read ahead from either the settings folder or a second folder holding identical
    // files, so in the other-folder row only the location differs, not the content.
    PreparedLanguage ahead = prepareLanguage(AppState::languageFolderIn(otherFolder ? other.path() : dir.path()), QString(), readFor);
    // Rewriting Italiano.lng after the read-ahead makes the two sources give different texts,
    // Vorher versus Apri Configurazione, so the result shows which source startUp used.
    QCOMPARE(ahead.table.text(Text::OpenConfiguration), QStringLiteral("Vorher"));
    // What the files say by the time the state reads them.
    QVERIFY(test::writeFile(dir.filePath("LANGUAGE/Italiano.lng"), "STR16 = Apri Configurazione\n"));

    AppState s;
    s.readAheadLanguage = std::move(ahead);
    s.startUp(dir.path());
    QCOMPARE(s.languageName, QStringLiteral("Italiano"));
    QCOMPARE(s.text(Text::OpenConfiguration), taken ? QStringLiteral("Vorher") : QStringLiteral("Apri Configurazione"));
    // Taken once: a later load reads the files.
    QVERIFY(!s.readAheadLanguage);
    // The read-ahead was consumed, so loadLanguage reads the file again and gives the rewritten
    // text in every row.
    s.loadLanguage(QStringLiteral("Italiano"));
    QCOMPARE(s.text(Text::OpenConfiguration), QStringLiteral("Apri Configurazione"));
}

void TestApp::projectNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    // A valid name must work as a single folder under PROJECTS. It may not be empty, . or .., and
    // may not contain a separator, any of \:?*<>"|, or a control character. It also may not end in
    // a dot or a blank.
    QTest::newRow("plain") << "Plant 1" << true;
    QTest::newRow("unicode") << QString::fromUtf8("Anlage \u00dc") << true;
    QTest::newRow("dots inside") << "v1.2" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dotdot") << ".." << false;
    QTest::newRow("relative escape") << "../x" << false;
    QTest::newRow("absolute") << "/tmp/x" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("colon") << "a:b" << false;
    QTest::newRow("question") << "a?" << false;
    QTest::newRow("star") << "a*" << false;
    QTest::newRow("angle") << "<a>" << false;
    QTest::newRow("quote") << "a\"b" << false;
    QTest::newRow("pipe") << "a|b" << false;
    QTest::newRow("control") << "a\tb" << false;
    QTest::newRow("trailing dot") << "abc." << false;
    QTest::newRow("trailing blank") << "abc " << false;
    // Reserved device names are refused in any letter case and with any extension, yet longer
    // names that start with them, such as COM10 and CONSOLE, are accepted.
    QTest::newRow("CON") << "CON" << false;
    QTest::newRow("con lower") << "con" << false;
    QTest::newRow("nul with ext") << "nul.txt" << false;
    QTest::newRow("COM1") << "COM1" << false;
    QTest::newRow("LPT9.x") << "lpt9.x" << false;
    QTest::newRow("COM10 is fine") << "COM10" << true;
    QTest::newRow("CONSOLE is fine") << "CONSOLE" << true;
}

void TestApp::projectNames()
{
    QFETCH(QString, name);
    QTEST(isValidConfigurationName(name), "valid");
}

void TestApp::saveFileWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.bin");
    // The second save replaces the whole file rather than appending, so only two! remains.
    QVERIFY(ru::saveFileWhole(path, "one").ok());
    QVERIFY(ru::saveFileWhole(path, "two!").ok());
    QCOMPARE(test::readFile(path), QByteArray("two!"));

    // A missing parent folder is not created, and the fault text carries the full native path.
    const SaveResult missing = ru::saveFileWhole(dir.filePath("no/such/f.bin"), "x");
    QVERIFY(!missing.ok());
    QVERIFY(test::faultWords(missing).contains(QDir::toNativeSeparators(dir.filePath("no/such/f.bin"))));

    // Root ignores directory permissions, so the read-only case runs only for other users.
    if (::geteuid() != 0) {
        // Removing write permission from the folder blocks creating or replacing entries in it.
        // Permission is restored before the checks, so a failing QVERIFY still lets QTemporaryDir
        // remove the folder.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const SaveResult ro = ru::saveFileWhole(path, "three");
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!ro.ok());
        QVERIFY(test::faultWords(ro).contains("f.bin"));
        // The failed save leaves the previous content in place.
        QCOMPARE(test::readFile(path), QByteArray("two!"));
    }
    // A folder in the way of the file.
    QVERIFY(QDir().mkpath(dir.filePath("d.xml")));
    // A folder at the target path must make the save fail rather than be replaced.
    QVERIFY(!ru::saveFileWhole(dir.filePath("d.xml"), "x").ok());
}

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TestApp)
#include "tst_app.moc"
