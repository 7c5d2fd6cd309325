#include "core/io/readfile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ru {

namespace {

ReadResult refused(const QString &path, const QString &reason)
{
    ReadResult r;
    r.exists = true;
    r.error = QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), reason);
    return r;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

ReadResult tooLarge(const QString &path, qint64 maxBytes)
{
    ReadResult r = refused(path, QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
    r.tooLarge = true;
    return r;
}

enum class Past { Refuse, Cut };

// Reads at most `maxBytes`; what lies past them is refused or left unread.
ReadResult readRegular(const QString &path, qint64 maxBytes, Past past)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return {};
    // A special file is refused without opening it: opening a device can
    // have effects of its own.
    struct stat before {};
    if (::stat(name.constData(), &before) == 0) {
        if (S_ISDIR(before.st_mode))
            return {};
        if (!S_ISREG(before.st_mode))
            return refused(path, QStringLiteral("it is not a regular file"));
    }
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer. The type is then checked on the open descriptor, so nothing can
    // be swapped in between the check and the read.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR)
            return {};
        return refused(path, systemReason(e));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return refused(path, systemReason(errno));
    if (S_ISDIR(st.st_mode))
        return {};
    if (!S_ISREG(st.st_mode))
        return refused(path, QStringLiteral("it is not a regular file"));
    maxBytes = std::max<qint64>(0, maxBytes);
    if (past == Past::Refuse && st.st_size > maxBytes)
        return tooLarge(path, maxBytes);

    // The size may change while we read: read at most one byte past the
    // limit, so a file that grows is still refused rather than read forever.
    const qint64 readLimit = past == Past::Refuse ? maxBytes + 1 : maxBytes;
    ReadResult r;
    r.exists = true;
    r.data.resize(qsizetype(std::min<qint64>(st.st_size, readLimit)));
    qsizetype have = 0;
    for (;;) {
        if (have == r.data.size()) {
            if (have >= readLimit)
                break;
            r.data.resize(qsizetype(std::min<qint64>(readLimit, have + 4096)));
        }
        const ssize_t n = ::read(fd, r.data.data() + have, size_t(r.data.size() - have));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return refused(path, systemReason(errno));
        }
        if (n == 0)
            break;
        have += n;
    }
    if (have > maxBytes)
        return tooLarge(path, maxBytes);
    r.data.truncate(have);
    r.ok = true;
    return r;
}

} // namespace

ReadResult readRegularFile(const QString &path, qint64 maxBytes)
{
    return readRegular(path, maxBytes, Past::Refuse);
}

ReadResult readRegularFileHead(const QString &path, qint64 bytes)
{
    return readRegular(path, bytes, Past::Cut);
}

} // namespace ru
