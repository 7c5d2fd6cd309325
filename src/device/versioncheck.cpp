#include "device/versioncheck.h"

#include <memory>
#include <optional>

#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace ru {

namespace {

// Headers beyond this are no answer of the version query.
constexpr qsizetype kMaxHeaderBytes = 16 * 1024;

// The body of a complete HTTP answer with a 2xx status, or nothing.
std::optional<QByteArray> successBody(const QByteArray &answer)
{
    qsizetype end = answer.indexOf("\r\n\r\n");
    qsizetype bodyAt = end + 4;
    if (end < 0) {
        end = answer.indexOf("\n\n");
        bodyAt = end + 2;
    }
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> lines = answer.left(end).split('\n');
    // "HTTP/1.x 200 Reason"
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    if (status.size() < 2 || !status[0].startsWith("HTTP/1."))
        return std::nullopt;
    bool ok = false;
    const int code = status[1].toInt(&ok);
    if (!ok || code < 200 || code > 299)
        return std::nullopt;
    QByteArray body = answer.mid(bodyAt);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "transfer-encoding" && value.toLower() != "identity")
            return std::nullopt; // not an HTTP/1.0 answer
        if (name == "content-length") {
            const qint64 length = value.toLongLong(&ok);
            if (!ok || length < 0 || length > body.size())
                return std::nullopt; // cut short
            body.truncate(qsizetype(length));
        }
    }
    return body;
}

} // namespace

VersionCheck::VersionCheck(QObject *parent)
    : QObject(parent)
    , m_url(versionQueryUrl())
{
}

VersionCheck::~VersionCheck()
{
    // Checks still running end silently: their callbacks must not reach a
    // half-destroyed object.
    const auto sockets = findChildren<QTcpSocket *>();
    for (QTcpSocket *s : sockets) {
        disconnect(s, nullptr, this, nullptr);
        s->abort();
    }
}

void VersionCheck::check(QObject *context, std::function<void(bool)> done)
{
    ++m_pending;
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    auto finish = [this, hasContext, guard, done = std::move(done)](bool newer) {
        --m_pending;
        Q_EMIT checked(newer);
        if (done && (!hasContext || guard))
            done(newer);
    };

    if (m_url.scheme() != u"http" || m_url.host().isEmpty()) {
        QTimer::singleShot(0, this, [finish] { finish(false); });
        return;
    }
    QByteArray target = m_url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (m_url.hasQuery())
        target += '?' + m_url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = m_url.host(QUrl::FullyEncoded).toLatin1();
    if (m_url.port() != -1 && m_url.port() != 80)
        host += ':' + QByteArray::number(m_url.port());
    const QByteArray request = "GET " + target +
                               " HTTP/1.0\r\n"
                               "Host: "
                               + host +
                               "\r\n"
                               "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
                               "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
                               "\r\n";

    auto *socket = new QTcpSocket(this);
    // A direct connection, as the question has always been asked; it also
    // keeps a proxy named in the environment from seeing the traffic.
    socket->setProxy(QNetworkProxy::NoProxy);
    auto answer = std::make_shared<QByteArray>();
    auto ended = std::make_shared<bool>(false);
    auto end = [socket, ended, finish](bool newer) {
        if (*ended)
            return;
        *ended = true;
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
        finish(newer);
    };

    // The whole answer must arrive in time; a server that trickles bytes
    // does not get to extend the wait.
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [end] { end(false); });
    deadline->start(m_timeoutMs);

    connect(socket, &QTcpSocket::connected, this, [socket, request] { socket->write(request); });
    connect(socket, &QTcpSocket::readyRead, this, [socket, answer, end] {
        answer->append(socket->readAll());
        // No redirect is followed, no cookie kept: only the body counts.
        if (answer->size() > kMaxHeaderBytes + MaxAnswerBytes)
            end(false);
    });
    // An HTTP/1.0 answer ends when the server closes the connection.
    connect(socket, &QTcpSocket::disconnected, this, [socket, answer, end] {
        answer->append(socket->readAll());
        const std::optional<QByteArray> body = successBody(*answer);
        end(body && answerNamesNewerVersion(*body));
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [end](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError)
            return; // the end of the answer: disconnected() reads it
        end(false);
    });
    socket->connectToHost(m_url.host(), quint16(m_url.port(80)));
}

} // namespace ru

// Its own meta-object code, so a program that does not use the class does not link it.
#include "moc_versioncheck.cpp"
