// Where the user's configurations live, and the offer to bring those of an
// earlier place (a build tree, the executable's folder) along.
#include "core/app/appstate.h"
#include "core/app/datafolder.h"
#include "ui/app/earlierconfigurations.h"
#include "ui/app/program.h"
#include "ui/app/mainwindow.h"
#include "ui/kit/messagebox.h"
#include "messageboxscript.h"
#include "programfixture.h"
#include "testutil.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace ru;

namespace {

// A configuration folder as the program leaves it.
void makeConfiguration(const QString &projects, const QString &name, const QByteArray &tag)
{
    // The folder is built under `projects` with the given name; `tag` goes inside ParGen.xml, so
    // reading that file back after a copy tells which place the configuration came from.
    const QString dir = joinPath(projects, name);
    test::writeFile(joinPath(dir, "ParGen.xml"), "<ParGen>" + tag + "</ParGen>");
    test::writeFile(joinPath(dir, "sdo.xml"), "<sdo/>");
    // Each bank file is filled with its own repeated byte at its own size, so a byte-for-byte
    // comparison after a copy catches a swapped or shortened file.
    test::writeFile(joinPath(joinPath(dir, "bin"), "bank.bin"), QByteArray(30, '\1'));
    test::writeFile(joinPath(joinPath(dir, "bin"), "bank2.bin"), QByteArray(8192, '\2'));
}

} // namespace

// Every test runs with XDG_DATA_HOME pointing at the temporary m_data, set once in initTestCase,
// so the per-user folders the code makes land there and not in the real home.
class TestDataFolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all tests; the application name has to be set first, because the user
    // folder expected in baseFolder is the data home joined with it, m_data/ru40517.
    void initTestCase()
    {
        QCoreApplication::setApplicationName("ru40517");
        // Without the temporary folder, XDG_DATA_HOME would point at nothing usable, so the whole
        // run stops here.
        QVERIFY(m_data.isValid());
        // Placed in the environment and not passed as an argument, because programBaseFolder and
        // userDataLocation read it themselves; encodeName turns the path into the file system's
        // bytes.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    }

    void baseFolder_data();
    void baseFolder();
    void buildTreeProgramKeepsDataInUserFolder();
    void earlierConfigurationsFound();
    void copyKeepsExistingAndSkipsLinks();
    void copyFailureLeavesNothingHalfDone();
    void offerAcceptedCopies();
    void offerDeclinedIsRemembered();
    void relativeDataHomeIgnored_data();
    void relativeDataHomeIgnored();
    void offerSkipsLinksKeepsModes();
    void offerIsBounded();

private:
    // Lives as long as the test object, so it stays the data home for every test in the run and is
    // removed only at the end.
    QTemporaryDir m_data;
};

// Each row gives a shared-folder entry, relative to the executable's folder, and whether the
// program must then keep its data in the per-user folder. Both spellings of the executable's own
// folder count as a match; another folder or no entry leaves the base beside the executable.
void TestDataFolder::baseFolder_data()
{
    QTest::addColumn<QString>("shared"); // relative to the executable's folder
    QTest::addColumn<bool>("userFolder");
    QTest::newRow("build tree") << "." << true;
    // "./sub/.." leads back to the executable's folder only if sub exists, which is why baseFolder
    // makes it before the call.
    QTest::newRow("build tree, other spelling") << "./sub/.." << true;
    QTest::newRow("a copy elsewhere") << "../elsewhere" << false;
    QTest::newRow("nothing shared") << "" << false;
}

void TestDataFolder::baseFolder()
{
    QFETCH(QString, shared);
    QFETCH(bool, userFolder);
    QTemporaryDir exe;
    QVERIFY(QDir().mkpath(exe.filePath("sub")));
    // An empty row gives no shared folders at all; otherwise "/usr/bin" comes first, which never
    // names the temporary folder, so the match has to be found past the first entry.
    const QStringList sharedFolders = shared.isEmpty() ? QStringList{} : QStringList{"/usr/bin", exe.path() + "/" + shared};
    const QString base = programBaseFolder(exe.path(), sharedFolders);
    // With a match the base is m_data/ru40517; without one it is the executable's folder
    // unchanged, e.g. the row "../elsewhere" expects exe.path().
    QCOMPARE(base, userFolder ? m_data.filePath("ru40517") : exe.path());
    // The user folder must also have been created by the call, not only named.
    if (userFolder)
        QVERIFY(QFileInfo(base).isDir());
}

// The program as scripts/run starts it: from the build tree, its folders go
// to the per-user data folder and nothing is made beside it.
void TestDataFolder::buildTreeProgramKeepsDataInUserFolder()
{
    // Read from the environment at test time; a build that keeps the data beside the program has
    // nothing to show here.
    if (qEnvironmentVariable("RU_BUILD_TREE_USER_DATA") != "ON")
        QSKIP("built with RU_BUILD_TREE_USER_DATA=OFF");
    // binDir holds the built programs; without an executable configurator there is nothing to
    // start.
    const QString exe = test::binDir() + "/ru40517";
    if (!QFileInfo(exe).isExecutable())
        QSKIP("the configurator is not built");
    QTemporaryDir data;
    // Noted before the start, so the last check fails only if this run made a MASTER folder beside
    // the executable, and not if one was already there.
    const bool hadMaster = QFileInfo::exists(test::binDir() + "/MASTER");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fresh data home and the offscreen platform let the GUI start without a display and without
    // touching the real user folder.
    env.insert("XDG_DATA_HOME", data.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(exe, {});
    QVERIFY(p.waitForStarted());
    // PROJECTS appearing is taken as the sign that startup has made its folders; it is polled for
    // up to 20 seconds before the process is killed.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(data.filePath("ru40517/PROJECTS")).isDir(), 20000);
    p.kill();
    p.waitForFinished();
    // All three folders must be in the data home, not only the one waited for.
    for (const char *f : {"MASTER", "PROJECTS", "LANGUAGE"})
        QVERIFY(QFileInfo(data.filePath("ru40517/") + f).isDir());
    QCOMPARE(QFileInfo::exists(test::binDir() + "/MASTER"), hadMaster);
}

void TestDataFolder::earlierConfigurationsFound()
{
    QTemporaryDir old, now;
    for (const char *n : {"Plant A", "b", "Line C"})
        makeConfiguration(old.filePath("PROJECTS"), n, n);
    // A plain file in PROJECTS must not be taken for a configuration.
    test::writeFile(old.filePath("PROJECTS/notes.txt"), "a file is no configuration");
    // The current place already holds "B", which differs from the old "b" only in letter case.
    makeConfiguration(now.filePath("PROJECTS"), "B", "mine");
    const EarlierConfigurations found = findEarlierConfigurations(old.path(), now.filePath("PROJECTS"));
    QCOMPARE(found.projects, old.filePath("PROJECTS"));
    // fresh holds names not present now, in sorted order, "Line C" before "Plant A"; "b" goes to
    // present because "B" exists.
    QCOMPARE(found.fresh, (QStringList{"Line C", "Plant A"}));
    QCOMPARE(found.present, QStringList{"b"}); // names match regardless of letter case

    // The current place itself, by any spelling, is no earlier place.
    const EarlierConfigurations same = findEarlierConfigurations(now.path() + "/.", now.filePath("PROJECTS"));
    // Naming the current place again, here with a trailing "/.", must find nothing to offer.
    QVERIFY(same.fresh.isEmpty() && same.present.isEmpty());
}

void TestDataFolder::copyKeepsExistingAndSkipsLinks()
{
    QTemporaryDir old, now;
    const QString from = old.filePath("PROJECTS"), to = now.filePath("PROJECTS");
    makeConfiguration(from, "Plant A", "old A");
    makeConfiguration(from, "Plant B", "old B");
    // A link inside a configuration that points outside it; it must be reported and left out, not
    // followed.
    QVERIFY(QFile::link("/etc/passwd", from + "/Plant A/outside"));
    // An existing configuration whose name differs only in case from "Plant B" must stop that one
    // from being copied.
    makeConfiguration(to, "plant b", "mine");
    // Both names are asked for; the report sorts them into copied, already present, links skipped
    // (as paths relative to the source PROJECTS) and failed.
    const CopyReport report = copyConfigurations(from, {"Plant A", "Plant B"}, to);
    QCOMPARE(report.copied, QStringList{"Plant A"});
    QCOMPARE(report.present, QStringList{"Plant B"});
    QCOMPARE(report.links, QStringList{"Plant A/outside"});
    QVERIFY(report.failed.isEmpty());
    for (const char *f : {"ParGen.xml", "sdo.xml", "bin/bank.bin", "bin/bank2.bin"})
        QCOMPARE(test::readFile(to + "/Plant A/" + f), test::readFile(from + "/Plant A/" + f));
    QVERIFY(!QFileInfo::exists(to + "/Plant A/outside"));
    QCOMPARE(test::readFile(to + "/plant b/ParGen.xml"), QByteArray("<ParGen>mine</ParGen>"));
    // No "Plant B" is made beside "plant b": on a case-sensitive file system that would be a
    // second configuration of the same name.
    QVERIFY(!QFileInfo::exists(to + "/Plant B"));
    QCOMPARE(test::readFile(from + "/Plant A/ParGen.xml"), QByteArray("<ParGen>old A</ParGen>")); // left in place
}

void TestDataFolder::copyFailureLeavesNothingHalfDone()
{
    QTemporaryDir old, now;
    const QString from = old.filePath("PROJECTS"), to = now.filePath("PROJECTS");
    makeConfiguration(from, "Plant A", "A");
    // A file no configuration has: refused by the bounded reader.
    QVERIFY(test::writeFile(from + "/Plant A/bin/zzz.bin", "x"));
    // One byte is written, then the file is grown to 64 MiB by resize, so the size passes what the
    // reader accepts without writing the content byte by byte.
    QVERIFY(QFile::resize(from + "/Plant A/bin/zzz.bin", 64 * 1024 * 1024));
    const CopyReport report = copyConfigurations(from, {"Plant A"}, to);
    // Nothing counts as copied, since the one configuration could not be read in full.
    QVERIFY(report.copied.isEmpty());
    QCOMPARE(report.failed.size(), 1);
    const QString words = builtinFaultText(report.failed[0]);
    // builtinFaultText words the fault; it must begin with the configuration's name and the file
    // that could not be read, whatever follows.
    QVERIFY2(words.startsWith("Plant A: Cannot read " + from + "/Plant A/bin/zzz.bin"), qPrintable(words));
    // The target PROJECTS must be empty, hidden entries included: no partial Plant A and nothing
    // else left by the attempt.
    QCOMPARE(QDir(to).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
}

void TestDataFolder::offerAcceptedCopies()
{
    // Takes the place of the user: answer() gives the replies, shown() returns the boxes in the
    // order they appeared with their kind and text.
    const test::MessageBoxScript boxes;
    test::TempProgram program;
    QTemporaryDir old;
    AppState &s = program->state;
    makeConfiguration(old.filePath("PROJECTS"), "Plant A", "A");
    makeConfiguration(old.filePath("PROJECTS"), "Plant B", "B");
    makeConfiguration(s.projectsDir, "plant b", "mine");
    boxes.answer({true});
    // True here; false once nothing new is left or the offer is declined, as the later checks
    // show.
    QVERIFY(offerEarlierConfigurations(program->mainWindow.get(), s, {old.path()}));
    const auto shown = boxes.shown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].kind, MessageBox::Question);
    // The question names only Plant A: Plant B is already present as "plant b" and is not offered.
    QCOMPARE(shown[0].text, "Configurations kept at an earlier location were found in " + old.filePath("PROJECTS")
                                + ":\n  Plant A\n\nCopy them to " + s.projectsDir
                                +
                                ", where the configurator keeps them now? A configuration that already exists "
                                "there is left as it is.");
    QCOMPARE(shown[1].kind, MessageBox::Information);
    // The summary names both outcomes, what was copied and what was kept because a configuration
    // of that name was there.
    QCOMPARE(shown[1].text, "Copied to " + s.projectsDir +
                                ": Plant A\n\n"
                                "Not copied, a configuration of the same name is already there: Plant B");
    QCOMPARE(test::readFile(s.projectsDir + "/Plant A/ParGen.xml"), QByteArray("<ParGen>A</ParGen>"));
    QCOMPARE(test::readFile(s.projectsDir + "/plant b/ParGen.xml"), QByteArray("<ParGen>mine</ParGen>"));

    // Nothing new left there: no question at the next start.
    boxes.clear();
    // Both old configurations are now present, so no box is shown and false comes back.
    QVERIFY(!offerEarlierConfigurations(program->mainWindow.get(), s, {old.path()}));
    QVERIFY(boxes.shown().isEmpty());
}

void TestDataFolder::offerDeclinedIsRemembered()
{
    const test::MessageBoxScript boxes;
    test::TempProgram program;
    QTemporaryDir old;
    AppState &s = program->state;
    makeConfiguration(old.filePath("PROJECTS"), "Plant A", "A");
    boxes.answer({false});
    // Declined: false comes back and nothing is copied.
    QVERIFY(!offerEarlierConfigurations(program->mainWindow.get(), s, {old.path()}));
    QCOMPARE(boxes.shown().size(), 1);
    QVERIFY(!QFileInfo::exists(s.projectsDir + "/Plant A"));

    boxes.clear();
    // restart gives a new program state, so the refusal must have been kept in something that
    // outlives it, not only in memory.
    program.restart(); // the next start
    QVERIFY(!offerEarlierConfigurations(program->mainWindow.get(), program->state, {old.path()}));
    QVERIFY(boxes.shown().isEmpty());
    // Another earlier place is still offered.
    QTemporaryDir other;
    makeConfiguration(other.filePath("PROJECTS"), "Plant Z", "Z");
    boxes.answer({true});
    // The refused place is listed too; only the other one, holding Plant Z, leads to a question
    // and a summary, two boxes in all.
    QVERIFY(offerEarlierConfigurations(program->mainWindow.get(), program->state, {old.path(), other.path()}));
    QCOMPARE(boxes.shown().size(), 2);
    QVERIFY(QFileInfo::exists(program->state.projectsDir + "/Plant Z/sdo.xml"));
}

void TestDataFolder::relativeDataHomeIgnored_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("taken");
    QTest::newRow("relative") << "data" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("parent") << "../x" << false;
    QTest::newRow("absolute") << m_data.path() << true;
}

// The base-directory rules: a relative XDG_DATA_HOME is invalid and
// ignored, or the data would follow the working folder.
void TestDataFolder::relativeDataHomeIgnored()
{
    QFETCH(QString, value);
    QFETCH(bool, taken);
    // The value set in initTestCase is saved and put back right after the call, before the
    // comparison, so a failed comparison cannot leave a relative data home for the tests that
    // follow.
    const QByteArray kept = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(value));
    const QString data = userDataLocation();
    qputenv("XDG_DATA_HOME", kept);
    // Ignored values fall back to the home's .local/share, e.g. "../x" gives
    // $HOME/.local/share/ru40517; only the absolute row keeps its own value.
    QCOMPARE(data, taken ? value + "/ru40517" : QDir::homePath() + "/.local/share/ru40517");
}

// A PROJECTS entry that is a link (to ~/.ssh, to /) is not followed, and
// says so; what is copied keeps its mode, so a private file stays private.
void TestDataFolder::offerSkipsLinksKeepsModes()
{
    const test::MessageBoxScript boxes;
    test::TempProgram program;
    QTemporaryDir old, outside;
    AppState &s = program->state;
    const QString from = old.filePath("PROJECTS");
    makeConfiguration(from, "Plant A", "A");
    // An owner-only file outside the configurations, reachable from PROJECTS only through the
    // "keys" link made next.
    QVERIFY(test::writeFile(outside.filePath("ssh/id_ed25519"), "PRIVATE KEY"));
    QVERIFY(QFile::setPermissions(outside.filePath("ssh/id_ed25519"), QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(QFile::link(outside.filePath("ssh"), from + "/keys"));
    // A second link at the top of PROJECTS, to the file system root.
    QVERIFY(QFile::link("/", from + "/root"));
    // Owner-only modes on one file and on the bin folder, so the comparison below shows whether
    // the copy reproduces them or falls back to a default.
    QVERIFY(QFile::setPermissions(from + "/Plant A/sdo.xml", QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(QFile::setPermissions(from + "/Plant A/bin", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    boxes.answer({true});
    QVERIFY(offerEarlierConfigurations(program->mainWindow.get(), s, {old.path()}));
    const auto shown = boxes.shown();
    QCOMPARE(shown.size(), 2);
    // Links are not offered in the question at all; they are named only in the summary.
    QVERIFY(!shown[0].text.contains("keys") && !shown[0].text.contains("root"));
    QVERIFY2(shown[1].text.contains("Not copied, because they are symbolic links, which are never followed: keys, root"),
             qPrintable(shown[1].text));
    QVERIFY(!QFileInfo::exists(s.projectsDir + "/keys"));
    QVERIFY(!QFileInfo::exists(s.projectsDir + "/root"));
    // Compared through the 0x0FFF mask, which keeps only QFile's user, group and other flags.
    QCOMPARE(QFile::permissions(s.projectsDir + "/Plant A/sdo.xml") & 0x0FFF,
             QFile::permissions(from + "/Plant A/sdo.xml") & 0x0FFF);
    QCOMPARE(QFileInfo(s.projectsDir + "/Plant A/bin").permissions(), QFileInfo(from + "/Plant A/bin").permissions());
    QCOMPARE(QFileInfo(s.projectsDir + "/Plant A").permissions(), QFileInfo(from + "/Plant A").permissions());
}

// Thousands of configurations: one offer copies a bounded number, and every
// box keeps its list short enough for the screen.
void TestDataFolder::offerIsBounded()
{
    const test::MessageBoxScript boxes;
    test::TempProgram program;
    QTemporaryDir old;
    AppState &s = program->state;
    const QString from = old.filePath("PROJECTS");
    // Twenty more than one offer may copy, so the limit is reached and passed.
    const int count = kMaxCopiedConfigurations + 20;
    for (int i = 0; i < count; ++i)
        QVERIFY(test::writeFile(QStringLiteral("%1/P%2/sdo.xml").arg(from).arg(i, 4, 10, QLatin1Char('0')), "<sdo/>"));
    boxes.answer({true});
    QVERIFY(offerEarlierConfigurations(program->mainWindow.get(), s, {old.path()}));
    const auto shown = boxes.shown();
    QCOMPARE(shown.size(), 2);
    // Exactly kMaxCopiedConfigurations folders arrive; the other 20 stay behind.
    QCOMPARE(QDir(s.projectsDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), kMaxCopiedConfigurations);
    for (const auto &box : shown)
        QVERIFY2(box.text.count(u'\n') < 30 && box.text.size() < 2000, qPrintable(box.text));
    QVERIFY2(shown[1].text.contains("Not copied, because one copy takes at most 500 configurations"), qPrintable(shown[1].text));
    // The 15 names shown and the 485 summed up make the 500 copied that the message above states.
    QVERIFY(shown[1].text.contains("... and 485 more")); // copied: 15 named
}

// A full application object is made, because the offer tests show boxes over a main window.
QTEST_MAIN(TestDataFolder)

#include "tst_datafolder.moc"
