#include "cli/output.h"

#include <cstdio>

namespace ru::cli {

QString visibleControls(const QString &s)
{
    QString r;
    r.reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        // Line ends and tabs only lay out; every other control character
        // (ESC above all) could retitle, clear or colour the terminal.
        if ((u < 0x20 && u != u'\n' && u != u'\t') || (u >= 0x7F && u < 0xA0))
            r += QStringLiteral("\\x") + QString::number(uint(u), 16).toUpper().rightJustified(2, u'0');
        else
            r += c;
    }
    return r;
}

void out(const QString &s)
{
    const QByteArray b = visibleControls(s).toLocal8Bit();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
}

void outBytes(const QByteArray &b)
{
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
}

void err(const QString &s)
{
    const QByteArray b = (visibleControls(s) + u'\n').toLocal8Bit();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
}

int usageError(const QString &why)
{
    err(QStringLiteral("ru40517-cli: %1").arg(why));
    err(QStringLiteral("Try 'ru40517-cli --help'."));
    return Usage;
}

} // namespace ru::cli
