/*
 * Joins, cleans and splits slash-separated paths, and turns a path into the bytes system calls
 * take, refusing one with a NUL inside. entryAt and anythingAt each ask the system about such a
 * name with a single stat or lstat.
 */
#include "core/io/paths.h"

#include <QDir>
#include <QFile>

#include <cstring>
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

QString cleanPath(const QString &path)
{
    // Most paths are clean as given; they are answered without QDir.
    const QStringView p(path);
    // A trailing "/" is dirty except in "/" itself; an empty path always goes to QDir.
    bool clean = !p.isEmpty() && (p.size() == 1 || !p.endsWith(u'/'));
    for (qsizetype from = 0; clean && from < p.size();) {
        qsizetype to = p.indexOf(u'/', from);
        if (to < 0)
            to = p.size();
        const QStringView step = p.sliced(from, to - from);
        // Only the first step may be empty, which is the leading "/"; "a//b" or "/a/./b" goes to
        // QDir.
        clean = (!step.isEmpty() || from == 0) && step != u"." && step != u"..";
        from = to + 1;
    }
    return clean ? path : QDir::cleanPath(path);
}

QString absoluteCleanPath(const QString &path)
{
    return cleanPath(path.startsWith(u'/') ? path : QDir::currentPath() + u'/' + path);
}

QString parentFolder(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // slash is 0 for "/x" and -1 with no slash; both give "/".
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QByteArray systemName(const QString &path)
{
    QByteArray name = QFile::encodeName(path);
    // A NUL inside would make the system read a shorter name, so the name is refused with an empty
    // result.
    return std::memchr(name.constData(), 0, size_t(name.size())) ? QByteArray() : name;
}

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
