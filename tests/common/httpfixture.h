#pragma once
// A small HTTP server on 127.0.0.1 for the version check: canned answers by
// path, every request kept for inspection.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <memory>

#include "core/app/maker.h"

namespace ru::test {

class HttpFixture : public QObject {
public:
    HttpFixture()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }

    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }
    void close() { m_server.close(); }

    // The version query of the program, sent to this server instead.
    QUrl queryUrl() const
    {
        QUrl u(QStringLiteral("http://127.0.0.1") + ru::versionQueryPath());
        u.setPort(port());
        return u;
    }
    QUrl url(const QString &pathAndQuery) const
    {
        QUrl u(QStringLiteral("http://127.0.0.1") + pathAndQuery);
        u.setPort(port());
        return u;
    }

    static QByteArray response(int status, const QByteArray &body, const QByteArray &extraHeaders = {})
    {
        return "HTTP/1.0 " + QByteArray::number(status) +
               " Status\r\n"
               "Content-Type: text/html\r\n"
               "Content-Length: "
               + QByteArray::number(body.size()) + "\r\n"
               + extraHeaders + "\r\n" + body;
    }

    // Answer for a path (query included); others get `fallback`.
    QHash<QByteArray, QByteArray> byPath;
    QByteArray fallback = response(404, "not here");
    // Accept, read the request, never answer.
    bool silent = false;
    QList<QByteArray> requests;

    // Header value of request i, name matched without regard to case;
    // empty when the header is absent.
    QList<QByteArray> headers(int i, const QByteArray &name) const
    {
        QList<QByteArray> values;
        const QList<QByteArray> lines = requests.at(i).split('\n');
        for (int l = 1; l < lines.size(); ++l) {
            const QByteArray line = lines.at(l).trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                values << line.mid(colon + 1).trimmed();
        }
        return values;
    }
    QByteArray requestLine(int i) const { return requests.at(i).left(requests.at(i).indexOf("\r\n")); }

private:
    void accept()
    {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            s->setParent(this);
            // Owned by the connection below, so it goes with the socket.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
                buffer->append(s->readAll());
                const int end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QByteArray request = buffer->left(end + 4);
                buffer->clear();
                requests << request;
                if (silent)
                    return;
                const QByteArray path = request.split(' ').value(1);
                s->write(byPath.value(path, fallback));
                s->disconnectFromHost();
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    }

    QTcpServer m_server;
};

} // namespace ru::test
