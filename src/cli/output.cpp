#include "cli/output.h"

#include <cstdio>

namespace ru::cli {

void out(const QString &s)
{
    const QByteArray b = s.toLocal8Bit();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
}

void err(const QString &s)
{
    const QByteArray b = (s + u'\n').toLocal8Bit();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
}

int usageError(const QString &why)
{
    err(QStringLiteral("ru40517-cli: %1").arg(why));
    err(QStringLiteral("Try 'ru40517-cli --help'."));
    return Usage;
}

} // namespace ru::cli
