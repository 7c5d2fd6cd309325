// The echo check and the update dialog where the network is the test's
// own: a device that stays silent, a name nobody can resolve, a name server
// that never answers, ICMP sockets taken away. Runs only inside the network
// namespace its CTest entry makes (tests/common/innetns.sh): only loopback
// is up there, and the settings of this namespace are ours to change.
#include "core/app/appstate.h"
#include "device/echocheck.h"
#include "messageboxscript.h"
#include "testutil.h"
#include "ui/kit/look.h"
#include "ui/update/updatedialog.h"
#include "updatedriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <linux/capability.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace ru;

namespace {

using test::execute;

// The interfaces this process sees: a namespace of its own has loopback only.
QStringList networkInterfaces()
{
    // Each interface line in /proc/net/dev carries its name before a colon; lines with no colon,
    // such as the header lines or the empty piece after the last newline, give -1 and are skipped,
    // so a namespace with only loopback yields exactly {"lo"}.
    QStringList names;
    const QList<QByteArray> lines = test::readFile(QStringLiteral("/proc/net/dev")).split('\n');
    for (const QByteArray &line : lines) {
        const int colon = line.indexOf(':');
        if (colon > 0)
            names << QString::fromLatin1(line.left(colon).trimmed());
    }
    return names;
}

// Writes the value and a newline to /proc/sys/net/ipv4/<name>. It is true only if the file opens,
// every byte is written ("1" is 2 bytes) and the flush succeeds. Tests turn false into a failure
// or a skip. Values are never restored, since they belong to this namespace only.
bool sysctl(const char *name, const QByteArray &value)
{
    QFile f(QStringLiteral("/proc/sys/net/ipv4/") + QLatin1String(name));
    return f.open(QIODevice::WriteOnly) && f.write(value + "\n") == value.size() + 1 && f.flush();
}

// Takes CAP_NET_RAW out of (or back into) this process's effective set.
bool netRawEffective(bool on)
{
    // Version 3 uses two data structs: data[0] holds capabilities 0–31 and data[1] holds 32–63.
    // CAP_NET_RAW lies in data[0]. Pid 0 means the calling thread. capget fills in the current
    // sets, so capset writes them back with only the effective bit changed. The permitted set
    // keeps the bit, which is why it can be switched on again.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    if (on)
        data[0].effective |= 1u << CAP_NET_RAW;
    else
        data[0].effective &= ~(1u << CAP_NET_RAW);
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

// QtTest runs initTestCase first, so a failure there stops every check below it. Each test that
// needs echo behaviour sets icmp_echo_ignore_all itself rather than relying on the order of slots.
class TestUpdateNetns : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void silentDevice();
    void cancelDuringCheck();
    void unresolvableName();
    void nameServerSilent();
    void datagramSocket();
    void echoNotPermitted();
};

// Outside its namespace every check here would touch the machine's own
// network settings: refuse to run at all.
void TestUpdateNetns::initTestCase()
{
    const QStringList interfaces = networkInterfaces();
    // Both conditions are required: the variable set by the CTest entry, and an interface list
    // that is exactly loopback. Either one alone could hold on the host.
    if (!qEnvironmentVariableIsSet("RU_NETNS") || interfaces != QStringList{QStringLiteral("lo")})
        QFAIL(qPrintable("not inside a network namespace of its own (interfaces: " + interfaces.join(u' ')
                         + "): run it through its CTest entry, which makes one"));
}

// Loopback is told to ignore echo requests. The dialog is then edited away from the stored
// settings, and the test checks that a failed check saves none of those edits and launches
// nothing.
void TestUpdateNetns::silentDevice()
{
    const test::MessageBoxScript boxes;
    QVERIFY(sysctl("icmp_echo_ignore_all", "1"));
    test::UpdateInstallation inst;
    AppState &s = inst.state();
    s.lastIpAddress = "127.0.0.1";
    s.updateOption = 1;
    const QString updater = joinPath(s.baseDir, "Devizizi_Dizeze.exe");
    QVERIFY(test::writeUpdaterDouble(updater));
    UpdateDialog *d = inst.open(1);
    test::child<QComboBox>(d, "CB_Update_Options")->setCurrentIndex(2);
    test::child<QCheckBox>(d, "CB_Update_Option_Read_Back")->setChecked(false);
    test::child<QLineEdit>(d, "E_IP4")->setText("01");
    QElapsedTimer clock;
    clock.start();
    execute(d);
    QVERIFY(clock.elapsed() >= 5000); // asked for the whole time
    // At least ten requests must go out over the five seconds of waiting.
    QVERIFY(d->echoCheck()->requestsSent() >= 10);
    QCOMPARE(d->pingResult(), 2);
    const auto shown = boxes.shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Warning);
    QVERIFY2(shown[0].text.startsWith("Device Not Found!\n127.0.0.01 did not answer the echo requests (ping) "
                                      "within 5 seconds. Check the cable"),
             qPrintable(shown[0].text));
    // The stored address, option and read-back flag keep their earlier values, although the dialog
    // showed different ones.
    QCOMPARE(s.lastIpAddress, "127.0.0.1");
    QCOMPARE(s.updateOption, 1);
    QCOMPARE(s.updateReadBack, true);
    QVERIFY(!QFile::exists(joinPath(s.baseDir, "Devizizi_Dizeze.xml")));
    QVERIFY(!QFile::exists(updater + ".args"));
    // After the failure the Update button is enabled again, so the user can retry.
    QVERIFY(test::child<PictureButton>(d, "Btn_Update")->isEnabled());
}

// Cancel is pressed half a second into a check that can never be answered. No box may appear, and
// no settings or launch may follow.
void TestUpdateNetns::cancelDuringCheck()
{
    const test::MessageBoxScript boxes;
    QVERIFY(sysctl("icmp_echo_ignore_all", "1"));
    test::UpdateInstallation inst;
    AppState &s = inst.state();
    const QString updater = joinPath(s.baseDir, "Devizizi_Dizeze.exe");
    QVERIFY(test::writeUpdaterDouble(updater));
    UpdateDialog *d = inst.open(1);
    test::child<QLineEdit>(d, "E_IP1")->setText("127");
    test::child<QLineEdit>(d, "E_IP2")->setText("0");
    test::child<QLineEdit>(d, "E_IP3")->setText("0");
    test::child<QLineEdit>(d, "E_IP4")->setText("1");
    bool updateWasDisabled = false;
    // With d as the timer's context, the lambda runs inside the dialog's own event loop started by
    // execute, while the check is still in progress.
    QTimer::singleShot(500, d, [&] {
        updateWasDisabled = !test::child<PictureButton>(d, "Btn_Update")->isEnabled() && d->echoCheckRunning();
        test::child<PictureButton>(d, "Btn_Cancel")->click();
    });
    execute(d);
    QVERIFY(updateWasDisabled);
    QCOMPARE(d->echoCheck()->outcome(), EchoCheck::Outcome::Cancelled);
    // Fewer than five requests by then shows the check stopped at cancel instead of running out
    // its time.
    QVERIFY(d->echoCheck()->requestsSent() < 5);
    QVERIFY(boxes.shown().isEmpty());
    QVERIFY(!d->isVisible());
    QCOMPARE(s.lastIpAddress, "192.168.2.205");
    QVERIFY(!QFile::exists(updater + ".args"));
}

// The four fields are joined with dots into a host name. The ".invalid" top-level name never
// resolves, and with only loopback up the lookup fails at once instead of waiting.
void TestUpdateNetns::unresolvableName()
{
    const test::MessageBoxScript boxes;
    // Nothing leaves this namespace: only loopback is up.
    test::UpdateInstallation inst;
    UpdateDialog *d = inst.open(1);
    test::child<QLineEdit>(d, "E_IP1")->setText("no-such-device");
    test::child<QLineEdit>(d, "E_IP2")->setText("plant");
    test::child<QLineEdit>(d, "E_IP3")->setText("example");
    test::child<QLineEdit>(d, "E_IP4")->setText("invalid");
    QElapsedTimer clock;
    clock.start();
    execute(d);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed()))); // at once
    const auto shown = boxes.shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Error);
    QVERIFY2(shown[0].text.startsWith("Error!!! Check the Ip Address\nThe address "
                                      "no-such-device.plant.example.invalid cannot be checked: "),
             qPrintable(shown[0].text));
    // No echo is attempted, and pingResult keeps 0 when resolution fails.
    QCOMPARE(d->pingResult(), 0);
    QCOMPARE(inst.state().lastIpAddress, "192.168.2.205");
}

// The name server here is a bound UDP socket on localhost port 53 that never reads or replies. The
// dialog's own limit, not the resolver's, ends the wait.
void TestUpdateNetns::nameServerSilent()
{
    const test::MessageBoxScript boxes;
    if (!qEnvironmentVariableIsSet("RU_NETNS_PRIVATE_RESOLV"))
        QSKIP("no mount namespace for a private resolver configuration could be made here");
    // The configured name server takes every query and never answers; the
    // resolver itself would wait 30 s.
    QUdpSocket server;
    QVERIFY2(server.bind(QHostAddress::LocalHost, 53), qPrintable(server.errorString()));
    test::UpdateInstallation inst;
    UpdateDialog *d = inst.open(1);
    test::child<QLineEdit>(d, "E_IP1")->setText("plc");
    test::child<QLineEdit>(d, "E_IP2")->setText("plant");
    test::child<QLineEdit>(d, "E_IP3")->setText("example");
    test::child<QLineEdit>(d, "E_IP4")->setText("test");
    QElapsedTimer clock;
    clock.start();
    execute(d);
    const qint64 took = clock.elapsed();
    // The lower bound of 5000 ms shows the dialog waited its full limit. The 6500 ms ceiling shows
    // it did not wait for the resolver's timeout.
    QVERIFY2(took >= 5000 && took < 6500, qPrintable(QString::number(took)));
    // Unread queries stay queued on the socket, so a pending datagram proves the lookup reached
    // this server.
    QVERIFY(server.hasPendingDatagrams()); // the question did go out
    const auto shown = boxes.shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Error);
    QVERIFY2(shown[0].text.startsWith("Error!!! Check the Ip Address\nThe address plc.plant.example.test cannot "
                                      "be checked: "),
             qPrintable(shown[0].text));
    QCOMPARE(d->pingResult(), 0);
    // Zero requests: echo requests need a resolved address, and there never was one.
    QCOMPARE(d->echoCheck()->requestsSent(), 0);
    QVERIFY(test::child<PictureButton>(d, "Btn_Update")->isEnabled());
    QCOMPARE(inst.state().lastIpAddress, "192.168.2.205");
}

// EchoCheck is driven directly, without the dialog. Echo replies are turned back on, and the group
// range is set to just this process's effective group, e.g. gid 1000 gives "1000 1000", which
// allows unprivileged datagram ICMP sockets.
void TestUpdateNetns::datagramSocket()
{
    QVERIFY(sysctl("icmp_echo_ignore_all", "0"));
    const QByteArray group = QByteArray::number(::getegid());
    QVERIFY(sysctl("ping_group_range", group + " " + group));
    EchoCheck check;
    check.settings.socket = EchoCheck::Socket::Datagram;
    QSignalSpy spy(&check, &EchoCheck::finished);
    check.start("127.0.0.1");
    QVERIFY(spy.wait(10000));
    QCOMPARE(check.outcome(), EchoCheck::Outcome::Answered);
    QCOMPARE(check.requestsSent(), 2);

    // Without the group range the unprivileged socket is refused: no permission.
    if (!sysctl("ping_group_range", "1 0"))
        QSKIP("the group range cannot be emptied in this user namespace");
    // The same spy is reused: wait() waits for the next finished signal after this second start. A
    // range of "1 0", with the lower bound above the upper, admits no group.
    check.start("127.0.0.1");
    QVERIFY(spy.wait(2000));
    QCOMPARE(check.outcome(), EchoCheck::Outcome::NotPermitted);
    QCOMPARE(check.pingRes(), 0);
    QVERIFY2(check.error().contains("datagram"), qPrintable(check.error()));
}

void TestUpdateNetns::echoNotPermitted()
{
    const test::MessageBoxScript boxes;
    // Neither socket may be opened: no raw sockets, no group range.
    QVERIFY(netRawEffective(false));
    // QVERIFY and QSKIP return from the function early, so the scope guard is what puts
    // CAP_NET_RAW back for any later slot.
    auto restore = qScopeGuard([] { netRawEffective(true); });
    // Probes whether dropping the capability really blocks raw ICMP sockets here; if one still
    // opens, the test would not reach the state it checks.
    const int fd = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (fd >= 0) {
        ::close(fd);
        QSKIP("a raw socket still opens without CAP_NET_RAW");
    }
    if (!sysctl("ping_group_range", "1 0"))
        QSKIP("the group range cannot be emptied in this user namespace");
    test::UpdateInstallation inst;
    UpdateDialog *d = inst.open(1);
    test::child<QLineEdit>(d, "E_IP1")->setText("127");
    test::child<QLineEdit>(d, "E_IP2")->setText("0");
    test::child<QLineEdit>(d, "E_IP3")->setText("0");
    test::child<QLineEdit>(d, "E_IP4")->setText("1");
    execute(d);
    QCOMPARE(d->echoCheck()->outcome(), EchoCheck::Outcome::NotPermitted);
    const auto shown = boxes.shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Error);
    // Says what is missing and how to grant it, not to check the address.
    QVERIFY2(shown[0].text.startsWith("This program may not send ICMP echo requests (ping)"), qPrintable(shown[0].text));
    // The message must name the actual echo program path for setcap, and also the sysctl
    // alternative, so that either way of granting permission is shown.
    QVERIFY(shown[0].text.contains("sudo setcap cap_net_raw+ep " + echoProgramPath()));
    QVERIFY(shown[0].text.contains("net.ipv4.ping_group_range"));
    QVERIFY(!shown[0].text.contains("Check the Ip Address"));
    QCOMPARE(inst.state().lastIpAddress, "192.168.2.205");
}

QTEST_MAIN(TestUpdateNetns)

#include "tst_updatenetns.moc"
