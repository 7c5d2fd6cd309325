/*
 * Qt Test suite for the device update feature, checked at four levels. The first level is pure
 * helpers: parameter-text splitting, IP address splitting and classification, the serial command
 * line, the Ethernet XML job file and port sorting. The second is the program runner, which starts
 * the updater, waits, and ends every process it spawned. The third is the ICMP echo check with its
 * time-bounded name lookup. The fourth is the update dialog opened from Step 4 of the main window.
 * Dialog tests build an Installation fixture, script message-box answers with MessageBoxScript,
 * and act inside the modal dialog from a timer that fires in the dialog's own event loop. Tests
 * that need raw ICMP skip when test::echoUnavailableReason gives a reason.
 */
#include "core/app/appstate.h"
#include "ui/app/program.h"
#include "ui/app/mainwindow.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "configfixture.h"
#include "messageboxscript.h"
#include "testutil.h"
#include "echofixture.h"
#include "updatedriver.h"
#include "device/comports.h"
#include "device/echocheck.h"
#include "device/programrunner.h"
#include "ui/update/updatedialog.h"
#include "device/updatejob.h"
#include "core/xml/xmlread.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace ru;

namespace {

// What an optional fault says in English; empty when there is none.
QString words(const std::optional<Fault> &fault)
{
    // An empty string on no fault makes a contains() check on a non-empty needle fail instead of
    // dereferencing an empty optional.
    return fault ? builtinFaultText(*fault) : QString();
}

using test::execute;

// Element names and texts of the children of `parent`, in document order.
QList<pugi::xml_node> childElements(pugi::xml_node parent)
{
    QList<pugi::xml_node> out;
    // Text, comment and other non-element nodes are skipped, so counts and positions in the result
    // reflect elements only.
    for (pugi::xml_node e = parent.first_child(); e; e = e.next_sibling())
        if (e.type() == pugi::node_element)
            out.append(e);
    return out;
}

// Turns each child element into a (name, text) pair, or (name, "<>") when that child has element
// children. One list comparison then checks order, structure and leaf values together. For
// example, a Protections element holding a Protection child appears as {"Protections", "<>"}.
QList<QPair<QString, QString>> childPairs(pugi::xml_node parent)
{
    QList<QPair<QString, QString>> out;
    for (pugi::xml_node e : childElements(parent))
        out.append({QString::fromUtf8(e.name()), childElements(e).isEmpty() ? xmlText(e) : QStringLiteral("<>")});
    return out;
}

// The texts of every element of that name, in document order.
QStringList textsNamed(pugi::xml_node root, const char *name)
{
    QStringList out;
    // Walks depth-first in pre-order: each child is tested before its own descendants, so nested
    // matches keep document order. The root itself is never tested, only what lies below it.
    for (pugi::xml_node e : childElements(root)) {
        if (QByteArrayView(e.name()) == name)
            out << xmlText(e);
        out << textsNamed(e, name);
    }
    return out;
}

using Pairs = QList<QPair<QString, QString>>;

// Expected (name, text) pairs of a firmware Operation element, in the order the job writer must
// emit them. Only the file path, the read-back flag and the go-to-app-after flag vary. In the
// jobFile rows the flag is "0" when a configuration operation follows and "1" when firmware is
// sent alone.
Pairs firmwareOperation(const QString &master, const QString &readBack, const QString &goToApp)
{
    return {{"Ope_Protection_Enabled", ""}, {"Ope_GoToBoot_Before", "0"}, {"Ope_GoToApp_Before", "0"}, {"Ope_IP_Address", ""}, {"Ope_Port", "2008"}, {"Ope_Port_Sec", "2007"}, {"Ope_Erase_Memory", "0"}, {"Ope_FileName", master + "/Zoz40517U.sim"}, {"Ope_Start_Address", "0x8000"}, {"Ope_Memory_Type", "0"}, {"Ope_Bank_Type", "1"}, {"Ope_Read_Back", readBack}, {"Ope_Write_CSS", "1"}, {"Ope_Address_CSS", "0x78100"}, {"Ope_Command_CSS", "0x0B"}, {"Ope_GoToApp_After", goToApp}};
}

// Expected pairs of a configuration Operation element; its file comes from the project folder and
// its go-to-app-after flag is "1" in every row.
Pairs configurationOperation(const QString &project, const QString &readBack)
{
    return {{"Ope_Protection_Enabled", ""}, {"Ope_GoToBoot_Before", "0"}, {"Ope_GoToApp_Before", "0"}, {"Ope_IP_Address", ""}, {"Ope_Port", "2008"}, {"Ope_Port_Sec", "2007"}, {"Ope_Erase_Memory", "0"}, {"Ope_FileName", project + "/bin/bank2.bin"}, {"Ope_Start_Address", "0x66800"}, {"Ope_Memory_Type", "0"}, {"Ope_Bank_Type", "2"}, {"Ope_Read_Back", readBack}, {"Ope_Write_CSS", "0"}, {"Ope_Address_CSS", "0x50100"}, {"Ope_Command_CSS", "0x0B"}, {"Ope_GoToApp_After", "1"}};
}

// Reads the ".args" file that the test updater writes, one argument per line, and drops the first
// and last byte of each line, the marks around each recorded argument. Blank lines are skipped, so
// an empty file gives an empty list.
QStringList recordedArgs(const QString &doublePath)
{
    const QByteArray data = test::readFile(doublePath + ".args");
    QStringList out;
    for (const QByteArray &line : data.split('\n'))
        if (!line.isEmpty())
            out.append(QString::fromUtf8(line.mid(1, line.size() - 2)));
    return out;
}

bool processGone(qint64 pid)
{
    // Signal 0 sends nothing and only checks whether the pid exists; ESRCH means no such process.
    // A zombie still exists for kill(), so this is true only once the process has been reaped.
    // EPERM or success gives false.
    return ::kill(pid_t(pid), 0) < 0 && errno == ESRCH;
}

// A pseudo terminal standing in for a serial adapter.
struct Pty {
    // -1 when posix_openpt failed; the destructor then closes nothing.
    int master = -1;
    QString port; // "pts/N", as the port list names /dev/pts/N
    Pty()
    {
        // O_NOCTTY keeps the test process from taking the terminal as its controlling terminal,
        // and O_NONBLOCK keeps reads on the master from blocking the test.
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        // port stays empty unless all three calls succeed. ptsname gives "/dev/pts/N", and mid(5)
        // drops the "/dev/" prefix.
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            port = QString::fromLocal8Bit(::ptsname(master)).mid(5);
    }
    ~Pty()
    {
        // The slave side exists only while the master is open, so the Pty must outlive every use
        // of port.
        if (master >= 0)
            ::close(master);
    }
};

// The installation, and Step 4 on its main window.
struct Installation : test::UpdateInstallation {
    // Presses a Step 4 button; `act` runs in the modal update dialog, which
    // is closed afterwards. False when the dialog did not open.
    bool step4(bool ethernet, const std::function<void(UpdateDialog *)> &act)
    {
        // Runs a Step 4 round through the main window instead of opening the dialog directly, so
        // the button wiring is covered as well.
        MainWindow *w = program->mainWindow.get();
        UpdateDialog *d = test::child<UpdateDialog>(w, "FBoot");
        bool opened = false;
        // Queued before the click: the click enters the dialog's modal loop, which fires this
        // zero-delay timer, so act runs while the dialog is showing. opened stays false unless the
        // dialog is visible and of the expected kind at that moment.
        QTimer::singleShot(0, d, [&] {
            opened = d->isVisible() && d->kind() == (ethernet ? UpdateDialog::Ethernet : UpdateDialog::Serial);
            act(d);
            // Ending the modal loop here is what lets click() return.
            d->reject();
        });
        (ethernet ? test::child<PictureButton>(w, "Btn_CreateBin") : test::child<PictureButton>(w, "Btn_CreateBinSer"))->click();
        return opened;
    }
};

} // namespace

// QtTest runs each private slot as a test in declaration order, feeding it every row from the
// matching _data slot. The slots go from pure helpers through the runner and the echo check to the
// dialog.
class TestUpdate : public QObject {
    Q_OBJECT
private Q_SLOTS:

    void splitParameterText_data();
    void splitParameterText();
    void splitIpAddress_data();
    void splitIpAddress();
    void serialLine_data();
    void serialLine();
    void jobFile_data();
    void jobFile();
    void jobFileNotWritten_data();
    void jobFileNotWritten();
    void portNamesInNaturalOrder();

    void runnerPassesArguments_data();
    void runnerPassesArguments();
    void runnerCannotStart_data();
    void runnerCannotStart();
    void runnerEndsEverythingItStarted_data();
    void runnerEndsEverythingItStarted();

    void classifyHost_data();
    void classifyHost();
    void echoLoopbackAnswers_data();
    void echoLoopbackAnswers();
    void echoImpossibleEndsAtOnce_data();
    void echoImpossibleEndsAtOnce();
    void echoNameLookupBounded_data();
    void echoNameLookupBounded();

    void dialogLayout_data();
    void dialogLayout();
    void lastAddressIntoEdits_data();
    void lastAddressIntoEdits();
    void periodMovesOn();
    void choicesCarriedAndMissingUpdaterNamed();
    void serialRoad();
    void waitKeepsPaintingButTakesNoInput();
    void ethernetRoad();
    void ethernetJobFileUnwritable();
};

void TestUpdate::splitParameterText_data()
{
    // The rows fix the splitting rules. Runs of blanks and tabs separate arguments. Double quotes
    // group text with blanks inside, and "" yields an empty argument. Quoted and unquoted pieces
    // that touch join into one argument. An unclosed quote runs to the end. Backslashes are
    // literal, so a backslash just before a closing quote does not escape it.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("blanks only") << "  \t " << QStringList{};
    QTest::newRow("words") << " a  b\tc " << QStringList{"a", "b", "c"};
    QTest::newRow("quoted blanks") << "x \"/p q/r.sim\" \"/s t/bin/\"" << QStringList{"x", "/p q/r.sim", "/s t/bin/"};
    QTest::newRow("empty quotes") << "a \"\" b" << QStringList{"a", "", "b"};
    QTest::newRow("glued pieces") << "a\"b c\"d" << QStringList{"ab cd"};
    QTest::newRow("unclosed quote") << "a \"b c" << QStringList{"a", "b c"};
    QTest::newRow("backslashes kept") << "\\\\.\\COM3 \"C:\\x\\\"" << QStringList{"\\\\.\\COM3", "C:\\x\\"};
}

void TestUpdate::splitParameterText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, args);
    QCOMPARE(ru::splitParameterText(text), args);
}

void TestUpdate::splitIpAddress_data()
{
    // Exactly four period-separated parts are accepted, each trimmed and kept as written, hex with
    // 0x or $ included. A value above 255, a sign, an empty part, letters, or a count other than
    // four rejects the whole text.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("plain") << "192.168.2.205" << true << QStringList{"192", "168", "2", "205"};
    QTest::newRow("blanks trimmed") << " \t10 . 0.0 .1  " << true << QStringList{"10", "0", "0", "1"};
    QTest::newRow("hex and leading zeros") << "0x0A.$1F.007.255" << true << QStringList{"0x0A", "$1F", "007", "255"};
    QTest::newRow("five parts") << "1.2.3.4.5" << false << QStringList{};
    QTest::newRow("256") << "1.2.256.4" << false << QStringList{};
    QTest::newRow("negative") << "-1.2.3.4" << false << QStringList{};
    QTest::newRow("three parts") << "1.2.3" << false << QStringList{};
    QTest::newRow("empty part") << "1..3.4" << false << QStringList{};
    QTest::newRow("letters") << "a.b.c.d" << false << QStringList{};
    QTest::newRow("no period") << "localhost" << false << QStringList{};
    QTest::newRow("empty") << "" << false << QStringList{};
}

void TestUpdate::splitIpAddress()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QStringList, parts);
    // Filled with marker values so the test can see that a rejected text leaves all four slots
    // untouched, while an accepted one overwrites every slot.
    std::array<QString, 4> got{"w", "x", "y", "z"};
    QCOMPARE(ru::splitIpAddress(text, got), accepted);
    const QStringList gotList(got.begin(), got.end());
    QCOMPARE(gotList, (accepted ? parts : QStringList{"w", "x", "y", "z"}));
}

void TestUpdate::serialLine_data()
{
    // option 0 asks for both parts, 1 for firmware only, 2 for configuration only. Each of the
    // four token positions is either its token or NO. The first pair is present for options 0 and
    // 1, and the second for options 0 and 2; the second token of each pair appears only with read
    // back.
    QTest::addColumn<int>("option");
    QTest::addColumn<bool>("readBack");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("tokens");
    QTest::newRow("both, read back") << 0 << true << "ttyUSB0"
                                     << "FW FR PW PR";
    QTest::newRow("both") << 0 << false << "ttyUSB0"
                          << "FW NO PW NO";
    QTest::newRow("firmware, read back") << 1 << true << "ttyS1"
                                         << "FW FR NO NO";
    QTest::newRow("firmware") << 1 << false << "ttyS1"
                              << "FW NO NO NO";
    QTest::newRow("configuration, read back") << 2 << true << "ttyACM0"
                                              << "NO NO PW PR";
    QTest::newRow("configuration") << 2 << false << "ttyACM0"
                                   << "NO NO PW NO";
    // An empty port still yields tokens and a line starting "/dev/", which splits into the lone
    // argument "/dev/".
    QTest::newRow("no port") << 0 << true << ""
                             << "FW FR PW PR";
}

void TestUpdate::serialLine()
{
    QFETCH(int, option);
    QFETCH(bool, readBack);
    QFETCH(QString, port);
    QFETCH(QString, tokens);
    QCOMPARE(updateOptionArguments(option, readBack).join(' '), tokens);
    const QString master = "/opt/ru 1/MASTER", project = "/opt/ru 1/PROJECTS/Plant 1";
    const SerialJob job = serialJobLine(port, option, readBack, master, project);
    QVERIFY(!job.error);
    // Both paths contain blanks, so each is quoted. The line must split back into exactly the
    // separate arguments that were joined.
    QCOMPARE(job.line, "/dev/" + port + " " + tokens + " \"/opt/ru 1/MASTER/sim40517.sim\" \"/opt/ru 1/PROJECTS/Plant 1/bin/\"");
    QCOMPARE(ru::splitParameterText(job.line),
             (QStringList{"/dev/" + port} + tokens.split(' ')
              + QStringList{"/opt/ru 1/MASTER/sim40517.sim", "/opt/ru 1/PROJECTS/Plant 1/bin/"}));

    // A quote in a path would split it into other arguments.
    const SerialJob bad = serialJobLine(port, option, readBack, "/opt/a\"b/MASTER", project);
    QVERIFY(bad.line.isEmpty());
    QVERIFY(words(bad.error).contains("/opt/a\"b/MASTER"));
}

void TestUpdate::jobFile_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<bool>("readBack");
    // The ampersand and angle brackets in the project path test XML escaping; the parsed text must
    // come back as the raw path.
    const QString m = "/opt/ru/MASTER", p = "/opt/ru/PROJECTS/P & <1>";
    QTest::addColumn<QList<Pairs>>("operations");
    QTest::newRow("both, read back") << 0 << true
                                     << QList<Pairs>{firmwareOperation(m, "1", "0"), configurationOperation(p, "1")};
    QTest::newRow("both") << 0 << false
                          << QList<Pairs>{firmwareOperation(m, "0", "0"), configurationOperation(p, "0")};
    QTest::newRow("firmware") << 1 << true << QList<Pairs>{firmwareOperation(m, "1", "1")};
    QTest::newRow("configuration") << 2 << false << QList<Pairs>{configurationOperation(p, "0")};
}

void TestUpdate::jobFile()
{
    QFETCH(int, option);
    QFETCH(bool, readBack);
    QFETCH(QList<Pairs>, operations);
    // The address keeps its leading zeros; IP_Address_Dev must hold it unchanged.
    EthernetJob job{"192.168.002.205", option, readBack, "/opt/ru/MASTER", "/opt/ru/PROJECTS/P & <1>"};
    QTemporaryDir dir;
    const QString path = dir.filePath("Devizizi_Dizeze.xml");
    // A file already exists at the path, so a passing test shows that writeJobFile replaces it.
    QVERIFY(test::writeFile(path, "old"));
    const SaveResult r = writeJobFile(path, job);
    QVERIFY2(r.ok(), qPrintable(test::faultWords(r)));

    const QByteArray bytes = test::readFile(path);
    // The root element must be the first thing in the file (after trimming), and no attribute may
    // appear anywhere; an attribute would put `="` into the bytes.
    QVERIFY(bytes.trimmed().startsWith("<Devizizi_Dizeze>")); // no declaration
    QVERIFY(!bytes.contains("=\""));                          // no attributes
    const Result<XmlDocument> read = parseXml(bytes, path);
    QVERIFY2(read.ok(), qPrintable(test::faultWords(read)));
    const XmlDocument &load = *read;
    const pugi::xml_node root = load.root();
    QCOMPARE(QString::fromUtf8(root.name()), "Devizizi_Dizeze");
    // Top-level children in the required order; Protections and Operations have element children,
    // so their texts read "<>".
    const Pairs top{{"Version", "1000"}, {"Title", "Zorvik - RU40517 Ethernet Update"}, {"IP_Address_Dev", "192.168.002.205"}, {"Application_Port", "10000"}, {"Boot_Port", "2008"}, {"Boot_Port_Sec", "2007"}, {"Address_Protection", "0x78000"}, {"Protections", "<>"}, {"Operations", "<>"}};
    QCOMPARE(childPairs(root), top);
    QCOMPARE(childPairs(childElement(root, "Protections")), (Pairs{{"Protection", "0x8N5"}}));
    QList<Pairs> got;
    const pugi::xml_node ops = childElement(root, "Operations");
    // Every child of Operations must be an Operation. The per-operation lists are then compared as
    // a whole, so for option 0 firmware must come before configuration.
    for (const auto &[name, text] : childPairs(ops))
        QCOMPARE(name, "Operation");
    for (pugi::xml_node e : childElements(ops))
        got.append(childPairs(e));
    QCOMPARE(got, operations);
}

void TestUpdate::jobFileNotWritten_data()
{
    // Two ways the write must fail: a folder occupies the path, or the address holds a control
    // character that XML 1.0 cannot represent.
    QTest::addColumn<bool>("folderInTheWay");
    QTest::addColumn<QString>("address");
    QTest::newRow("folder in the way") << true << "10.0.0.1";
    QTest::newRow("address XML cannot hold") << false << "10.0.0.1\x01";
}

void TestUpdate::jobFileNotWritten()
{
    QFETCH(bool, folderInTheWay);
    QFETCH(QString, address);
    QTemporaryDir dir;
    const QString path = dir.filePath("Devizizi_Dizeze.xml");
    if (folderInTheWay)
        QVERIFY(QDir().mkdir(path));
    else
        QVERIFY(test::writeFile(path, "<previous/>"));
    const SaveResult r = writeJobFile(path, EthernetJob{address, 0, true, "/m", "/p"});
    QVERIFY(!r.ok());
    QVERIFY2(test::faultWords(r).startsWith("Cannot write " + path + ": "), qPrintable(test::faultWords(r)));
    // When the content cannot be written, the earlier file must be left byte for byte as it was.
    if (!folderInTheWay)
        QCOMPARE(test::readFile(path), "<previous/>");
}

void TestUpdate::portNamesInNaturalOrder()
{
    // The prefix orders alphabetically and the trailing number numerically, so ttyS2 comes before
    // ttyS10. The duplicate ttyS2 appears once.
    QCOMPARE(sortPortNames({"ttyS10", "ttyUSB0", "ttyS2", "ttyACM1", "ttyS0", "ttyS2"}),
             (QStringList{"ttyACM1", "ttyS0", "ttyS2", "ttyS10", "ttyUSB0"}));
}

void TestUpdate::runnerPassesArguments_data()
{
    // The parameter text is split by the same quoting rules and passed as the argument vector with
    // no shell. A command substitution thus becomes two literal arguments, and quote marks and the
    // other shell characters stay as text.
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("none") << "" << QStringList{};
    QTest::newRow("serial line") << "/dev/ttyUSB0 FW NO PW PR \"/a b/MASTER/sim40517.sim\" \"/a b/bin/\""
                                 << QStringList{"/dev/ttyUSB0", "FW", "NO", "PW", "PR", "/a b/MASTER/sim40517.sim",
                                                "/a b/bin/"};
    QTest::newRow("shell characters stay text") << "$(touch pwned) ';' `id` *"
                                                << QStringList{"$(touch", "pwned)", "';'", "`id`", "*"};
}

void TestUpdate::runnerPassesArguments()
{
    QFETCH(QString, parameter);
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    const QString updater = dir.filePath("Ser_40517_Update.exe");
    QVERIFY(test::writeUpdaterDouble(updater));
    // Uses the default options; the updater is the test program written into the temporary folder.
    const RunResult r = runProgramAndWait(updater, parameter);
    QCOMPARE(r.end, RunEnd::Ended);
    QCOMPARE(recordedArgs(updater), args);
    QVERIFY(processGone(r.pid)); // reaped, no zombie left
    // No file was created, so nothing interpreted the command substitution.
    QVERIFY(!QFile::exists(dir.filePath("pwned")));
}

void TestUpdate::runnerCannotStart_data()
{
    // missing: nothing at the path. plain: a script left without execute permission. folder: a
    // directory. broken: an executable script whose interpreter path does not exist, so exec
    // itself fails.
    QTest::addColumn<QString>("what");
    QTest::newRow("missing") << "missing";
    QTest::newRow("not executable") << "plain";
    QTest::newRow("folder") << "folder";
    QTest::newRow("no interpreter") << "broken";
}

void TestUpdate::runnerCannotStart()
{
    QFETCH(QString, what);
    QTemporaryDir dir;
    const QString path = dir.filePath("Devizizi_Dizeze.exe");
    if (what == "plain")
        QVERIFY(test::writeFile(path, "#!/bin/sh\nexit 0\n"));
    if (what == "folder")
        QVERIFY(QDir().mkdir(path));
    if (what == "broken") {
        QVERIFY(test::writeFile(path, "#!/nonexistent/interpreter\n"));
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner));
    }
    // Each case must end as NotStarted, with pid -1 and an error that names the path.
    const RunResult r = runProgramAndWait(path, "x", RunOptions{});
    QCOMPARE(r.end, RunEnd::NotStarted);
    QCOMPARE(r.pid, -1);
    QVERIFY2(words(r.error).contains(path), qPrintable(words(r.error)));
}

// An updater that starts a daemon in a session of its own, which ignores
// SIGTERM and whose parent leaves at once: a stop, the time limit and the
// window's close end it all the same.
void TestUpdate::runnerEndsEverythingItStarted_data()
{
    // stop uses RunControl::requestStop, limit uses a 1.5 s give-up time, and end lets the script
    // exit at once, leaving its daemon behind.
    QTest::addColumn<QString>("how");
    QTest::newRow("stop") << "stop";
    QTest::newRow("time limit") << "limit";
    QTest::newRow("window closed after the end") << "end";
}

void TestUpdate::runnerEndsEverythingItStarted()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    const QString updater = dir.filePath("Ser_40517_Update.exe");
    const QString pidFile = dir.filePath("daemon.pid");
    // $1 is the pid file and $2 the row name. The new session puts the daemon outside the
    // updater's process group. The outer wait returns once setsid's shell has backgrounded sleep
    // 60 and written its pid. For the end row the script then exits; otherwise it sleeps 30 s so
    // the run is still going when stop or the limit strikes.
    QVERIFY(test::writeFile(updater, "#!/bin/sh\n"
                                     "setsid sh -c 'trap \"\" TERM HUP; sleep 60 & echo $! > \"$1\"' sh \"$1\" &\n"
                                     "wait\n"
                                     "[ \"$2\" = end ] && exit 0\n"
                                     "sleep 30\n"));
    QVERIFY(QFile::setPermissions(updater, QFile::permissions(updater) | QFile::ExeOwner));
    RunControl control;
    RunOptions o;
    o.control = &control;
    // No window exists in this test, so the runner is not asked to keep one painted.
    o.keepWindowsPainted = false;
    // 20 s is far beyond the time that stop and end need, so only the limit row can end by giving
    // up.
    o.giveUpMs = how == "limit" ? 1500 : 20000;
    std::thread stopper([&] {
        if (how != "stop")
            return;
        // Polls up to 500 × 10 ms = 5 s for a non-empty pid file, so the daemon exists before the
        // stop is requested. The request comes from another thread while runProgramAndWait blocks
        // this one.
        for (int i = 0; i < 500 && QFileInfo(pidFile).size() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        control.requestStop();
    });
    QElapsedTimer clock;
    clock.start();
    // The list form passes each element as one argument, with no splitting.
    const RunResult r = runProgramAndWait(updater, QStringList{pidFile, how}, o);
    stopper.join();
    QCOMPARE(r.end, how == "stop" ? RunEnd::Stopped : how == "limit" ? RunEnd::GaveUp : RunEnd::Ended);
    QVERIFY(processGone(r.pid));
    const qint64 daemon = test::readFile(pidFile).trimmed().toLongLong();
    QVERIFY(daemon > 0);
    // A run that ended normally leaves its descendants running but remembered in r.tree;
    // endAll(500) ends them as the main window's close does.
    if (how == "end") {
        // Left behind by a run that ended: the window's close ends it.
        QVERIFY(!processGone(daemon));
        QVERIFY(r.tree.anyLeft());
        r.tree.endAll(500);
    }
    QVERIFY2(processGone(daemon), "the daemon in a session of its own is still running");
    QVERIFY(!r.tree.anyLeft());
    // 15 s is under the script's 30 s sleep and the daemon's 60 s, so the processes must have been
    // ended by the runner rather than having exited on their own.
    QVERIFY(clock.elapsed() < 15000);
}

void TestUpdate::classifyHost_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("address");
    const int A = int(HostKind::Address), N = int(HostKind::Name), I = int(HostKind::Invalid);
    QTest::newRow("dotted") << "192.168.2.205" << A << "192.168.2.205";
    QTest::newRow("leading zeros are decimal") << "127.000.0.010" << A << "127.0.0.10";
    QTest::newRow("short hex form") << "0x7f.1" << A << "127.0.0.1";
    QTest::newRow("one number") << "2130706433" << A << "127.0.0.1";
    QTest::newRow("name") << "plc-7.plant.example" << N << "";
    QTest::newRow("256 never goes to a name server") << "1.2.3.256" << I << "";
    QTest::newRow("bad hex") << "0x1g.0.0.1" << I << "";
    QTest::newRow("empty part") << "192.168.2." << I << "";
    QTest::newRow("blank") << "127 .0.0.1" << I << "";
    QTest::newRow("empty") << "" << I << "";
    QTest::newRow("hyphen label") << "-plc.local" << I << "";
}

void TestUpdate::classifyHost()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, address);
    // a is checked only for Address rows; QHostAddress takes the value in host byte order.
    quint32 a = 0;
    QCOMPARE(int(ru::classifyHost(text, &a)), kind);
    if (kind == int(HostKind::Address))
        QCOMPARE(QHostAddress(a).toString(), address);
}

void TestUpdate::echoLoopbackAnswers_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("address") << "127.0.0.1";
    QTest::newRow("leading zeros") << "127.000.0.01";
    // localhost must resolve through the normal lookup and reach the same loopback answers as the
    // numeric forms.
    QTest::newRow("name from the hosts file") << "localhost";
}

void TestUpdate::echoLoopbackAnswers()
{
    QFETCH(QString, host);
    if (const QString why = test::echoUnavailableReason(); !why.isEmpty())
        QSKIP(qPrintable("ICMP echo not permitted here: " + why));
    EchoCheck check;
    QSignalSpy spy(&check, &EchoCheck::finished);
    check.start(host);
    // start() returns at once and the check runs in the background; finished arrives through the
    // event loop.
    QVERIFY(check.isRunning());
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QCOMPARE(check.outcome(), EchoCheck::Outcome::Answered);
    QCOMPARE(check.pingRes(), 1);
    // Two requests sent and two answered give pingRes 1.
    QCOMPARE(check.requestsSent(), 2); // asked twice, then done
    QCOMPARE(check.successes(), 2);
}

void TestUpdate::echoImpossibleEndsAtOnce_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("empty parts") << "...";
    QTest::newRow("blank") << "127.0.0.1 ";
    QTest::newRow("256") << "10.0.0.256";
    QTest::newRow("letters in a number") << "0x1g.0.0.1";
    QTest::newRow("broadcast") << "255.255.255.255";
}

// Every row must end without sending a request. Only the broadcast row depends on ICMP being
// permitted, so only that row skips.
void TestUpdate::echoImpossibleEndsAtOnce()
{
    QFETCH(QString, host);
    if (host == "255.255.255.255" && !test::echoUnavailableReason().isEmpty())
        QSKIP("ICMP echo not permitted here");
    EchoCheck check;
    QSignalSpy spy(&check, &EchoCheck::finished);
    check.start(host);
    // 2 s is ample for a check that must end before sending anything.
    QVERIFY(spy.wait(2000));
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QCOMPARE(check.outcome(), EchoCheck::Outcome::Impossible);
    QCOMPARE(check.pingRes(), 0);
    QCOMPARE(check.requestsSent(), 0);
    QVERIFY(!check.error().isEmpty());
}

void TestUpdate::echoNameLookupBounded_data()
{
    QTest::addColumn<bool>("answers");
    QTest::addColumn<int>("giveUpMs");
    QTest::addColumn<int>("atLeastMs");
    QTest::addColumn<int>("atMostMs");
    QTest::addColumn<QString>("error");
    // The bound holds whatever the name servers do; an unknown name ends the
    // check as soon as the resolver says so.
    QTest::newRow("name server never answers") << false << 400 << 400 << 1400 << "No answer from the name servers";
    // With a resolver that fails at once, the check must end within 1 s despite its 5 s limit.
    QTest::newRow("name does not resolve") << true << 5000 << 0 << 1000 << "Cannot resolve";
}

void TestUpdate::echoNameLookupBounded()
{
    QFETCH(bool, answers);
    QFETCH(int, giveUpMs);
    QFETCH(int, atLeastMs);
    QFETCH(int, atMostMs);
    QFETCH(QString, error);
    // A resolver that answers at once, or only when let go: after the check
    // has ended, when its late address must change nothing.
    struct Gate {
        // Shared through a shared_ptr because the resolver runs on another thread and can still be
        // blocked after the check has ended. calls is atomic for the same reason.
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        std::atomic<int> calls{0};
    };
    auto gate = std::make_shared<Gate>();
    EchoCheck check;
    check.settings.giveUpMs = giveUpMs;
    // In the answering row the resolver fails at once with no address. Otherwise it blocks until
    // the gate opens and then returns 127.0.0.1.
    check.settings.resolver = [gate, answers](const QString &) {
        ++gate->calls;
        if (answers)
            return Resolved{std::nullopt, QStringLiteral("Name or service not known")};
        std::unique_lock lock(gate->mutex);
        gate->opened.wait(lock, [&] { return gate->open; });
        return Resolved{0x7F000001u, QString()};
    };
    const auto letGo = [gate] {
        const std::lock_guard lock(gate->mutex);
        gate->open = true;
        gate->opened.notify_all();
    };
    // Opens the gate on every exit, including a failed QVERIFY returning early, so the blocked
    // resolver thread never stays stuck. Opening twice is harmless.
    const auto atEnd = qScopeGuard(letGo);
    QSignalSpy spy(&check, &EchoCheck::finished);
    QElapsedTimer clock;
    clock.start();
    check.start("plc-7.plant.example");
    QVERIFY(check.isRunning());
    // The wait allows 2 s beyond the upper bound, so a slow finish is reported by the timing check
    // below rather than as a missing signal.
    QVERIFY(spy.wait(atMostMs + 2000));
    const qint64 took = clock.elapsed();
    QVERIFY2(took >= atLeastMs && took <= atMostMs, qPrintable(QString::number(took)));
    // Exactly one lookup per check: no retries.
    QCOMPARE(gate->calls.load(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QCOMPARE(check.outcome(), EchoCheck::Outcome::Impossible);
    QCOMPARE(check.pingRes(), 0);
    QVERIFY2(check.error().contains(error) && check.error().contains("plc-7.plant.example"), qPrintable(check.error()));

    // The abandoned lookup answers late: nothing happens.
    letGo();
    QTest::qWait(200);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(check.outcome(), EchoCheck::Outcome::Impossible);
    QCOMPARE(check.requestsSent(), 0);
}

void TestUpdate::dialogLayout_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("description");
    // The bands of the form, and under the title one that names what is sent where.
    QTest::newRow("serial") << 0 << QSize(449, 232 + 34) << "Update Device by Serial"
                            << "Update Device Using the Serial Port";
    QTest::newRow("ethernet") << 1 << QSize(449, 230 + 34) << "Update Device by Ethernet (UDP)"
                              << "Update Device Using the Ethernet Port";
}

void TestUpdate::dialogLayout()
{
    QFETCH(int, kind);
    QFETCH(QSize, client);
    QFETCH(QString, caption);
    QFETCH(QString, description);
    Installation inst;
    UpdateDialog *d = inst.open(kind);
    QCOMPARE(d->size(), client);
    // A fixed-size dialog has equal minimum and maximum sizes.
    QCOMPARE(d->minimumSize(), d->maximumSize());
    QCOMPARE(d->windowTitle(), caption);
    QCOMPARE(test::child<QLabel>(d, "L_SW_Desc")->text(), description);
    QCOMPARE(test::child<QLabel>(d, "L_SW_Code")->text(), "RU40517");
    QCOMPARE(d->palette().color(QPalette::Window), QColor(248, 247, 237));
    const bool serial = kind == 0;
    QCOMPARE(test::child<QWidget>(d, "P_Serial")->isVisible(), serial);
    QCOMPARE(test::child<QWidget>(d, "P_IP_Address")->isVisible(), !serial);
    // Serial: 69 + 34 + 51 = 154. Ethernet: 69 + 34 + 49 = 152.
    QCOMPARE(test::child<QWidget>(d, "P_Options")->y(), 69 + 34 + (serial ? 51 : 49));
    // The button band is anchored to the bottom: for serial, y = 266 − 40 = 226.
    QCOMPARE(test::child<QWidget>(d, "P_Button")->geometry(), QRect(0, client.height() - 40, 449, 40));
    QCOMPARE(test::child<PictureButton>(d, "Btn_Cancel")->geometry(), QRect(16, 6, 110, 28));
    QCOMPARE(test::child<PictureButton>(d, "Btn_Update")->geometry(), QRect(132, 6, 228, 28));
    QCOMPARE(test::child<PictureButton>(d, "Btn_Update")->text(), "Execute Update Firmware");
    QCOMPARE(test::child<PictureButton>(d, "Btn_Cancel")->toolTip(), "Exit without to do the Update");
    QCOMPARE(test::child<QComboBox>(d, "CB_Update_Options")->width(), 382);
    QCOMPARE(test::child<QComboBox>(d, "CB_Update_Options")->count(), 3);
    QCOMPARE(test::child<QComboBox>(d, "CB_Update_Options")->itemText(2), "Configuration");
    // Defaults on first opening: option 0 (both parts) with read back checked.
    QCOMPARE(test::child<QComboBox>(d, "CB_Update_Options")->currentIndex(), 0);
    QVERIFY(test::child<QCheckBox>(d, "CB_Update_Option_Read_Back")->isChecked());
    QCOMPARE(test::child<QCheckBox>(d, "CB_Update_Option_Read_Back")->text(), "Read Back");
    if (serial) {
        QCOMPARE(d->focusWidget(), test::child<QComboBox>(d, "CB_COM_Port"));
        QCOMPARE(test::child<QComboBox>(d, "CB_COM_Port")->width(), 342);
        QCOMPARE(test::child<PictureButton>(d, "Btn_COM_List")->size(), QSize(34, 28));
        QCOMPARE(test::child<PictureButton>(d, "Btn_COM_List")->toolTip(), "Update COM Ports List");
        // The ports the system lists, then "Other…" for a port by its path.
        QCOMPARE(test::child<QComboBox>(d, "CB_COM_Port")->count(), listComPorts().size() + 1);
        // Clearing first proves that Btn_COM_List refills the list rather than leaving what was
        // there.
        test::child<QComboBox>(d, "CB_COM_Port")->clear();
        test::child<PictureButton>(d, "Btn_COM_List")->click();
        QCOMPARE(test::child<QComboBox>(d, "CB_COM_Port")->count(), listComPorts().size() + 1);
        // The first real port is selected when one exists; with none, nothing is selected and
        // "Other…" is not picked by default.
        QCOMPARE(test::child<QComboBox>(d, "CB_COM_Port")->currentIndex(), listComPorts().isEmpty() ? -1 : 0);
    } else {
        QCOMPARE(d->focusWidget(), test::child<QLineEdit>(d, "E_IP1"));
        QCOMPARE(d->typedAddress(), "192.168.2.205"); // first update after installation
        QCOMPARE(test::child<QLineEdit>(d, "E_IP4")->width(), 41);
        QCOMPARE(test::child<QLineEdit>(d, "E_IP2")->toolTip(), "Insert second byte of IP Address");
    }
}

void TestUpdate::lastAddressIntoEdits_data()
{
    // A stored address that splitIpAddress accepts fills the four edits as written, trimmed but
    // with hex and leading zeros kept. Anything it rejects falls back to 192.168.2.205.
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("shown");
    QTest::newRow("valid") << "10.0.0.9"
                           << "10.0.0.9";
    QTest::newRow("trimmed parts as written") << " 010 . 1.2.0x0A"
                                              << "010.1.2.0x0A";
    QTest::newRow("five parts") << "1.2.3.4.5"
                                << "192.168.2.205";
    QTest::newRow("256") << "1.2.3.256"
                         << "192.168.2.205";
    QTest::newRow("empty") << ""
                           << "192.168.2.205";
}

void TestUpdate::lastAddressIntoEdits()
{
    QFETCH(QString, last);
    QFETCH(QString, shown);
    Installation inst;
    // The first dialog is closed before the stored address changes; the next open must read state
    // afresh.
    UpdateDialog *d = inst.open(1);
    d->reject();
    inst.state().lastIpAddress = last;
    d = inst.open(1);
    QCOMPARE(d->typedAddress(), shown);
}

void TestUpdate::periodMovesOn()
{
    Installation inst;
    UpdateDialog *d = inst.open(1);
    // Focus moves take effect only in an active window, which the offscreen test platform does not
    // provide on its own.
    QApplication::setActiveWindow(d);
    for (QLineEdit *e : {test::child<QLineEdit>(d, "E_IP1"), test::child<QLineEdit>(d, "E_IP2"), test::child<QLineEdit>(d, "E_IP3"), test::child<QLineEdit>(d, "E_IP4")})
        e->clear();
    test::child<QLineEdit>(d, "E_IP1")->setFocus();
    // Each period is swallowed and moves focus to the next edit. Letters are typed in as they are,
    // since the edits do not filter them.
    QTest::keyClicks(test::child<QLineEdit>(d, "E_IP1"), "10.");
    QTest::keyClicks(QApplication::focusWidget(), "ab.");
    QTest::keyClicks(QApplication::focusWidget(), "0.");
    QTest::keyClicks(QApplication::focusWidget(), "7..");
    QCOMPARE(d->typedAddress(), "10.ab.0.7");
    QCOMPARE(QApplication::focusWidget(), test::child<QLineEdit>(d, "E_IP4")); // "." in the last edit does nothing
}

void TestUpdate::choicesCarriedAndMissingUpdaterNamed()
{
    // Records every message box shown during the test; MessageBoxScript can also script answers,
    // as in waitKeepsPaintingButTakesNoInput.
    const test::MessageBoxScript boxes;
    Installation inst;
    AppState &s = inst.state();
    Pty pty;
    UpdateDialog *d = inst.open(0);
    // Puts the pseudo terminal first in the port list so the run has a real device path to name.
    test::child<QComboBox>(d, "CB_COM_Port")->insertItem(0, pty.port);
    test::child<QComboBox>(d, "CB_COM_Port")->setCurrentIndex(0);
    test::child<QComboBox>(d, "CB_Update_Options")->setCurrentIndex(2);
    test::child<QCheckBox>(d, "CB_Update_Option_Read_Back")->setChecked(false);
    // No updater program exists in the base folder, so execution stops at an error box.
    execute(d); // no updater installed
    const auto shown = boxes.shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Error);
    QVERIFY2(shown[0].text.startsWith("The updater program Ser_40517_Update.exe was not found in the folder "
                                      + s.baseDir + "."),
             qPrintable(shown[0].text));
    QVERIFY(d->isVisible() && d->isEnabled());
    // The choices are stored in the shared state on execute, even when the run then fails.
    QCOMPARE(s.updateOption, 2);
    QCOMPARE(s.updateReadBack, false);

    test::child<QComboBox>(d, "CB_Update_Options")->setCurrentIndex(1);
    // Cancel does not store the option just changed to 1, so state still holds 2.
    test::child<PictureButton>(d, "Btn_Cancel")->click(); // Cancel keeps the earlier choices
    QVERIFY(!d->isVisible());
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QCOMPARE(s.updateOption, 2);

    // The Ethernet dialog shows the choices made in the serial one, so both kinds of dialog read
    // the same state.
    d = inst.open(1);
    QCOMPARE(test::child<QComboBox>(d, "CB_Update_Options")->currentIndex(), 2);
    QVERIFY(!test::child<QCheckBox>(d, "CB_Update_Option_Read_Back")->isChecked());
    d->reject();

    Installation fresh; // a restart forgets them
    d = fresh.open(1);
    QCOMPARE(test::child<QComboBox>(d, "CB_Update_Options")->currentIndex(), 0);
    QVERIFY(test::child<QCheckBox>(d, "CB_Update_Option_Read_Back")->isChecked());
}

void TestUpdate::serialRoad()
{
    const test::MessageBoxScript boxes;
    Installation inst;
    AppState &s = inst.state();
    const QString updater = joinPath(s.baseDir, "Ser_40517_Update.exe");
    QVERIFY(test::writeUpdaterDouble(updater));
    bool stayedOpen = false;
    Pty pty;
    // The act runs inside the dialog opened by the serial Step 4 button, and false is returned if
    // that dialog did not open.
    QVERIFY(inst.step4(false, [&](UpdateDialog *d) {
        test::child<QComboBox>(d, "CB_COM_Port")->insertItem(0, pty.port); // an adapter plugged in
        test::child<QComboBox>(d, "CB_COM_Port")->setCurrentIndex(0);
        test::child<QComboBox>(d, "CB_Update_Options")->setCurrentIndex(2);
        execute(d);
        stayedOpen = d->isVisible() && d->isEnabled();
    }));
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts()[0].startsWith("The updater Ser_40517_Update.exe reported success (exit status 0)."),
             qPrintable(boxes.texts().join('|')));
    // Option 2 with read back left checked gives NO NO PW PR, followed by the serial firmware file
    // and the project's bin folder.
    QCOMPARE(recordedArgs(updater),
             (QStringList{"/dev/" + pty.port, "NO", "NO", "PW", "PR", s.masterDir + "/sim40517.sim",
                          s.projectDir + "/bin/"}));
    // bank.bin is present after the round, and no XML job file exists: the serial road never
    // writes one.
    QVERIFY(QFile::exists(s.projectDir + "/bin/bank.bin"));
    QVERIFY(!QFile::exists(joinPath(s.baseDir, "Devizizi_Dizeze.xml")));
    QVERIFY(stayedOpen); // for another run
}

void TestUpdate::waitKeepsPaintingButTakesNoInput()
{
    const test::MessageBoxScript boxes;
    Installation inst;
    // The updater written here with 2 must still be running when the timer below fires 200 ms
    // later.
    QVERIFY(test::writeUpdaterDouble(joinPath(inst.state().baseDir, "Ser_40517_Update.exe"), 2));
    Pty pty;
    UpdateDialog *d = inst.open(0);
    test::child<QComboBox>(d, "CB_COM_Port")->insertItem(0, pty.port);
    test::child<QComboBox>(d, "CB_COM_Port")->setCurrentIndex(0);
    bool firedDuringWait = false, choicesDuringWait = true, stopDuringWait = false;
    // Fires inside the running wait, so it shows both that events are processed and what the
    // dialog offers meanwhile.
    QTimer::singleShot(200, d, [&] {
        firedDuringWait = true;
        // During the wait the options must be disabled, Update hidden and Cancel disabled, while
        // Stop is shown and enabled.
        choicesDuringWait = test::child<QWidget>(d, "P_Options")->isEnabled()
                            || test::child<PictureButton>(d, "Btn_Update")->isVisible()
                            || test::child<PictureButton>(d, "Btn_Cancel")->isEnabled();
        stopDuringWait = test::child<PictureButton>(d, "Btn_Stop")->isVisible()
                         && test::child<PictureButton>(d, "Btn_Stop")->isEnabled();
        // Scripts the answer No to the next box, the stop question that the close below raises.
        boxes.answer(false);
        d->reject(); // the close box while the updater runs: asks to stop, No
    });
    execute(d);
    QVERIFY(firedDuringWait); // the event loop ran: windows repaint
    QVERIFY(!choicesDuringWait);
    QVERIFY(stopDuringWait);
    // Box order matters: the stop question comes first, then the success report once the updater
    // finishes by itself.
    QVERIFY2(boxes.texts().value(0).startsWith("Stop the updater Ser_40517_Update.exe now?"),
             qPrintable(boxes.texts().join('|')));
    QVERIFY2(boxes.texts().value(1).startsWith("The updater Ser_40517_Update.exe reported success (exit status 0)."),
             qPrintable(boxes.texts().join('|')));
    QVERIFY(d->isVisible() && test::child<QWidget>(d, "P_Options")->isEnabled());
    // Once a result has been shown, the Cancel button reads Close.
    QCOMPARE(test::child<PictureButton>(d, "Btn_Cancel")->text(), "Close"); // after a result
}

void TestUpdate::ethernetRoad()
{
    const test::MessageBoxScript boxes;
    if (const QString why = test::echoUnavailableReason(); !why.isEmpty())
        QSKIP(qPrintable("ICMP echo not permitted here: " + why));
    Installation inst;
    AppState &s = inst.state();
    const QString updater = joinPath(s.baseDir, "Devizizi_Dizeze.exe");
    QVERIFY(test::writeUpdaterDouble(updater));
    int pingRes = -1;
    bool stayedOpen = false;
    QVERIFY(inst.step4(true, [&](UpdateDialog *d) {
        // Leading zeros in the typed parts test that the address is stored and sent as typed,
        // while the echo check still reaches loopback.
        const QStringList typed{"127", "000", "0", "01"};
        QLineEdit *edits[] = {test::child<QLineEdit>(d, "E_IP1"), test::child<QLineEdit>(d, "E_IP2"), test::child<QLineEdit>(d, "E_IP3"), test::child<QLineEdit>(d, "E_IP4")};
        for (int i = 0; i < 4; ++i)
            edits[i]->setText(typed[i]);
        execute(d);
        pingRes = d->pingResult();
        stayedOpen = d->isVisible() && d->isEnabled();
    }));
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts()[0].startsWith("The updater Devizizi_Dizeze.exe reported success (exit status 0)."),
             qPrintable(boxes.texts().join('|')));
    QCOMPARE(pingRes, 1);
    QVERIFY(stayedOpen);
    QCOMPARE(s.lastIpAddress, "127.000.0.01"); // as typed
    // The Ethernet updater receives no arguments; everything it needs is in the XML job file.
    QCOMPARE(recordedArgs(updater), QStringList{});
    // The test updater copies the job file it found next to itself as ".job", so this is what the
    // updater actually read.
    const QByteArray job = test::readFile(updater + ".job"); // what the updater found
    const Result<XmlDocument> read = parseXml(job, "job");
    QVERIFY2(read.ok(), qPrintable(test::faultWords(read)));
    const XmlDocument &load = *read;
    QCOMPARE(xmlText(childElement(load.root(), "IP_Address_Dev")), "127.000.0.01");
    const QStringList files = textsNamed(load.root(), "Ope_FileName");
    // Firmware comes first, from the master folder, then configuration from the project's bin
    // folder.
    QCOMPARE(files, (QStringList{s.masterDir + "/Zoz40517U.sim", s.projectDir + "/bin/bank2.bin"}));
    QVERIFY(QFile::exists(files[1])); // written by Step 4 just before
}

void TestUpdate::ethernetJobFileUnwritable()
{
    const test::MessageBoxScript boxes;
    if (const QString why = test::echoUnavailableReason(); !why.isEmpty())
        QSKIP(qPrintable("ICMP echo not permitted here: " + why));
    Installation inst;
    AppState &s = inst.state();
    const QString updater = joinPath(s.baseDir, "Devizizi_Dizeze.exe");
    const QString jobPath = joinPath(s.baseDir, "Devizizi_Dizeze.xml");
    QVERIFY(test::writeUpdaterDouble(updater));
    // A folder at the job file's path makes the write fail after the echo check has passed.
    QVERIFY(QDir().mkdir(jobPath));
    UpdateDialog *d = inst.open(1);
    test::child<QLineEdit>(d, "E_IP1")->setText("127");
    test::child<QLineEdit>(d, "E_IP2")->setText("0");
    test::child<QLineEdit>(d, "E_IP3")->setText("0");
    test::child<QLineEdit>(d, "E_IP4")->setText("1");
    execute(d);
    const auto shown = boxes.shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Error);
    QVERIFY2(shown[0].text.startsWith("Cannot write " + jobPath + ": "), qPrintable(shown[0].text));
    // No ".args" file means the updater was never started.
    QVERIFY(!QFile::exists(updater + ".args")); // not started
    // The address is stored once the echo check passes, before the job file is written, so a
    // failed write still keeps it.
    QCOMPARE(s.lastIpAddress, "127.0.0.1");     // the check had passed
    QVERIFY(d->isVisible());
}

// QTEST_MAIN creates the application object and runs every test slot of TestUpdate in order.
QTEST_MAIN(TestUpdate)

#include "tst_update.moc"
