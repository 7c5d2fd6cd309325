// What is checked before anything is sent to a converter: the
// configuration's files, the firmware file, the serial port; and the
// question Set Communication asks when a lowered byte count leaves map rows
// behind.
#include "clirun.h"
#include "configfixture.h"
#include "messageboxscript.h"
#include "programfixture.h"
#include "testutil.h"
#include "updatedriver.h"

#include "core/app/appstate.h"
#include "core/lang/faulttext.h"
#include "core/lang/stringtable.h"
#include "core/configuration/check.h"
#include "core/update/preflight.h"
#include "device/portcheck.h"
#include "ui/app/mainwindow.h"
#include "ui/app/program.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "ui/update/preflightprompt.h"
#include "ui/update/updatedialog.h"
#include "words/checkwords.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ru;

namespace {

using test::execute;

// A pseudo terminal standing in for a serial adapter; `locked` leaves its
// device unopenable (EIO) even for root.
struct Pty {
    // The master side stays open for the Pty's whole life. Closing it in the destructor removes
    // the device.
    int master = -1;
    QString device;
    explicit Pty(bool locked = false)
    {
        // Opened non-blocking and without becoming the controlling terminal, so the test process
        // is not tied to it.
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        // unlockpt is skipped for a locked Pty, so its device has a name but cannot be opened.
        // device stays empty if any step fails, and every test checks for that.
        if (master >= 0 && ::grantpt(master) == 0 && (locked || ::unlockpt(master) == 0))
            device = QString::fromLocal8Bit(::ptsname(master));
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
    }
    // Drops the leading "/dev/", giving the name the port list shows.
    QString port() const { return device.mid(5); } // "pts/N", as the list names it
};

// A program folder with one configuration, the firmware files and a serial
// updater that leaves a mark when it is started.
struct Plant {
    test::TempProgram program;
    QTemporaryDir &dir = program.dir;
    QString marker;
    Plant()
    {
        AppState &s = program->state;
        // Creates the configuration "Plant 1" with its bin folder and makes it the active one, so
        // projectDir and masterDir point into the temporary program.
        QDir().mkpath(joinPath(joinPath(s.projectsDir, "Plant 1"), "bin"));
        s.activateProject(QStringLiteral("Plant 1"));
        // Both firmware files are present by default. Individual rows remove one to provoke a
        // refusal.
        test::writeFile(joinPath(s.masterDir, "sim40517.sim"), "firmware");
        test::writeFile(joinPath(s.masterDir, "Zoz40517U.sim"), "firmware");
        marker = dir.filePath("started");
        // Both updater names get the same script. Whichever one an update starts touches the
        // marker, so started() tells whether anything was launched.
        for (const char *name : {"Ser_40517_Update.exe", "Devizizi_Dizeze.exe"}) {
            const QString updater = joinPath(s.baseDir, name);
            test::writeFile(updater, "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\necho done\n");
            // Adds the owner execute bit to the existing permissions so the script can be run.
            QFile::setPermissions(updater, QFile::permissions(updater) | QFile::ExeOwner);
        }
    }
    AppState &state() { return program->state; }
    QString file(const QString &name) { return joinPath(state().projectDir, name); }
    bool started() const { return QFileInfo::exists(marker); }
    // The update dialog is the main window's child named "FBoot".
    UpdateDialog *dialog() { return test::child<UpdateDialog>(program->mainWindow, "FBoot"); }
};

} // namespace

class TestPreflight : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusalsAndConfirmations_data();
    void refusalsAndConfirmations();
    void consentNotAskedTwice();
    void mainWindowOffersStep2();
    void faultsListedWithPlace();
    void portWithoutPermission_data();
    void portWithoutPermission();
    void portPermissionMessageNamesGroupAndCommand();
    void firmwareWarningOfCheck();
    void loweredByteCountAsked_data();
    void loweredByteCountAsked();
    void dialogNamesTargetAndFitsScreen();
};

// ---------------------------------------------------------------------------

void TestPreflight::refusalsAndConfirmations_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("kind"); // UpdateDialog::Kind
    QTest::addColumn<int>("option");
    // Indices of the buttons to press, one per message box, in the order the boxes appear.
    QTest::addColumn<QList<int>>("choices"); // scripted answers, in order
    QTest::addColumn<QString>("message");    // the first box, its start
    QTest::addColumn<int>("boxKind");
    QTest::addColumn<bool>("started");
    // Short names keep the rows readable. Q and E are message box kinds; S and N are dialog kinds.
    const int Q = MessageBox::Question, E = MessageBox::Error;
    const int S = UpdateDialog::Serial, N = UpdateDialog::Ethernet;
    const QString noParGen = "The configuration Plant 1 has no communication parameters yet";
    // For a missing ParGen.xml, button 2 stops, 0 opens Set Communication, and 1 goes on with
    // default parameters. Only the last starts the updater.
    QTest::newRow("no ParGen.xml: stop") << "no-pargen" << S << 0 << QList<int>{2} << noParGen << Q << false;
    QTest::newRow("no ParGen.xml: Set Communication") << "no-pargen" << S << 0 << QList<int>{0} << noParGen << Q << false;
    QTest::newRow("no ParGen.xml: with the defaults") << "no-pargen" << S << 0 << QList<int>{1} << noParGen << Q << true;
    QTest::newRow("no sdo.xml: No") << "no-sdo" << S << 0 << QList<int>{0}
                                    << "The configuration Plant 1 has no access map yet" << Q << false;
    QTest::newRow("no sdo.xml: Yes") << "no-sdo" << S << 0 << QList<int>{1}
                                     << "The configuration Plant 1 has no access map yet" << Q << true;
    QTest::newRow("faults: No") << "faults" << S << 0 << QList<int>{0} << "The configuration Plant 1 has 2 faults" << Q
                                << false;
    QTest::newRow("faults: Update anyway") << "faults" << S << 0 << QList<int>{1}
                                           << "The configuration Plant 1 has 2 faults" << Q << true;
    QTest::newRow("serial firmware missing") << "no-sim" << S << 0 << QList<int>{}
                                             << "The firmware file sim40517.sim, which the option \"Firmware + "
                                                "Configuration\" writes, is not in the folder"
                                             << E << false;
    QTest::newRow("serial firmware missing, option Firmware") << "no-sim" << S << 1 << QList<int>{}
                                                              << "The firmware file sim40517.sim, which the option "
                                                                 "\"Firmware\" writes"
                                                              << E << false;
    // The Configuration option writes no firmware, so a missing sim40517.sim does not stop it.
    QTest::newRow("serial firmware missing, option Configuration") << "no-sim" << S << 2 << QList<int>{} << QString()
                                                                   << -1 << true;
    QTest::newRow("firmware a folder") << "sim-folder" << S << 0 << QList<int>{}
                                       << "The firmware file sim40517.sim in the folder" << E << false;
    QTest::newRow("Ethernet firmware missing") << "no-zoz" << N << 1 << QList<int>{}
                                               << "The firmware file Zoz40517U.sim, which the option \"Firmware\" "
                                                  "writes"
                                               << E << false;
    QTest::newRow("no port") << "no-port" << S << 0 << QList<int>{} << "No serial port was found. Plug in the serial adapter"
                             << E << false;
    // The locked pty exists but cannot be opened. Its number varies, so only the prefix is
    // matched.
    QTest::newRow("port cannot be opened") << "locked-port" << S << 0 << QList<int>{} << "The serial port /dev/pts/" << E
                                           << false;
    // A name in the list with no device behind it.
    QTest::newRow("port gone") << "gone-port" << S << 0 << QList<int>{}
                               << "The serial port /dev/ttyRU40517gone cannot be opened: it is gone" << E << false;
    // Nothing to ask or refuse: the only box is the Information box with the result.
    QTest::newRow("all sound") << "sound" << S << 0 << QList<int>{} << QString() << -1 << true;
}

void TestPreflight::refusalsAndConfirmations()
{
    QFETCH(QString, cause);
    QFETCH(int, kind);
    QFETCH(int, option);
    QFETCH(QList<int>, choices);
    QFETCH(QString, message);
    QFETCH(int, boxKind);
    QFETCH(bool, started);
    const test::MessageBoxScript boxes;
    Plant p;
    AppState &s = p.state();
    // Every cause except no-pargen gets a valid ParGen.xml, so each row isolates its one fault.
    if (cause != "no-pargen")
        test::writeFile(p.file("ParGen.xml"), test::parGenXml());
    // Not a ?: between the two maps: GCC then takes the rows' temporaries
    // for ones that may be destroyed unmade.
    if (cause == "faults")
        test::writeFile(p.file("sdo.xml"), test::sdoXml({{"1", "0", "9"}, {"2", "7", "3"}}));
    else if (cause != "no-sdo")
        test::writeFile(p.file("sdo.xml"), test::sdoXml());
    if (cause == "no-sim" || cause == "sim-folder")
        QFile::remove(joinPath(s.masterDir, "sim40517.sim"));
    if (cause == "sim-folder")
        QDir().mkdir(joinPath(s.masterDir, "sim40517.sim"));
    if (cause == "no-zoz")
        QFile::remove(joinPath(s.masterDir, "Zoz40517U.sim"));
    // Only the locked-port row gets a locked device. Every row needs a device name, or the port
    // rows could not be told apart.
    Pty pty(cause == "locked-port");
    QVERIFY(!pty.device.isEmpty());
    boxes.choose(choices);
    // Option 0 writes Firmware + Configuration, 1 writes Firmware, and 2 writes Configuration, as
    // the expected messages show.
    s.updateOption = option;

    UpdateDialog *d = p.dialog();
    d->showFor(UpdateDialog::Kind(kind));
    // The serial port list is replaced with what the row needs: nothing, a name with no device, or
    // the pty.
    if (kind == UpdateDialog::Serial) {
        auto *ports = test::child<QComboBox>(d, "CB_COM_Port");
        ports->clear();
        if (cause == "gone-port")
            ports->addItem("ttyRU40517gone");
        else if (cause != "no-port")
            ports->addItem(pty.port());
    } else {
        // Refused before the echo check: an address nobody answers.
        test::child<QLineEdit>(d, "E_IP1")->setText("192");
    }
    execute(d);

    const auto shown = boxes.shown();
    // An empty expected message means the update went ahead, shown by a single Information box.
    if (message.isEmpty()) {
        const QString all = boxes.texts().join(u'|');
        QVERIFY2(shown.size() == 1 && shown[0].kind == MessageBox::Information, qPrintable(all));
    } else {
        QVERIFY(!shown.isEmpty());
        QCOMPARE(int(shown[0].kind), boxKind);
        QVERIFY2(shown[0].text.startsWith(message), qPrintable(shown[0].text));
        // A refusal says nothing was sent and is the only box.
        if (boxKind == MessageBox::Error)
            QCOMPARE(shown.size(), 1);
    }
    QCOMPARE(p.started(), started);
    // Choosing Set Communication hides the update dialog and marks that the communication dialog
    // is wanted.
    if (cause == "no-pargen" && choices == QList<int>{0}) {
        QVERIFY(d->wantsCommunication());
        QVERIFY(!d->isVisible());
    }
    d->close();
}

void TestPreflight::consentNotAskedTwice()
{
    const test::MessageBoxScript boxes;
    // Agreed to once, the same faults are not asked about at the next
    // Execute; a new fault is.
    Plant p;
    test::writeFile(p.file("ParGen.xml"), test::parGenXml());
    // One faulty access map row, so the first Execute asks about one fault.
    test::writeFile(p.file("sdo.xml"), test::sdoXml({{"1", "0", "9"}}));
    Pty pty;
    UpdateDialog *d = p.dialog();
    d->showFor(UpdateDialog::Serial);
    test::child<QComboBox>(d, "CB_COM_Port")->addItem(pty.port());
    // Selects the pty just added at the end of the list.
    test::child<QComboBox>(d, "CB_COM_Port")->setCurrentIndex(test::child<QComboBox>(d, "CB_COM_Port")->count() - 1);
    // Button 1 is "Update anyway", which records consent to these faults.
    boxes.choose({1});
    execute(d);
    QCOMPARE(boxes.shown().value(0).kind, MessageBox::Question);
    QVERIFY(p.started());
    QFile::remove(p.marker);
    boxes.clear();
    execute(d);
    QCOMPARE(boxes.shown().size(), 1); // the result only
    QCOMPARE(boxes.shown()[0].kind, MessageBox::Information);
    QVERIFY(p.started());

    // A second faulty row makes a new set of faults. The consent given covers only the earlier
    // one, so the question comes back.
    test::writeFile(p.file("sdo.xml"), test::sdoXml({{"1", "0", "9"}, {"2", "8", "0"}}));
    QFile::remove(p.marker);
    boxes.clear();
    // Button 0 declines, so the updater must not start.
    boxes.choose({0});
    execute(d);
    QCOMPARE(boxes.shown().size(), 1);
    QVERIFY(boxes.shown()[0].text.startsWith("The configuration Plant 1 has 2 faults"));
    QVERIFY(!p.started());
    d->close();
}

void TestPreflight::mainWindowOffersStep2()
{
    const test::MessageBoxScript boxes;
    // Update Device on a configuration without ParGen.xml: the question
    // comes before the dialog, and its default opens Set Communication.
    Plant p;
    QWidget *opened = nullptr;
    // Runs once the event loop turns, which happens inside the modal dialog the click opens. It
    // records that dialog and closes it so click() returns.
    QTimer::singleShot(0, [&] {
        opened = QApplication::activeModalWidget();
        if (opened)
            opened->close();
    });
    // Button 0, the default, opens Set Communication.
    boxes.choose({0});
    test::child<PictureButton>(p.program->mainWindow, "Btn_CreateBinSer")->click();
    QVERIFY2(boxes.texts().value(0).startsWith(
                 "The configuration Plant 1 has no communication parameters yet"),
             qPrintable(boxes.texts().join('|')));
    QVERIFY(opened);
    QCOMPARE(opened->objectName(), QStringLiteral("FParGen"));
    // The compile of the step before stays as it was: bank files written.
    QVERIFY(QFileInfo::exists(p.file("bin/bank2.bin")));
    QVERIFY(!p.started());
}

void TestPreflight::faultsListedWithPlace()
{
    // Number Byte IN lowered below the map: every row beyond it is a fault,
    // listed with its list, line and field in the check's own words.
    Plant p;
    // Number Byte IN 100 against 455 read rows, and Number Byte OUT 455 against 3 write rows, so
    // only the read list has faults.
    test::writeFile(p.file("ParGen.xml"), test::parGenXml({{"DN_NB_IN", "100"}, {"DN_NB_OUT", "455"}}));
    test::writeFile(p.file("sdo.xml"), test::sdoXml(test::numberedRows(455), test::numberedRows(3)));
    const ConfigurationPreflight check = checkConfigurationFiles(p.state().projectDir);
    QVERIFY(!check.parGenMissing && !check.accessMissing);
    // Faults are counted per row, not per list, so the read list alone gives hundreds.
    QVERIFY(check.faults.size() > 300);
    QCOMPARE(describeFault(check.faults[0], p.state().texts),
             "sdo.xml, DeviceNet_IN line 95, Add_DeviceNet_Lo: Error row 95!! [DeviceNet IN --> Modbus Read] "
             "Address DeviceNet Low must be between 0 and 100");
    // consent starts empty. Answering Cancel must leave it that way.
    PreflightConsent consent;
    {
        const test::MessageBoxScript boxes;
        boxes.choose({0});
        QCOMPARE(askAboutConfiguration(nullptr, p.state(), check, consent), PreflightAnswer::Cancel);
        const QString text = boxes.texts().value(0);
        QVERIFY2(text.startsWith(QStringLiteral("The configuration Plant 1 has %1 faults").arg(check.faults.size())),
                 qPrintable(text));
        QVERIFY(text.contains("The first: sdo.xml, DeviceNet_IN line 95, Add_DeviceNet_Lo: Error row 95!!"));
        // The box text holds one line per fault, each starting on a new line, so the count matches
        // faults.size().
        QCOMPARE(text.count("\nsdo.xml, DeviceNet_IN line "), check.faults.size()); // the whole list
        QVERIFY(consent.faults.isEmpty());
    }

    // The real window, no script: the list is there to select and copy, No
    // is the default.
    QTimer::singleShot(0, [] {
        QWidget *w = QApplication::activeModalWidget();
        QVERIFY(w);
        auto *list = test::child<QPlainTextEdit>(w, "T_Details");
        QVERIFY(list->isReadOnly());
        QVERIFY(list->textInteractionFlags() & Qt::TextSelectableByKeyboard);
        QVERIFY(list->toPlainText().startsWith("sdo.xml, DeviceNet_IN line 95"));
        QVERIFY(test::child<QPushButton>(w, "Btn_Choice0")->isDefault());
        // However long the list, the window must fit the screen's available height.
        QVERIFY(w->frameGeometry().height() <= w->screen()->availableGeometry().height());
        QTest::keyClick(w, Qt::Key_Escape);
    });
    // Escape counts as Cancel, the same as the default No.
    QCOMPARE(askAboutConfiguration(nullptr, p.state(), check, consent), PreflightAnswer::Cancel);
}

void TestPreflight::portWithoutPermission_data()
{
    // The octal permission mode given to the pty device.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("systemGroup"); // the port's group is 0
    QTest::addColumn<bool>("advised");     // a group to join is named
    // A group to join is named only when that group is not group 0 and may both read and write.
    QTest::newRow("group may read and write") << 0660 << false << true;
    QTest::newRow("owner only") << 0600 << true << false;
    QTest::newRow("group 0 may read and write") << 0660 << true << false;
    QTest::newRow("group may only read") << 0640 << false << false;
}

void TestPreflight::portWithoutPermission()
{
    QFETCH(int, mode);
    QFETCH(bool, systemGroup);
    QFETCH(bool, advised);
    // Changing the device's owner and switching to another user both need root.
    if (::geteuid() != 0)
        QSKIP("needs root to look at a port as another user");
    // The port looked at as "nobody".
    Pty pty;
    QVERIFY(!pty.device.isEmpty());
    const QByteArray device = QFile::encodeName(pty.device);
    QVERIFY(::chmod(device.constData(), mode_t(mode)) == 0);
    // Group 0 for the system-group rows. Otherwise the tty group, with gid 5 as the fallback when
    // no such group exists.
    const gid_t group = systemGroup ? 0 : ::getgrnam("tty") ? ::getgrnam("tty")->gr_gid : 5;
    QVERIFY(::chown(device.constData(), 0, group) == 0);
    int fds[2];
    QVERIFY(::pipe(fds) == 0);
    // The child drops every supplementary group, then the group, then the user, to 65534, so the
    // port is checked without root's rights. It exits 2 if any step fails.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        // The child builds its own string table to turn the result into text.
        StringTable lang;
        lang.reset();
        const PortCheck c = checkSerialPort(pty.port());
        // Sends problem, group, user and message joined by '|'. The parent expects exactly four
        // parts, so none may hold a '|'.
        const QByteArray out = QByteArray::number(int(c.problem)) + '|' + c.group.toUtf8() + '|' + c.user.toUtf8()
                               + '|' + portPermissionMessage(c, lang).toUtf8();
        [[maybe_unused]] const ssize_t n = ::write(fds[1], out.constData(), size_t(out.size()));
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray got;
    char buf[4096];
    // Reads until end of file. That comes only after the child exits, and only because the parent
    // closed its own write end first.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        got.append(buf, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const QStringList parts = QString::fromUtf8(got).split('|');
    QCOMPARE(parts.size(), 4);
    QCOMPARE(parts.value(0).toInt(), int(PortCheck::Permission));
    // The user reported is the name behind uid 65534.
    QCOMPARE(parts.value(2), QString::fromLocal8Bit(::getpwuid(65534)->pw_name));
    const QString message = parts.value(3);
    if (advised) {
        const QString name = QString::fromLocal8Bit(::getgrgid(group)->gr_name);
        QCOMPARE(parts.value(1), name);
        QVERIFY(message.contains("group " + name + ": join it"));
        QVERIFY(message.contains("sudo usermod -aG " + name + " "));
    } else {
        // No group to join: who may open it instead, never "join root".
        QCOMPARE(parts.value(1), QString());
        QVERIFY2(!message.contains("usermod") && !message.contains("join it"), qPrintable(message));
        QVERIFY2(message.contains(pty.device) && message.contains("owner root"), qPrintable(message));
        // The message spells out the mode as rw- letters: 0600 gives rw-------, 0640 gives
        // rw-r-----, and 0660 gives rw-rw----.
        QVERIFY2(message.contains(mode == 0600 ? "rw-------" : mode == 0640 ? "rw-r-----" : "rw-rw----"),
                 qPrintable(message));
    }
}

void TestPreflight::portPermissionMessageNamesGroupAndCommand()
{
    StringTable lang;
    lang.reset();
    // Filled in by hand, so the message can be checked without a real port.
    PortCheck refused;
    refused.problem = PortCheck::Permission;
    refused.device = QStringLiteral("/dev/ttyUSB0");
    refused.group = QStringLiteral("dialout");
    refused.user = QStringLiteral("engineer");
    const QStringList lines = portPermissionMessage(refused, lang).split(u'\n');
    // Exactly three lines. The second is the whole command, naming the group and then the user.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].contains("group dialout"));
    QCOMPARE(lines[1], QStringLiteral("sudo usermod -aG dialout engineer"));
}

void TestPreflight::firmwareWarningOfCheck()
{
    StringTable lang;
    lang.reset();
    // Turns each firmware warning phrase into text through the table.
    const auto firmwareWarningWords = [&](const QString &folder) {
        QStringList words;
        for (const Phrase &w : firmwareWarnings(folder))
            words << phraseText(lang, w);
        return words;
    };
    Plant p;
    const QString folder = p.state().projectDir;
    // With both firmware files present there is no warning.
    QCOMPARE(firmwareWarningWords(folder), QStringList{});
    // Without Zoz40517U.sim, only Ethernet updates that write firmware are affected, which gives
    // one warning.
    QFile::remove(joinPath(p.state().masterDir, "Zoz40517U.sim"));
    QCOMPARE(firmwareWarningWords(folder),
             QStringList{"warning: the firmware file Zoz40517U.sim is not in " + p.state().masterDir
                         + ": an update over Ethernet with the option \"Firmware + Configuration\" or \"Firmware\" "
                           "is refused"});
    // The folder as the user types it, relative or roundabout.
    const QString projects = QFileInfo(folder).path();
    const QString name = QFileInfo(folder).fileName();
    const QString before = QDir::currentPath();
    // From the projects folder, each relative spelling of the configuration must find the same
    // MASTER folder.
    QVERIFY(QDir::setCurrent(projects));
    for (const QString &given : {name, "./" + name + "/", name + "/../" + name})
        QCOMPARE(firmwareWarningWords(given).size(), 1);
    QVERIFY(QDir::setCurrent(folder));
    QCOMPARE(firmwareWarningWords(".").size(), 1);
    // Puts the working directory back so later steps see the one they started with.
    QVERIFY(QDir::setCurrent(before));
    // A configuration outside a PROJECTS folder has no MASTER to look in.
    QTemporaryDir elsewhere;
    QCOMPARE(firmwareWarningWords(elsewhere.path()), QStringList{});

    // The command line says it after the faults; the status stays the files'.
    test::writeFile(p.file("ParGen.xml"), test::parGenXml());
    test::writeFile(p.file("sdo.xml"), test::sdoXml());
    // The check command with a sound configuration exits 0, and its output is the warning alone.
    test::CliRun r = test::runCli({"check", folder});
    QCOMPARE(r.code, 0);
    QCOMPARE(QString::fromUtf8(r.out), firmwareWarningWords(folder).value(0) + "\n");
    r = test::runCli({"check", "--json", folder});
    QCOMPARE(r.code, 0);
    // The JSON report has one entry per folder. A warning leaves its status "ok".
    const QJsonObject f = QJsonDocument::fromJson(r.out).object().value("folders").toArray().at(0).toObject();
    QCOMPARE(f.value("status").toString(), "ok");
    QCOMPARE(f.value("warnings").toArray().size(), 1);
    test::writeFile(p.file("sdo.xml"), test::sdoXml({{"1", "0", "9"}}));
    // A faulty access map row makes the command exit 1.
    QCOMPARE(test::runCli({"check", folder}).code, 1);
}

void TestPreflight::loweredByteCountAsked_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question"); // empty: none
    // numberedRows: High 1..455, Low 0..454; rows beyond 100 in either.
    QTest::newRow("read list, No") << "100"
                                   << "455" << false
                                   << "361 rows of the read list name bytes beyond 100";
    QTest::newRow("read list, Yes") << "100"
                                    << "455" << true << "361 rows of the read list name bytes beyond 100";
    // Both lists lowered: one line per list, read list first.
    QTest::newRow("both lists") << "100"
                                << "5" << false
                                << "361 rows of the read list name bytes beyond 100\n"
                                   "10 rows of the write list name bytes beyond 5";
    // Nothing lowered, so OK closes the dialog without a question.
    QTest::newRow("not lowered") << "455"
                                 << "455" << false << QString();
}

void TestPreflight::loweredByteCountAsked()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    const test::MessageBoxScript boxes;
    Plant p;
    // Both counts start at 455, the size of the read list built below. Lowering either count
    // leaves rows beyond it.
    const QByteArray before = test::parGenXml({{"DN_NB_IN", "455"}, {"DN_NB_OUT", "455"}});
    test::writeFile(p.file("ParGen.xml"), before);
    test::writeFile(p.file("sdo.xml"), test::sdoXml(test::numberedRows(455), test::numberedRows(10)));
    QWidget *dialog = p.program->mainWindow->findChild<QWidget *>("FParGen");
    QVERIFY(dialog);
    dialog->show();
    test::child<QLineEdit>(dialog, "E_NB_IN_DNET_Slave")->setText(in);
    test::child<QLineEdit>(dialog, "E_NB_OUT_DNET_Slave")->setText(out);
    // Scripts Yes or No for the question that may appear.
    boxes.answer(yes);
    test::child<PictureButton>(dialog, "Btn_OK")->click();
    if (question.isEmpty()) {
        QCOMPARE(boxes.shown().size(), 0);
        QVERIFY(!dialog->isVisible());
        return;
    }
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown()[0].kind, MessageBox::Question);
    QVERIFY2(boxes.shown()[0].text.startsWith(question + "\n\n"), qPrintable(boxes.shown()[0].text));
    // Yes saves and closes. No leaves the dialog open and ParGen.xml unchanged.
    QCOMPARE(dialog->isVisible(), !yes);
    QCOMPARE(test::readFile(p.file("ParGen.xml")) == before, !yes);
    dialog->close();
}

void TestPreflight::dialogNamesTargetAndFitsScreen()
{
    const test::MessageBoxScript boxes;
    Plant p;
    test::writeFile(p.file("ParGen.xml"), test::parGenXml());
    test::writeFile(p.file("sdo.xml"), test::sdoXml());
    AppState &s = p.state();
    // The remembered address fills the address fields when the Ethernet dialog opens.
    s.lastIpAddress = "10.1.2.3";
    UpdateDialog *d = p.dialog();
    d->showFor(UpdateDialog::Ethernet);
    auto *target = test::child<QLabel>(d, "L_Target");
    QCOMPARE(target->text(), "Sends \"Firmware + Configuration\" of the configuration Plant 1 to 10.1.2.3.");
    // The address of Step 2 one click away; the remembered one stays.
    auto *configured = test::child<PictureButton>(d, "Btn_Config_IP");
    QVERIFY(configured->isVisible());
    QCOMPARE(configured->text(), "Step 2: 192.168.0.10");
    // The first field holds the first part of the remembered address, not of the Step 2 address.
    QCOMPARE(test::child<QLineEdit>(d, "E_IP1")->text(), "10");
    // The button copies the Step 2 address into the fields, and the target line follows it.
    configured->click();
    QCOMPARE(d->typedAddress(), "192.168.0.10");
    QCOMPARE(target->text(), "Sends \"Firmware + Configuration\" of the configuration Plant 1 to 192.168.0.10.");
    // Index 2 is the Configuration option, and the target line names it.
    test::child<QComboBox>(d, "CB_Update_Options")->setCurrentIndex(2);
    QVERIFY(target->text().startsWith("Sends \"Configuration\""));
    // Texts from the string table, cut with the whole text as the hint.
    s.texts.entries[Text::ComPortLabel] = QString(300, QLatin1Char('x'));
    d->close();
    d->showFor(UpdateDialog::Serial);
    auto *portLabel = test::child<QLabel>(d, "L_COM_Port");
    // The cut text ends in an ellipsis. The whole text stays available as the tooltip.
    QVERIFY(portLabel->text().endsWith(QChar(0x2026)));
    QCOMPARE(portLabel->toolTip(), QString(300, QLatin1Char('x')));
    QVERIFY(portLabel->width() <= d->width());
    QCOMPARE(test::child<PictureButton>(d, "Btn_COM_List")->toolTip(), "Update COM Ports List");
    QVERIFY(d->frameGeometry().height() <= d->screen()->availableGeometry().height());
    // Enter presses Execute where nothing else takes it; Esc closes.
    test::child<QComboBox>(d, "CB_COM_Port")->clear();
    test::child<QComboBox>(d, "CB_COM_Port")->setFocus();
    QTest::keyClick(test::child<QComboBox>(d, "CB_COM_Port"), Qt::Key_Return);
    // The box may appear only after the key event has been handled, so the check retries until it
    // does.
    QTRY_VERIFY2(boxes.texts().value(0).startsWith("No serial port was found."),
                 qPrintable(boxes.texts().join('|')));
    QTest::keyClick(d, Qt::Key_Escape);
    QVERIFY(!d->isVisible());
}

QTEST_MAIN(TestPreflight)

#include "tst_preflight.moc"
