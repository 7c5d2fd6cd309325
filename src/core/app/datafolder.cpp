/*
 * Chooses where the program keeps its data, and copies configurations from an earlier base folder.
 * findEarlierConfigurations sorts an earlier PROJECTS folder's entries into fresh, present and
 * links. copyConfigurations copies the chosen ones through copyTree into a hidden staging folder,
 * which is renamed into place only when whole. One CopyState is shared across the offer. A text
 * file in the data folder remembers declined locations, one path per line.
 */
#include "core/app/datafolder.h"

#include "core/io/paths.h"
#include "core/configuration/list.h"
#include "core/io/readfile.h"
#include "core/io/savefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryFile>
#include <QStandardPaths>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace ru {

QString userDataLocation()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset or absolute XDG_DATA_HOME is left to Qt; only a relative one is replaced below.
    if (xdg.isEmpty() || QDir::isAbsolutePath(xdg))
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Qt would take it relative to the working folder: the data would move
    // with every start from elsewhere.
    QString data = QDir::homePath() + QStringLiteral("/.local/share");
    // Each name part is appended only when set, so an empty name adds no empty path segment.
    if (const QString org = QCoreApplication::organizationName(); !org.isEmpty())
        data += u'/' + org;
    if (const QString app = QCoreApplication::applicationName(); !app.isEmpty())
        data += u'/' + app;
    return data;
}

namespace {

// A configuration holds a handful of files; anything far larger is not one.
constexpr int kMaxDepth = 8;
// Counted per configuration: copyConfigurations resets state.entries before each one.
constexpr int kMaxEntries = 10000;

QString declinedFile(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("declined-locations.txt"));
}

QString canonicalOrClean(const QString &path)
{
    // canonicalFilePath is empty for a path that does not exist, so a missing folder is still
    // compared by its cleaned absolute form.
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
}

// Bytes accumulate across the whole offer, while entries and links are reset for each
// configuration.
struct CopyState {
    int entries = 0;
    qint64 bytes = 0;
    QStringList links; // relative to the configuration
};

// The permission bits of a file or folder, without set-id bits.
void keepMode(const QString &target, const QFileInfo &source)
{
    struct stat st {};
    // The mask 0777 drops set-id and sticky bits. A failing lstat leaves the target's mode as
    // created, and a failing chmod is ignored.
    if (::lstat(QFile::encodeName(source.filePath()).constData(), &st) == 0)
        ::chmod(QFile::encodeName(target).constData(), st.st_mode & 0777);
}

// Copies folder `from` into the existing folder `to`: folders and regular
// files only (links are not followed, so nothing outside is pulled in),
// each with its mode.
Status copyTree(const QString &from, const QString &to, const QString &relative, int depth, CopyState &state)
{
    // Depth 0 is the configuration's own folder, so nesting more than kMaxDepth levels below it
    // stops the copy.
    if (depth > kMaxDepth)
        return Fault(FaultKind::CopyNestsTooDeep, from);
    // Hidden and system entries are included. Sorting by name makes the entry bound stop at the
    // same place for the same contents.
    const QFileInfoList list = QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &e : list) {
        // Every entry counts, links and skipped special files included.
        if (++state.entries > kMaxEntries)
            return Fault(FaultKind::CopyTooManyFiles, from);
        const QString target = QDir(to).filePath(e.fileName());
        const QString inside = relative + u'/' + e.fileName();
        // Tested before isDir and isFile, which follow links, so a link to a folder is recorded
        // rather than copied.
        if (e.isSymLink()) {
            state.links << inside;
            continue;
        }
        if (e.isDir()) {
            // mkdir fails on an existing target, so nothing is merged into a folder already there.
            if (!QDir().mkdir(target))
                return Fault(FaultKind::CopyCreateFolder, target);
            if (Status s = copyTree(e.filePath(), target, inside, depth + 1, state); !s)
                return s;
            // The mode is set after the contents, so a source folder without write permission does
            // not block writing its files.
            keepMode(target, e);
            continue;
        }
        if (!e.isFile())
            continue; // pipes, sockets, devices: not part of a configuration
        // The room left in the offer-wide budget. For example, with 250 MiB already copied, a 10
        // MiB file exceeds the 6 MiB left and stops the copy.
        const qint64 left = kMaxCopiedBytes - state.bytes;
        if (e.size() > left)
            return Fault(FaultKind::CopyTooLarge, e.filePath(), {QString::number(kMaxCopiedBytes / (1024 * 1024))});
        // The read itself is capped by that room too, not only the listed size.
        const Result<QByteArray> in = readRegularFile(e.filePath(), std::min(left, kMaxReadBytes));
        // The file was listed moments ago; missing now means it vanished during the copy.
        if (in.missing())
            return Fault(FaultKind::CopyDisappeared, e.filePath());
        if (!in)
            return in.fault();
        // Counts the bytes actually read, not the listed size.
        state.bytes += in->size();
        // The staging folder is the user's alone (0700) until it is renamed
        // into place, so no file is readable by others before its mode is set.
        if (Status out = saveFileWhole(target, *in); !out)
            return out;
        keepMode(target, e);
    }
    return {};
}

} // namespace

namespace {

// Writable means a file can actually be created there; the probe is removed when it goes out of
// scope.
bool folderWritable(const QString &dir)
{
    QTemporaryFile probe(joinPath(dir, QStringLiteral(".ru40517-probe-XXXXXX")));
    return probe.open();
}

} // namespace

QString userDataFolder()
{
    const QString data = userDataLocation();
    // An empty location is not created, and is returned empty so callers fall back.
    if (!data.isEmpty())
        QDir().mkpath(data);
    return data;
}

QString chooseBaseFolder(const QString &exeDir)
{
    if (folderWritable(exeDir))
        return exeDir;
    const QString data = userDataFolder();
    // With no per-user folder known, exeDir is used even though it is not writable.
    return data.isEmpty() ? exeDir : data;
}

QString installedLanguageFolder(const QString &exeDir, const QString &relative)
{
    // An absolute `relative` is refused, so the folder always lies below exeDir.
    if (exeDir.isEmpty() || relative.isEmpty() || QDir::isAbsolutePath(relative))
        return QString();
    const QString folder = QDir::cleanPath(QDir(exeDir).filePath(relative));
    return QFileInfo(folder).isDir() ? folder : QString();
}

QString programBaseFolder(const QString &exeDir, const QStringList &sharedFolders)
{
    const QDir exe(exeDir);
    for (const QString &shared : sharedFolders) {
        // Compared as folders, not as raw strings. If no per-user folder exists, this falls
        // through to chooseBaseFolder.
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
    // The earlier and current PROJECTS are the same folder: nothing to offer, and all three lists
    // stay empty.
    if (canonicalOrClean(found.projects) == canonicalOrClean(projects))
        return found;
    const QStringList current = listConfigurations(projects);
    for (const QString &name : listConfigurations(found.projects)) {
        // A link is reported and never looked through, even when its name is free here.
        if (QFileInfo(QDir(found.projects).filePath(name)).isSymLink())
            found.links << name;
        else if (searchConfiguration(current, name) >= 0)
            found.present << name;
        else
            found.fresh << name;
    }
    return found;
}

CopyReport copyConfigurations(const QString &fromProjects, const QStringList &names, const QString &toProjects,
                              const CopyProgress &progress)
{
    CopyReport report;
    // Created first so the staging folder can be made inside it; a failure here shows up as the
    // staging fault.
    QDir().mkpath(toProjects);
    // Grows with each copy, so a name given twice is copied once and reported present the second
    // time.
    QStringList taken = listConfigurations(toProjects);
    CopyState state;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names[i];
        // Once a bound is reached or progress returns false, this name and all after it go to
        // beyondLimit.
        if (report.copied.size() >= kMaxCopiedConfigurations || state.bytes >= kMaxCopiedBytes
            || (progress && !progress(int(i), int(names.size())))) {
            report.beyondLimit << names.mid(i);
            break;
        }
        if (searchConfiguration(taken, name) >= 0) {
            report.present << name;
            continue;
        }
        const QFileInfo source(QDir(fromProjects).filePath(name));
        if (source.isSymLink()) {
            report.links << name;
            continue;
        }
        // Built under a hidden name beside its place, then moved in whole.
        QTemporaryDir staging(QDir(toProjects).filePath(QStringLiteral(".copying-XXXXXX")));
        // Set by whichever step failed; each successful path continues before the failure report
        // at the end of the loop.
        std::optional<Fault> error;
        // The entry bound is one configuration's; bytes count for the whole offer.
        state.entries = 0;
        state.links.clear();
        if (!staging.isValid()) {
            error = Fault(FaultKind::CreateFolderIn, toProjects, {staging.errorString()});
        } else if (Status copied = copyTree(source.filePath(), staging.path(), name, 0, state); !copied) {
            error = copied.fault();
        } else {
            // Gives the finished staging folder the source folder's mode in place of its private
            // one.
            keepMode(staging.path(), source);
            const QString target = QDir(toProjects).filePath(name);
            // RENAME_NOREPLACE: a configuration of that name made meanwhile stays.
            if (::renameat2(AT_FDCWD, QFile::encodeName(staging.path()).constData(), AT_FDCWD,
                            QFile::encodeName(target).constData(), RENAME_NOREPLACE)
                == 0) {
                // After the rename nothing is at the staging path, and the copy must not be
                // removed when staging goes out of scope.
                staging.setAutoRemove(false);
                report.copied << name;
                // Links inside are reported only for configurations actually copied.
                report.links << state.links;
                taken << name;
                continue;
            }
            // A configuration of this name appeared after the check; the staging copy is dropped
            // with staging.
            if (errno == EEXIST) {
                report.present << name;
                continue;
            }
            error = Fault(FaultKind::CreateFailed, target, {QString::fromLocal8Bit(std::strerror(errno))});
        }
        // Each failure carries the configuration's name. Staging is removed as it goes out of
        // scope, so no partial copy remains.
        report.failed << Fault(FaultKind::ConfigurationNotCopied, name).because(*error);
    }
    return report;
}

bool earlierLocationDeclined(const QString &dataFolder, const QString &location)
{
    // A missing or unreadable list means nothing has been declined.
    const Result<QByteArray> r = readRegularFile(declinedFile(dataFolder), 1024 * 1024);
    if (!r)
        return false;
    // Compared in the canonical form rememberDeclinedLocation writes, so another spelling of the
    // same folder still matches.
    const QString wanted = canonicalOrClean(location);
    for (const QByteArray &line : r->split('\n'))
        if (!line.isEmpty() && QFile::decodeName(line) == wanted)
            return true;
    return false;
}

Status rememberDeclinedLocation(const QString &dataFolder, const QString &location)
{
    const QString file = declinedFile(dataFolder);
    const Result<QByteArray> r = readRegularFile(file, 1024 * 1024);
    // A missing file starts an empty list; any other read failure is returned instead of
    // overwriting the file.
    if (!r && !r.missing())
        return r.fault();
    QByteArray data = r ? *r : QByteArray();
    // An unterminated last line is ended first, so the new path does not join it.
    if (!data.isEmpty() && !data.endsWith('\n'))
        data += '\n';
    data += QFile::encodeName(canonicalOrClean(location)) + '\n';
    // Duplicates are not checked, and the whole file is rewritten.
    return saveFileWhole(file, data);
}

} // namespace ru
