#include "core/io/paths.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace ru {

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return {};
    if (folder.endsWith(QDir::separator()))
        return folder + name;
    return folder + QDir::separator() + name;
}

QString absoluteCleanPath(const QString &path)
{
    const QString p = QDir::fromNativeSeparators(path);
    return QDir::cleanPath(p.startsWith(u'/') ? p : QDir::currentPath() + u'/' + p);
}

QString parentFolder(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

namespace {

// The bytes the system is given for `path`; empty when it cannot be named.
QByteArray systemName(const QString &path)
{
    QByteArray name = QFile::encodeName(path);
    return name.contains('\0') ? QByteArray() : name;
}

} // namespace

PathEntry entryAt(const QString &path)
{
    const QByteArray name = systemName(path);
    struct stat st {};
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0)
        return PathEntry::Nothing;
    return S_ISDIR(st.st_mode) ? PathEntry::Folder : PathEntry::Other;
}

bool anythingAt(const QString &path)
{
    const QByteArray name = systemName(path);
    struct stat st {};
    return !name.isEmpty() && ::lstat(name.constData(), &st) == 0;
}

} // namespace ru
