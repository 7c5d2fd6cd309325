#include "core/options/versioncheck.h"

#include "core/app/appstate.h"
#include "core/app/maker.h"
#include "core/text/inttext.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace ru {

int versionNumber(const QString &text)
{
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    const QString ver = trimBlanks(space < 0 ? QStringView(text) : QStringView(text).mid(space + 1));
    // Shorter texts lack the digits after the point; they name no version.
    if (ver.size() < 5)
        return -1;
    int value = 0;
    for (qsizetype i : {0, 2, 3, 4}) {
        const char16_t c = ver.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool isNewerVersion(const QString &answer)
{
    const QString test = trimBlanks(answer).toUpper();
    if (test.isEmpty() || test == QLatin1String("VER. 0.000"))
        return false;
    const int own = versionNumber(QString::fromUtf16(kOwnVersion));
    const int server = versionNumber(trimBlanks(answer));
    return own != -1 && server != -1 && own < server;
}

bool answerNamesNewerVersion(const QByteArray &body)
{
    // The version text is ASCII; Latin-1 maps every byte.
    return body.size() <= VersionCheck::MaxAnswerBytes && isNewerVersion(QString::fromLatin1(body));
}

QString linkAnchor(const QString &target, const QString &text)
{
    return QStringLiteral("<a href=\"") + target.toHtmlEscaped() + QStringLiteral("\">")
         + text.toHtmlEscaped() + QStringLiteral("</a>");
}

QUrl versionQueryUrl()
{
    return QUrl(QStringLiteral("http://") + makerHost() + versionQueryPath());
}

VersionCheck::VersionCheck(QObject *parent)
    : QObject(parent)
    , m_nam(new QNetworkAccessManager(this))
    , m_url(versionQueryUrl())
{
    // A direct connection, as the question has always been asked; it also
    // keeps a proxy named in the environment from seeing the traffic.
    m_nam->setProxy(QNetworkProxy::NoProxy);
}

VersionCheck::~VersionCheck()
{
    // Checks still running end silently: their callbacks must not reach a
    // half-destroyed object.
    const auto replies = m_nam->findChildren<QNetworkReply *>();
    for (QNetworkReply *r : replies) {
        disconnect(r, nullptr, this, nullptr);
        r->abort();
    }
}

void VersionCheck::check(QObject *context, std::function<void(bool)> done)
{
    QNetworkRequest req(m_url);
    req.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    req.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
    // A redirect is a failure, not a second request.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // No cookie goes out and none is kept from an answer.
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    QNetworkReply *reply = m_nam->get(req);
    ++m_pending;

    // The whole answer must arrive in time; a server that trickles bytes
    // does not get to extend the wait.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline->start(m_timeoutMs);

    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > MaxAnswerBytes)
            reply->abort();
    });

    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    connect(reply, &QNetworkReply::finished, this, [this, reply, hasContext, guard, done = std::move(done)] {
        bool newer = false;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
            newer = answerNamesNewerVersion(reply->read(MaxAnswerBytes + 1));
        }
        reply->deleteLater();
        --m_pending;
        Q_EMIT checked(newer);
        if (done && (!hasContext || guard))
            done(newer);
    });
}

} // namespace ru

// Its own meta-object code, so a program that does not use the class does not link it.
#include "moc_versioncheck.cpp"
