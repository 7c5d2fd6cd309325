// An update driven without any window: what it checks before it starts the
// updater, the output lines, states and result it reports, Stop, and the
// Ethernet job with a faked echo.
#include "echofixture.h"
#include "testutil.h"

#include "device/updaterun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace ru;

namespace {

// A serial device that opens like an adapter: the far end of a pseudo-terminal.
struct Pty {
    int master = -1;
    QString device;
    Pty()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            device = QString::fromLocal8Bit(::ptsname(master));
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
    }
    QString port() const { return device.mid(5); } // "pts/N", as the port list names it
};

// A program folder: MASTER with both firmware files, a configuration with
// its bin folder, and an updater script that leaves a mark when started.
struct Site {
    // The temporary folder is declared first because members are set up in order, and marker below
    // needs its path.
    QTemporaryDir dir;
    Pty pty;
    // The updater script touches this file before anything else, so its existence after execute
    // shows whether the updater was started at all.
    QString marker = dir.filePath(QStringLiteral("started"));

    // Each call makes the folders and files again and returns a fresh target. A second call on the
    // same Site rewrites the same files, so runsUpdater can call it again just to learn the log
    // path.
    UpdateTarget target(UpdateKind kind, const QByteArray &script)
    {
        QDir(dir.path()).mkpath(QStringLiteral("MASTER"));
        QDir(dir.path()).mkpath(QStringLiteral("PROJECTS/Plant 1/bin"));
        test::writeFile(dir.filePath(QStringLiteral("MASTER/sim40517.sim")), "firmware");
        test::writeFile(dir.filePath(QStringLiteral("MASTER/Zoz40517U.sim")), "firmware");
        const QString updater = dir.filePath(QStringLiteral("updater.sh"));
        // The caller's script is appended after the touch line, so the marker exists before any
        // line under test runs.
        test::writeFile(updater, "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n" + script);
        // The owner's execute bit is added so the script can be started as a program without
        // naming a shell.
        QFile::setPermissions(updater, QFile::permissions(updater) | QFile::ExeOwner);
        UpdateTarget t;
        t.kind = kind;
        // The port is the pseudo-terminal's, so the port check finds a device it can open.
        t.port = pty.port();
        t.address = QStringLiteral("127.0.0.1");
        t.masterDir = dir.filePath(QStringLiteral("MASTER"));
        t.projectDir = dir.filePath(QStringLiteral("PROJECTS/Plant 1"));
        t.updater = updater;
        t.jobFile = dir.filePath(QStringLiteral("Devizizi_Dizeze.xml"));
        t.logPath = dir.filePath(QStringLiteral("PROJECTS/Plant 1/bin/update.log"));
        // 60000 ms is well above the 30 s that the stop test's script would sleep.
        t.giveUpMs = 60000;
        return t;
    }
};

// What the run reported, as a window would show it.
struct Watch {
    QList<UpdateRun::State> states;
    QStringList shown;
    QList<UpdateResult> results;
    explicit Watch(UpdateRun &run)
    {
        QObject::connect(&run, &UpdateRun::stateChanged, [this](UpdateRun::State s) { states << s; });
        // The run first drops lines it had already shown, then adds new ones, so a line rewritten
        // after "\r" replaces its earlier form. For example, {"start", "10%"} with drop 1 and
        // lines {"50%"} becomes {"start", "50%"}. std::max keeps a drop larger than the list from
        // giving a negative size.
        QObject::connect(&run, &UpdateRun::outputLines, [this](int drop, const QStringList &lines) {
            shown.resize(std::max<qsizetype>(0, shown.size() - drop));
            shown << lines;
        });
        QObject::connect(&run, &UpdateRun::finished, [this](const UpdateResult &r) { results << r; });
    }
};

using State = UpdateRun::State;

} // namespace

class TestUpdateRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runsUpdater_data();
    void runsUpdater();
    void refusesBeforeStarting_data();
    void refusesBeforeStarting();
    void stopEndsUpdater();
    void ethernetWritesJobAfterEcho_data();
    void ethernetWritesJobAfterEcho();
};

// Each row gives a script, the lines a window should end up showing, and the updater's exit
// status.
void TestUpdateRun::runsUpdater_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("exitStatus");
    QTest::newRow("lines") << QByteArray("printf 'one\\ntwo\\n'\n") << QStringList{"one", "two"} << 0;
    QTest::newRow("blank lines left out") << QByteArray("printf 'a\\n\\n   \\nb\\n'\n") << QStringList{"a", "b"} << 0;
    // Each progress state is printed after a pause, so "10%" and "50%" are shown before "100%"
    // replaces them. Only the last state remains in the list.
    QTest::newRow("progress line in its last state")
        << QByteArray("printf 'start\\n10%%\\r'; sleep 0.5; printf '50%%\\r'; sleep 0.5; printf '100%%\\ndone\\n'\n")
        << QStringList{"start", "100%", "done"} << 0;
    // "half" arrives without a newline and is shown; when " whole" follows, it completes that same
    // line rather than adding one.
    QTest::newRow("unfinished last line") << QByteArray("printf 'x\\nhalf'; sleep 0.5; printf ' whole'\n")
                                          << QStringList{"x", "half whole"} << 0;
    // A nonzero exit still counts as Launched and Ended; the status 3 is reported, not treated as
    // a refusal.
    QTest::newRow("failure") << QByteArray("echo refused; exit 3\n") << QStringList{"refused"} << 3;
}

void TestUpdateRun::runsUpdater()
{
    QFETCH(QByteArray, script);
    QFETCH(QStringList, shown);
    QFETCH(int, exitStatus);
    Site site;
    QVERIFY(!site.pty.device.isEmpty());
    UpdateRun run;
    run.tickMs = 50;
    Watch watch(run);
    // execute returns only when the run is over, so the result and every signal Watch caught can
    // be checked straight away.
    const UpdateResult r = run.execute(site.target(UpdateKind::Serial, script));

    QCOMPARE(r.step, UpdateResult::Launched);
    QCOMPARE(r.launch.fault, LaunchFault::None);
    QCOMPARE(r.launch.run.end, RunEnd::Ended);
    QCOMPARE(r.launch.run.exitStatus, exitStatus);
    QCOMPARE(watch.shown, shown);
    // A serial run has no echo check, so Sending comes first.
    QCOMPARE(watch.states, (QList<State>{State::Sending, State::Running, State::Ended, State::Idle}));
    QCOMPARE(watch.results.size(), 1);
    QCOMPARE(watch.results[0].launch.run.exitStatus, exitStatus);
    QVERIFY(!run.isBusy());
    QCOMPARE(run.updaterName(), QStringLiteral("updater.sh"));
    // The log replaces bin/update.log, with the output.
    QVERIFY(r.launch.logSaved.ok());
    const QByteArray log = test::readFile(site.target(UpdateKind::Serial, script).logPath);
    // On failure, QVERIFY2 prints the whole log.
    QVERIFY2(log.contains(shown.last().toUtf8()), log.constData());
}

void TestUpdateRun::refusesBeforeStarting_data()
{
    QTest::addColumn<int>("kind");
    // "port:X" sets the port to X, and an empty X means no port. "folder:P" replaces file P with a
    // folder. Any other value is a file to delete.
    QTest::addColumn<QString>("fault"); // what is taken away
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("problem");
    QTest::newRow("serial firmware missing") << int(UpdateKind::Serial) << "MASTER/sim40517.sim"
                                             << int(UpdateResult::FirmwareRefused) << int(FirmwareCheck::Missing);
    QTest::newRow("ethernet firmware missing") << int(UpdateKind::Ethernet) << "MASTER/Zoz40517U.sim"
                                               << int(UpdateResult::FirmwareRefused) << int(FirmwareCheck::Missing);
    QTest::newRow("firmware a folder") << int(UpdateKind::Serial) << "folder:MASTER/sim40517.sim"
                                       << int(UpdateResult::FirmwareRefused) << int(FirmwareCheck::Unusable);
    QTest::newRow("no port") << int(UpdateKind::Serial) << "port:" << int(UpdateResult::PortRefused)
                             << int(PortCheck::NoPort);
    QTest::newRow("port gone") << int(UpdateKind::Serial) << "port:ru-no-such-port"
                               << int(UpdateResult::PortRefused) << int(PortCheck::CannotOpen);
}

void TestUpdateRun::refusesBeforeStarting()
{
    QFETCH(int, kind);
    QFETCH(QString, fault);
    QFETCH(int, step);
    QFETCH(int, problem);
    Site site;
    UpdateTarget t = site.target(UpdateKind(kind), "exit 0\n");
    if (fault.startsWith(u"port:")) {
        t.port = fault.mid(5);
    } else if (fault.startsWith(u"folder:")) {
        // The firmware file is removed so a folder of the same name can be made in its place.
        QVERIFY(QFile::remove(site.dir.filePath(fault.mid(7))));
        QVERIFY(QDir(site.dir.path()).mkpath(fault.mid(7)));
    } else {
        QVERIFY(QFile::remove(site.dir.filePath(fault)));
    }
    UpdateRun run;
    Watch watch(run);
    const UpdateResult r = run.execute(t);
    QCOMPARE(int(r.step), step);
    // Which check's problem is compared depends on the step at which the run stopped.
    QCOMPARE(step == UpdateResult::FirmwareRefused ? int(r.firmware.problem) : int(r.port.problem), problem);
    QVERIFY(!r.launch.ran());
    // A refused run never started the updater and wrote no log. It still emits finished exactly
    // once, with no state changes.
    QVERIFY(!QFile::exists(site.marker));
    QVERIFY(!QFile::exists(t.logPath));
    QCOMPARE(watch.states, QList<State>{});
    QCOMPARE(watch.results.size(), 1);
}

void TestUpdateRun::stopEndsUpdater()
{
    Site site;
    UpdateRun run;
    run.tickMs = 50;
    Watch watch(run);
    bool stopped = false;
    // Stop once the updater has said it is under way, as a user would.
    QObject::connect(&run, &UpdateRun::outputLines, &run, [&] {
        if (!stopped && watch.shown.contains(u"writing")) {
            QVERIFY(run.canStop());
            // The flag keeps stop from being called again on later output once it has worked.
            stopped = run.stop(true);
        }
    });
    // Before execute nothing is running, so stop returns false.
    QVERIFY(!run.stop(true)); // nothing runs yet
    const UpdateResult r = run.execute(site.target(UpdateKind::Serial, "echo writing\nsleep 30\necho never\n"));
    QVERIFY(stopped);
    QCOMPARE(r.launch.run.end, RunEnd::Stopped);
    // Ending well before 20 s shows the 30 s sleep was cut short by stop.
    QVERIFY(r.launch.run.elapsedMs < 20000);
    QVERIFY(!r.stopTooLate);
    QVERIFY(!watch.shown.contains(u"never"));
    QVERIFY(watch.states.contains(State::Stopping));
    QCOMPARE(watch.states.last(), State::Idle);
    QVERIFY(!run.canStop());
}

void TestUpdateRun::ethernetWritesJobAfterEcho_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("converter answers") << true;
    QTest::newRow("converter silent") << false;
}

void TestUpdateRun::ethernetWritesJobAfterEcho()
{
    QFETCH(bool, answer);
    Site site;
    UpdateRun run;
    Watch watch(run);
    // Nothing goes on the network: each request is answered here, or not.
    EchoCheck *echo = run.echoCheck();
    // The transmit function is replaced, so each request is swallowed and reported as sent.
    echo->settings.socket = EchoCheck::Socket::Raw;
    // The silent row waits about one second instead of the default time.
    echo->settings.giveUpMs = 1000;
    echo->settings.replyWaitMs = 200;
    echo->settings.transmit = [echo, answer](const QByteArray &) {
        if (answer)
            QTimer::singleShot(0, echo, [echo] {
                const QByteArray reply = test::ipHeader(5) + test::icmpMessage(0, echo->identifier(), 0, EchoCheck::payload());
                echo->receive(reply.constData(), reply.size(), 0x7F000001);
            });
        return true;
    };
    // The script copies the job file found beside it to "updater.sh.job". That copy shows what the
    // run had written when the updater started.
    const UpdateTarget t = site.target(UpdateKind::Ethernet, "cp \"$(dirname \"$0\")/Devizizi_Dizeze.xml\" \"$0.job\"\n");
    const UpdateResult r = run.execute(t);
    QCOMPARE(watch.states.value(0), State::CheckingEcho);
    QCOMPARE(watch.results.size(), 1);
    if (!answer) {
        QCOMPARE(r.step, UpdateResult::EchoFailed);
        QCOMPARE(r.echo, EchoCheck::Outcome::Silent);
        // With no answer, neither the job file is written nor the updater started.
        QVERIFY(!QFile::exists(t.jobFile));
        QVERIFY(!QFile::exists(site.marker));
        return;
    }
    QCOMPARE(r.step, UpdateResult::Launched);
    QCOMPARE(r.echo, EchoCheck::Outcome::Answered);
    QVERIFY(r.job.ok());
    QVERIFY(r.launch.run.succeeded());
    // The updater found its job, naming the address and the folders.
    const QByteArray job = test::readFile(t.updater + QStringLiteral(".job"));
    QVERIFY2(job.contains("127.0.0.1"), job.constData());
    QVERIFY2(job.contains(QFile::encodeName(t.projectDir)), job.constData());
    // For Ethernet, the echo check comes before sending; the other states follow as in a serial
    // run.
    QCOMPARE(watch.states, (QList<State>{State::CheckingEcho, State::Sending, State::Running, State::Ended, State::Idle}));
}

QTEST_GUILESS_MAIN(TestUpdateRun)
#include "tst_updaterun.moc"
