#include "core/configuration/manage.h"

#include "core/configuration/configurationfolder.h"
#include "core/configuration/list.h"

#include "core/io/paths.h"
#include "core/io/readfile.h"
#include "core/io/savefile.h"
#include "core/lang/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ru {

namespace {

QString reservedStem(const QString &name)
{
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList reserved = [] {
        QStringList r{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (int i = 1; i <= 9; ++i)
            r << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        return r;
    }();
    return reserved.contains(stem) ? stem : QString();
}

// Never replaces an entry of the new name, even an empty folder, which a
// plain rename would.
QString renameWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return QString::fromLocal8Bit(std::strerror(errno));
    // A file system without the flag: checked, then renamed.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return QString::fromLocal8Bit(std::strerror(EEXIST));
    if (std::rename(a.constData(), b.constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

// The permission bits of `source` (without set-id bits) on `target`: a
// private file stays private in the copy. The copy is built in a folder
// only the user can enter, so nothing is readable before its mode is set.
void keepMode(const QString &target, const QString &source)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(source).constData(), &st) == 0)
        ::chmod(QFile::encodeName(target).constData(), st.st_mode & 0777);
}

Status copyTree(const QString &from, const QString &to, bool top)
{
    for (const QFileInfo &e : folderEntries(from)) {
        const QString target = joinPath(to, e.fileName());
        if (e.isSymLink())
            return Fault(FaultKind::CopyIsLink, e.filePath());
        if (e.isDir()) {
            if (!QDir().mkdir(target))
                return Fault(FaultKind::CopyCreateFolder, target);
            if (Status s = copyTree(e.filePath(), target, false); !s)
                return s;
            keepMode(target, e.filePath());
            continue;
        }
        if (!e.isFile())
            return Fault(FaultKind::CopyNotRegular, e.filePath());
        // The record of another device's update does not belong to the copy.
        if (!top && e.fileName() == ConfigurationFolder::kUpdateLogName
            && QFileInfo(from).fileName() == ConfigurationFolder::kBinName)
            continue;
        const Result<QByteArray> r = readRegularFile(e.filePath());
        if (r.missing())
            return Fault(FaultKind::CopyCannotRead, e.filePath());
        if (!r)
            return r.fault();
        if (Status s = saveFileWhole(target, *r); !s)
            return s;
        keepMode(target, e.filePath());
    }
    return {};
}

// A folder held open, so what was checked is what is used.
struct OpenFolder {
    int fd = -1;
    OpenFolder() = default;
    OpenFolder(OpenFolder &&o) noexcept : fd(std::exchange(o.fd, -1)) {}
    OpenFolder &operator=(OpenFolder &&o) noexcept
    {
        std::swap(fd, o.fd);
        return *this;
    }
    ~OpenFolder()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

struct TrashFolder {
    QString path;
    OpenFolder files, info;
};

// Opens (making it when missing) the folder `name` inside `parent` and
// checks that it is a real folder of this user's on device `dev`: a link,
// a file, another user's folder or another file system would take the
// configuration where the user never meant it to go.
Result<OpenFolder> ownFolderAt(int parent, const QString &path, const QString &folder, dev_t dev)
{
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    OpenFolder f;
    for (int attempt = 0; attempt < 2 && f.fd < 0; ++attempt) {
        f.fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (f.fd >= 0)
            break;
        const int error = errno;
        struct stat st {};
        if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode))
                return Fault(FaultKind::TrashIsLink, folder, {path});
            if (!S_ISDIR(st.st_mode))
                return Fault(FaultKind::TrashNotFolder, folder, {path});
            return Fault(FaultKind::TrashCannotCreate, folder, {path, QString::fromLocal8Bit(std::strerror(error))});
        }
        if (error != ENOENT || attempt > 0)
            return Fault(FaultKind::TrashCannotCreate, folder, {path, QString::fromLocal8Bit(std::strerror(error))});
        if (::mkdirat(parent, name.constData(), 0700) != 0 && errno != EEXIST)
            return Fault(FaultKind::TrashCannotCreate, folder, {path, QString::fromLocal8Bit(std::strerror(errno))});
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0)
        return Fault(FaultKind::TrashCannotCreate, folder, {path, QString::fromLocal8Bit(std::strerror(errno))});
    if (st.st_uid != ::geteuid())
        return Fault(FaultKind::TrashNotOwn, folder, {path});
    if (st.st_dev != dev)
        return Fault(FaultKind::TrashOtherFileSystem, folder, {path});
    return f;
}

// The topmost folder above `path` on the same file system.
QString mountTop(const QString &path, dev_t dev)
{
    QString top = path;
    for (;;) {
        const QString up = QFileInfo(top).absolutePath();
        struct stat st {};
        if (up == top || ::stat(QFile::encodeName(up).constData(), &st) != 0 || st.st_dev != dev)
            return top;
        top = up;
    }
}

// The trash for a folder on device `dev`, as desktops keep it: the user's
// own in the data folder when that is on the same file system, else
// ".Trash-UID" at the top of the folder's file system. Either must be a
// real folder of the user's own, with its "files" and "info".
Result<TrashFolder> openTrashFor(const QString &folder, dev_t dev)
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    const QString dataHome = QDir::isAbsolutePath(xdg) ? QDir::cleanPath(xdg) : QDir::homePath() + QStringLiteral("/.local/share");
    struct stat home {};
    QString trash;
    if (::stat(QFile::encodeName(dataHome).constData(), &home) == 0 && home.st_dev == dev)
        trash = dataHome + QStringLiteral("/Trash");
    else
        trash = joinPath(mountTop(folder, dev), QStringLiteral(".Trash-%1").arg(::geteuid()));

    OpenFolder parent;
    parent.fd = ::open(QFile::encodeName(QFileInfo(trash).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent.fd < 0)
        return Fault(FaultKind::TrashCannotCreate, folder, {trash, QString::fromLocal8Bit(std::strerror(errno))});
    Result<OpenFolder> top = ownFolderAt(parent.fd, trash, folder, dev);
    if (!top)
        return top.fault();
    TrashFolder t;
    t.path = trash;
    Result<OpenFolder> files = ownFolderAt(top->fd, trash + QStringLiteral("/files"), folder, dev);
    if (!files)
        return files.fault();
    Result<OpenFolder> info = ownFolderAt(top->fd, trash + QStringLiteral("/info"), folder, dev);
    if (!info)
        return info.fault();
    t.files = std::move(*files);
    t.info = std::move(*info);
    return t;
}

} // namespace

NameVerdict checkConfigurationName(const QString &projectsDir, const QString &name, const QString &renaming)
{
    NameVerdict v;
    if (name.isEmpty()) {
        v.message = Text::NameEmpty;
        return v;
    }
    v.message = Text::NameRefused;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 32 || u == 127) {
            v.reason = Text::NameControlCharacter;
            return v;
        }
        if (QStringView(u"<>:\"/\\|?*").contains(c)) {
            v.reason = Text::NameBadCharacter;
            v.argument = QStringLiteral("\"%1\"").arg(c);
            return v;
        }
    }
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))) {
        v.reason = Text::NameBadEnd;
        return v;
    }
    if (const QString stem = reservedStem(name); !stem.isEmpty()) {
        v.reason = Text::NameReserved;
        v.argument = stem;
        return v;
    }
    // A folder name holds at most 255 bytes on the usual file systems.
    if (QFile::encodeName(name).size() > 255 || name.size() > 255) {
        v.reason = Text::NameTooLong;
        return v;
    }
    for (const QFileInfo &e : folderEntries(projectsDir)) {
        if (e.fileName() == renaming)
            continue;
        if (e.fileName().compare(name, Qt::CaseInsensitive) == 0) {
            v.message = e.isDir() ? Text::NameExists : Text::NameRefused;
            v.reason = Text::NameUsed;
            v.argument = e.fileName();
            return v;
        }
    }
    return {};
}

QDateTime lastChangeOf(const QString &folder)
{
    QDateTime newest;
    const QString bin = ConfigurationFolder(folder).bin();
    for (const QString &dir : {folder, bin}) {
        for (const QFileInfo &e : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QDateTime t = e.lastModified();
            if (!newest.isValid() || t > newest)
                newest = t;
        }
    }
    if (!newest.isValid())
        newest = QFileInfo(folder).lastModified();
    return newest;
}

ManageResult duplicateConfiguration(const QString &projectsDir, const QString &from, const QString &to)
{
    ManageResult r;
    r.verdict = checkConfigurationName(projectsDir, to);
    if (!r.verdict.ok())
        return r;
    const QString source = joinPath(projectsDir, from);
    if (QFileInfo(source).isSymLink() || !QFileInfo(source).isDir()) {
        r.fault = Fault(FaultKind::NotConfigurationFolder, source);
        return r;
    }
    // Built aside and renamed into place: a failed copy leaves nothing of
    // the new name.
    QTemporaryDir building(joinPath(projectsDir, QString(kDuplicateStaging) + QStringLiteral("XXXXXX")));
    if (!building.isValid()) {
        r.fault = Fault(FaultKind::CreateFolderIn, projectsDir, {building.errorString()});
        return r;
    }
    if (Status s = copyTree(source, building.path(), true); !s) {
        r.fault = s.fault();
        return r;
    }
    keepMode(building.path(), source);
    if (QString error = renameWithoutReplacing(building.path(), joinPath(projectsDir, to)); !error.isEmpty()) {
        r.fault = Fault(FaultKind::CreateFailed, joinPath(projectsDir, to), {error});
        return r;
    }
    building.setAutoRemove(false);
    return r;
}

ManageResult renameConfiguration(const QString &projectsDir, const QString &from, const QString &to)
{
    ManageResult r;
    if (from == to)
        return r;
    r.verdict = checkConfigurationName(projectsDir, to, from);
    if (!r.verdict.ok())
        return r;
    const QString source = joinPath(projectsDir, from);
    if (QString error = renameWithoutReplacing(source, joinPath(projectsDir, to)); !error.isEmpty())
        r.fault = Fault(FaultKind::ConfigurationRename, source, {error});
    return r;
}

ManageResult trashConfiguration(const QString &projectsDir, const QString &name)
{
    ManageResult r;
    const QString folder = joinPath(projectsDir, name);
    const QFileInfo info(folder);
    if (name.isEmpty() || info.isSymLink() || !info.isDir()) {
        r.fault = Fault(FaultKind::NotConfigurationFolder, folder);
        return r;
    }
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    struct stat st {};
    if (::lstat(QFile::encodeName(absolute).constData(), &st) != 0) {
        r.fault = Fault(FaultKind::NotConfigurationFolder, folder);
        return r;
    }
    Result<TrashFolder> trash = openTrashFor(absolute, st.st_dev);
    if (!trash) {
        r.fault = trash.fault();
        return r;
    }
    // The trash's own record of where the folder came from, written first
    // so a desktop can restore it; a name taken in the trash gets a number.
    const QString base = QFileInfo(absolute).fileName();
    const QByteArray record = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(absolute, "/")
                              + "\nDeletionDate="
                              + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1()
                              + "\n";
    for (int n = 1; n <= 1000; ++n) {
        const QString entry = n == 1 ? base : QStringLiteral("%1.%2").arg(base).arg(n);
        const QByteArray entryName = QFile::encodeName(entry);
        const QByteArray infoName = entryName + ".trashinfo";
        struct stat taken {};
        if (::fstatat(trash->info.fd, infoName.constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0
            || ::fstatat(trash->files.fd, entryName.constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        const QString infoPath = joinPath(trash->path, QStringLiteral("info/") + entry + QStringLiteral(".trashinfo"));
        if (Status saved = saveFileWhole(infoPath, record); !saved) {
            r.fault = Fault(FaultKind::TrashMoveFailed, folder, {trash->path}).because(saved.fault());
            return r;
        }
        if (::renameat2(AT_FDCWD, QFile::encodeName(absolute).constData(), trash->files.fd, entryName.constData(),
                        RENAME_NOREPLACE)
            == 0)
            return r;
        const int error = errno;
        ::unlinkat(trash->info.fd, infoName.constData(), 0);
        if (error == EEXIST)
            continue;
        r.fault = Fault(error == EXDEV ? FaultKind::TrashOtherFileSystem : FaultKind::TrashMoveFailed, folder,
                        {trash->path, QString::fromLocal8Bit(std::strerror(error))});
        return r;
    }
    r.fault = Fault(FaultKind::TrashMoveFailed, folder, {trash->path, QString::fromLocal8Bit(std::strerror(EEXIST))});
    return r;
}

} // namespace ru
