#include "core/app/datafolder.h"

#include "core/app/appstate.h"
#include "core/configs/configs.h"
#include "core/io/readfile.h"
#include "core/io/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace ru {

namespace {

// A configuration holds a handful of files; anything far larger is not one.
constexpr int kMaxDepth = 8;
constexpr int kMaxEntries = 10000;

QString declinedFile(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("declined-locations.txt"));
}

QString canonicalOrClean(const QString &path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
}

// Copies folder `from` into the existing folder `to`: folders and regular
// files only (links are not followed, so nothing outside is pulled in).
bool copyTree(const QString &from, const QString &to, int depth, int &entries, QString *error)
{
    if (depth > kMaxDepth) {
        *error = QStringLiteral("%1 nests folders too deep").arg(QDir::toNativeSeparators(from));
        return false;
    }
    const QFileInfoList list =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &e : list) {
        if (++entries > kMaxEntries) {
            *error = QStringLiteral("%1 holds too many files").arg(QDir::toNativeSeparators(from));
            return false;
        }
        const QString target = QDir(to).filePath(e.fileName());
        if (e.isSymLink())
            continue;
        if (e.isDir()) {
            if (!QDir().mkdir(target)) {
                *error = QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(target));
                return false;
            }
            if (!copyTree(e.filePath(), target, depth + 1, entries, error))
                return false;
            continue;
        }
        if (!e.isFile())
            continue; // pipes, sockets, devices: not part of a configuration
        const ReadResult in = readRegularFile(e.filePath());
        if (!in.ok) {
            *error = in.exists ? in.error
                               : QStringLiteral("%1 disappeared while copying").arg(QDir::toNativeSeparators(e.filePath()));
            return false;
        }
        const SaveResult out = saveFileWhole(target, in.data);
        if (!out.ok) {
            *error = out.error;
            return false;
        }
    }
    return true;
}

} // namespace

QString programBaseFolder(const QString &exeDir, const QStringList &sharedFolders)
{
    const QDir exe(exeDir);
    for (const QString &shared : sharedFolders) {
        if (!shared.isEmpty() && exe == QDir(shared)) {
            const QString data = userDataFolder();
            if (!data.isEmpty())
                return data;
        }
    }
    return chooseBaseFolder(exeDir);
}

EarlierConfigurations findEarlierConfigurations(const QString &earlierBase, const QString &projects)
{
    EarlierConfigurations found;
    found.projects = QDir(earlierBase).filePath(QStringLiteral("PROJECTS"));
    if (canonicalOrClean(found.projects) == canonicalOrClean(projects))
        return found;
    const QStringList current = listConfigurations(projects);
    for (const QString &name : listConfigurations(found.projects)) {
        if (searchConfiguration(current, name) >= 0)
            found.present << name;
        else
            found.fresh << name;
    }
    return found;
}

CopyReport copyConfigurations(const QString &fromProjects, const QStringList &names, const QString &toProjects)
{
    CopyReport report;
    QDir().mkpath(toProjects);
    for (const QString &name : names) {
        if (searchConfiguration(listConfigurations(toProjects), name) >= 0) {
            report.present << name;
            continue;
        }
        // Built under a hidden name beside its place, then moved in whole.
        QTemporaryDir staging(QDir(toProjects).filePath(QStringLiteral(".copying-XXXXXX")));
        QString error;
        int entries = 0;
        if (!staging.isValid()) {
            error = QStringLiteral("Cannot create a folder in %1: %2")
                        .arg(QDir::toNativeSeparators(toProjects), staging.errorString());
        } else if (copyTree(QDir(fromProjects).filePath(name), staging.path(), 0, entries, &error)) {
            const QString target = QDir(toProjects).filePath(name);
            // RENAME_NOREPLACE: a configuration of that name made meanwhile stays.
            if (::renameat2(AT_FDCWD, QFile::encodeName(staging.path()).constData(), AT_FDCWD,
                            QFile::encodeName(target).constData(), RENAME_NOREPLACE)
                == 0) {
                staging.setAutoRemove(false);
                report.copied << name;
                continue;
            }
            if (errno == EEXIST) {
                report.present << name;
                continue;
            }
            error = QStringLiteral("Cannot create %1: %2")
                        .arg(QDir::toNativeSeparators(target), QString::fromLocal8Bit(std::strerror(errno)));
        }
        report.failed << name + QStringLiteral(": ") + error;
    }
    return report;
}

bool earlierLocationDeclined(const QString &dataFolder, const QString &location)
{
    const ReadResult r = readRegularFile(declinedFile(dataFolder), 1024 * 1024);
    if (!r.ok)
        return false;
    const QString wanted = canonicalOrClean(location);
    for (const QByteArray &line : r.data.split('\n'))
        if (!line.isEmpty() && QFile::decodeName(line) == wanted)
            return true;
    return false;
}

bool rememberDeclinedLocation(const QString &dataFolder, const QString &location, QString *error)
{
    const QString file = declinedFile(dataFolder);
    const ReadResult r = readRegularFile(file, 1024 * 1024);
    if (r.exists && !r.ok) {
        *error = r.error;
        return false;
    }
    QByteArray data = r.data;
    if (!data.isEmpty() && !data.endsWith('\n'))
        data += '\n';
    data += QFile::encodeName(canonicalOrClean(location)) + '\n';
    const SaveResult s = saveFileWhole(file, data);
    if (!s.ok)
        *error = s.error;
    return s.ok;
}

} // namespace ru
