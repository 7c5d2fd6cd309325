#include "safety_kinds.h"

#include "app/appstate.h"
#include "app/settings.h"

#include <QDir>

namespace ru::safety {

namespace {

AppState settingsVersion(int which)
{
    AppState s;
    s.Active_Project = which ? QStringLiteral("Second plant") : QStringLiteral("First");
    // Long enough that a write takes more than one system call now and then.
    s.Last_IP_Address = QString(which ? 40000 : 30000, which ? QLatin1Char('b') : QLatin1Char('a'));
    s.Enable_Internet = which;
    return s;
}

} // namespace

QList<Kind> kinds()
{
    return {
        {"settings", {QStringLiteral("Vardelon.xml")}},
    };
}

Kind findKind(const QString &name)
{
    for (const Kind &k : kinds())
        if (name == QLatin1String(k.name))
            return k;
    return {"", {}};
}

SaveResult write(const QString &kind, const QString &dir, int which)
{
    if (kind == QLatin1String("settings"))
        return writeSettings(settingsVersion(which), QDir(dir).filePath(QStringLiteral("Vardelon.xml")));
    return {false, QStringLiteral("unknown kind ") + kind};
}

QByteArray expected(const QString &kind, const QString &file, int which)
{
    Q_UNUSED(file);
    if (kind == QLatin1String("settings"))
        return settingsXml(settingsVersion(which));
    return {};
}

} // namespace ru::safety
