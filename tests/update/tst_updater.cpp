// Running the external updaters: native programs and Windows programs under
// Wine, what each is handed, and what the user is told afterwards.
#include "core/app/appstate.h"
#include "core/app/settings.h"
#include "ui/app/program.h"
#include "ui/app/mainwindow.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "configfixture.h"
#include "messageboxscript.h"
#include "testutil.h"
#include "echofixture.h"
#include "updatedriver.h"
#include "device/echocheck.h"
#include "device/comports.h"
#include "device/programrunner.h"
#include "ui/update/updatedialog.h"
#include "device/updaterlaunch.h"
#include "device/wine.h"
#include "core/xml/xmlread.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <optional>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ru;

namespace {

// What an optional fault says in English; empty when there is none.
QString words(const std::optional<Fault> &fault)
{
    return fault ? builtinFaultText(*fault) : QString();
}

using test::execute;

// Writes `body` behind a /bin/sh shebang and adds owner execute permission; false if either the
// write or the permission change fails.
bool writeScript(const QString &path, const QByteArray &body)
{
    return test::writeFile(path, "#!/bin/sh\n" + body)
           && QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
}

// The start of a PE file: DOS header with e_lfanew, the signature, the machine.
QByteArray fakePe(quint16 machine, quint32 peOffset = 0x80, qsizetype size = 0x200)
{
    // The buffer is at least peOffset + 8 bytes, so the 4-byte signature and the 2-byte machine
    // field always fit. For example, peOffset 0x9000 yields a 0x9008-byte file even though size
    // asks for 0x200.
    QByteArray b(std::max<qsizetype>(size, peOffset + 8), '\0');
    b[0] = 'M';
    b[1] = 'Z';
    // e_lfanew, the offset of the PE header, sits at 0x3C in the DOS header and is stored
    // little-endian.
    qToLittleEndian<quint32>(peOffset, b.data() + 0x3C);
    memcpy(b.data() + peOffset, "PE\0\0", 4);
    // The machine field follows the signature directly, so it lands at peOffset + 4.
    qToLittleEndian<quint16>(machine, b.data() + peOffset + 4);
    return b;
}

bool processGone(qint64 pid)
{
    // Signal 0 sends nothing and only checks existence. A zombie still counts as existing until it
    // is reaped, so true here also means the child was collected. EPERM (alive but not ours)
    // counts as not gone.
    return ::kill(pid_t(pid), 0) < 0 && errno == ESRCH;
}

// "key=value" lines of the Windows stand-in's record, values per key in order.
QMultiMap<QString, QString> readRecord(const QString &path)
{
    QMultiMap<QString, QString> out;
    // Empty lines are skipped. A value containing "=" stays whole, because section('=', 1) takes
    // every field after the first "=".
    const QStringList lines = QString::fromUtf8(test::readFile(path)).split('\n', Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) // insert() puts the latest first
        out.insert(it->section('=', 0, 0), it->section('=', 1));
    return out;
}

QStringList values(const QMultiMap<QString, QString> &record, const QString &key)
{
    // QMultiMap hands back the most recently inserted value first. readRecord inserted in reverse,
    // so this list is in file order; an absent key gives an empty list.
    return record.values(key);
}

QString winePathOf(const QString &unixPath)
{
    // Plain text replacement with no cleanup of "." or "//". Expected values built with it only
    // match when the input is an absolute path without such parts.
    return QStringLiteral("Z:") + QString(unixPath).replace('/', '\\');
}

// A serial adapter's place: a pseudo terminal that the checks before an
// update can open.
struct AdapterPty {
    // The pseudo terminal's controlling side, closed by the destructor; -1 when posix_openpt
    // fails.
    int master = -1;
    // ptsname gives "/dev/pts/N", and mid(5) strips "/dev/" so the name matches how the port list
    // shows it. It stays empty if any of the three setup calls fails.
    QString port; // "pts/N"
    AdapterPty()
    {
        // O_NONBLOCK keeps later reads from hanging. O_NOCTTY keeps the test process from taking
        // the terminal as its controlling terminal.
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            port = QString::fromLocal8Bit(::ptsname(master)).mid(5);
    }
    ~AdapterPty()
    {
        if (master >= 0)
            ::close(master);
    }
};

// The installation with its bank files' folder filled, and a serial
// adapter for it.
struct Installation : test::UpdateInstallation {
    // Opened with the installation; each serial test selects its port unless it passes another
    // one.
    AdapterPty adapter;

    // The folder name contains a blank, so every argument line and Wine path built from it must
    // carry the blank through quoting.
    Installation()
        : UpdateInstallation(QStringLiteral("ru updater"))
    {
        // bank2.bin in the project's bin folder is the bank file the Ethernet run expects to see
        // named in its job file.
        test::writeFile(joinPath(joinPath(state().projectDir, "bin"), "bank2.bin"), "bank");
    }
    // The log that each run replaces, kept beside the bank files in the project's bin folder.
    QString logPath() { return joinPath(joinPath(state().projectDir, "bin"), "update.log"); }
    QString log() { return QString::fromUtf8(test::readFile(logPath())); }
    // The serial dialog with `port` selected (empty: the stand-in adapter),
    // updated once.
    UpdateDialog *serialUpdate(QString port = QString())
    {
        // An empty argument means this installation's own pseudo terminal, for example "pts/4".
        if (port.isEmpty())
            port = adapter.port;
        UpdateDialog *d = open(0);
        // Inserting at index 0 and selecting it puts the chosen port ahead of whatever
        // listComPorts found, so the run uses exactly this port.
        test::child<QComboBox>(d, "CB_COM_Port")->insertItem(0, port);
        test::child<QComboBox>(d, "CB_COM_Port")->setCurrentIndex(0);
        // execute() runs the update through the dialog. The returned dialog still holds
        // lastLaunch() and the output for the caller to inspect.
        execute(d);
        return d;
    }
};

// A pseudo terminal standing in for a serial adapter.
struct Pty {
    int master = -1;
    // Unlike AdapterPty::port this keeps the full "/dev/pts/N", which is what the Wine link must
    // point at.
    QString device; // /dev/pts/N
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
    // Drains everything the updater wrote to the terminal's other side. Because the descriptor is
    // non-blocking, read returns -1 (EAGAIN) once nothing is left, which ends the loop instead of
    // waiting.
    QByteArray read() const
    {
        QByteArray all;
        char buf[256];
        ssize_t n;
        while ((n = ::read(master, buf, sizeof buf)) > 0)
            all.append(buf, n);
        return all;
    }
};

} // namespace

// QtTest runs the private slots in the order they are declared, each *_data slot feeding its
// test's rows. cleanupTestCase runs after all of them. The Wine tests share one prefix, which
// wineReady sets up the first time it is called.
class TestUpdater : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanupTestCase();

    void executableKinds_data();
    void executableKinds();
    void windowsPaths_data();
    void windowsPaths();
    void windowsPathFaults_data();
    void windowsPathFaults();
    void wineAssignedPortsFollowWine();
    void serialPortMapping_data();
    void serialPortMapping();
    void serialPortMappingFails();

    void outputKeptInOrderAndBounded();
    void programAtTheLimitIsEnded();
    void leftoversEndWithTheWindow();
    void chattyProgramEndsAtItsOwnPace_data();
    void chattyProgramEndsAtItsOwnPace();
    void wineMessagesKeptApart();
    void outputShownWhileRunning();
    void outputLinesAsRead_data();
    void outputLinesAsRead();
    void runawayAndProgressLinesShown();
    void progressLineRedrawnWhileRunning();
    void stopQuestionAfterTheEnd_data();
    void stopQuestionAfterTheEnd();
    void runGrowsDownwardsInPlace();
    void stopEndsUpdaterAndWhatItStarted();
    void emptyPortNeverStarted();

    void nativeUpdaterReports_data();
    void nativeUpdaterReports();
    void logReplacedAtEachRun();
    void portChosenByPath();
    void windowsUpdaterWithoutWine_data();
    void windowsUpdaterWithoutWine();
    void windows32BitUpdaterWithout32BitWine();

    void windowsPathsAgreeWithWinepath();
    void windowsSerialUpdaterUnderWine();
    void windowsEthernetUpdaterUnderWine();
    void windowsUpdaterFailsUnderWine();
    void newPrefixSetUpByFirstRun();
    void windows32BitUpdaterUnderWine();

private:
    // Builds the stand-in and sets up one Wine prefix for this run, once;
    // false (with m_wineSkip) when Wine cannot run here.
    bool wineReady();
    // Ends the wineserver of one prefix so nothing keeps files open in m_work when the temporary
    // folder is removed.
    void stopWineServer(const QString &prefix);
    // Copies the compiled Windows program to `path`; returns an empty string when the copy fails.
    QString windowsStandIn(const QString &path);

    // Holds the compiled programs and every Wine prefix; it is removed when the test object is
    // destroyed, after cleanupTestCase.
    QTemporaryDir m_work;
    // Makes wineReady's slow setup happen at most once per run; later calls only repeat the
    // outcome.
    bool m_wineTried = false;
    // Empty means Wine is usable; otherwise it holds the reason that each Wine test passes to
    // QSKIP.
    QString m_wineSkip;
    QString m_standIn;
    // The shared prefix, put into WINEPREFIX for the rest of the process and restored by tests
    // that switch it.
    QString m_prefix;
    // Every prefix that was ever set as WINEPREFIX, so cleanupTestCase can stop the wineserver of
    // each one.
    QStringList m_prefixesUsed;
};

bool TestUpdater::wineReady()
{
    // A repeat call returns the first outcome. A skip reason recorded on the first call skips
    // every later Wine test without retrying.
    if (m_wineTried)
        return m_wineSkip.isEmpty();
    m_wineTried = true;
    // Wine is checked before the compiler, so on a machine lacking both, the reason given is the
    // missing Wine.
    const QString wine = findWine();
    const QString gcc = QStandardPaths::findExecutable("x86_64-w64-mingw32-gcc");
    if (wine.isEmpty()) {
        m_wineSkip = "Wine is not installed (scripts/setup installs it)";
        return false;
    }
    if (gcc.isEmpty()) {
        m_wineSkip = "the MinGW cross compiler is not installed (scripts/setup installs it)";
        return false;
    }
    m_standIn = m_work.filePath("standin.exe");
    QProcess cc;
    cc.setProcessChannelMode(QProcess::MergedChannels);
    // -municode makes MinGW use the wide-character entry point. RU_SOURCE_DIR must name the source
    // tree; if it is unset, the source path is wrong, the build fails and the Wine tests are
    // skipped.
    cc.start(gcc, {"-municode", "-O1", "-o", m_standIn,
                   qEnvironmentVariable("RU_SOURCE_DIR") + "/tests/update/winupdater.c"});
    // Two minutes for the build; a timeout and a non-zero exit both record the compiler's merged
    // output as the reason.
    if (!cc.waitForFinished(120000) || cc.exitCode() != 0) {
        m_wineSkip = "the stand-in does not build: " + QString::fromLocal8Bit(cc.readAll());
        return false;
    }

    // A prefix of this run only; no Mono or Gecko prompts, no debug noise.
    m_prefix = m_work.filePath("wine prefix");
    // Set in this process's own environment, so every later child inherits it, including updaters
    // the dialog starts through Wine.
    qputenv("WINEPREFIX", QFile::encodeName(m_prefix));
    qputenv("WINEDEBUG", "-all");
    // An empty value after "=" disables the listed DLLs, so the new prefix never offers to install
    // Mono or Gecko.
    qputenv("WINEDLLOVERRIDES", "mscoree,mshtml=");
    // Recorded before any Wine process starts, so cleanup stops this prefix's server even if the
    // setup below fails.
    m_prefixesUsed << m_prefix;
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(wine, {"--version"});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0) {
        m_wineSkip = "wine --version fails: " + QString::fromLocal8Bit(probe.readAll());
        return false;
    }
    // The first run in a new prefix sets it up: this is the slow part.
    QElapsedTimer clock;
    clock.start();
    QProcess boot;
    boot.setProcessChannelMode(QProcess::MergedChannels);
    // The first command in an empty prefix; it creates the prefix, and a clean exit status alone
    // is not trusted, so winePrefixReady is checked as well.
    boot.start(wine, {"wineboot", "--init"});
    // Up to four minutes, since setting up a prefix can be slow on a cold machine.
    const bool ended = boot.waitForFinished(240000);
    if (!ended || boot.exitCode() != 0 || !winePrefixReady(m_prefix)) {
        // Killed only when still running. readAll then returns whatever output arrived before the
        // kill.
        if (!ended)
            boot.kill();
        m_wineSkip = "Wine cannot set up a prefix here: " + QString::fromLocal8Bit(boot.readAll());
        return false;
    }
    qInfo("Wine set up a new prefix in %.1f s", clock.elapsed() / 1000.0);
    return true;
}

void TestUpdater::stopWineServer(const QString &prefix)
{
    const QString server = QStandardPaths::findExecutable("wineserver");
    // Without wineserver on the search path, or when the prefix was never created, there is no
    // server to stop.
    if (server.isEmpty() || !QFileInfo::exists(prefix))
        return;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // WINEPREFIX picks which server the -k and -w commands address.
    env.insert("WINEPREFIX", prefix);
    p.setProcessEnvironment(env);
    // -k asks the server to end its processes and exit, and -w then waits until it has. The order
    // matters: -w first would wait on a server that is still running. Each step is limited to 20
    // s.
    p.start(server, {"-k"});
    p.waitForFinished(20000);
    p.start(server, {"-w"});
    p.waitForFinished(20000);
}

void TestUpdater::cleanupTestCase()
{
    // Runs once after the last test, over the shared prefix and any fresh prefix a test added.
    for (const QString &prefix : m_prefixesUsed)
        stopWineServer(prefix);
}

QString TestUpdater::windowsStandIn(const QString &path)
{
    // QFile::copy does not overwrite an existing file, so the copy fails if `path` already exists.
    // Callers treat the empty result as a failed precondition.
    return QFile::copy(m_standIn, path) ? path : QString();
}

// ---------------------------------------------------------------------------

void TestUpdater::executableKinds_data()
{
    // `what` selects how the body below builds the file. `kind` and `machine` are the expected
    // inspection results as plain ints, with machine 0 for anything that is not a PE file.
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("machine");
    const int W = int(ExecutableKind::Windows), N = int(ExecutableKind::Native), M = int(ExecutableKind::Missing),
              U = int(ExecutableKind::Unreadable);
    QTest::newRow("PE x86-64") << "pe64" << W << int(kPeMachineAmd64);
    QTest::newRow("PE 32-bit") << "pe32" << W << int(kPeMachineI386);
    // The PE header at 0x9000 makes the file 0x9008 bytes, which checks that a header far past the
    // DOS stub is still found.
    QTest::newRow("PE header far from the start") << "far" << W << int(kPeMachineI386);
    // Resized to 40 MiB after writing: only the header matters, and the file size is far beyond
    // what is read into memory.
    QTest::newRow("PE larger than any file read whole") << "large" << W << int(kPeMachineAmd64);
    QTest::newRow("DOS program without PE header") << "mz" << N << 0;
    // e_lfanew is 0x80 but the file is exactly 0x80 bytes long, so the header would start at the
    // end of the file.
    QTest::newRow("e_lfanew past the end") << "beyond" << N << 0;
    QTest::newRow("ELF") << "elf" << N << 0;
    QTest::newRow("script") << "script" << N << 0;
    QTest::newRow("empty") << "empty" << N << 0;
    QTest::newRow("missing") << "missing" << M << 0;
    // A folder counts as missing, not as an unreadable program.
    QTest::newRow("folder") << "folder" << M << 0;
    // A named pipe is the one row expected to be Unreadable, with its path named in the error
    // text.
    QTest::newRow("pipe") << "fifo" << U << 0;
}

void TestUpdater::executableKinds()
{
    QFETCH(QString, what);
    QFETCH(int, kind);
    QFETCH(int, machine);
    QTemporaryDir dir;
    // Every row uses a .exe name, so the kind must come from the file's contents, never from its
    // extension.
    const QString path = dir.filePath("Ser_40517_Update.exe");
    if (what == "pe64")
        QVERIFY(test::writeFile(path, fakePe(kPeMachineAmd64)));
    if (what == "pe32")
        QVERIFY(test::writeFile(path, fakePe(kPeMachineI386)));
    if (what == "far")
        QVERIFY(test::writeFile(path, fakePe(kPeMachineI386, 0x9000)));
    if (what == "large") {
        QVERIFY(test::writeFile(path, fakePe(kPeMachineAmd64)));
        // QFile::resize pads with zero bytes up to 40 MiB.
        QVERIFY(QFile::resize(path, 40 * 1024 * 1024));
    }
    if (what == "mz") {
        QByteArray b = fakePe(kPeMachineI386);
        // Overwriting the "P" of "PE" leaves "NE", so the MZ program has no PE header.
        b[0x80] = 'N'; // "NE": a 16-bit program
        QVERIFY(test::writeFile(path, b));
    }
    if (what == "beyond")
        QVERIFY(test::writeFile(path, fakePe(kPeMachineI386, 0x80).left(0x40) + QByteArray(0x40, '\0')));
    if (what == "elf")
        QVERIFY(test::writeFile(path, QByteArray("\x7f"
                                                 "ELF\x02\x01\x01",
                                                 7)
                                          + QByteArray(120, '\0')));
    if (what == "script")
        QVERIFY(writeScript(path, "exit 0\n"));
    if (what == "empty")
        QVERIFY(test::writeFile(path, {}));
    if (what == "folder")
        QVERIFY(QDir().mkdir(path));
    // mkfifo with mode 0600 creates the pipe; a non-zero return fails the row before inspection.
    if (what == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const ExecutableInfo info = inspectExecutable(path);
    QCOMPARE(int(info.kind), kind);
    QCOMPARE(int(info.machine), machine);
    // Only the unreadable case is expected to name the file in its error.
    if (kind == int(ExecutableKind::Unreadable))
        QVERIFY2(words(info.error).contains(path), qPrintable(words(info.error)));
}

void TestUpdater::windowsPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("windows");
    // An absolute path maps to drive Z: with every "/" turned into "\".
    QTest::newRow("file") << "/home/op/MASTER/sim40517.sim"
                          << "Z:\\home\\op\\MASTER\\sim40517.sim";
    QTest::newRow("blanks") << "/tmp/ru updater/PROJECTS/Plant 1/bin/bank2.bin"
                            << "Z:\\tmp\\ru updater\\PROJECTS\\Plant 1\\bin\\bank2.bin";
    QTest::newRow("trailing separator kept") << "/a b/bin/"
                                             << "Z:\\a b\\bin\\";
    QTest::newRow("root") << "/"
                          << "Z:\\";
    // "." and ".." are resolved and doubled slashes collapse: "/a//b/./c/../d" becomes "Z:\a\b\d".
    QTest::newRow("dots and doubled slashes") << "/a//b/./c/../d"
                                              << "Z:\\a\\b\\d";
    // A relative path is resolved against the current directory first, then mapped like any
    // absolute one.
    QTest::newRow("relative") << "PROJECTS/x" << winePathOf(QDir::currentPath() + "/PROJECTS/x");
    QTest::newRow("non-ASCII") << "/tmp/Überprüfung/ß"
                               << "Z:\\tmp\\Überprüfung\\ß";
    // ":" and "*" are passed through unchanged and not refused.
    QTest::newRow("characters Windows names lack") << "/tmp/a:b*c"
                                                   << "Z:\\tmp\\a:b*c";
}

void TestUpdater::windowsPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, windows);
    QCOMPARE(windowsPath(path), windows);
    // Each path mapped in this table must also pass the fault check.
    QVERIFY(windowsPathFault(path).ok());
}

void TestUpdater::windowsPathFaults_data()
{
    QTest::addColumn<QString>("path");
    // A backslash, a double quote or a line break each make the path unusable, and the fault text
    // must quote the path.
    QTest::newRow("backslash in a name") << "/tmp/a\\b";
    QTest::newRow("double quote") << "/tmp/a\"b";
    QTest::newRow("line break") << "/tmp/a\nb";
}

void TestUpdater::windowsPathFaults()
{
    QFETCH(QString, path);
    const QString fault = test::faultWords(windowsPathFault(path));
    QVERIFY(fault.contains(path));
}

// Wine numbers the ports of its Ports key first, then the devices it finds,
// counting each kind up from 0 until one is missing.
void TestUpdater::wineAssignedPortsFollowWine()
{
    // dev stands in for /dev and prefix for the Wine prefix. Each device is only an empty file,
    // which is enough for the numbering to find it.
    QTemporaryDir dir;
    const QString dev = dir.filePath("dev"), prefix = dir.filePath("prefix");
    for (const char *d : {"ttyS0", "ttyS1", "ttyUSB0", "ttyUSB2", "ttyACM0"})
        QVERIFY(test::writeFile(dev + "/" + d, {}));
    // Only the Ports section counts. COM7 and COM8 sit under other keys, LPT1 is no COM port, and
    // COM3's str(2) form is not taken: the expected map holds ttyS1 at 3, not "/dev/expand".
    QVERIFY(test::writeFile(prefix + "/system.reg",
                            "WINE REGISTRY Version 2\n"
                            "[Software\\\\Wine\\\\Drives] 1700000000\n"
                            "\"COM7\"=\"/dev/elsewhere\"\n"
                            "[Software\\\\Wine\\\\Ports] 1700000000\n"
                            "#time=1d\n"
                            "\"COM2\"=\"/dev/ttyS9\"\n"
                            "\"LPT1\"=\"/dev/lp0\"\n"
                            "\"COM3\"=str(2):\"/dev/expand\"\n"
                            "\n"
                            "[Software\\\\Wine\\\\Other] 1700000000\n"
                            "\"COM8\"=\"/dev/not-a-port\"\n"));
    // Traced: COM2 comes from the key. Found devices fill the free numbers in order: ttyS0 gets 1,
    // ttyS1 gets 3, ttyUSB0 gets 4. ttyUSB1 is missing, so ttyUSB2 is never reached, and ttyACM0
    // gets 5.
    const QMap<int, QString> expected{{1, dev + "/ttyS0"}, {2, "/dev/ttyS9"}, {3, dev + "/ttyS1"}, {4, dev + "/ttyUSB0"}, {5, dev + "/ttyACM0"}};
    QCOMPARE(wineAssignedPorts(prefix, dev), expected);
}

void TestUpdater::serialPortMapping_data()
{
    // links: "n=target" made before; DEVICE stands for the device mapped,
    // ALIAS for another name of it, WINEDEV for the device Wine numbers 3.
    QTest::addColumn<QString>("device");
    // Each entry is "n=target" for a dosdevices/comN link made before mapping; DEVICE and ALIAS
    // are replaced by real paths in the test body.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("created");
    QTest::newRow("Wine's own number, link still missing") << "WINEDEV" << QStringList{} << 3 << true;
    QTest::newRow("Wine's own number, its link there") << "WINEDEV" << QStringList{"3=DEVICE"} << 3 << false;
    // COM3 already points elsewhere, so the device gets 4, the first number after the three Wine
    // takes.
    QTest::newRow("Wine's number holds another device") << "WINEDEV" << QStringList{"3=/elsewhere"} << 4 << true;
    QTest::newRow("another device: first number Wine leaves") << "OTHER" << QStringList{} << 4 << true;
    QTest::newRow("earlier link reused") << "OTHER" << QStringList{"7=DEVICE"} << 7 << false;
    // alias is a symbolic link to adapter, so reuse must compare the resolved targets, not the
    // names.
    QTest::newRow("earlier link by another name reused") << "OTHER" << QStringList{"9=ALIAS"} << 9 << false;
    // The device file does not exist, yet the earlier link to its path is still reused.
    QTest::newRow("earlier link to an unplugged device reused") << "GONE" << QStringList{"8=DEVICE"} << 8 << false;
    // COM4 and COM5 point at other targets and are left alone, so the next free number, 6, is
    // made.
    QTest::newRow("links elsewhere never replaced") << "OTHER" << QStringList{"4=/elsewhere", "5=/dev/null"} << 6
                                                    << true;
    // COM2 points at the device, but 2 belongs to Wine's own numbering, so the link is not reused
    // and 4 is made.
    QTest::newRow("a link on Wine's number is no reuse") << "OTHER" << QStringList{"2=DEVICE"} << 4 << true;
}

void TestUpdater::serialPortMapping()
{
    QFETCH(QString, device);
    QFETCH(QStringList, links);
    QFETCH(int, number);
    QFETCH(bool, created);
    QTemporaryDir dir;
    const QString dev = dir.filePath("dev"), prefix = dir.filePath("prefix");
    const QString dosdevices = prefix + "/dosdevices";
    QVERIFY(QDir().mkpath(dosdevices));
    // With no Ports key in the prefix, these three devices give Wine COM1, COM2 and COM3.
    for (const char *d : {"ttyS0", "ttyS1", "ttyUSB0"}) // Wine takes COM1 to COM3
        QVERIFY(test::writeFile(dev + "/" + d, {}));
    QVERIFY(test::writeFile(dir.filePath("adapter"), {}));
    QVERIFY(QFile::link(dir.filePath("adapter"), dir.filePath("alias")));
    // WINEDEV is dev/ttyUSB0 (Wine's COM3), GONE is a path that is never created, and OTHER is the
    // plain adapter file.
    const QString path = device == "WINEDEV" ? dev + "/ttyUSB0"
                         : device == "GONE"  ? dir.filePath("unplugged")
                                             : dir.filePath("adapter");
    for (const QString &l : links) {
        QString target = l.section('=', 1);
        target = target == "DEVICE" ? path : target == "ALIAS" ? dir.filePath("alias")
                                                               : target;
        // QFile::link(target, name) makes dosdevices/comN a symbolic link to target.
        QVERIFY(QFile::link(target, dosdevices + "/com" + l.section('=', 0, 0)));
    }
    const PortMapping m = mapSerialPort(prefix, path, dev);
    QVERIFY2(!m.error, qPrintable(words(m.error)));
    QCOMPARE(m.number, number);
    QCOMPARE(m.comName(), QStringLiteral("COM%1").arg(number));
    QCOMPARE(m.created, created);
    const QString link = dosdevices + QStringLiteral("/com%1").arg(number);
    // Only a link made by the mapping is checked for its target; a reused one keeps its own, for
    // example the alias.
    if (created)
        QCOMPARE(QFile::symLinkTarget(link), path);
    // Targets written literally, such as "/elsewhere" or "/dev/null", must be unchanged;
    // placeholders are skipped since they do not start with "/".
    for (const QString &l : links) { // every earlier link as it was
        const QString target = l.section('=', 1);
        if (target.startsWith('/'))
            QCOMPARE(QFile::symLinkTarget(dosdevices + "/com" + l.section('=', 0, 0)), target);
    }
}

void TestUpdater::serialPortMappingFails()
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath("prefix"), dev = dir.filePath("dev");
    QVERIFY(QDir().mkpath(dev));
    // The prefix does not exist, so there is no dosdevices folder: number 0, an error naming the
    // prefix, and the prefix must not be created as a side effect.
    PortMapping m = mapSerialPort(prefix, "/dev/ttyUSB0", dev);
    QCOMPARE(m.number, 0); // no dosdevices: nothing made
    QVERIFY2(words(m.error).contains(prefix), qPrintable(words(m.error)));
    QVERIFY(!QFileInfo::exists(prefix));

    QVERIFY(QDir().mkpath(prefix + "/dosdevices"));
    // Every link from com1 to com256 points elsewhere, and the mapping must then fail with "taken"
    // rather than overwrite one.
    for (int n = 1; n <= 256; ++n)
        QVERIFY(QFile::link("/elsewhere", prefix + QStringLiteral("/dosdevices/com%1").arg(n)));
    m = mapSerialPort(prefix, "/dev/ttyUSB0", dev);
    QCOMPARE(m.number, 0);
    QVERIFY2(words(m.error).contains("taken"), qPrintable(words(m.error)));
    QCOMPARE(QFile::symLinkTarget(prefix + "/dosdevices/com1"), QStringLiteral("/elsewhere"));
}

// ---------------------------------------------------------------------------

void TestUpdater::outputKeptInOrderAndBounded()
{
    QTemporaryDir dir;
    const QString program = dir.filePath("chatty");
    // Three million "x" bytes sit between two short lines on each stream, so only a bounded head
    // and tail can be kept.
    QVERIFY(writeScript(program,
                        "echo first\n"
                        "echo second >&2\n"
                        "head -c 3000000 /dev/zero | tr '\\0' x\n"
                        "echo\n"
                        "echo last >&2\n"));
    RunOptions o;
    o.outputHeadBytes = 1000;
    o.outputTailBytes = 2000;
    // Head 1000 and tail 2000 bytes: "first\nsecond\n" plus the first "x" bytes make the head, and
    // the last "x" bytes with "\nlast\n" make the tail.
    const RunResult r = runProgramAndWait(program, QStringList{}, o);
    QCOMPARE(r.end, RunEnd::Ended);
    QCOMPARE(r.exitStatus, 0);
    // The "second" line from standard error follows "first" from standard output, so both streams
    // land in one buffer in the order they were written.
    QVERIFY(r.output.startsWith("first\nsecond\nxxx")); // both streams, in the order written
    QVERIFY(r.output.endsWith("xxx\nlast\n"));
    // 6 ("first\n") + 7 ("second\n") + 3000000 + 1 (the bare echo) + 5 ("last\n") = 3000019 bytes.
    // Keeping 3000 drops 2997019, and the marker names that count.
    const qint64 total = 6 + 7 + 3000000 + 1 + 5;
    QCOMPARE(r.outputDropped, total - 3000);
    QVERIFY(r.output.contains("[... " + QByteArray::number(total - 3000) + " bytes left out ...]"));
    // The 3000 kept bytes plus the marker line stay under 3100.
    QVERIFY(r.output.size() < 3100);
}

void TestUpdater::programAtTheLimitIsEnded()
{
    // It ignores SIGTERM and, past the limit, writes far more than a pipe
    // holds: it is killed after the grace and collected, its output drained.
    QTemporaryDir dir;
    const QString program = dir.filePath("late");
    // The trap ignores SIGTERM. After one second it writes 4 MB, more than a pipe buffers, so it
    // blocks unless the reader keeps draining while ending it. The sleep 30 keeps it alive past
    // the limit.
    QVERIFY(writeScript(program, "trap '' TERM\nsleep 1\nhead -c 4000000 /dev/zero\nsleep 30\nexit 0\n"));
    RunOptions o;
    // 200 ms is reached during the first sleep, long before the program would end by itself.
    o.giveUpMs = 200;
    QElapsedTimer clock;
    clock.start();
    const RunResult r = runProgramAndWait(program, QStringList{}, o);
    QCOMPARE(r.end, RunEnd::GaveUp);
    QCOMPARE(r.signal, SIGKILL);
    // The process must be reaped as well as signalled, or processGone would still find its zombie.
    QVERIFY(processGone(r.pid));
    // The whole run, grace period included, must take under ten seconds, far less than the
    // script's own 31 s.
    QVERIFY(clock.elapsed() < 10000);
}

void TestUpdater::chattyProgramEndsAtItsOwnPace_data()
{
    QTest::addColumn<bool>("eventLoop");
    QTest::newRow("waiting in the event loop") << true;
    QTest::newRow("waiting in poll") << false;
}

void TestUpdater::chattyProgramEndsAtItsOwnPace()
{
    // 50 MB as fast as it can: the reader must keep up, or the program
    // blocks on the full pipe and its exit status is lost to the give-up.
    QFETCH(bool, eventLoop);
    QTemporaryDir dir;
    const QString program = dir.filePath("chatty");
    // 52428800 bytes is 50 MiB, followed by "done\n" and exit status 7.
    QVERIFY(writeScript(program, "head -c 52428800 /dev/zero\necho done\nexit 7\n"));
    RunOptions o;
    o.giveUpMs = 60000;
    // The same run is waited on through the event loop in one row and through poll in the other.
    o.keepWindowsPainted = eventLoop;
    qint64 live = 0;
    // onOutput sees every byte as it arrives, including those later dropped from the kept output.
    o.onOutput = [&live](const QByteArray &chunk) { live += chunk.size(); };
    const RunResult r = runProgramAndWait(program, QStringList{}, o);
    QCOMPARE(r.end, RunEnd::Ended);
    QCOMPARE(r.exitStatus, 7);
    // Every byte reaches the callback: 52428800 + 5 for "done\n".
    QCOMPARE(live, 52428800 + 5);
    // Uses the default head and tail sizes of RunOptions, since this test sets neither.
    QCOMPARE(r.outputDropped, 52428800 + 5 - o.outputHeadBytes - o.outputTailBytes);
    QVERIFY(r.output.endsWith("done\n"));
    // Twenty seconds against a 60 s limit: a reader that falls behind would leave the program
    // blocked and the run ended by the limit.
    QVERIFY2(r.elapsedMs < 20000, qPrintable(QString::number(r.elapsedMs)));
}

void TestUpdater::wineMessagesKeptApart()
{
    QTemporaryDir dir;
    const QString program = dir.filePath("talks");
    // Three lines in Wine's own formats go to standard error, interleaved with the program's
    // lines; the last line has no line end.
    QVERIFY(writeScript(program,
                        "echo 'it looks like wine32 is missing, you should install it.' >&2\n"
                        "echo 'step 1 of 2'\n"
                        "echo '0024:fixme:ntdll:NtQuerySystemInformation info_class' >&2\n"
                        "echo 'wine: configuration in L\"/root/.wine\" has been updated.' >&2\n"
                        "echo 'step 2 of 2'\n"
                        "printf 'no end of line'\n"));
    RunOptions o;
    // The filter decides per line; lines it accepts go to sideOutput, out of both the kept output
    // and the live callback.
    o.isSideLine = isWineMessage;
    QByteArray live;
    o.onOutput = [&live](const QByteArray &chunk) { live += chunk; };
    const RunResult r = runProgramAndWait(program, QStringList{}, o);
    QCOMPARE(r.output, QByteArray("step 1 of 2\nstep 2 of 2\nno end of line"));
    QCOMPARE(live, r.output);
    QCOMPARE(r.sideOutput, QByteArray("it looks like wine32 is missing, you should install it.\n"
                                      "0024:fixme:ntdll:NtQuerySystemInformation info_class\n"
                                      "wine: configuration in L\"/root/.wine\" has been updated.\n"));

    // A launch filled in by hand around the finished run, so the log text is built without Wine
    // being installed.
    UpdaterLaunch l;
    l.request.program = program;
    l.windows = true;
    l.machine = kPeMachineAmd64;
    l.wine = "/usr/bin/wine";
    l.program = l.wine;
    l.run = r;
    const QString log = QString::fromUtf8(updateLogText(l));
    // The log for a Windows launch names the WINEDEBUG setting, and Wine's lines appear in a
    // section after the program's output.
    QVERIFY2(log.contains("\nEnvironment: WINEDEBUG=-all\n"), qPrintable(log));
    QVERIFY(log.contains(
        "--- standard output and standard error ---\nstep 1 of 2\nstep 2 of 2\nno end of line\n"
        "--- Wine's own messages (not the updater's) ---\nit looks like wine32 is missing"));
    // Asking for 10 lines when only 3 exist returns all 3, the unended last line included.
    QCOMPARE(lastOutputLines(l.run.output, 10), (QStringList{"step 1 of 2", "step 2 of 2", "no end of line"}));
}

void TestUpdater::outputShownWhileRunning()
{
    // Records the message boxes shown during the test; they are read back with texts() and
    // shown().
    const test::MessageBoxScript boxes;
    // A native stand-in that reports its progress for about 1.5 s: its
    // lines appear in the window while it runs, with the time taken.
    Installation inst;
    const QString updater = joinPath(inst.state().baseDir, "Ser_40517_Update.exe");
    QVERIFY(writeScript(updater,
                        "i=1\nwhile [ $i -le 15 ]; do echo \"block $i written\"; i=$((i+1)); sleep 0.1; done\n"
                        "echo 'warning on stderr' >&2\n"));
    UpdateDialog *d = inst.open(0);
    auto *output = test::child<QPlainTextEdit>(d, "T_Output");
    auto *status = test::child<QLabel>(d, "L_Run");
    QStringList seenWhileRunning;
    QString statusWhileRunning;
    QTimer sampler;
    // Samples only while the updater runs. statusWhileRunning keeps the last sample, taken after
    // one second but before two.
    connect(&sampler, &QTimer::timeout, [&] {
        if (!d->isRunningUpdater())
            return;
        seenWhileRunning << output->toPlainText();
        statusWhileRunning = status->text();
    });
    sampler.start(100);
    test::child<QComboBox>(d, "CB_COM_Port")->insertItem(0, inst.adapter.port);
    test::child<QComboBox>(d, "CB_COM_Port")->setCurrentIndex(0);
    execute(d);
    sampler.stop();

    // Some samples caught it half-way: the first blocks shown, not the last.
    const bool halfWay = std::any_of(seenWhileRunning.cbegin(), seenWhileRunning.cend(), [](const QString &t) {
        return t.contains("block 3 written") && !t.contains("block 15 written");
    });
    QVERIFY2(halfWay, qPrintable(seenWhileRunning.join(" | ")));
    // The 150 s is the dialog's limit, the same value nativeUpdaterReports restores after lowering
    // it.
    QVERIFY2(statusWhileRunning.startsWith("Ser_40517_Update.exe is running: 1 s of at most 150 s"),
             qPrintable(statusWhileRunning));
    // The window joins the standard error line after the output lines and shows no final empty
    // line.
    QVERIFY(output->toPlainText().endsWith("block 15 written\nwarning on stderr"));
    QVERIFY2(status->text().startsWith("Ser_40517_Update.exe ended after "), qPrintable(status->text()));
    QVERIFY(boxes.texts().value(0).startsWith("The updater Ser_40517_Update.exe reported success (exit status 0)."));
    QCOMPARE(test::child<PictureButton>(d, "Btn_Cancel")->text(), "Close");

    // The window keeps only its last lines; the log keeps them all.
    QVERIFY(writeScript(updater, "seq 1 5000\n"));
    boxes.clear();
    execute(d);
    QCOMPARE(output->blockCount(), UpdateDialog::kShownLines);
    QVERIFY(output->toPlainText().endsWith("\n5000"));
    QVERIFY(inst.log().contains("\n1\n2\n3\n"));
    // With the mouse, as a user does: Execute, then Close.
    QTest::mouseClick(test::child<PictureButton>(d, "Btn_Update"), Qt::LeftButton);
    // The box list was cleared before the second run, so two entries means the third run, started
    // by the click, has reported; isBusy() must be false before Close is pressed.
    QTRY_VERIFY_WITH_TIMEOUT(boxes.shown().size() == 2 && !d->isBusy(), 20000);
    QTest::mouseClick(test::child<PictureButton>(d, "Btn_Cancel"), Qt::LeftButton);
    // After a run the cancel button reads "Close" and hides the window.
    QVERIFY(!d->isVisible());
}

// What a person reads of an output, whatever pieces it arrives in: lines
// ended by "\n", "\r\n" or a lone "\r" (a progress line, redrawn by the
// next), a line past the bound cut with "…".
void TestUpdater::outputLinesAsRead_data()
{
    QTest::addColumn<QByteArray>("output");
    // Since take() is read only after finish(), each progress line has been redrawn to its final
    // state, so no row here expects "^".
    QTest::addColumn<QStringList>("lines"); // "^" before a line that redraws the one before it
    QTest::addColumn<QStringList>("last");
    QTest::newRow("plain") << QByteArray("a\nb\n") << QStringList{"a", "b"} << QStringList{"a", "b"};
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"} << QStringList{"a", "b"};
    QTest::newRow("progress") << QByteArray("copy\n 10%\r 50%\r100%\ndone\n")
                              << QStringList{"copy", "100%", "done"} << QStringList{"copy", "100%", "done"};
    QTest::newRow("progress at the end") << QByteArray("go\n1%\r2%\r") << QStringList{"go", "2%"}
                                         << QStringList{"go", "2%"};
    QTest::newRow("no line end") << QByteArray("no end") << QStringList{"no end"} << QStringList{"no end"};
    // 10000 bytes with a bound of 16 keep 16 "x" and the "…" mark.
    QTest::newRow("runaway line") << QByteArray(10000, 'x') + "\nnext\n"
                                  << QStringList{QString(16, u'x') + u'…', "next"}
                                  << QStringList{QString(16, u'x') + u'…', "next"};
    // Cut on a whole character: "é" is two bytes and would straddle the bound.
    QTest::newRow("cut between characters") << QByteArray(15, 'x') + "\xC3\xA9yy\n"
                                            << QStringList{QString(15, u'x') + u'…'}
                                            << QStringList{QString(15, u'x') + u'…'};
}

void TestUpdater::outputLinesAsRead()
{
    QFETCH(QByteArray, output);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, last);
    // Whole, and one byte at a time: a "\r\n" split between two reads is
    // still one line end.
    for (int piece : {int(output.size()), 1, 7}) {
        // The first argument, 16, is the line bound that the runaway rows are cut at.
        OutputLines split(16, 100);
        for (qsizetype i = 0; i < output.size(); i += piece)
            split.append(QByteArrayView(output).sliced(i, std::min<qsizetype>(piece, output.size() - i)));
        split.finish();
        QStringList got;
        for (const OutputLines::Line &l : split.take())
            got << (l.redraws ? QStringLiteral("^") : QString()) + QString::fromUtf8(l.text);
        QCOMPARE(got, lines);
    }
    // lastLines with at most 10 lines and the same 16-byte bound must agree with the piecewise
    // reading.
    QCOMPARE(OutputLines::lastLines(output, 10, 16), last);

    // A progress line already taken is redrawn by the next one.
    OutputLines split(16, 100);
    // take() returns "go" and "1%", each ended by a line end. The "2" is still open and follows a
    // "\r", so whatever ends it redraws "1%".
    split.append("go\n1%\r2");
    QCOMPARE(split.take().size(), 2);
    QVERIFY(split.unfinishedRedraws());
    // "2%" and "3%" are each replaced by the next state before take(), so only "ok" is returned,
    // still marked as redrawing the "1%" already handed out.
    split.append("%\r3%\rok\n");
    const QList<OutputLines::Line> next = split.take();
    QCOMPARE(next.size(), 1);
    QCOMPARE(next[0].text, QByteArray("ok"));
    QVERIFY(next[0].redraws);
}

void TestUpdater::runawayAndProgressLinesShown()
{
    const test::MessageBoxScript boxes;
    // 30 MB in one line, then a progress counter drawn with carriage
    // returns: the window shows the line cut and the counter's last state,
    // the log keeps its head and tail as ever.
    Installation inst;
    const QString updater = joinPath(inst.state().baseDir, "Ser_40517_Update.exe");
    // 31457280 bytes (30 MiB) of "x" form one line. The printf draws three progress states with
    // "\r"; the last one is ended by "\r\n", which counts as one line end.
    QVERIFY(writeScript(updater, "head -c 31457280 /dev/zero | tr '\\0' x\necho\n"
                                 "printf 'writing 10%%\\rwriting 55%%\\rwriting 100%%\\r\\ndone\\n'\n"));
    UpdateDialog *d = inst.open(0);
    auto *output = test::child<QPlainTextEdit>(d, "T_Output");
    test::child<QComboBox>(d, "CB_COM_Port")->insertItem(0, inst.adapter.port);
    test::child<QComboBox>(d, "CB_COM_Port")->setCurrentIndex(0);
    execute(d);
    QVERIFY(d->lastLaunch().run.succeeded());
    const QStringList shown = output->toPlainText().split(u'\n');
    // Three lines remain: the cut runaway line, the final progress state and "done".
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[0], QString(UpdateDialog::kLineBytes, u'x') + u'…');
    QCOMPARE(shown.mid(1), (QStringList{"writing 100%", "done"}));
    // The result names the last lines the same way, never 192 KiB of x.
    const QString result = boxes.texts().value(0);
    QVERIFY2(result.endsWith(QStringLiteral("writing 100%\ndone")),
             qPrintable(result.right(300)));
    QVERIFY(result.contains(QString(UpdateDialog::kLineBytes, u'x') + u'…'));
    QVERIFY2(result.size() < 4 * UpdateDialog::kLineBytes, qPrintable(QString::number(result.size())));
    // 31457280 + 1 (newline) + 12 ("writing 10%\r") + 12 ("writing 55%\r") + 14 ("writing
    // 100%\r\n") + 5 ("done\n") = 31457324 bytes written.
    const qint64 written = 31457280 + 1 + 12 + 12 + 14 + 5;
    // The dialog keeps a 64 KiB head and a 192 KiB tail, so everything between is dropped.
    QCOMPARE(d->lastLaunch().run.outputDropped, written - 64 * 1024 - 192 * 1024);
    // The log keeps the carriage returns exactly as written, unlike the window.
    QVERIFY(inst.log().contains("writing 10%\rwriting 55%\rwriting 100%\r\ndone\n"));
}

// While it runs too, a progress line shows one state at a time, in the
// place of the line it redraws.
void TestUpdater::progressLineRedrawnWhileRunning()
{
    const test::MessageBoxScript boxes;
    Installation inst;
    const QString updater = joinPath(inst.state().baseDir, "Ser_40517_Update.exe");
    // Each progress state lasts 0.4 s, long enough for the 50 ms sampler to catch it.
    QVERIFY(writeScript(updater, "echo erasing\nfor p in 10 40 70; do printf 'writing %s%%\\r' $p; sleep 0.4; done\n"
                                 "printf 'writing 100%%\\r\\nverified\\n'\n"));
    UpdateDialog *d = inst.open(0);
    auto *output = test::child<QPlainTextEdit>(d, "T_Output");
    QStringList seen;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, [&] {
        // Records only distinct texts while running, so each state shows up once.
        if (d->isRunningUpdater() && (seen.isEmpty() || seen.last() != output->toPlainText()))
            seen << output->toPlainText();
    });
    sampler.start(50);
    test::child<QComboBox>(d, "CB_COM_Port")->insertItem(0, inst.adapter.port);
    test::child<QComboBox>(d, "CB_COM_Port")->setCurrentIndex(0);
    execute(d);
    sampler.stop();
    for (const char *state : {"erasing\nwriting 10%", "erasing\nwriting 40%", "erasing\nwriting 70%"})
        QVERIFY2(seen.contains(QLatin1String(state)), qPrintable(seen.join(" | ")));
    // At the end, 100% has replaced 70% on the same line, and "verified" follows.
    QCOMPARE(output->toPlainText(), QStringLiteral("erasing\nwriting 100%\nverified"));
}

// The Stop question open when the updater ends: it closes itself (a real
// box) or its Yes comes too late (a scripted one); either way nothing is
// stopped and the result says so before the updater's own result.
void TestUpdater::stopQuestionAfterTheEnd_data()
{
    QTest::addColumn<bool>("realBox");
    QTest::newRow("box closes itself") << true;
    QTest::newRow("yes after the end") << false;
}

void TestUpdater::stopQuestionAfterTheEnd()
{
    QFETCH(bool, realBox);
    // Only the scripted row records boxes. The real row turns MessageBox's test mode off so a real
    // QMessageBox appears, and the scope guard restores the mode.
    std::optional<test::MessageBoxScript> boxes;
    if (!realBox)
        boxes.emplace();
    const bool wasTestMode = MessageBox::testMode();
    if (realBox)
        MessageBox::setTestMode(false);
    auto restore = qScopeGuard([wasTestMode] { MessageBox::setTestMode(wasTestMode); });
    Installation inst;
    const QString updater = joinPath(inst.state().baseDir, "Ser_40517_Update.exe");
    QVERIFY(writeScript(updater, "echo 'writing flash'\nsleep 1\necho 'verified'\n"));
    UpdateDialog *d = inst.open(0);
    test::child<QComboBox>(d, "CB_COM_Port")->insertItem(0, inst.adapter.port);
    test::child<QComboBox>(d, "CB_COM_Port")->setCurrentIndex(0);
    QStringList texts;
    bool questionClosedItself = true;
    QElapsedTimer asked;
    // Every 20 ms, record each visible box's text and accept every box except the question. The
    // question is timed from when it is first seen and rejected after 5 s as a failure.
    QTimer watcher; // reads each real box; closes the result, the question only when stuck
    if (realBox) {
        connect(&watcher, &QTimer::timeout, d, [&] {
            for (QMessageBox *box : d->findChildren<QMessageBox *>()) {
                if (!box->isVisible())
                    continue;
                if (!texts.contains(box->text()))
                    texts << box->text();
                if (box->icon() != QMessageBox::Question)
                    box->accept();
                else if (!asked.isValid())
                    asked.start();
                else if (asked.elapsed() > 5000) {
                    box->reject(); // it should have gone by itself long ago
                    questionClosedItself = false;
                }
            }
        });
        watcher.start(20);
    }
    // Stop is pressed at 300 ms, while the one-second updater is still in its sleep.
    QTimer::singleShot(300, d, [d] { test::child<PictureButton>(d, "Btn_Stop")->click(); });
    if (!realBox) {
        // The scripted answer comes after the end: wait for it inside the question.
        boxes->onShown([](const MessageBox::Shown &shown) {
            if (shown.kind != MessageBox::Question)
                return;
            QTest::qWait(1500);
        });
    }
    execute(d);
    if (!realBox)
        texts = boxes->texts();
    else
        QTRY_COMPARE(texts.size(), 2);
    const UpdaterLaunch &l = d->lastLaunch();
    QCOMPARE(l.run.end, RunEnd::Ended);
    QVERIFY(l.run.succeeded());
    QCOMPARE(texts.size(), 2);
    QVERIFY(texts[0].startsWith("Stop the updater Ser_40517_Update.exe now?"));
    // The result puts the note that nothing was stopped before the updater's own report.
    QVERIFY2(texts[1].startsWith("The updater Ser_40517_Update.exe finished before it could be stopped.\n\n"
                                 "The updater Ser_40517_Update.exe reported success (exit status 0)."),
             qPrintable(texts[1]));
    QVERIFY(texts[1].endsWith("writing flash\nverified"));
    if (realBox) {
        QVERIFY(asked.isValid()); // the question was up
        QVERIFY(questionClosedItself);
    }
    QVERIFY(inst.log().contains("\nResult: "));
    // The log records the normal result and no stop.
    QVERIFY(!inst.log().contains("stopped by the user"));
}

// Execute's place is Stop's: the window grows under its buttons, downwards
// and within the screen, and does not move.
void TestUpdater::runGrowsDownwardsInPlace()
{
    const test::MessageBoxScript boxes;
    Installation inst;
    const QString updater = joinPath(inst.state().baseDir, "Ser_40517_Update.exe");
    QVERIFY(writeScript(updater, "sleep 0.5\n"));
    UpdateDialog *d = inst.open(0);
    test::child<QComboBox>(d, "CB_COM_Port")->insertItem(0, inst.adapter.port);
    test::child<QComboBox>(d, "CB_COM_Port")->setCurrentIndex(0);
    const QRect screen = d->screen()->availableGeometry();
    // Low on the screen, as a centred window is at a large scale factor.
    d->move(d->x(), screen.bottom() - d->frameGeometry().height() - 120);
    // Gives the window system time to apply the move before the position is read.
    QTest::qWait(50);
    const QPoint place = d->pos();
    // Execute's rectangle in the dialog's coordinates, mapped through its button panel so it can
    // be compared with Stop's later.
    const QRect execute = test::child<PictureButton>(d, "Btn_Update")->geometry().translated(
        test::child<QWidget>(d, "P_Button")->mapTo(d, QPoint()));
    QRect stop;
    QPoint placeWhileRunning;
    QRect frameWhileRunning;
    // Sampled at 200 ms, inside the updater's half-second sleep.
    QTimer::singleShot(200, d, [&] {
        auto *b = test::child<PictureButton>(d, "Btn_Stop");
        stop = b->geometry().translated(test::child<QWidget>(d, "P_Button")->mapTo(d, QPoint()));
        placeWhileRunning = d->pos();
        frameWhileRunning = d->frameGeometry();
    });
    test::execute(d);
    QCOMPARE(stop, execute);
    QCOMPARE(placeWhileRunning, place);
    // The frame grows downwards but its bottom stays on the screen.
    QVERIFY2(frameWhileRunning.bottom() <= screen.bottom(), qPrintable(QString::number(frameWhileRunning.bottom())));
    // The run panel lies below the button panel.
    QVERIFY(test::child<QWidget>(d, "P_Run")->y() > test::child<QWidget>(d, "P_Button")->y());
    QCOMPARE(d->pos(), place);
}

void TestUpdater::stopEndsUpdaterAndWhatItStarted()
{
    const test::MessageBoxScript boxes;
    // An updater that ignores SIGTERM and has started a helper: Stop, after
    // its warning, ends both.
    Installation inst;
    const QString updater = joinPath(inst.state().baseDir, "Ser_40517_Update.exe");
    // The script ignores SIGTERM, starts a 60 s sleep in the background, writes its pid to a file
    // named after the script, and then loops forever.
    QVERIFY(writeScript(updater,
                        "trap '' TERM\nsleep 60 &\necho $! > \"$0.helper\"\necho 'writing flash'\n"
                        "while :; do sleep 0.2; done\n"));
    UpdateDialog *d = inst.open(0);
    test::child<QComboBox>(d, "CB_COM_Port")->insertItem(0, inst.adapter.port);
    test::child<QComboBox>(d, "CB_COM_Port")->setCurrentIndex(0);
    // The Yes answer is set before the click, because the question opens modally inside the click.
    QTimer::singleShot(500, d, [d, &boxes] {
        boxes.answer(true);
        test::child<PictureButton>(d, "Btn_Stop")->click();
    });
    QElapsedTimer clock;
    clock.start();
    execute(d);
    // Ten seconds covers the grace period after SIGTERM and the kill that follows.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    const UpdaterLaunch &l = d->lastLaunch();
    QCOMPARE(l.run.end, RunEnd::Stopped);
    QVERIFY(processGone(l.run.pid));
    const qint64 helper = test::readFile(updater + ".helper").trimmed().toLongLong();
    QVERIFY(helper > 0);
    // The helper is a separate process, so it may take a moment after the updater is gone; this
    // allows five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(processGone(helper), 5000);

    const auto shown = boxes.shown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].kind, MessageBox::Question);
    QVERIFY(shown[0].text.startsWith(
        "Stop the updater Ser_40517_Update.exe now? The converter may be left "
        "half-written"));
    QCOMPARE(shown[1].kind, MessageBox::Warning);
    QVERIFY2(shown[1].text.startsWith("The updater Ser_40517_Update.exe was stopped after "), qPrintable(shown[1].text));
    QVERIFY(shown[1].text.contains("Last lines of the log:\nwriting flash"));
    QVERIFY(inst.log().contains("\nResult: stopped by the user after "));
    QVERIFY(test::child<QLabel>(d, "L_Run")->text().startsWith("The updater Ser_40517_Update.exe was stopped"));
}

void TestUpdater::emptyPortNeverStarted()
{
    // Past the dialog's checks too: the launch itself refuses an empty port.
    QTemporaryDir dir;
    UpdaterRequest r;
    r.kind = UpdaterRequest::Serial;
    r.program = dir.filePath("Ser_40517_Update.exe");
    QVERIFY(writeScript(r.program, "exit 0\n"));
    // A single blank counts as no port: the launch itself refuses it, whatever the dialog checked.
    r.port = " ";
    bool started = false;
    // The runner is replaced by a lambda that only notes the call; it must never run.
    const UpdaterLaunch l = launchUpdater(
        r, [&started](const QString &, const QString &, const RunOptions &) { started = true; return RunResult{}; },
        dir.filePath("update.log"));
    QVERIFY(!started);
    QCOMPARE(l.fault, LaunchFault::NotStarted);
    QVERIFY(test::readFile(dir.filePath("update.log")).contains("\nResult: not started: no serial port was chosen\n"));
}

// ---------------------------------------------------------------------------

// An updater that succeeds but leaves a daemon in a session of its own:
// it ends with the window.
void TestUpdater::leftoversEndWithTheWindow()
{
    const test::MessageBoxScript boxes;
    Installation inst;
    AppState &s = inst.state();
    const QString pidFile = joinPath(s.baseDir, "daemon.pid");
    // setsid puts the helper in a new session, beyond the updater's process group. The trap
    // ignores TERM and HUP. The pid is written to the quoted path, which contains a blank, and
    // `wait` lets the updater end cleanly with status 0.
    QVERIFY(writeScript(joinPath(s.baseDir, "Ser_40517_Update.exe"),
                        "setsid sh -c 'trap \"\" TERM HUP; sleep 60 & echo $! > \"$1\"' sh \"" + pidFile.toUtf8()
                            + "\" &\nwait\nexit 0\n"));
    UpdateDialog *d = inst.serialUpdate();
    QCOMPARE(d->lastLaunch().run.end, RunEnd::Ended);
    const qint64 daemon = test::readFile(pidFile).trimmed().toLongLong();
    QVERIFY(daemon > 0);
    // The updater has ended, yet its daemon is still alive.
    QVERIFY(!processGone(daemon));
    // Closing the window must end the daemon.
    d->reject();
    QVERIFY2(processGone(daemon), "the updater's daemon outlived its window");
}

void TestUpdater::nativeUpdaterReports_data()
{
    // An empty script writes no file. "-" writes a script without execute permission. Any other
    // value becomes an executable script.
    QTest::addColumn<QByteArray>("script"); // empty: no program; "-": not executable
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("result");
    const QByteArray talk = "echo \"working in $(pwd)\"\necho 'line two' >&2\n";
    const QString name = "Ser_40517_Update.exe";
    QTest::newRow("success") << talk + "exit 0\n"
                             << int(MessageBox::Information)
                             << "The updater " + name + " reported success (exit status 0)."
                             << "exit status 0 (success)";
    QTest::newRow("failure") << talk + "exit 3\n"
                             << int(MessageBox::Error)
                             << "The updater " + name + " reported a failure (exit status 3)."
                             << "exit status 3 (failure)";
    QTest::newRow("killed") << talk + "kill -9 $$\n"
                            << int(MessageBox::Error)
                            << "The updater " + name + " was ended by signal 9."
                            << "ended by signal 9";
    // With the limit lowered to 0.5 s, the three-second sleep ends by the limit.
    QTest::newRow("gave up") << talk + "sleep 3\n"
                             << int(MessageBox::Warning)
                             << "The updater " + name
                                    + " did not end within 0.5 seconds and was ended, with everything it started. "
                                      "The converter may be left half-written: update it again before it goes back "
                                      "into service."
                             << "did not end within the limit of 0.5 s; ended with everything it started";
    QTest::newRow("missing") << QByteArray() << int(MessageBox::Error)
                             << "The updater program " + name + " was not found in the folder %1."
                             << "not started: no such file";
    QTest::newRow("not executable") << QByteArray("-") << int(MessageBox::Error)
                                    << "The updater program " + name
                                           +
                                           " in the folder %1 could not be started: Cannot start %2: not an "
                                           "executable file"
                                    << "not started: Cannot start %2: not an executable file";
}

void TestUpdater::nativeUpdaterReports()
{
    QFETCH(QByteArray, script);
    QFETCH(int, kind);
    QFETCH(QString, first);
    QFETCH(QString, result);
    const test::MessageBoxScript boxes;
    Installation inst;
    AppState &s = inst.state();
    const QString updater = joinPath(s.baseDir, "Ser_40517_Update.exe");
    if (script == "-")
        QVERIFY(test::writeFile(updater, "#!/bin/sh\nexit 0\n"));
    else if (!script.isEmpty())
        QVERIFY(writeScript(updater, script));
    first = first.replace("%1", s.baseDir).replace("%2", updater);
    result = result.replace("%2", updater);
    UpdateDialog *d = test::child<UpdateDialog>(inst.program->mainWindow, "FBoot");
    // Lowered so the "gave up" row ends after half a second; the guard restores 150 s, the value
    // the other tests expect.
    d->updaterGiveUpMs = 500;
    auto restore = qScopeGuard([d] { d->updaterGiveUpMs = 150000; });
    inst.serialUpdate();
    // After reporting, the window stays open and usable.
    QVERIFY(d->isVisible() && d->isEnabled());

    const auto shown = boxes.shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(int(shown[0].kind), kind);
    const QStringList parts = shown[0].text.split("\n\n");
    QCOMPARE(parts.value(0), first);
    QCOMPARE(parts.value(1), "Its output is kept in the log " + inst.logPath() + ".");
    // Only real scripts run: "-" has one byte and an empty script has none.
    const bool ran = script.size() > 1;
    if (ran)
        QCOMPARE(parts.value(2), "Last lines of the log:\nworking in " + s.baseDir + "\nline two");
    // A program that never ran has no output part, so its box has two parts instead of three.
    QCOMPARE(parts.size(), ran ? 3 : 2);

    const QString log = inst.log();
    // Start and end in ISO 8601 with the offset, in order, around the run.
    const QRegularExpression moments("^Started: (\\S+)\nEnded: (\\S+)\n");
    const QRegularExpressionMatch m = moments.match(log);
    QVERIFY2(m.hasMatch(), qPrintable(log));
    // Full date, time with milliseconds, and a signed hour:minute offset.
    const QRegularExpression iso("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$");
    QVERIFY2(iso.match(m.captured(1)).hasMatch() && iso.match(m.captured(2)).hasMatch(), qPrintable(log));
    const QDateTime started = QDateTime::fromString(m.captured(1), Qt::ISODateWithMs);
    const QDateTime ended = QDateTime::fromString(m.captured(2), Qt::ISODateWithMs);
    QVERIFY(started.isValid() && ended.isValid());
    QVERIFY(started <= ended);
    // Started within two minutes of now, with the local offset.
    QVERIFY(qAbs(started.secsTo(QDateTime::currentDateTime())) < 120);
    QCOMPARE(started.offsetFromUtc(), QDateTime::currentDateTime().offsetFromUtc());
    QVERIFY(log.contains("\nProgram: " + updater + "\n"));
    QVERIFY(log.contains("\nResult: " + result + "\n"));
    if (ran) {
        // The serial argument line has the port, four options, then the simulation file and the
        // bin folder, both quoted because of the blank.
        QVERIFY2(log.contains("\nArgument line: /dev/" + inst.adapter.port + " FW FR PW PR \"" + s.masterDir + "/sim40517.sim\" \""
                              + s.projectDir + "/bin/\"\n"),
                 qPrintable(log));
        QVERIFY(log.endsWith("--- standard output and standard error ---\nworking in " + s.baseDir
                             + "\nline two\n"));
    }
}

void TestUpdater::logReplacedAtEachRun()
{
    const test::MessageBoxScript boxes; // the result of each run
    Installation inst;
    const QString updater = joinPath(inst.state().baseDir, "Ser_40517_Update.exe");
    QVERIFY(writeScript(updater, "echo first run\nexit 1\n"));
    // The first run fails with status 1; the second, through the same dialog, succeeds.
    inst.serialUpdate();
    QVERIFY(inst.log().contains("first run"));
    QVERIFY(writeScript(updater, "echo second run\n"));
    execute(test::child<UpdateDialog>(inst.program->mainWindow, "FBoot"));
    const QString log = inst.log();
    QVERIFY(log.contains("\nResult: exit status 0 (success)\n"));
    QVERIFY(log.contains("second run"));
    QVERIFY(!log.contains("first run"));
    // One Started and one Ended line: the log is replaced on each run, never appended to.
    QCOMPARE(log.count("Started: "), 1);
    QCOMPARE(log.count("Ended: "), 1);
}

// A port the system does not list as serial (a pty behind a link, as the
// virtual converter makes one) is chosen by its path with "Other…", kept in
// the settings, and reaches the updater as that path.
void TestUpdater::portChosenByPath()
{
    const test::MessageBoxScript boxes;
    Installation inst;
    AppState &s = inst.state();
    QVERIFY(writeScript(joinPath(s.baseDir, "Ser_40517_Update.exe"), "echo \"port $1\"\n"));
    QTemporaryDir links;
    const QString link = links.filePath("converter");
    // A link in a temporary folder to the pseudo terminal, a path the system's port list does not
    // show.
    QVERIFY(QFile::link("/dev/" + inst.adapter.port, link));
    // Runs the answer once the modal input dialog's event loop starts, fills in the path, and
    // accepts or cancels.
    const auto answer = [](const QString &path, bool accept) {
        QTimer::singleShot(0, [path, accept] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog && dialog->objectName() == "PortPathDialog");
            QCOMPARE(dialog->windowTitle(), "Serial port by path");
            dialog->setTextValue(path);
            accept ? dialog->accept() : dialog->reject();
        });
    };
    UpdateDialog *d = inst.open(0);
    auto *ports = test::child<QComboBox>(d, "CB_COM_Port");
    // The list holds the system's ports plus "Other…" at the end.
    QCOMPARE(ports->count(), listComPorts().size() + 1);
    QCOMPARE(ports->itemText(ports->count() - 1), "Other…");
    const int before = ports->currentIndex();
    ports->setFocus();

    // Cancelled, or a path the updaters' argument line cannot carry: the
    // earlier choice stays and nothing is remembered.
    answer(link, false);
    // End selects the last item, "Other…", which opens the input dialog.
    QTest::keyClick(ports, Qt::Key_End);
    QCOMPARE(ports->currentIndex(), before);
    answer("/tmp/two words", true);
    QTest::keyClick(ports, Qt::Key_End);
    QCOMPARE(ports->currentIndex(), before);
    // A path with a blank is refused with this message and not remembered.
    QCOMPARE(boxes.texts(), QStringList{"/tmp/two words cannot be used as a serial port: give an absolute path without blanks or quotes."});
    QVERIFY(s.otherSerialPort.isEmpty());

    answer(link, true);
    QTest::keyClick(ports, Qt::Key_End);
    // Accepted, the path becomes the selected item and is stored in the state's otherSerialPort.
    QCOMPARE(ports->currentText(), link);
    QCOMPARE(s.otherSerialPort, link);
    QVERIFY2(test::child<QLabel>(d, "L_Target")->text().contains(link), qPrintable(test::child<QLabel>(d, "L_Target")->text()));
    execute(d);
    const QString log = inst.log();
    // The path reaches the argument line as written, not as the /dev name the link points at.
    QVERIFY2(log.contains("\nArgument line: " + link + " FW FR PW PR "), qPrintable(log));
    QVERIFY2(log.contains("\nport " + link + "\n"), qPrintable(log));

    // Remembered: in the settings file, and chosen again next time.
    const QString settings = QDir(links.path()).filePath("Vardelon.xml");
    QVERIFY(writeSettings(s, settings));
    AppState again;
    QVERIFY(readSettings(again, settings));
    QCOMPARE(again.otherSerialPort, link);
    d->reject();
    d = inst.open(0);
    // After reopening, the remembered path is listed ahead of "Other…", one more item than before,
    // and is selected again.
    QCOMPARE(ports->count(), listComPorts().size() + 2);
    QCOMPARE(ports->currentText(), link);
    QCOMPARE(ports->itemText(ports->count() - 1), "Other…");
}

void TestUpdater::windowsUpdaterWithoutWine_data()
{
    QTest::addColumn<int>("machine");
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("kind");
    // Each architecture names its own package and kind in the message and log.
    QTest::newRow("x86-64") << int(kPeMachineAmd64) << "wine"
                            << "x86-64";
    QTest::newRow("32-bit") << int(kPeMachineI386) << "wine32:i386"
                            << "32-bit x86";
}

void TestUpdater::windowsUpdaterWithoutWine()
{
    QFETCH(int, machine);
    QFETCH(QString, package);
    QFETCH(QString, kind);
    const test::MessageBoxScript boxes;
    Installation inst;
    AppState &s = inst.state();
    // Only the header is written, since the program is never run.
    QVERIFY(test::writeFile(joinPath(s.baseDir, "Ser_40517_Update.exe"), fakePe(quint16(machine))));
    // No Wine on the search path.
    const QByteArray path = qgetenv("PATH");
    // PATH is narrowed to one folder of the installation, so no wine is found on it.
    qputenv("PATH", QFile::encodeName(inst.program.dir.filePath("MASTER")));
    auto restore = qScopeGuard([path] { qputenv("PATH", path); });
    inst.serialUpdate();
    // Dismissed and restored here so PATH is back before the checks; the guard covers only an
    // early return during the run.
    restore.dismiss();
    qputenv("PATH", path);

    const auto shown = boxes.shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Error);
    QCOMPARE(shown[0].text, "The updater program Ser_40517_Update.exe in the folder " + s.baseDir
                                + " is a Windows program and needs Wine to run. Install the package " + package
                                + " and start the update again.\n\nIts output is kept in the log " + inst.logPath()
                                + ".");
    const QString log = inst.log();
    // The log records the Windows kind and that Wine was not found.
    QVERIFY2(log.contains("\nKind: Windows program (" + kind + ")\nWine: not found\n"), qPrintable(log));
    QVERIFY(log.contains("\nResult: not started: a Windows program needs Wine; install the package " + package));
}

void TestUpdater::windows32BitUpdaterWithout32BitWine()
{
    const test::MessageBoxScript boxes;
    if (findWine().isEmpty())
        QSKIP("Wine is not installed (scripts/setup installs it)");
    // Wine is there, its loader folder holds the 64-bit loader only.
    Installation inst;
    AppState &s = inst.state();
    QTemporaryDir lib;
    // A folder holding only the 64-bit loader, so the dialog judges 32-bit Wine missing.
    QVERIFY(test::writeFile(lib.filePath("wine64"), "loader"));
    QVERIFY(test::writeFile(joinPath(s.baseDir, "Ser_40517_Update.exe"), fakePe(kPeMachineI386)));
    UpdateDialog *d = test::child<UpdateDialog>(inst.program->mainWindow, "FBoot");
    d->wineLibFolder = lib.path();
    // Restores the default folder for later tests.
    auto restore = qScopeGuard([d] { d->wineLibFolder = QStringLiteral("/usr/lib/wine"); });
    inst.serialUpdate();
    const auto shown = boxes.shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Error);
    QCOMPARE(shown[0].text, "The updater program Ser_40517_Update.exe in the folder " + s.baseDir
                                +
                                " is a 32-bit Windows program, and the Wine of this system runs only 64-bit "
                                "programs: 32-bit Wine is not installed. Add it with these two commands, then "
                                "start the update again:\nsudo dpkg --add-architecture i386\n"
                                "sudo apt update && sudo apt install wine32:i386\n\n"
                                "Its output is kept in the log "
                                + inst.logPath() + ".");
    QVERIFY(inst.log().contains("\nKind: Windows program (32-bit x86)\n"));

    // A 64-bit updater never needs it.
    QVERIFY(test::writeFile(joinPath(s.baseDir, "Ser_40517_Update.exe"), fakePe(kPeMachineAmd64)));
    boxes.clear();
    // A 64-bit PE through the same dialog must not be refused for lack of 32-bit Wine.
    execute(d);
    QVERIFY(!boxes.texts().value(0).contains("32-bit"));
}

// ---------------------------------------------------------------------------

void TestUpdater::windowsPathsAgreeWithWinepath()
{
    if (!wineReady())
        QSKIP(qPrintable(m_wineSkip));
    const QString winepath = QStandardPaths::findExecutable("winepath");
    if (winepath.isEmpty())
        QSKIP("winepath is not installed");
    // A blank and a trailing slash, non-ASCII, the root, and a path with "." and "..".
    const QStringList paths{m_work.filePath("a b/bin/"), "/tmp/Überprüfung/x.sim", "/", m_work.path() + "/./c/../d"};
    QProcess p;
    // `winepath -w` prints one Windows path per argument, in order, and each must equal
    // windowsPath's result.
    p.start(winepath, QStringList{"-w"} + paths);
    QVERIFY(p.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), paths.size());
    for (int i = 0; i < paths.size(); ++i)
        QCOMPARE(windowsPath(paths[i]), lines[i]);
}

void TestUpdater::windowsSerialUpdaterUnderWine()
{
    const test::MessageBoxScript boxes;
    if (!wineReady())
        QSKIP(qPrintable(m_wineSkip));
    Pty pty;
    QVERIFY(!pty.device.isEmpty());
    Installation inst;
    AppState &s = inst.state();
    const QString updater = windowsStandIn(joinPath(s.baseDir, "Ser_40517_Update.exe"));
    QVERIFY(!updater.isEmpty());
    // Option 0 without read-back, so the argument line carries FW NO PW NO.
    s.updateOption = 0;
    s.updateReadBack = false;
    // The list shows "pts/N", so mid(5) drops "/dev/" from the device.
    UpdateDialog *d = inst.serialUpdate(pty.device.mid(5)); // the list shows "pts/N" for /dev/pts/N

    QVERIFY2(boxes.texts().value(0).startsWith("The updater Ser_40517_Update.exe reported success (exit status 0)."),
             qPrintable(boxes.texts().join('|')));
    // The Windows program records its arguments, its working folder and what it found in
    // "key=value" lines beside itself.
    const auto record = readRecord(updater + ".args");
    const QStringList args = values(record, "arg");
    QCOMPARE(args.size(), 7);
    // The port as the Windows device, reaching the selected Linux device.
    const QRegularExpressionMatch com = QRegularExpression("^\\\\\\\\\\.\\\\COM(\\d+)$").match(args[0]);
    QVERIFY2(com.hasMatch(), qPrintable(args[0]));
    const QString link = m_prefix + "/dosdevices/com" + com.captured(1);
    QCOMPARE(QFile::symLinkTarget(link), pty.device);
    // The number lies outside Wine's own numbering, so Wine will not reassign it.
    QVERIFY(!wineAssignedPorts(m_prefix).contains(com.captured(1).toInt())); // Wine will not take it over
    QCOMPARE(values(record, "port-written"), QStringList{args[0]});
    // The bytes the program wrote to its COM port arrive at the pseudo terminal's controlling
    // side.
    QCOMPARE(pty.read(), QByteArray("RU40517"));
    QCOMPARE(args.mid(1, 4), (QStringList{"FW", "NO", "PW", "NO"}));
    // Both paths in Wine's Windows form, and the program finds them there.
    QCOMPARE(args[5], winePathOf(s.masterDir + "/sim40517.sim"));
    QCOMPARE(args[6], winePathOf(s.projectDir + "/bin/"));
    QCOMPARE(values(record, "found"), args.mid(5, 2));
    QCOMPARE(values(record, "cwd"), QStringList{winePathOf(s.baseDir)});
    // The line as the program received it: paths quoted as on Windows.
    const QString line = values(record, "line").value(0);
    // Quoted on the command line the program received, because the paths contain blanks.
    QVERIFY2(line.contains(" " + args[0] + " FW NO PW NO \"" + args[5] + "\" \"" + args[6]), qPrintable(line));

    const QString log = inst.log();
    QVERIFY2(log.contains("\nKind: Windows program (x86-64)\n"), qPrintable(log));
    QVERIFY(log.contains("\nWine prefix: " + m_prefix + "\n"));
    QVERIFY(log.contains("\nArgument line: " + args[0] + " FW NO PW NO \"" + args[5] + "\" \"" + args[6] + "\"\n"));
    QVERIFY(log.contains("\nSerial port: COM" + com.captured(1) + " is " + pty.device));
    QVERIFY(log.contains("stand-in ran with 7 arguments"));
    QVERIFY(log.contains("\nResult: exit status 0 (success)\n"));

    // The next update finds the same link and makes no other.
    const QStringList before = QDir(m_prefix + "/dosdevices").entryList(QDir::System | QDir::AllEntries);
    boxes.clear();
    execute(d);
    // The second run reuses the same COM number.
    QCOMPARE(values(readRecord(updater + ".args"), "arg").value(0), args[0]);
    QCOMPARE(QDir(m_prefix + "/dosdevices").entryList(QDir::System | QDir::AllEntries), before);
}

void TestUpdater::windowsEthernetUpdaterUnderWine()
{
    const test::MessageBoxScript boxes;
    if (!wineReady())
        QSKIP(qPrintable(m_wineSkip));
    if (const QString why = test::echoUnavailableReason(); !why.isEmpty())
        QSKIP(qPrintable("ICMP echo not permitted here: " + why));
    Installation inst;
    AppState &s = inst.state();
    // The Ethernet program gets its name here, and the job file takes the same base name with
    // .xml.
    const QString updater = windowsStandIn(joinPath(s.baseDir, "Devizizi_Dizeze.exe"));
    QVERIFY(!updater.isEmpty());
    UpdateDialog *d = inst.open(1);
    // The four address fields are set to 127.0.0.1.
    for (QLineEdit *e : {test::child<QLineEdit>(d, "E_IP1"), test::child<QLineEdit>(d, "E_IP2"), test::child<QLineEdit>(d, "E_IP3"), test::child<QLineEdit>(d, "E_IP4")})
        e->setText(e == test::child<QLineEdit>(d, "E_IP1") ? "127" : e == test::child<QLineEdit>(d, "E_IP4") ? "1"
                                                                                                             : "0");
    execute(d);
    QVERIFY2(boxes.texts().value(0).startsWith("The updater Devizizi_Dizeze.exe reported success (exit status 0)."),
             qPrintable(boxes.texts().join('|')));
    const auto record = readRecord(updater + ".args");
    QCOMPARE(values(record, "arg"), QStringList{}); // everything is in the job file
    // The job file the program found beside itself names Windows paths.
    const Result<XmlDocument> read = parseXml(test::readFile(updater + ".job"), "job");
    QVERIFY2(read.ok(), qPrintable(test::faultWords(read)));
    const XmlDocument &load = *read;
    QStringList files;
    for (pugi::xml_node op : childElement(load.root(), "Operations").children("Operation"))
        files << xmlText(childElement(op, "Ope_FileName"));
    // The simulation file and the bank file that Installation created, both in Wine's Windows
    // form.
    QCOMPARE(files, (QStringList{winePathOf(s.masterDir + "/Zoz40517U.sim"),
                                 winePathOf(s.projectDir + "/bin/bank2.bin")}));
    const QString log = inst.log();
    QVERIFY2(log.contains("\nJob file: " + joinPath(s.baseDir, "Devizizi_Dizeze.xml") + "\n"), qPrintable(log));
    QVERIFY(log.contains("\nResult: exit status 0 (success)\n"));
}

void TestUpdater::windowsUpdaterFailsUnderWine()
{
    const test::MessageBoxScript boxes;
    if (!wineReady())
        QSKIP(qPrintable(m_wineSkip));
    Installation inst;
    AppState &s = inst.state();
    const QString updater = windowsStandIn(joinPath(s.baseDir, "Ser_40517_Update.exe"));
    QVERIFY(!updater.isEmpty());
    // The program reads this variable from its environment, passed on through Wine, and exits with
    // status 5.
    qputenv("RU_STANDIN_EXIT", "5");
    auto restore = qScopeGuard([] { qunsetenv("RU_STANDIN_EXIT"); });
    inst.serialUpdate();
    const auto shown = boxes.shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Error);
    QCOMPARE(shown[0].text,
             "The updater Ser_40517_Update.exe reported a failure (exit status 5).\n\n"
             "Its output is kept in the log "
                 + inst.logPath() +
                 ".\n\n"
                 "Last lines of the log:\nstand-in ran with 7 arguments\nstand-in says goodbye");
    QVERIFY(values(readRecord(updater + ".args"), "arg").value(0).startsWith("\\\\.\\COM"));
    QVERIFY(inst.log().contains("\nResult: exit status 5 (failure)\n"));
}

void TestUpdater::newPrefixSetUpByFirstRun()
{
    const test::MessageBoxScript boxes;
    if (!wineReady())
        QSKIP(qPrintable(m_wineSkip));
    // A user whose Wine has never run: the update sets the prefix up first,
    // within the updater's time, the windows kept painted meanwhile.
    const QString fresh = m_work.filePath("fresh prefix");
    m_prefixesUsed << fresh;
    qputenv("WINEPREFIX", QFile::encodeName(fresh));
    // Restores the shared prefix for the tests that follow.
    auto restore = qScopeGuard([this] { qputenv("WINEPREFIX", QFile::encodeName(m_prefix)); });
    Pty pty;
    QVERIFY(!pty.device.isEmpty());
    Installation inst;
    const QString updater = windowsStandIn(joinPath(inst.state().baseDir, "Ser_40517_Update.exe"));
    QVERIFY(!updater.isEmpty());
    int ticks = 0;
    QTimer painter;
    // Counts timer ticks, which only happen while the event loop runs during the update.
    connect(&painter, &QTimer::timeout, [&ticks] { ++ticks; });
    painter.start(100);
    QElapsedTimer clock;
    clock.start();
    inst.serialUpdate(pty.device.mid(5));
    qInfo("Update with a new Wine prefix took %.1f s", clock.elapsed() / 1000.0);
    QVERIFY2(boxes.texts().value(0).startsWith("The updater Ser_40517_Update.exe reported success (exit status 0)."),
             qPrintable(boxes.texts().join('|')));
    // At least a quarter of the possible ticks: a 40 s run allows 400, so 100 are required.
    QVERIFY(ticks >= clock.elapsed() / 100 / 4); // the event loop kept running
    QVERIFY(winePrefixReady(fresh));
    const QString log = inst.log();
    // The log records that the run set up the new prefix.
    QVERIFY2(log.contains("\nWine prefix " + fresh + " set up by"), qPrintable(log));
    QVERIFY(log.contains("\nSerial port: COM"));
    QCOMPARE(pty.read(), QByteArray("RU40517"));
}

void TestUpdater::windows32BitUpdaterUnderWine()
{
    const test::MessageBoxScript boxes;
    if (!wineReady())
        QSKIP(qPrintable(m_wineSkip));
    if (!wineRuns32Bit(findWine()))
        QSKIP("32-bit Wine is not installed (dpkg --add-architecture i386; apt install wine32:i386)");
    const QString gcc = QStandardPaths::findExecutable("i686-w64-mingw32-gcc");
    if (gcc.isEmpty())
        QSKIP("the 32-bit MinGW cross compiler is not installed (scripts/setup installs it)");
    const QString standIn32 = m_work.filePath("standin32.exe");
    QProcess cc;
    cc.setProcessChannelMode(QProcess::MergedChannels);
    cc.start(gcc, {"-municode", "-O1", "-o", standIn32,
                   qEnvironmentVariable("RU_SOURCE_DIR") + "/tests/update/winupdater.c"});
    // Built from the same source with the 32-bit compiler; its machine must be i386.
    QVERIFY2(cc.waitForFinished(120000) && cc.exitCode() == 0, cc.readAll().constData());
    QCOMPARE(inspectExecutable(standIn32).machine, kPeMachineI386);

    // Debug output left on by the caller must not reach the updater's result.
    qputenv("WINEDEBUG", "fixme+all");
    // Restores the "-all" that wineReady set.
    auto restore = qScopeGuard([] { qputenv("WINEDEBUG", "-all"); });
    Installation inst;
    const QString updater = joinPath(inst.state().baseDir, "Ser_40517_Update.exe");
    QVERIFY(QFile::copy(standIn32, updater));
    inst.serialUpdate();
    const QString result = boxes.texts().value(0);
    QVERIFY2(result.startsWith("The updater Ser_40517_Update.exe reported success (exit status 0)."), qPrintable(result));
    QVERIFY2(result.endsWith("Last lines of the log:\nstand-in ran with 7 arguments\nstand-in says goodbye"),
             qPrintable(result));
    const QString log = inst.log();
    QVERIFY2(log.contains("\nKind: Windows program (32-bit x86)\n"), qPrintable(log));
    // The log shows the WINEDEBUG the launch actually used, and neither of Wine's own lines
    // appears in it.
    QVERIFY(log.contains("\nEnvironment: WINEDEBUG=-all\n"));
    QVERIFY(!log.contains("wine32 is missing"));
    QVERIFY(!log.contains(":fixme:"));
}

// Expands to main(), creating the application object the widgets need, then runs the slots in
// order.
QTEST_MAIN(TestUpdater)

#include "tst_updater.moc"
