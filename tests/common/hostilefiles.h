#pragma once
// Things put in place of a file the program reads or writes (pipes, devices,
// links), a decoy outside the program's folders to prove nothing reached it,
// and a guard that unblocks a reader stuck on a pipe.
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace ru::test {

enum class Hostile {
    Fifo,         // a named pipe: a plain open() for reading waits for a writer
    DevZero,      // a link to /dev/zero: endless
    LinkOutside,  // a link to a file (or, for a folder, a folder) outside
    LinkDangling, // a link to a name outside that does not exist
    LinkDevNull,  // a link to /dev/null
    PlainFile,    // a regular file (where a folder belongs)
};

// Files outside the folders under test, with a fingerprint of all of it.
class Decoy {
public:
    explicit Decoy(const QString &dir)
        : m_dir(dir)
    {
        QDir().mkpath(folder());
        writeBytes(file(), "decoy file, must stay as it is\n");
        writeBytes(folder() + QStringLiteral("/inside.txt"), "decoy folder content\n");
    }
    QString file() const { return m_dir + QStringLiteral("/decoy.bin"); }
    QString folder() const { return m_dir + QStringLiteral("/decoy-folder"); }
    QString absent() const { return m_dir + QStringLiteral("/absent.bin"); }

    // Names, types, link targets and contents of everything below the decoy.
    QByteArray fingerprint() const
    {
        QCryptographicHash h(QCryptographicHash::Sha256);
        QDirIterator it(m_dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        QStringList lines;
        while (it.hasNext()) {
            const QFileInfo fi(it.next());
            QString line = fi.filePath() + u' ';
            if (fi.isSymLink())
                line += QStringLiteral("link ") + fi.symLinkTarget();
            else if (fi.isDir())
                line += QStringLiteral("dir");
            else {
                QFile f(fi.filePath());
                line += f.open(QIODevice::ReadOnly)
                            ? QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex())
                            : QStringLiteral("unreadable");
            }
            lines << line;
        }
        lines.sort();
        h.addData(lines.join(u'\n').toUtf8());
        return h.result().toHex();
    }

private:
    static void writeBytes(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(data);
    }
    QString m_dir;
};

// Puts `kind` at `path` (which must not exist). `decoy` gives the outside
// targets of the links.
inline bool plantHostile(const QString &path, Hostile kind, const Decoy *decoy = nullptr, bool folder = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray p = QFile::encodeName(path);
    switch (kind) {
    case Hostile::Fifo:
        return ::mkfifo(p.constData(), 0666) == 0;
    case Hostile::DevZero:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case Hostile::LinkDevNull:
        return QFile::link(QStringLiteral("/dev/null"), path);
    case Hostile::LinkOutside:
        return decoy && QFile::link(folder ? decoy->folder() : decoy->file(), path);
    case Hostile::LinkDangling:
        return decoy && QFile::link(decoy->absent(), path);
    case Hostile::PlainFile: {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("not a folder") > 0;
    }
    }
    return false;
}

// While it lives: after a second, opens each pipe for writing and closes it
// again, so a reader waiting on one sees an end of file and the test fails
// on its clock instead of hanging. Records whether anybody was waiting.
class FifoGuard {
public:
    explicit FifoGuard(QStringList fifos)
        : m_fifos(std::move(fifos))
    {
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_cv.wait_for(lock, std::chrono::seconds(1), [this] { return m_stop; }))
                return;
            while (!m_stop) {
                for (const QString &f : m_fifos) {
                    const int fd = ::open(QFile::encodeName(f).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0) { // only succeeds while a reader has it open
                        m_readerWaited = true;
                        ::close(fd);
                    }
                }
                m_cv.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stop; });
            }
        });
    }
    ~FifoGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    bool readerWaited() const { return m_readerWaited; }

private:
    QStringList m_fifos;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stop = false;
    std::atomic<bool> m_readerWaited{false};
    std::thread m_thread;
};

} // namespace ru::test
