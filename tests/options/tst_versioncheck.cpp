// The version check against a server on 127.0.0.1.
#include "httpfixture.h"
#include "device/versioncheck.h"

#include <QSignalSpy>
#include <QTest>
#include <optional>

using namespace ru;
using ru::test::HttpFixture;

namespace {

// Runs one check to its end; the callback must come exactly once and agree
// with the signal.
std::optional<bool> runCheck(VersionCheck &check)
{
    // The spy exists before check() starts, so a `checked` signal that comes early is still
    // recorded.
    QSignalSpy spy(&check, &VersionCheck::checked);
    int calls = 0;
    bool result = false;
    // A null context ties the callback to no other object. Only the check's own lifetime can then
    // drop it; contextGoneDropsCallback covers the other cases.
    check.check(nullptr, [&](bool newer) {
        ++calls;
        result = newer;
    });
    // Any of these gives nullopt: no signal within 15 s, a callback run zero or several times,
    // more than one signal, or a signal value that differs from the callback's. The 15 s wait is
    // longer than the 10000 ms default time-out, so even a silent server ends before the spy gives
    // up.
    if (!spy.wait(15000) || calls != 1 || spy.size() != 1 || spy.at(0).at(0).toBool() != result)
        return std::nullopt;
    return result;
}

} // namespace

class TestVersionCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void convVersion_data();
    void convVersion();
    void answers_data();
    void answers();
    void requestHeadersAndNoCookies();
    void redirectIsNotFollowed();
    void unreachableAndSilentServers();
    void contextGoneDropsCallback();
};

void TestVersionCheck::convVersion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    // Example "VER. 2.004" gives 2004: the digit before the separator and the three after it. The
    // rows show that the first word is optional, blanks and control characters around it are
    // skipped, and the separator itself is not checked. Anything else gives -1: another digit
    // count, a letter or sign among the digits, or empty text.
    QTest::newRow("with first word") << "VER. 2.004" << 2004;
    QTest::newRow("no first word") << "2.003" << 2003;
    QTest::newRow("blanks and controls around") << "VER.  \t2.005\r\n"
                                                << 2005;
    QTest::newRow("second character is not examined") << "VER. 2,004" << 2004;
    QTest::newRow("more after the version") << "VER. 2.004 beta" << 2004;
    QTest::newRow("two-digit major") << "VER. 12.000" << -1;
    QTest::newRow("too short") << "VER. 2.1" << -1;
    QTest::newRow("letter among the digits") << "VER. 2.0a4" << -1;
    QTest::newRow("sign is not a digit") << "VER. +.123" << -1;
    // Decimal digits from another script also give -1, so only the ASCII digits 0 to 9 count.
    QTest::newRow("non-ASCII digits") << QString::fromUtf16(u"VER. \u0662.\u0660\u0660\u0664") << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestVersionCheck::convVersion()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QCOMPARE(versionNumber(text), number);
}

void TestVersionCheck::answers_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("newer");
    // Wraps a body in a 200 answer.
    auto ok = [](const QByteArray &body) { return HttpFixture::response(200, body); };
    // The rows imply a comparison with the program's own 2.003. Higher versions such as 2.004 or
    // 2.010 count as newer; 2.003 and lower do not. The first word is matched in either case, and
    // line breaks or blanks around it do no harm.
    QTest::newRow("VER. 2.004") << ok("VER. 2.004") << true;
    QTest::newRow("lower case, trailing blank") << ok("ver. 2.004 ") << true;
    QTest::newRow("line breaks around") << ok("\r\nVER. 2.004\r\n") << true;
    QTest::newRow("VER. 2.003 (own)") << ok("VER. 2.003") << false;
    QTest::newRow("VER. 1.999") << ok("VER. 1.999") << false;
    QTest::newRow("VER. 0.000") << ok("VER. 0.000") << false;
    QTest::newRow("empty") << ok("") << false;
    QTest::newRow("2.010 without first word") << ok("2.010") << true;
    // 10.000 and 2.1 are not newer, because versionNumber gives -1 for them.
    QTest::newRow("VER. 10.000") << ok("VER. 10.000") << false;
    QTest::newRow("VER. 2.1") << ok("VER. 2.1") << false;
    // Only a 200 answer is read; a newer version in a 404 or 500 body still gives false.
    QTest::newRow("not found, newer body") << HttpFixture::response(404, "VER. 2.004") << false;
    QTest::newRow("server error, newer body") << HttpFixture::response(500, "VER. 9.999") << false;
    // The version plus MaxAnswerBytes blanks makes the answer longer than the limit. It is dropped
    // even though it starts with a newer version.
    QTest::newRow("oversized answer") << ok("VER. 2.004" + QByteArray(VersionCheck::MaxAnswerBytes, ' ')) << false;
    // HTTP/1.0: the answer ends where the server closes the connection.
    QTest::newRow("no length, ends at close") << QByteArray("HTTP/1.0 200 OK\r\n\r\nVER. 2.004") << true;
    // The header promises 100 bytes but the connection closes after 10. The cut answer counts as a
    // failure, not as "VER. 2.004".
    QTest::newRow("cut short of its length") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nVER. 2.004")
                                             << false;
    // The client asks in HTTP/1.0, as requestHeadersAndNoCookies asserts, so chunked framing is
    // not decoded and the answer gives false.
    QTest::newRow("chunked, which a 1.0 client cannot take")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\na\r\nVER. 2.004\r\n0\r\n\r\n") << false;
    // Bare bytes without a status line are not an HTTP answer.
    QTest::newRow("no status line") << QByteArray("VER. 2.004") << false;
}

void TestVersionCheck::answers()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, newer);
    HttpFixture server;
    QVERIFY(server.listen());
    // `fallback` is the answer for any path not listed in `byPath`.
    server.fallback = reply;
    VersionCheck check;
    check.setUrl(server.queryUrl());
    // Each row also checks that exactly one request went out and that pending() is back to 0 once
    // the check has ended.
    QCOMPARE(runCheck(check), std::optional<bool>(newer));
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(check.pending(), 0);
}

void TestVersionCheck::requestHeadersAndNoCookies()
{
    HttpFixture server;
    QVERIFY(server.listen());
    // The first answer tries to plant a cookie for the next request.
    server.fallback = HttpFixture::response(200, "VER. 2.004", "Set-Cookie: session=abc; Path=/\r\n");
    VersionCheck check;
    // The default time-out in milliseconds.
    QCOMPARE(check.timeoutMs(), 10000);
    // The program's own query, pointed at this server.
    QUrl target = check.url();
    QCOMPARE(target.scheme(), QStringLiteral("http"));
    QCOMPARE(target.host(), makerHost());
    target.setHost(QStringLiteral("127.0.0.1"));
    target.setPort(server.port());
    check.setUrl(target);

    // Two checks on one object. The first answer sets a cookie, and the second request must still
    // carry no Cookie header, so nothing keeps cookies between checks.
    QCOMPARE(runCheck(check), std::optional<bool>(true));
    QCOMPARE(runCheck(check), std::optional<bool>(true));
    QCOMPARE(server.requests.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // HTTP/1.0, as the maker's server has always been asked.
        QCOMPARE(server.requestLine(i), QByteArray("GET /home/download/GetversionSW.asp?nomesw=RU40517 HTTP/1.0"));
        QCOMPARE(server.headers(i, "Accept"),
                 QList<QByteArray>{"text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"});
        QCOMPARE(server.headers(i, "User-Agent"), QList<QByteArray>{"Mozilla/3.0 (compatible; Indy Library)"});
        QVERIFY2(server.headers(i, "Cookie").isEmpty(), server.requests.at(i).constData());
        // The port appears in Host because it is not the default port for http.
        QCOMPARE(server.headers(i, "Host"), QList<QByteArray>{"127.0.0.1:" + QByteArray::number(server.port())});
    }
}

void TestVersionCheck::redirectIsNotFollowed()
{
    HttpFixture server;
    QVERIFY(server.listen());
    const QByteArray newer = "/newer";
    server.byPath.insert(newer, HttpFixture::response(200, "VER. 9.999"));
    // Each redirect points at /newer, which would answer 9.999. A result of false together with a
    // single request shows that no redirect is followed.
    for (int status : {301, 302, 307}) {
        // Cleared so the count is per status.
        server.requests.clear();
        server.fallback = HttpFixture::response(
            status, {}, "Location: " + server.url(QString::fromLatin1(newer)).toEncoded() + "\r\n");
        VersionCheck check;
        check.setUrl(server.queryUrl());
        QCOMPARE(runCheck(check), std::optional<bool>(false));
        QCOMPARE(server.requests.size(), 1);
    }
}

void TestVersionCheck::unreachableAndSilentServers()
{
    // Nobody listening: the connection is refused.
    {
        HttpFixture server;
        QVERIFY(server.listen());
        const QUrl url = server.queryUrl();
        // Closing after taking the URL leaves a real port with nobody listening, so the connection
        // is refused.
        server.close();
        VersionCheck check;
        check.setUrl(url);
        QCOMPARE(runCheck(check), std::optional<bool>(false));
    }
    // A server that reads the question and never answers: the time-out ends
    // the wait.
    {
        HttpFixture server;
        QVERIFY(server.listen());
        server.silent = true;
        VersionCheck check;
        check.setUrl(server.queryUrl());
        // A 200 ms time-out keeps the case short. The server still receives the request, and
        // pending() falls back to 0 once the time-out ends it.
        check.setTimeoutMs(200);
        QCOMPARE(runCheck(check), std::optional<bool>(false));
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(check.pending(), 0);
    }
    // Not a URL the client can use.
    {
        VersionCheck check;
        // An unusable scheme still ends through both the callback and the signal, with false.
        check.setUrl(QUrl(QStringLiteral("nosuchscheme://127.0.0.1/x")));
        QCOMPARE(runCheck(check), std::optional<bool>(false));
    }
}

void TestVersionCheck::contextGoneDropsCallback()
{
    HttpFixture server;
    QVERIFY(server.listen());
    server.fallback = HttpFixture::response(200, "VER. 2.004");
    VersionCheck check;
    check.setUrl(server.queryUrl());
    // Only the signal can show that the check ended, because the callback here must stay silent.
    QSignalSpy spy(&check, &VersionCheck::checked);
    int calls = 0;
    {
        // `context` dies before the answer arrives. The signal still comes, but the callback bound
        // to it is never run.
        QObject context;
        check.check(&context, [&](bool) { ++calls; });
    }
    QVERIFY(spy.wait(15000));
    QCOMPARE(calls, 0);
    // A check destroyed while waiting ends without calling anyone.
    server.silent = true;
    auto *pendingCheck = new VersionCheck;
    pendingCheck->setUrl(server.queryUrl());
    pendingCheck->check(nullptr, [&](bool) { ++calls; });
    // Waits until the server has read the second request, so the check is truly in flight when it
    // is deleted.
    QTRY_COMPARE(server.requests.size(), 2);
    delete pendingCheck;
    // Gives any queued callback 50 ms to run before the count is read.
    QTest::qWait(50);
    QCOMPARE(calls, 0);
}

QTEST_GUILESS_MAIN(TestVersionCheck)

#include "tst_versioncheck.moc"
