// The main road once in a real window: the built program and its device
// module copied alone into an empty folder and started on a virtual X
// display; a configuration created, its parameters and access map confirmed,
// the serial update run against a stand-in updater, the program closed
// through its own Close button. A screenshot of each window is kept as a test
// artefact.
#include "testutil.h"
#include "core/access/sdo.h"
#include "device/comports.h"
#include "core/update/preflight.h"
#include "device/portcheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestRealWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mainRoad();
    void keyboardRoad();
    void editorKeyboardRoad();

private:
    QString x(const QStringList &args);
    // The window whose title matches, waiting for it to appear.
    QString waitWindow(const QString &title);
    // Clicks at a point of a window, x from the left, y from the bottom edge
    // when negative.
    void clickAt(const QString &window, int left, int top);
    void shot(const QString &window, const QString &name);
    // The built program and its device module, alone in `folder`; the
    // program's path, or empty when a copy failed.
    static QString copyProgramInto(const QString &folder);
    void typeText(const QString &text);
    // Starts Xvfb on a display nobody else uses (it picks one and tells us)
    // and the program in `dir` on it; empty, or why not.
    QString startOnXvfb(const QString &xvfb, const QString &screen, const QString &dir, const QString &exe,
                        QProcess &server, QProcess &app);

    QString m_display;
    QString m_xdotool;
    QString m_artifacts;
};

QString TestRealWindow::copyProgramInto(const QString &folder)
{
    const QString exe = folder + "/ru40517";
    // The update's window comes from the module beside the program.
    const bool copied = QFile::copy(ru::test::binDir() + "/ru40517", exe)
                        && QFile::copy(ru::test::binDir() + "/ru40517-devices.so", folder + "/ru40517-devices.so");
    return copied ? exe : QString();
}

QString TestRealWindow::x(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display);
    p.setProcessEnvironment(env);
    p.start(m_xdotool, args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QString TestRealWindow::waitWindow(const QString &title)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
        const QString w = x({"search", "--onlyvisible", "--name", title}).section('\n', 0, 0);
        if (!w.isEmpty()) {
            QTest::qWait(300); // let it paint
            return w;
        }
        QTest::qWait(100);
    }
    return {};
}

void TestRealWindow::clickAt(const QString &window, int left, int top)
{
    if (top < 0) {
        const QString geometry = x({"getwindowgeometry", window}); // "...Geometry: WxH"
        const int height = geometry.section("Geometry: ", 1).section('x', 1).toInt();
        top = height + top;
    }
    x({"mousemove", "--window", window, QString::number(left), QString::number(top)});
    x({"click", "1"});
    QTest::qWait(300);
}

void TestRealWindow::shot(const QString &window, const QString &name)
{
    const QString import = QStandardPaths::findExecutable("import");
    if (import.isEmpty())
        return;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display);
    p.setProcessEnvironment(env);
    p.start(import, {"-window", window, m_artifacts + "/" + name + ".png"});
    p.waitForFinished(10000);
}

void TestRealWindow::typeText(const QString &text)
{
    x({"type", "--delay", "20", text});
}

QString TestRealWindow::startOnXvfb(const QString &xvfb, const QString &screen, const QString &dir,
                                    const QString &exe, QProcess &server, QProcess &app)
{
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
    if (!server.waitForStarted())
        return QStringLiteral("Xvfb did not start");
    if (!server.waitForReadyRead(10000))
        return QStringLiteral("Xvfb did not report its display");
    m_display = ":" + QString::fromLatin1(server.readLine()).trimmed();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(dir);
    app.start(exe, {});
    if (!app.waitForStarted())
        return QStringLiteral("the program did not start");
    return {};
}

void TestRealWindow::mainRoad()
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    m_xdotool = QStandardPaths::findExecutable("xdotool");
    if (xvfb.isEmpty() || m_xdotool.isEmpty())
        QSKIP("Xvfb or xdotool is not installed (scripts/setup installs them)");

    QTemporaryDir dir;
    const QString exe = copyProgramInto(dir.path());
    QVERIFY(!exe.isEmpty());
    // Stand-in serial updater: records its arguments, one a line.
    const QString updater = dir.filePath("Ser_40517_Update.exe");
    QVERIFY(ru::test::writeFile(updater, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/serial-args.txt\"\n"));
    QFile::setPermissions(updater, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The firmware the update writes; without it Step 4 refuses.
    QVERIFY(QDir().mkpath(dir.filePath("MASTER")));
    QVERIFY(ru::test::writeFile(dir.filePath("MASTER/sim40517.sim"), "firmware"));
    m_artifacts = qEnvironmentVariable("RU_ARTIFACT_DIR", dir.path());
    QDir().mkpath(m_artifacts);

    QProcess server, app;
    auto stopServer = qScopeGuard([&] { server.terminate(); server.waitForFinished(3000); });
    auto stopApp = qScopeGuard([&] { if (app.state() != QProcess::NotRunning) { app.kill(); app.waitForFinished(); } });
    const QString notStarted = startOnXvfb(xvfb, QStringLiteral("1280x1024x24"), dir.path(), exe, server, app);
    QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));

    const QString main = waitWindow("Configurator RU40517");
    QVERIFY2(!main.isEmpty(), qPrintable("no window appeared: " + app.readAllStandardError()));
    QCOMPARE(x({"getwindowname", main}), QStringLiteral("Zorvik - Configurator RU40517 - DeviceNet Slave / Modbus Slave"));
    shot(main, "main-window");

    // Step 1: a new configuration, confirmed with Enter.
    clickAt(main, 165, 130);
    const QString create = waitWindow("^Create New Configuration$");
    QVERIFY(!create.isEmpty());
    shot(create, "new-configuration");
    typeText("Plant A");
    x({"key", "Return"});
    QTest::qWait(500);
    QVERIFY(QFileInfo(dir.filePath("PROJECTS/Plant A/bin")).isDir());

    // Step 2: the parameters, saved with OK.
    clickAt(main, 165, 174);
    const QString params = waitWindow("^Set Communication$");
    QVERIFY(!params.isEmpty());
    shot(params, "communication");
    clickAt(params, 131, -27);
    QTRY_VERIFY(QFileInfo::exists(dir.filePath("PROJECTS/Plant A/ParGen.xml")));

    // Step 3: one register mapped, saved with OK.
    clickAt(main, 165, 218);
    const QString access = waitWindow("^Set Modbus Registers Access$");
    QVERIFY(!access.isEmpty());
    clickAt(access, 130, 69 + 21 + 21 + 10); // Address cell of line 1
    x({"key", "F2"});
    QTest::qWait(300);
    typeText("100");
    x({"key", "Tab"});
    typeText("1");
    x({"key", "Tab"});
    typeText("2");
    x({"key", "Tab"});
    typeText("Pump speed");
    x({"key", "Return"});
    shot(access, "access-map");
    clickAt(access, 71, -20);
    QTRY_VERIFY(QFileInfo::exists(dir.filePath("PROJECTS/Plant A/sdo.xml")));
    const QByteArray sdo = ru::test::readFile(dir.filePath("PROJECTS/Plant A/sdo.xml"));
    QVERIFY2(sdo.contains("<row Address=\"100\" Add_DeviceNet_Hi=\"1\" Add_DeviceNet_Lo=\"2\" Mnemonic=\"Pump speed\"/>"),
             sdo.constData());

    // Step 4: serial update; the stand-in updater receives the job line.
    clickAt(main, 343, 262);
    const QString boot = waitWindow("^Update Device by Serial$");
    QVERIFY(!boot.isEmpty());
    shot(boot, "update-serial");
    QCOMPARE(ru::test::readFile(dir.filePath("PROJECTS/Plant A/bin/bank.bin")).size(), 24 + 6);
    QCOMPARE(ru::test::readFile(dir.filePath("PROJECTS/Plant A/bin/bank2.bin")).size(), 8192);
    clickAt(boot, 246, -20);
    // Only a port this user can open gets an updater started; a machine
    // without one gets the refusal instead.
    const QStringList ports = ru::listComPorts();
    const bool portUsable = !ports.isEmpty() && ru::checkSerialPort(ports.first()).problem == ru::PortCheck::None;
    if (portUsable) {
        QTRY_VERIFY(QFileInfo::exists(dir.filePath("serial-args.txt")));
        const QStringList args = QString::fromLocal8Bit(ru::test::readFile(dir.filePath("serial-args.txt"))).split('\n');
        QVERIFY2(args.size() >= 7, qPrintable(args.join('|')));
        QCOMPARE(args[0], "/dev/" + ports.first());
        QCOMPARE(args.mid(1, 4), QStringList({"FW", "FR", "PW", "PR"}));
        QCOMPARE(args[5], QDir::toNativeSeparators(dir.filePath("MASTER/sim40517.sim")));
        QCOMPARE(args[6], QDir::toNativeSeparators(dir.filePath("PROJECTS/Plant A/bin/")));
    } else {
        const QString refusal = waitWindow("^ru40517$");
        QVERIFY(!refusal.isEmpty());
        shot(refusal, "update-refused");
        x({"key", "--window", refusal, "Return"});
        QTRY_VERIFY(x({"search", "--onlyvisible", "--name", "^ru40517$"}).isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath("serial-args.txt")));
        qInfo("no serial port this user can open: the update was refused, as it must be");
    }
    if (portUsable) {
        // The dialog says how the updater ended and where its log is.
        const QString result = waitWindow("^ru40517$");
        QVERIFY(!result.isEmpty());
        shot(result, "update-result");
        x({"key", "--window", result, "Return"});
        QTRY_VERIFY(x({"search", "--onlyvisible", "--name", "^ru40517$"}).isEmpty());
        QVERIFY(QFileInfo::exists(dir.filePath("PROJECTS/Plant A/bin/update.log")));
    }
    QTest::qWait(1000); // input made while the updater runs is dropped
    shot(boot, "update-closing");
    // On a loaded machine the dialog may still be dropping input a while
    // longer: Cancel again while it stays. The buttons stay where they
    // were (69 + 34 + 51 + 72 from the top), the output under them.
    for (int i = 0; i < 6 && !x({"search", "--onlyvisible", "--name", "^Update Device by Serial$"}).isEmpty(); ++i) {
        clickAt(boot, 71, 226 + 20); // Cancel
        QTest::qWait(1500);
    }
    QTRY_VERIFY(x({"search", "--onlyvisible", "--name", "^Update Device by Serial$"}).isEmpty());

    // Close through the main window's Close button, which saves the settings.
    clickAt(main, 657, 33);
    QVERIFY2(app.state() == QProcess::NotRunning || app.waitForFinished(15000),
             qPrintable("the program did not close: " + app.readAllStandardError()));
    const QByteArray errors = app.readAllStandardError();
    if (app.exitCode() != 0)
        qWarning("%s", errors.constData());
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);

    for (const char *f : {"MASTER", "PROJECTS", "LANGUAGE"})
        QVERIFY2(QFileInfo(dir.filePath(f)).isDir(), f);
    const QByteArray settings = ru::test::readFile(dir.filePath("Vardelon.xml"));
    QVERIFY(settings.startsWith("<Conf_Settings>"));
    QVERIFY(settings.contains("<projectname>Plant A</projectname>"));
    QVERIFY(settings.contains("<ipaddress>192.168.2.205</ipaddress>"));
    QVERIFY(settings.contains("<language>English</language>"));
}

// The same road with keys alone: Alt and a button's letter, Enter for the
// default button, Tab and the arrows.
void TestRealWindow::keyboardRoad()
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    m_xdotool = QStandardPaths::findExecutable("xdotool");
    if (xvfb.isEmpty() || m_xdotool.isEmpty())
        QSKIP("Xvfb or xdotool is not installed (scripts/setup installs them)");

    QTemporaryDir dir;
    const QString exe = copyProgramInto(dir.path());
    QVERIFY(!exe.isEmpty());
    m_artifacts = qEnvironmentVariable("RU_ARTIFACT_DIR", dir.path());
    QDir().mkpath(m_artifacts);
    QProcess server, app;
    auto stopServer = qScopeGuard([&] { server.terminate(); server.waitForFinished(3000); });
    auto stopApp = qScopeGuard([&] { if (app.state() != QProcess::NotRunning) { app.kill(); app.waitForFinished(); } });
    const QString notStarted = startOnXvfb(xvfb, QStringLiteral("1366x768x24"), dir.path(), exe, server, app);
    QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
    const QString main = waitWindow("Configurator RU40517");
    QVERIFY2(!main.isEmpty(), qPrintable("no window appeared: " + app.readAllStandardError()));
    x({"windowfocus", "--sync", main});
    QTest::qWait(300);
    auto key = [this](const QString &k) {
        x({"key", "--delay", "60", k});
        QTest::qWait(400);
    };

    // Step 1 with Alt+N, the name typed, Enter for OK.
    key("alt+n");
    const QString create = waitWindow("^Create New Configuration$");
    QVERIFY(!create.isEmpty());
    typeText("Plant K");
    key("Return");
    QTRY_VERIFY(QFileInfo(dir.filePath("PROJECTS/Plant K/bin")).isDir());
    QTRY_VERIFY(x({"search", "--onlyvisible", "--name", "^Create New Configuration$"}).isEmpty());

    // Step 2 with Alt+S; Enter confirms the parameters as they stand.
    x({"windowfocus", "--sync", main});
    key("alt+s");
    const QString params = waitWindow("^Set Communication$");
    QVERIFY(!params.isEmpty());
    shot(params, "keyboard-communication");
    key("Return");
    QTRY_VERIFY(QFileInfo::exists(dir.filePath("PROJECTS/Plant K/ParGen.xml")));

    // Step 3 with Alt+A: one row typed cell by cell, Ctrl+Tab out of the
    // grid, Alt+O for OK.
    x({"windowfocus", "--sync", main});
    key("alt+a");
    const QString access = waitWindow("^Set Modbus Registers Access$");
    QVERIFY(!access.isEmpty());
    // The keyboard starts on the line number: Tab to the Address.
    for (const char *cell : {"Tab", "100", "Tab", "1", "Tab", "2", "Tab"}) {
        if (QByteArray(cell) == "Tab")
            key("Tab");
        else
            typeText(QString::fromLatin1(cell));
    }
    typeText("Speed");
    key("ctrl+Tab");
    shot(access, "keyboard-access");
    key("alt+o");
    QTRY_VERIFY(ru::test::readFile(dir.filePath("PROJECTS/Plant K/sdo.xml")).contains("Speed"));
    QTRY_VERIFY(x({"search", "--onlyvisible", "--name", "^Set Modbus Registers Access$"}).isEmpty());

    // Step 4 with Alt+U: the images are compiled and the dialog opens;
    // Enter presses Execute, whose check refuses, since MASTER holds no
    // firmware (nothing is started); Enter closes that, Esc the dialog.
    x({"windowfocus", "--sync", main});
    key("alt+u");
    QTRY_VERIFY(QFileInfo::exists(dir.filePath("PROJECTS/Plant K/bin/bank2.bin")));
    const QString update = waitWindow("^Update Device by Ethernet \\(UDP\\)$");
    QVERIFY(!update.isEmpty());
    key("Return");
    QTest::qWait(500);
    shot("root", "keyboard-update-refused");
    key("Return");
    QTest::qWait(800);
    key("Escape");
    QTRY_VERIFY(x({"search", "--onlyvisible", "--name", "^Update Device by Ethernet \\(UDP\\)$"}).isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath("PROJECTS/Plant K/bin/update.log")));

    // A second configuration, then back to the first through Open
    // Configuration: Alt+O, the arrow keys, Enter.
    x({"windowfocus", "--sync", main});
    key("alt+n");
    QVERIFY(!waitWindow("^Create New Configuration$").isEmpty());
    typeText("Plant L");
    key("Return");
    QTRY_VERIFY(QFileInfo(dir.filePath("PROJECTS/Plant L")).isDir());
    x({"windowfocus", "--sync", main});
    key("alt+o");
    const QString open = waitWindow("^Open Configuration$");
    QVERIFY(!open.isEmpty());
    shot(open, "keyboard-open");
    key("Up");
    key("Return");
    QTRY_VERIFY(x({"search", "--onlyvisible", "--name", "^Open Configuration$"}).isEmpty());

    // Esc closes a dialog without a change: the settings then name Plant K.
    x({"windowfocus", "--sync", main});
    key("alt+o");
    QVERIFY(!waitWindow("^Open Configuration$").isEmpty());
    key("Escape");
    QTRY_VERIFY(x({"search", "--onlyvisible", "--name", "^Open Configuration$"}).isEmpty());
    clickAt(main, 657, 33);
    QVERIFY2(app.state() == QProcess::NotRunning || app.waitForFinished(15000),
             qPrintable("the program did not close: " + app.readAllStandardError()));
    QVERIFY(ru::test::readFile(dir.filePath("Vardelon.xml")).contains("<projectname>Plant K</projectname>"));
}

// The map editor by keyboard alone, in a real window: Home then digits stay
// on the current line, Esc in the find bar keeps the editor, Alt+O is OK
// with the find bar open, Ctrl+PageDown reaches the write list, and an
// opening after the problems filter was left on shows every line.
void TestRealWindow::editorKeyboardRoad()
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    m_xdotool = QStandardPaths::findExecutable("xdotool");
    if (xvfb.isEmpty() || m_xdotool.isEmpty())
        QSKIP("Xvfb or xdotool is not installed (scripts/setup installs them)");

    QTemporaryDir dir;
    const QString exe = copyProgramInto(dir.path());
    QVERIFY(!exe.isEmpty());
    m_artifacts = qEnvironmentVariable("RU_ARTIFACT_DIR", dir.path());
    QDir().mkpath(m_artifacts);
    QProcess server, app;
    auto stopServer = qScopeGuard([&] { server.terminate(); server.waitForFinished(3000); });
    auto stopApp = qScopeGuard([&] { if (app.state() != QProcess::NotRunning) { app.kill(); app.waitForFinished(); } });
    const QString notStarted = startOnXvfb(xvfb, QStringLiteral("1366x768x24"), dir.path(), exe, server, app);
    QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
    const QString main = waitWindow("Configurator RU40517");
    QVERIFY2(!main.isEmpty(), qPrintable("no window appeared: " + app.readAllStandardError()));
    x({"windowfocus", "--sync", main});
    QTest::qWait(300);
    auto key = [this](const QString &k) {
        x({"key", "--delay", "60", k});
        QTest::qWait(300);
    };
    const QString sdo = dir.filePath("PROJECTS/Plant E/sdo.xml");
    auto stored = [&sdo] {
        const ru::Result<ru::AccessMap> map = ru::wholeMap(ru::readAccessFile(sdo));
        return map ? *map : ru::AccessMap();
    };
    const QString editor = QStringLiteral("^Set Modbus Registers Access$");

    key("alt+n");
    QVERIFY(!waitWindow("^Create New Configuration$").isEmpty());
    typeText("Plant E");
    key("Return");
    QTRY_VERIFY(QFileInfo(dir.filePath("PROJECTS/Plant E/bin")).isDir());
    QTRY_VERIFY(x({"search", "--onlyvisible", "--name", "^Create New Configuration$"}).isEmpty());
    x({"windowfocus", "--sync", main});
    key("alt+s");
    QVERIFY(!waitWindow("^Set Communication$").isEmpty());
    key("Return");
    QTRY_VERIFY(QFileInfo::exists(dir.filePath("PROJECTS/Plant E/ParGen.xml")));

    // Home, then "121": the Address of line 1, not a jump to line 121.
    x({"windowfocus", "--sync", main});
    key("alt+a");
    QString access = waitWindow(editor);
    QVERIFY(!access.isEmpty());
    key("Tab"); // from the list's tab into its grid
    key("End");
    key("Home");
    typeText("121");
    for (const char *cell : {"Tab", "5", "Tab", "6", "Tab", "Pump"}) {
        if (QByteArray(cell) == "Tab")
            key("Tab");
        else
            typeText(QString::fromLatin1(cell));
    }
    key("Return");
    // Esc in the find bar closes the bar, not the editor.
    key("ctrl+f");
    typeText("Pump");
    key("Escape");
    QTest::qWait(500);
    QVERIFY2(!x({"search", "--onlyvisible", "--name", editor}).isEmpty(), "Esc in the find bar closed the editor");
    // The find bar open again; Ctrl+PageDown to the write list, a row there.
    key("ctrl+f");
    key("ctrl+Next");
    key("Home");
    for (const char *cell : {"300", "Tab", "1", "Tab", "1", "Tab", "Valve"}) {
        if (QByteArray(cell) == "Tab")
            key("Tab");
        else
            typeText(QString::fromLatin1(cell));
    }
    key("Return");
    shot(access, "editor-find-bar-open");
    // Alt+O is OK with the find bar open.
    key("alt+o");
    QTRY_VERIFY(x({"search", "--onlyvisible", "--name", editor}).isEmpty());
    ru::AccessMap map = stored();
    QCOMPARE(map[ru::MapList::Read], (QList<ru::AccessRow>{{"121", "5", "6", "Pump"}}));
    QCOMPARE(map[ru::MapList::Write], (QList<ru::AccessRow>{{"300", "1", "1", "Valve"}}));

    // The problems filter left on (nothing has a problem: every line
    // hidden), then Esc; the next opening shows every line again, so Down
    // reaches line 2.
    x({"windowfocus", "--sync", main});
    key("alt+a");
    access = waitWindow(editor);
    QVERIFY(!access.isEmpty());
    key("ctrl+shift+p");
    shot(access, "editor-filter-on");
    key("Escape");
    QTRY_VERIFY(x({"search", "--onlyvisible", "--name", editor}).isEmpty());
    x({"windowfocus", "--sync", main});
    key("alt+a");
    access = waitWindow(editor);
    QVERIFY(!access.isEmpty());
    key("Tab");
    key("Down");
    key("Home");
    for (const char *cell : {"122", "Tab", "7", "Tab", "8", "Tab", "Fan"}) {
        if (QByteArray(cell) == "Tab")
            key("Tab");
        else
            typeText(QString::fromLatin1(cell));
    }
    key("Return");
    key("alt+o");
    QTRY_VERIFY(x({"search", "--onlyvisible", "--name", editor}).isEmpty());
    map = stored();
    QCOMPARE(map[ru::MapList::Read], (QList<ru::AccessRow>{{"121", "5", "6", "Pump"}, {"122", "7", "8", "Fan"}}));
    app.kill();
}

QTEST_GUILESS_MAIN(TestRealWindow)
#include "tst_realwindow.moc"
