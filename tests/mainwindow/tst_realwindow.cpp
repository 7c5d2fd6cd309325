// The main road once in a real window: the built program copied alone into an
// empty folder, started on a virtual X display, its window found by title,
// photographed, and closed through its own Close button.
#include "testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestRealWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startShowClose();

private:
    static QString run(const QString &program, const QStringList &args, const QString &display, int *exitCode = nullptr);
};

QString TestRealWindow::run(const QString &program, const QStringList &args, const QString &display, int *exitCode)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(10000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

void TestRealWindow::startShowClose()
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    if (xvfb.isEmpty() || xdotool.isEmpty())
        QSKIP("Xvfb or xdotool is not installed (scripts/setup installs them)");

    QTemporaryDir dir;
    const QString exe = dir.filePath("ru40517");
    QVERIFY(QFile::copy(ru::test::binDir() + "/ru40517", exe));

    // A display number nobody else uses: let Xvfb pick one and tell us.
    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    QVERIFY(server.waitForStarted());
    QVERIFY2(server.waitForReadyRead(10000), "Xvfb did not report its display");
    const QString display = ":" + QString::fromLatin1(server.readLine()).trimmed();
    auto stopServer = qScopeGuard([&] { server.terminate(); server.waitForFinished(3000); });

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(dir.path());
    app.start(exe, {});
    QVERIFY(app.waitForStarted());
    auto stopApp = qScopeGuard([&] { if (app.state() != QProcess::NotRunning) { app.kill(); app.waitForFinished(); } });

    QString window;
    QElapsedTimer t;
    t.start();
    while (window.isEmpty() && t.elapsed() < 20000) {
        window = run(xdotool, {"search", "--onlyvisible", "--name", "Configurator RU40517"}, display).section('\n', 0, 0);
        if (window.isEmpty())
            QTest::qWait(200);
    }
    QVERIFY2(!window.isEmpty(), qPrintable("no window appeared: " + app.readAllStandardError()));
    QCOMPARE(run(xdotool, {"getwindowname", window}, display),
             QStringLiteral("Zorvik - Configurator RU40517 - DeviceNet Slave / Modbus Slave")); // output is trimmed
    QTest::qWait(500); // let it paint

    const QString artifacts = qEnvironmentVariable("RU_ARTIFACT_DIR", dir.path());
    QDir().mkpath(artifacts);
    const QString import = QStandardPaths::findExecutable("import");
    if (!import.isEmpty()) {
        int rc = -1;
        run(import, {"-window", window, artifacts + "/main-window.png"}, display, &rc);
        QCOMPARE(rc, 0);
        QVERIFY(QFileInfo(artifacts + "/main-window.png").size() > 1000);
    }

    // Press the Close button (632,8 50x50) like a user.
    run(xdotool, {"mousemove", "--window", window, "657", "33"}, display);
    run(xdotool, {"click", "1"}, display);
    QVERIFY2(app.waitForFinished(15000), "the program did not close");
    const QByteArray errors = app.readAllStandardError();
    if (app.exitCode() != 0)
        qWarning("%s", errors.constData());
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);

    for (const char *f : {"MASTER", "PROJECTS", "LANGUAGE"})
        QVERIFY2(QFileInfo(dir.filePath(f)).isDir(), f);
    const QByteArray settings = ru::test::readFile(dir.filePath("Vardelon.xml"));
    QVERIFY(settings.startsWith("<Conf_Settings>"));
    QVERIFY(settings.contains("<ipaddress>192.168.2.205</ipaddress>"));
    QVERIFY(settings.contains("<language>English</language>"));
    QVERIFY(settings.contains("<enable_internet>0</enable_internet>"));
}

QTEST_GUILESS_MAIN(TestRealWindow)
#include "tst_realwindow.moc"
