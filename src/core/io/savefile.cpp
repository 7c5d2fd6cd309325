#include "core/io/savefile.h"

#include "core/io/readfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <optional>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ru {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

Fault failure(const QString &path, int error)
{
    return {FaultKind::WriteFailed, path, {systemReason(error)}};
}

QString joined(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator()))
        return folder + name;
    return folder + QDir::separator() + name;
}

class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    Fd(Fd &&o) noexcept
        : m_fd(o.m_fd) { o.m_fd = -1; }
    ~Fd() { reset(); }
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closes and reports what close() said (a late write error on some file
    // systems).
    int close()
    {
        const int r = ::close(m_fd);
        m_fd = -1;
        return r < 0 && errno != EINTR ? errno : 0;
    }

private:
    int m_fd;
};

int openFolder(const QByteArray &name)
{
    int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder we may enter but not list still takes files; it only cannot be
    // synced.
    if (fd < 0 && errno == EACCES)
        fd = ::open(name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

void syncFolder(int dirFd)
{
    // Makes the renames durable. Some file systems refuse to sync a folder
    // (EINVAL) and an O_PATH descriptor cannot (EBADF): the files themselves
    // are synced already, so this is best effort.
    ::fsync(dirFd);
}

// Why `name` inside dirFd may not be replaced, or nothing.
// `existing` receives its status when it exists.
std::optional<Fault> refusalOf(const QString &path, int dirFd, const QByteArray &name, struct stat *existing, bool *exists)
{
    *exists = false;
    if (::fstatat(dirFd, name.constData(), existing, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return {};
        return failure(path, errno);
    }
    *exists = true;
    if (S_ISLNK(existing->st_mode))
        return Fault(FaultKind::WriteIsLink, path);
    if (S_ISDIR(existing->st_mode))
        return Fault(FaultKind::WriteFolderInWay, path);
    if (!S_ISREG(existing->st_mode))
        return Fault(FaultKind::WriteNotRegular, path);
    // Kept from the former writer: a file marked read-only is not replaced.
    // The mark is the mode's write bits; asking for access would not do,
    // since root is granted it whatever the mode says.
    const uid_t self = ::geteuid();
    const mode_t writeBit = existing->st_uid == self ? S_IWUSR : S_IWUSR | S_IWGRP | S_IWOTH;
    if ((existing->st_mode & writeBit) == 0)
        return Fault(FaultKind::WriteReadOnly, path);
    if (::faccessat(dirFd, name.constData(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
        return failure(path, EACCES);
    return {};
}

// The folder, opened; or the reason why not.
struct OpenedFolder {
    Fd fd;
    Fault error;
};

OpenedFolder openTargetFolder(const QString &folder, const QString &firstPath, SaveFolder mode)
{
    OpenedFolder r;
    if (mode == SaveFolder::AsGiven) {
        r.fd.reset(openFolder(QFile::encodeName(folder)));
        if (!r.fd) {
            const int e = errno;
            if (e == ENOENT)
                r.error = Fault(FaultKind::WriteFolderMissing, firstPath, {native(folder)});
            else if (e == ENOTDIR)
                r.error = Fault(FaultKind::WriteNotFolder, firstPath, {native(folder)});
            else
                r.error = failure(firstPath, e);
        }
        return r;
    }

    // Own folder: the parent is followed, the folder itself never.
    const QFileInfo info(folder);
    const QString parent = info.path();
    const QByteArray own = QFile::encodeName(info.fileName());
    if (own.isEmpty() || own == "." || own == "..") {
        r.error = Fault(FaultKind::WriteBadFolderName, firstPath, {native(folder)});
        return r;
    }
    Fd parentFd(openFolder(QFile::encodeName(parent)));
    if (!parentFd) {
        const int e = errno;
        if (e == ENOENT)
            r.error = Fault(FaultKind::WriteFolderMissing, firstPath, {native(parent)});
        else
            r.error = failure(firstPath, e);
        return r;
    }
    const auto notAFolder = [&](mode_t m) {
        const FaultKind kind = S_ISLNK(m)   ? FaultKind::WriteFolderIsLink
                               : S_ISREG(m) ? FaultKind::WriteFolderIsFile
                                            : FaultKind::WriteNotFolder;
        return Fault(kind, firstPath, {native(folder)});
    };
    struct stat st {};
    if (::fstatat(parentFd.get(), own.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            r.error = failure(firstPath, errno);
            return r;
        }
        // mkdir never follows a link of that name: it fails with EEXIST.
        if (::mkdirat(parentFd.get(), own.constData(), 0777) != 0 && errno != EEXIST) {
            r.error = Fault(FaultKind::WriteCreateFolder, firstPath, {native(folder), systemReason(errno)});
            return r;
        }
        syncFolder(parentFd.get());
    } else if (!S_ISDIR(st.st_mode)) {
        r.error = notAFolder(st.st_mode);
        return r;
    }
    r.fd.reset(::openat(parentFd.get(), own.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!r.fd) {
        const int e = errno;
        // Swapped since the look above: say what is there now.
        if ((e == ELOOP || e == ENOTDIR)
            && ::fstatat(parentFd.get(), own.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
            r.error = notAFolder(st.st_mode);
        else
            r.error = failure(firstPath, e);
    }
    return r;
}

// A temporary beside the target, created afresh (never an existing entry).
struct Temporary {
    QByteArray name;
    Fd fd;
};

int createTemporary(int dirFd, const QByteArray &target, Temporary *t)
{
    // Hidden, and short enough for any name the target may have.
    const QByteArray stem = "." + target.left(200) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        t->name = stem + QByteArray::number(QRandomGenerator::system()->generate64() & 0xFFFFFFFFFFull, 36);
        t->fd.reset(::openat(dirFd, t->name.constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (t->fd)
            return 0;
        if (errno != EEXIST) {
            const int e = errno;
            t->name.clear(); // not ours: never to be removed
            return e;
        }
    }
    t->name.clear();
    return EEXIST;
}

int writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        p += n;
        left -= n;
    }
    return 0;
}

// `shown`: each file's path as the messages name it.
Status saveSet(const QString &folder, const QList<FileContent> &files, SaveFolder mode,
               const QStringList &shown)
{
    if (files.isEmpty())
        return {};
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString &name = files.at(i).name;
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
            || name == QLatin1String(".."))
            return Fault(FaultKind::WriteBadName, shown.at(i));
        // What the program writes it must be able to read back.
        if (files.at(i).data.size() > kMaxReadBytes)
            return Fault(FaultKind::WriteTooLarge, shown.at(i),
                         {QString::number(files.at(i).data.size()), QString::number(kMaxReadBytes)});
    }
    OpenedFolder dir = openTargetFolder(folder, shown.first(), mode);
    if (!dir.fd)
        return dir.error;
    const int dirFd = dir.fd.get();

    std::vector<Temporary> temps(size_t(files.size()));
    const auto dropTemporaries = [&](size_t from) {
        for (size_t i = from; i < temps.size(); ++i) {
            temps[i].fd.reset();
            if (!temps[i].name.isEmpty())
                ::unlinkat(dirFd, temps[i].name.constData(), 0);
            temps[i].name.clear();
        }
    };

    // Prepare: every new content complete and on disk, nothing replaced yet.
    for (size_t i = 0; i < temps.size(); ++i) {
        const FileContent &f = files.at(qsizetype(i));
        const QString &path = shown.at(qsizetype(i));
        const QByteArray name = QFile::encodeName(f.name);
        struct stat existing {};
        bool exists = false;
        if (std::optional<Fault> refusal = refusalOf(path, dirFd, name, &existing, &exists)) {
            dropTemporaries(0);
            return *std::move(refusal);
        }
        Temporary &t = temps[i];
        int e = createTemporary(dirFd, name, &t);
        if (e == 0 && exists) {
            // The replacement keeps the permissions of the file it replaces,
            // and its owner when we may give it away (root only).
            [[maybe_unused]] const int owned = ::fchown(t.fd.get(), existing.st_uid, existing.st_gid);
            if (::fchmod(t.fd.get(), existing.st_mode & 0777) != 0)
                e = errno;
        }
        if (e == 0)
            e = writeAll(t.fd.get(), f.data);
        // The content reaches the disk before the name points at it, so a
        // crash cannot leave an empty or partial file under the real name.
        if (e == 0 && ::fsync(t.fd.get()) != 0)
            e = errno;
        if (e == 0)
            e = t.fd.close();
        if (e != 0) {
            dropTemporaries(0);
            return failure(path, e);
        }
    }

    // Commit: rename replaces the entry itself, so even a link put in place
    // since the look above is replaced, never followed.
    QStringList done;
    for (size_t i = 0; i < temps.size(); ++i) {
        const FileContent &f = files.at(qsizetype(i));
        if (::renameat(dirFd, temps[i].name.constData(), dirFd, QFile::encodeName(f.name).constData()) != 0) {
            const int e = errno;
            dropTemporaries(i);
            syncFolder(dirFd);
            if (!done.isEmpty())
                return Fault(FaultKind::WritePartlyReplaced, shown.at(qsizetype(i)),
                             {systemReason(e), done.join(QStringLiteral(", "))});
            return failure(shown.at(qsizetype(i)), e);
        }
        temps[i].name.clear();
        done << f.name;
    }
    syncFolder(dirFd);
    return {};
}

} // namespace

Status saveFileWhole(const QString &path, const QByteArray &data)
{
    const QFileInfo info(path);
    if (info.fileName().isEmpty())
        return Fault(FaultKind::WriteNoFileName, path);
    return saveSet(info.path(), {{info.fileName(), data}}, SaveFolder::AsGiven, {path});
}

Status saveFilesWhole(const QString &folder, const QList<FileContent> &files, SaveFolder mode)
{
    QStringList shown;
    for (const FileContent &f : files)
        shown << joined(folder, f.name);
    return saveSet(folder, files, mode, shown);
}

} // namespace ru
