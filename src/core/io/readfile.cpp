#include "core/io/readfile.h"

#include "core/io/paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ru {

namespace {

Fault systemFault(const QString &path, int error)
{
    return {FaultKind::ReadFailed, path, {QString::fromLocal8Bit(std::strerror(error))}};
}

Fault missing(const QString &path)
{
    return {FaultKind::FileMissing, path};
}

enum class Past { Refuse,
                  Cut };

// Reads at most `maxBytes`; what lies past them is refused or left unread.
Result<QByteArray> readRegular(const QString &path, qint64 maxBytes, Past past)
{
    const QByteArray name = systemName(path);
    if (name.isEmpty())
        return missing(path);
    // A special file is refused without opening it: opening a device can
    // have effects of its own.
    struct stat before {};
    if (::stat(name.constData(), &before) == 0) {
        if (S_ISDIR(before.st_mode))
            return missing(path);
        if (!S_ISREG(before.st_mode))
            return Fault(FaultKind::ReadNotRegular, path);
    }
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer. The type is then checked on the open descriptor, so nothing can
    // be swapped in between the check and the read.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR)
            return missing(path);
        return systemFault(path, e);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return systemFault(path, errno);
    if (S_ISDIR(st.st_mode))
        return missing(path);
    if (!S_ISREG(st.st_mode))
        return Fault(FaultKind::ReadNotRegular, path);
    maxBytes = std::max<qint64>(0, maxBytes);
    if (past == Past::Refuse && st.st_size > maxBytes)
        return Fault(FaultKind::ReadTooLarge, path, {QString::number(maxBytes)});

    // The size may change while we read: read at most one byte past the
    // limit, so a file that grows is still refused rather than read forever.
    const qint64 readLimit = past == Past::Refuse ? maxBytes + 1 : maxBytes;
    QByteArray data;
    // One byte more than the size: the read that finds the end then needs
    // no larger buffer.
    data.resize(qsizetype(std::min<qint64>(std::max<qint64>(st.st_size, 0), readLimit - 1) + 1));
    qsizetype have = 0;
    for (;;) {
        if (have == data.size()) {
            if (have >= readLimit)
                break;
            data.resize(qsizetype(std::min<qint64>(readLimit, have + 4096)));
        }
        const ssize_t n = ::read(fd, data.data() + have, size_t(data.size() - have));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return systemFault(path, errno);
        }
        if (n == 0)
            break;
        have += n;
    }
    if (have > maxBytes)
        return Fault(FaultKind::ReadTooLarge, path, {QString::number(maxBytes)});
    data.truncate(have);
    return data;
}

} // namespace

Result<QByteArray> readRegularFile(const QString &path, qint64 maxBytes)
{
    return readRegular(path, maxBytes, Past::Refuse);
}

Result<QByteArray> readRegularFileHead(const QString &path, qint64 bytes)
{
    return readRegular(path, bytes, Past::Cut);
}

} // namespace ru
