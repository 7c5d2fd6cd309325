// The reply rules of the echo check, fed with crafted datagrams instead of an
// ICMP socket, so they run where such sockets are not permitted.
#include "core/update/echocheck.h"

#include <QSignalSpy>
#include <QTest>

using namespace ru;

namespace {

constexpr quint32 kTarget = 0x0A000102; // 10.0.1.2
constexpr quint32 kOther = 0x0A000103;

// An ICMP message: type, identifier, sequence number, then `data`.
QByteArray icmp(quint8 type, quint16 ident, quint16 sequence, const QByteArray &data)
{
    QByteArray m(8, '\0');
    m[0] = char(type);
    m[4] = char(ident >> 8);
    m[5] = char(ident & 0xFF);
    m[6] = char(sequence >> 8);
    m[7] = char(sequence & 0xFF);
    return m + data;
}

// The IPv4 header a raw socket puts in front, `words` 32-bit words long.
QByteArray ipHeader(int words)
{
    QByteArray h(words * 4, '\0');
    h[0] = char(0x40 | words);
    h[9] = 1; // ICMP
    return h;
}

// A check that sends nothing: requests are counted, replies come through
// receive().
struct Check {
    EchoCheck check;
    QList<QByteArray> requests;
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
    bool started()
    {
        check.start(QStringLiteral("10.0.1.2"));
        return QTest::qWaitFor([this] { return !requests.isEmpty(); }, 2000);
    }
    void reply(const QByteArray &datagram, quint32 from = kTarget)
    {
        check.receive(datagram.constData(), datagram.size(), from);
    }
};

} // namespace

class TestEchoCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestCarriesIdentifier();
    void replyRules_data();
    void replyRules();
    void twoSuccessesAnswer();
    void emptyRepliesDoNotCount();
    void giveUpKeepsALastSuccess();
    void silentDeviceGivesUp();
    void sendFailureEnds();
};

void TestEchoCheck::requestCarriesIdentifier()
{
    Check c(EchoCheck::Socket::Raw);
    QVERIFY(c.started());
    const QByteArray r = c.requests.first();
    QCOMPARE(quint8(r[0]), quint8(8)); // echo request
    QCOMPARE(quint16((quint8(r[4]) << 8) | quint8(r[5])), c.check.identifier());
    QCOMPARE(r.mid(8), EchoCheck::payload());
}

void TestEchoCheck::replyRules_data()
{
    QTest::addColumn<bool>("raw");
    QTest::addColumn<int>("headerWords"); // raw only
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("ourIdent");
    QTest::addColumn<int>("sequence");
    QTest::addColumn<bool>("fromTarget");
    QTest::addColumn<int>("truncateTo"); // -1: whole
    QTest::addColumn<bool>("counts");

    QTest::newRow("raw reply") << true << 5 << 0 << true << 0 << true << -1 << true;
    // The ICMP message starts after the header length the IP header gives.
    QTest::newRow("raw reply, IP options") << true << 6 << 0 << true << 0 << true << -1 << true;
    QTest::newRow("raw reply, other identifier") << true << 5 << 0 << false << 0 << true << -1 << false;
    // A raw socket on loopback sees our own request too.
    QTest::newRow("raw, our own request") << true << 5 << 8 << true << 0 << true << -1 << false;
    QTest::newRow("raw, other sequence") << true << 5 << 0 << true << 1 << true << -1 << false;
    QTest::newRow("raw, other sender") << true << 5 << 0 << true << 0 << false << -1 << false;
    QTest::newRow("raw, header only") << true << 5 << 0 << true << 0 << true << 19 << false;
    QTest::newRow("raw, ICMP header cut") << true << 6 << 0 << true << 0 << true << 24 + 7 << false;
    // The datagram socket filters by its own identifier: ours is not checked.
    QTest::newRow("datagram reply") << false << 0 << 0 << true << 0 << true << -1 << true;
    QTest::newRow("datagram, kernel identifier") << false << 0 << 0 << false << 0 << true << -1 << true;
    QTest::newRow("datagram, not a reply") << false << 0 << 3 << true << 0 << true << -1 << false;
    QTest::newRow("datagram, other sequence") << false << 0 << 0 << true << 7 << true << -1 << false;
    QTest::newRow("datagram, short") << false << 0 << 0 << true << 0 << true << 7 << false;
}

void TestEchoCheck::replyRules()
{
    QFETCH(bool, raw);
    QFETCH(int, headerWords);
    QFETCH(int, type);
    QFETCH(bool, ourIdent);
    QFETCH(int, sequence);
    QFETCH(bool, fromTarget);
    QFETCH(int, truncateTo);
    QFETCH(bool, counts);

    Check c(raw ? EchoCheck::Socket::Raw : EchoCheck::Socket::Datagram, 1);
    QVERIFY(c.started());
    const quint16 ident = ourIdent ? c.check.identifier() : quint16(c.check.identifier() ^ 0x5A5A);
    QByteArray d = icmp(quint8(type), ident, quint16(sequence), EchoCheck::payload());
    if (raw)
        d.prepend(ipHeader(headerWords));
    if (truncateTo >= 0)
        d.truncate(truncateTo);
    c.reply(d, fromTarget ? kTarget : kOther);
    if (counts) {
        QCOMPARE(c.check.outcome(), EchoCheck::Outcome::Answered);
        QCOMPARE(c.check.pingRes(), 1);
    } else {
        QCOMPARE(c.check.outcome(), EchoCheck::Outcome::Running);
        QCOMPARE(c.check.pingRes(), 0);
        QCOMPARE(c.requests.size(), 1);
    }
}

void TestEchoCheck::twoSuccessesAnswer()
{
    Check c(EchoCheck::Socket::Raw);
    QSignalSpy finished(&c.check, &EchoCheck::finished);
    QVERIFY(c.started());
    const QByteArray answer = ipHeader(5) + icmp(0, c.check.identifier(), 0, EchoCheck::payload());
    c.reply(answer);
    QCOMPARE(c.check.outcome(), EchoCheck::Outcome::Running);
    QCOMPARE(c.check.successes(), 1);
    QCOMPARE(c.requests.size(), 2); // the next request follows at once
    c.reply(answer);
    QCOMPARE(c.check.outcome(), EchoCheck::Outcome::Answered);
    QCOMPARE(c.check.successes(), 2);
    QCOMPARE(c.requests.size(), 2);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
}

void TestEchoCheck::emptyRepliesDoNotCount()
{
    Check c(EchoCheck::Socket::Datagram);
    QVERIFY(c.started());
    const QByteArray empty = icmp(0, 1, 0, {});
    for (int i = 0; i < 3; ++i)
        c.reply(empty);
    QCOMPARE(c.check.outcome(), EchoCheck::Outcome::Running);
    QCOMPARE(c.check.successes(), 0);
    QCOMPARE(c.check.pingRes(), 2);
    QCOMPARE(c.requests.size(), 4);
}

void TestEchoCheck::giveUpKeepsALastSuccess()
{
    // Past the give-up time, a check whose latest request was answered
    // counts as answered even short of the successes needed.
    Check c(EchoCheck::Socket::Datagram, 3, 2000, 0);
    QVERIFY(c.started());
    QTest::qWait(5);
    c.reply(icmp(0, 1, 0, EchoCheck::payload()));
    QCOMPARE(c.check.outcome(), EchoCheck::Outcome::Answered);
    QCOMPARE(c.check.successes(), 1);

    Check e(EchoCheck::Socket::Datagram, 3, 2000, 0);
    QVERIFY(e.started());
    QTest::qWait(5);
    e.reply(icmp(0, 1, 0, {}));
    QCOMPARE(e.check.outcome(), EchoCheck::Outcome::Silent);
}

void TestEchoCheck::silentDeviceGivesUp()
{
    Check c(EchoCheck::Socket::Raw, 2, 20, 100);
    QSignalSpy finished(&c.check, &EchoCheck::finished);
    QVERIFY(c.started());
    QVERIFY(finished.wait(3000));
    QCOMPARE(c.check.outcome(), EchoCheck::Outcome::Silent);
    QCOMPARE(c.check.pingRes(), 2);
    // One request per wait until the give-up time has passed.
    QVERIFY(c.requests.size() >= 5);
    QCOMPARE(c.check.requestsSent(), c.requests.size());
}

void TestEchoCheck::sendFailureEnds()
{
    Check c(EchoCheck::Socket::Raw);
    c.check.settings.transmit = [](const QByteArray &) { return false; };
    QSignalSpy finished(&c.check, &EchoCheck::finished);
    c.check.start(QStringLiteral("10.0.1.2"));
    QVERIFY(finished.wait(2000));
    QCOMPARE(c.check.outcome(), EchoCheck::Outcome::Impossible);
    QVERIFY(c.check.error().contains(QStringLiteral("10.0.1.2")));
}

QTEST_GUILESS_MAIN(TestEchoCheck)
#include "tst_echocheck.moc"
