// The reply rules of the echo check, fed with crafted datagrams instead of an
// ICMP socket, so they run where such sockets are not permitted.
#include "device/echocheck.h"

#include "echofixture.h"
#include "testutil.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace ru;

namespace {

// Replies from kTarget are taken as coming from the checked device. kOther differs only in its
// last byte and drives the "other sender" case.
constexpr quint32 kTarget = 0x0A000102; // 10.0.1.2
constexpr quint32 kOther = 0x0A000103;

using test::icmpMessage;
using test::ipHeader;

// A check that sends nothing: requests are counted, replies come through
// receive().
struct Check {
    EchoCheck check;
    QList<QByteArray> requests;
    // Replaces the send step with a lambda that records each request and reports success, so the
    // check needs no socket. The lambda captures this, so a Check must stay where it was built and
    // never be copied or moved.
    explicit Check(EchoCheck::Socket socket, int successesNeeded = 2, int replyWaitMs = 2000, int giveUpMs = 5000)
    {
        check.settings.socket = socket;
        check.settings.successesNeeded = successesNeeded;
        check.settings.replyWaitMs = replyWaitMs;
        check.settings.giveUpMs = giveUpMs;
        check.settings.transmit = [this](const QByteArray &r) {
            requests << r;
            return true;
        };
    }
    // Starts the check on kTarget's address, then runs the event loop until the first request is
    // recorded. It returns false if nothing is sent within 2 s.
    bool started()
    {
        check.start(QStringLiteral("10.0.1.2"));
        return QTest::qWaitFor([this] { return !requests.isEmpty(); }, 2000);
    }
    void reply(const QByteArray &datagram, quint32 from = kTarget)
    {
        // Hands the datagram to the check as if it had been read from the echo socket, with `from`
        // as the sender's address.
        check.receive(datagram.constData(), datagram.size(), from);
    }
};

} // namespace

class TestEchoCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void capabilityOfTheEchoProgram();
    void requestCarriesIdentifier();
    void replyRules_data();
    void replyRules();
    void twoSuccessesAnswer();
    void emptyRepliesDoNotCount();
    void giveUpKeepsALastSuccess();
    void silentDeviceGivesUp();
    void sendFailureEnds();
    void echoProgramArguments_data();
    void echoProgramArguments();
    void echoProgramIgnoresEnvironment();
    void echoProgramPaced();
    void echoProgramIsNotQt();
    void checkThroughEchoProgram();
    void echoProgramFailures_data();
    void echoProgramFailures();
};

namespace {

QString echoProgram()
{
    return test::binDir() + QStringLiteral("/ru40517-echo");
}

// code stays -1 when the program does not finish within 10 s or ends abnormally, so any comparison
// with an exit code fails.
struct Ran {
    int code = -1;
    QByteArray out, err;
};

// Runs the echo program with the given arguments and environment, and collects its exit code and
// both output streams.
Ran runEcho(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(echoProgram(), args);
    Ran r;
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.code = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

// The echo program carries a network capability in the package: it takes
// its three arguments in the one documented form, and nothing else.
void TestEchoCheck::echoProgramArguments_data()
{
    QTest::addColumn<QStringList>("args");
    // Each row must be refused before anything is sent. There are rows on both sides of each
    // bound: count 0 and 101, timeout 0 and 10001.
    QTest::newRow("none") << QStringList{};
    QTest::newRow("two") << QStringList{"127.0.0.1", "1"};
    QTest::newRow("four") << QStringList{"127.0.0.1", "1", "100", "x"};
    QTest::newRow("an option") << QStringList{"--help", "1", "100"};
    QTest::newRow("a host name") << QStringList{"localhost", "1", "100"};
    QTest::newRow("three parts") << QStringList{"127.0.1", "1", "100"};
    QTest::newRow("part beyond 255") << QStringList{"127.0.0.256", "1", "100"};
    QTest::newRow("hexadecimal part") << QStringList{"0x7f.0.0.1", "1", "100"};
    QTest::newRow("trailing dot") << QStringList{"127.0.0.1.", "1", "100"};
    QTest::newRow("blank in address") << QStringList{"127.0.0.1 ", "1", "100"};
    QTest::newRow("count 0") << QStringList{"127.0.0.1", "0", "100"};
    QTest::newRow("count 101") << QStringList{"127.0.0.1", "101", "100"};
    QTest::newRow("negative count") << QStringList{"127.0.0.1", "-1", "100"};
    QTest::newRow("timeout 0") << QStringList{"127.0.0.1", "1", "0"};
    QTest::newRow("timeout beyond 10 s") << QStringList{"127.0.0.1", "1", "10001"};
    QTest::newRow("timeout with unit") << QStringList{"127.0.0.1", "1", "100ms"};
    QTest::newRow("empty timeout") << QStringList{"127.0.0.1", "1", ""};
    // These addresses parse but are not a single host (multicast, broadcast, reserved, "this
    // network"), so they are refused like malformed ones.
    QTest::newRow("multicast") << QStringList{"224.0.0.1", "1", "100"};
    QTest::newRow("multicast, last") << QStringList{"239.255.255.250", "1", "100"};
    QTest::newRow("limited broadcast") << QStringList{"255.255.255.255", "1", "100"};
    QTest::newRow("reserved block") << QStringList{"240.0.0.1", "1", "100"};
    QTest::newRow("this network") << QStringList{"0.0.0.0", "1", "100"};
    QTest::newRow("loopback's broadcast") << QStringList{"127.255.255.255", "1", "100"};
}

void TestEchoCheck::echoProgramArguments()
{
    QFETCH(QStringList, args);
    const Ran r = runEcho(args);
    // Exit code 2 marks refused arguments, as distinct from a failure to send or to receive.
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.isEmpty()); // nothing was sent
    // The usage line names the three arguments in their only accepted order.
    QVERIFY2(r.err.contains("usage: ru40517-echo ADDRESS COUNT TIMEOUT_MS"), r.err);
}

// No loader runs for it (it is static) and it reads no variable: a library
// named by LD_PRELOAD, or Qt's plugin paths, change nothing.
void TestEchoCheck::echoProgramIgnoresEnvironment()
{
    QTemporaryDir dir;
    // Not a library: a loader that tried to preload it would complain.
    QVERIFY(test::writeFile(dir.filePath("evil.so"), "not a library"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", dir.filePath("evil.so"));
    env.insert("LD_LIBRARY_PATH", dir.path());
    env.insert("LD_AUDIT", dir.filePath("evil.so"));
    env.insert("QT_PLUGIN_PATH", dir.path());
    env.insert("QT_QPA_GENERIC_PLUGINS", "evil");
    // "1.2.3" is refused at argument parsing. This shows the program starts and reaches its own
    // checks under the poisoned environment, and that no loader message about evil.so appears.
    const Ran bad = runEcho({"1.2.3", "1", "1"}, env);
    QCOMPARE(bad.code, 2);
    QVERIFY2(!bad.err.contains("evil") && !bad.err.contains("ld.so"), bad.err);
    // The part that actually sends needs an ICMP socket, so it is skipped where the system refuses
    // one.
    if (!test::icmpSocketPermitted())
        QSKIP("this system permits no ICMP socket here");
    const Ran r = runEcho({"127.0.0.1", "2", "1000"}, env);
    QCOMPARE(r.code, 0);
    // One line per request. Each line gives the data bytes of the reply, 24 here, which matches
    // the payload length that replyRules expects.
    QCOMPARE(r.out, QByteArray("reply 24\nreply 24\n"));
    QVERIFY2(r.err.isEmpty(), r.err);
}

// Quick replies do not make it quicker: five requests a second at most,
// as an ordinary user's ping.
void TestEchoCheck::echoProgramPaced()
{
    if (!test::icmpSocketPermitted())
        QSKIP("this system permits no ICMP socket here");
    QElapsedTimer clock;
    clock.start();
    // Six requests to loopback answer at once, so only the program's own pacing can make the run
    // take a second.
    const Ran r = runEcho({"127.0.0.1", "6", "1000"});
    const qint64 took = clock.elapsed();
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QByteArray("reply 24\n").repeated(6));
    // Five gaps of 200 ms between six requests.
    QVERIFY2(took >= 1000, qPrintable(QString::number(took)));
}

void TestEchoCheck::echoProgramIsNotQt()
{
    QFile f(echoProgram());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray image = f.readAll();
    // The file must be an ELF image, which checks that the file read is really the built program.
    QVERIFY(image.startsWith(
        "\x7f"
        "ELF"));
    // No Qt anywhere in it.
    QVERIFY(!image.contains("libQt6"));
    QVERIFY(!image.contains("QT_PLUGIN_PATH"));
    // Statically linked: no interpreter (so no loader reads LD_*), no library.
    QProcess readelf;
    // -l lists the program headers, -d the dynamic section, and -W keeps each entry on one line.
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-ldW"), echoProgram()});
    // A missing readelf fails the test instead of skipping it, so the static-link check is never
    // silently left out.
    if (!readelf.waitForFinished(10000) || readelf.exitCode() != 0)
        QFAIL("readelf (binutils) does not run");
    const QByteArray headers = readelf.readAllStandardOutput();
    // LOAD proves the output really is a header listing. Otherwise, missing INTERP and NEEDED
    // lines would prove nothing.
    QVERIFY2(headers.contains("LOAD"), headers.constData());
    QVERIFY2(!headers.contains("INTERP") && !headers.contains("NEEDED"), headers.constData());
}

void TestEchoCheck::checkThroughEchoProgram()
{
    if (!test::icmpSocketPermitted())
        QSKIP("this system permits no ICMP socket here");
    // Runs the real echo program against loopback. With the settings' own defaults, the check
    // sends two requests and counts two successes.
    EchoCheck check;
    check.settings.socket = EchoCheck::Socket::Program;
    check.settings.echoProgram = echoProgram();
    check.settings.replyWaitMs = 400;
    QSignalSpy finished(&check, &EchoCheck::finished);
    check.start(QStringLiteral("127.0.0.1"));
    QVERIFY(finished.wait(5000));
    QCOMPARE(check.outcome(), EchoCheck::Outcome::Answered);
    // pingRes is 1 for Answered. The failure rows show 2 for Silent and 0 for every other ending.
    QCOMPARE(check.pingRes(), 1);
    QCOMPARE(check.successes(), 2);
    QCOMPARE(check.requestsSent(), 2);
}

// Stand-ins for the echo program: what the check makes of each way it ends.
void TestEchoCheck::echoProgramFailures_data()
{
    // An empty script writes no file, so the configured program path does not exist.
    QTest::addColumn<QByteArray>("script"); // empty: no program there
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("pingRes");
    // A program that is absent counts as NotPermitted, the same as one that reports it cannot open
    // its socket. Any other exit code counts as Impossible.
    QTest::newRow("missing") << QByteArray() << int(EchoCheck::Outcome::NotPermitted) << 0;
    QTest::newRow("no capability") << QByteArray("echo 'ru40517-echo: cannot open an ICMP socket: Operation not permitted' >&2; exit 3")
                                   << int(EchoCheck::Outcome::NotPermitted) << 0;
    QTest::newRow("fails otherwise") << QByteArray("exit 4") << int(EchoCheck::Outcome::Impossible) << 0;
    QTest::newRow("silent device") << QByteArray("while :; do sleep 0.02; echo silent; done")
                                   << int(EchoCheck::Outcome::Silent) << 2;
    // "reply 0" lines are replies without data. Like silence, they never count as an answer.
    QTest::newRow("empty replies") << QByteArray("while :; do echo 'reply 0'; sleep 0.02; done")
                                   << int(EchoCheck::Outcome::Silent) << 2;
    // A single early reply does not save the check. The latest request went unanswered by give-up
    // time, so the outcome is Silent (see giveUpKeepsALastSuccess).
    QTest::newRow("one reply, then silence") << QByteArray("echo 'reply 24'; while :; do sleep 0.02; echo silent; done")
                                             << int(EchoCheck::Outcome::Silent) << 2;
    QTest::newRow("answers") << QByteArray("while :; do echo 'reply 24'; sleep 0.02; done")
                             << int(EchoCheck::Outcome::Answered) << 1;
    // Output is matched strictly. A reply line with trailing text is not read as a reply, and the
    // check ends Impossible.
    QTest::newRow("says something else") << QByteArray("echo 'reply 24 and more'") << int(EchoCheck::Outcome::Impossible) << 0;
    // The program never answers or exits. The check must stop it itself, and the run must still
    // end well inside 5 s.
    QTest::newRow("hangs") << QByteArray("exec sleep 60") << int(EchoCheck::Outcome::Impossible) << 0;
}

void TestEchoCheck::echoProgramFailures()
{
    QFETCH(QByteArray, script);
    QFETCH(int, outcome);
    QFETCH(int, pingRes);
    QTemporaryDir dir;
    const QString program = dir.filePath("ru40517-echo");
    if (!script.isEmpty()) {
        QVERIFY(test::writeFile(program, "#!/bin/sh\n" + script + "\n"));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    EchoCheck check;
    check.settings.socket = EchoCheck::Socket::Program;
    check.settings.echoProgram = program;
    check.settings.replyWaitMs = 40;
    check.settings.giveUpMs = 300;
    QSignalSpy finished(&check, &EchoCheck::finished);
    QElapsedTimer clock;
    clock.start();
    check.start(QStringLiteral("10.0.1.2"));
    QVERIFY(finished.wait(10000));
    QCOMPARE(int(check.outcome()), outcome);
    QCOMPARE(check.pingRes(), pingRes);
    QVERIFY(clock.elapsed() < 5000);
    // Every ending that is neither Silent nor Answered must give an error text that names the
    // program's path.
    if (outcome != int(EchoCheck::Outcome::Silent) && outcome != int(EchoCheck::Outcome::Answered))
        QVERIFY2(check.error().contains(program), qPrintable(check.error()));
}

// The permission message names a failed setcap only when the echo program
// really lacks CAP_NET_RAW: read from the file's own capability set.
void TestEchoCheck::capabilityOfTheEchoProgram()
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("ru40517-echo"));
    // A copy of /bin/true carries no file capability, so it must be reported as lacking
    // CAP_NET_RAW.
    QVERIFY(QFile::copy(QStringLiteral("/bin/true"), program));
    QVERIFY(!hasRawSocketCapability(program));
    // A file that does not exist reports false as well, not an error.
    QVERIFY(!hasRawSocketCapability(dir.filePath(QStringLiteral("absent"))));
    // Setting file capabilities needs root and the setcap tool, looked up only in the two sbin
    // folders.
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setcap"), {"/usr/sbin", "/sbin"}).isEmpty())
        QSKIP("setting a file capability needs root and setcap");
    const QString setcap = QStandardPaths::findExecutable(QStringLiteral("setcap"), {"/usr/sbin", "/sbin"});
    // Another capability is not the one the echo check needs.
    QCOMPARE(QProcess::execute(setcap, {QStringLiteral("cap_net_admin+ep"), program}), 0);
    QVERIFY(!hasRawSocketCapability(program));
    // Permitted but not effective: the program would have to raise it itself.
    QCOMPARE(QProcess::execute(setcap, {QStringLiteral("cap_net_raw+p"), program}), 0);
    QVERIFY(!hasRawSocketCapability(program));
    QCOMPARE(QProcess::execute(setcap, {QStringLiteral("cap_net_raw+ep"), program}), 0);
    // Only cap_net_raw in both the permitted and the effective set counts.
    QVERIFY(hasRawSocketCapability(program));
}

void TestEchoCheck::requestCarriesIdentifier()
{
    Check c(EchoCheck::Socket::Raw);
    QVERIFY(c.started());
    const QByteArray r = c.requests.first();
    // Byte 0 is the ICMP type. Bytes 4 and 5 hold the identifier, high byte first. Everything from
    // byte 8 on is the payload.
    QCOMPARE(quint8(r[0]), quint8(8)); // echo request
    QCOMPARE(quint16((quint8(r[4]) << 8) | quint8(r[5])), c.check.identifier());
    QCOMPARE(r.mid(8), EchoCheck::payload());
}

// What a datagram read from the echo socket is: the parser's verdict and
// what the running check makes of it.
enum class Effect {
    // Each row states both the parser's verdict and this effect. The sender check, for example,
    // lives only in the check, so a reply can parse as a reply and still be Ignored.
    Counts,  // answered: the check ends with success
    Empty,   // a reply without data: not answered, the next request goes out
    Ignored, // not ours: the check waits on
};

void TestEchoCheck::replyRules_data()
{
    QTest::addColumn<bool>("raw");
    // The IP header's length in 32-bit words. Five words make the 20-byte minimum, and 15 words
    // the 60-byte maximum.
    QTest::addColumn<int>("headerWords"); // raw only
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("ourIdent");
    QTest::addColumn<int>("sequence");
    QTest::addColumn<bool>("withData");
    QTest::addColumn<bool>("fromTarget");
    // Cuts the built datagram to this many bytes, counting the IP header when raw, to make short
    // or inconsistent input.
    QTest::addColumn<int>("truncateTo"); // -1: whole
    QTest::addColumn<bool>("parsedReply");
    QTest::addColumn<int>("dataBytes");
    QTest::addColumn<int>("effect");
    // The Effect values go into the data table as ints and are turned back with Effect(effect) in
    // replyRules.
    const int counts = int(Effect::Counts), empty = int(Effect::Empty), ignored = int(Effect::Ignored);

    QTest::newRow("raw reply") << true << 5 << 0 << true << 0 << true << true << -1 << true << 24 << counts;
    // The ICMP message starts after the header length the IP header gives.
    QTest::newRow("raw reply, IP options") << true << 6 << 0 << true << 0 << true << true << -1 << true << 24 << counts;
    QTest::newRow("raw reply, longest IP header") << true << 15 << 0 << true << 0 << true << true << -1 << true << 24
                                                  << counts;
    QTest::newRow("raw reply without data") << true << 5 << 0 << true << 0 << false << true << -1 << true << 0 << empty;
    QTest::newRow("raw reply, other identifier") << true << 5 << 0 << false << 0 << true << true << -1 << false << 0
                                                 << ignored;
    // A raw socket on loopback sees our own request too.
    QTest::newRow("raw, our own request") << true << 5 << 8 << true << 0 << true << true << -1 << false << 0 << ignored;
    QTest::newRow("raw, other sequence") << true << 5 << 0 << true << 1 << true << true << -1 << false << 0 << ignored;
    // The sender is the check's business: the parser cannot see it.
    QTest::newRow("raw, other sender") << true << 5 << 0 << true << 0 << true << false << -1 << true << 24 << ignored;
    // 19 bytes is one short of a 20-byte IP header, so there is no ICMP message at all.
    QTest::newRow("raw, header only") << true << 5 << 0 << true << 0 << true << true << 19 << false << 0 << ignored;
    // A 24-byte IP header (6 words) followed by 7 bytes, one short of the 8-byte ICMP header.
    QTest::newRow("raw, ICMP header cut") << true << 6 << 0 << true << 0 << true << true << 24 + 7 << false << 0
                                          << ignored;
    // A 60-byte IP header, then 7 of the 8 ICMP header bytes. Read from the length field, the
    // header runs past the data actually there.
    QTest::newRow("raw, header length past the end") << true << 15 << 0 << true << 0 << false << true << 60 + 7 << false
                                                     << 0 << ignored;
    // Four words, 16 bytes, is less than any valid IP header, so the datagram is refused whatever
    // follows.
    QTest::newRow("raw, header length below 20") << true << 4 << 0 << true << 0 << true << true << -1 << false << 0
                                                 << ignored;
    // The datagram socket hands over the ICMP message alone and filters by
    // its own identifier: ours is not checked.
    QTest::newRow("datagram reply") << false << 0 << 0 << true << 0 << true << true << -1 << true << 24 << counts;
    // A datagram socket may replace the identifier with one the kernel picks, so a reply with a
    // different identifier still counts.
    QTest::newRow("datagram, kernel identifier") << false << 0 << 0 << false << 0 << true << true << -1 << true << 24
                                                 << counts;
    // Type 3 is not an echo reply, so it is ignored.
    QTest::newRow("datagram, not a reply") << false << 0 << 3 << true << 0 << true << true << -1 << false << 0 << ignored;
    QTest::newRow("datagram, other sequence") << false << 0 << 0 << true << 7 << true << true << -1 << false << 0
                                              << ignored;
    // 7 bytes cannot hold the 8-byte ICMP header.
    QTest::newRow("datagram, short") << false << 0 << 0 << true << 0 << true << true << 7 << false << 0 << ignored;
}

void TestEchoCheck::replyRules()
{
    QFETCH(bool, raw);
    QFETCH(int, headerWords);
    QFETCH(int, type);
    QFETCH(bool, ourIdent);
    QFETCH(int, sequence);
    QFETCH(bool, withData);
    QFETCH(bool, fromTarget);
    QFETCH(int, truncateTo);
    QFETCH(bool, parsedReply);
    QFETCH(int, dataBytes);
    QFETCH(int, effect);

    // With one success needed, a counting reply ends the check at once, which the Counts case
    // checks.
    Check c(raw ? EchoCheck::Socket::Raw : EchoCheck::Socket::Datagram, 1);
    QVERIFY(c.started());
    // XOR with a nonzero constant always gives a different identifier, so the "other identifier"
    // rows never match by accident.
    const quint16 ident = ourIdent ? c.check.identifier() : quint16(c.check.identifier() ^ 0x5A5A);
    QByteArray d = icmpMessage(quint8(type), ident, quint16(sequence), withData ? EchoCheck::payload() : QByteArray());
    if (raw)
        d.prepend(ipHeader(headerWords));
    if (truncateTo >= 0)
        d.truncate(truncateTo);

    // The parser is called directly with the check's identifier, apart from the running check.
    const EchoReply parsed = parseEchoReply(d.constData(), d.size(), raw, c.check.identifier());
    QCOMPARE(parsed.kind == EchoReplyKind::Reply, parsedReply);
    QCOMPARE(parsed.dataBytes, qsizetype(dataBytes));

    // The same datagram then goes through the running check, which also applies the sender rule.
    c.reply(d, fromTarget ? kTarget : kOther);
    switch (Effect(effect)) {
    case Effect::Counts:
        QCOMPARE(c.check.outcome(), EchoCheck::Outcome::Answered);
        QCOMPARE(c.check.pingRes(), 1);
        break;
    case Effect::Empty:
        QCOMPARE(c.check.outcome(), EchoCheck::Outcome::Running);
        // An empty reply ends that request as unanswered. pingRes reads 2 while the check runs on,
        // and a second request has gone out at once.
        QCOMPARE(c.check.pingRes(), 2);
        QCOMPARE(c.check.successes(), 0);
        QCOMPARE(c.requests.size(), 2);
        break;
    case Effect::Ignored:
        QCOMPARE(c.check.outcome(), EchoCheck::Outcome::Running);
        // An ignored datagram changes nothing: pingRes is still 0 and no second request is sent.
        QCOMPARE(c.check.pingRes(), 0);
        QCOMPARE(c.requests.size(), 1);
        break;
    }
}

void TestEchoCheck::twoSuccessesAnswer()
{
    Check c(EchoCheck::Socket::Raw);
    QSignalSpy finished(&c.check, &EchoCheck::finished);
    QVERIFY(c.started());
    // A valid raw reply: a 20-byte IP header, then an echo reply (type 0) with the check's
    // identifier, sequence 0 and the payload.
    const QByteArray answer = ipHeader(5) + icmpMessage(0, c.check.identifier(), 0, EchoCheck::payload());
    c.reply(answer);
    QCOMPARE(c.check.outcome(), EchoCheck::Outcome::Running);
    QCOMPARE(c.check.successes(), 1);
    QCOMPARE(c.requests.size(), 2); // the next request follows at once
    c.reply(answer);
    QCOMPARE(c.check.outcome(), EchoCheck::Outcome::Answered);
    QCOMPARE(c.check.successes(), 2);
    // No third request goes out once the second success ends the check.
    QCOMPARE(c.requests.size(), 2);
    QCOMPARE(finished.size(), 1);
    // finished is emitted exactly once, with true for an answered check.
    QCOMPARE(finished.first().first().toBool(), true);
}

void TestEchoCheck::emptyRepliesDoNotCount()
{
    Check c(EchoCheck::Socket::Datagram);
    QVERIFY(c.started());
    // Identifier 1 would not match on a raw socket, but on a datagram socket the identifier is not
    // checked, so these count as replies without data.
    const QByteArray empty = icmpMessage(0, 1, 0, {});
    for (int i = 0; i < 3; ++i)
        c.reply(empty);
    QCOMPARE(c.check.outcome(), EchoCheck::Outcome::Running);
    QCOMPARE(c.check.successes(), 0);
    QCOMPARE(c.check.pingRes(), 2);
    // Each empty reply triggers the next request at once: the first request plus three more makes
    // four.
    QCOMPARE(c.requests.size(), 4);
}

void TestEchoCheck::giveUpKeepsALastSuccess()
{
    // Past the give-up time, a check whose latest request was answered
    // counts as answered even short of the successes needed.
    Check c(EchoCheck::Socket::Datagram, 3, 2000, 0);
    QVERIFY(c.started());
    QTest::qWait(5);
    c.reply(icmpMessage(0, 1, 0, EchoCheck::payload()));
    QCOMPARE(c.check.outcome(), EchoCheck::Outcome::Answered);
    QCOMPARE(c.check.successes(), 1);

    Check e(EchoCheck::Socket::Datagram, 3, 2000, 0);
    QVERIFY(e.started());
    QTest::qWait(5);
    // Past the give-up time, a reply without data is not a success, so the check ends Silent at
    // once.
    e.reply(icmpMessage(0, 1, 0, {}));
    QCOMPARE(e.check.outcome(), EchoCheck::Outcome::Silent);
}

void TestEchoCheck::silentDeviceGivesUp()
{
    // 20 ms per reply wait and a 100 ms give-up time, so a silent device ends the check after a
    // handful of requests.
    Check c(EchoCheck::Socket::Raw, 2, 20, 100);
    QSignalSpy finished(&c.check, &EchoCheck::finished);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(c.started());
    QVERIFY(finished.wait(3000));
    const qint64 took = clock.elapsed();
    QCOMPARE(c.check.outcome(), EchoCheck::Outcome::Silent);
    QCOMPARE(c.check.pingRes(), 2);
    // One request per wait until the give-up time has passed; a loaded
    // machine may fire the timers late, so fewer waits fit, never more.
    QVERIFY2(took >= 100, qPrintable(QString::number(took)));
    QVERIFY(c.requests.size() >= 2);
    // A request goes out at the start and after each 20 ms wait, so the elapsed time bounds how
    // many can have been sent.
    QVERIFY(c.requests.size() <= took / 20 + 1);
    // The check's own count must agree with what transmit saw.
    QCOMPARE(c.check.requestsSent(), c.requests.size());
}

void TestEchoCheck::sendFailureEnds()
{
    Check c(EchoCheck::Socket::Raw);
    // A send step that always fails replaces the recording one. The check must end Impossible
    // without any reply.
    c.check.settings.transmit = [](const QByteArray &) { return false; };
    QSignalSpy finished(&c.check, &EchoCheck::finished);
    c.check.start(QStringLiteral("10.0.1.2"));
    QVERIFY(finished.wait(2000));
    QCOMPARE(c.check.outcome(), EchoCheck::Outcome::Impossible);
    // The error text names the address the check could not send to.
    QVERIFY(c.check.error().contains(QStringLiteral("10.0.1.2")));
}

QTEST_GUILESS_MAIN(TestEchoCheck)
#include "tst_echocheck.moc"
