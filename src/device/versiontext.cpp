// The version texts of the version check and the link that offers a newer
// version: apart from the check itself, whose network library the main
// window must not load to show a link.
#include "device/versioncheck.h"

#include "core/version.h"
#include "core/app/maker.h"
#include "core/text/inttext.h"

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

} // namespace ru
