#include "core/update/programrunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace ru {

QStringList splitParameterText(QStringView text)
{
    QStringList args;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (QChar c : text) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (inArgument)
                args.append(current);
            current.clear();
            inArgument = false;
        } else {
            current.append(c);
            inArgument = true;
        }
    }
    if (inArgument)
        args.append(current);
    return args;
}

namespace {

void pause(const RunOptions &o)
{
    if (o.keepWindowsPainted && QCoreApplication::instance()) {
        QEventLoop loop;
        QTimer::singleShot(o.pauseMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        ::usleep(static_cast<useconds_t>(o.pauseMs) * 1000);
    }
}

// Keeps the first `head` bytes and the last `tail` bytes of a stream.
class BoundedOutput {
public:
    BoundedOutput(qint64 head, qint64 tail)
        : m_headMax(std::max<qint64>(0, head))
        , m_tailMax(std::max<qint64>(0, tail))
    {
    }
    void append(const char *data, qint64 n)
    {
        const qint64 toHead = std::min(n, m_headMax - m_head.size());
        if (toHead > 0) {
            m_head.append(data, toHead);
            data += toHead;
            n -= toHead;
        }
        if (n <= 0)
            return;
        m_tail.append(data, n);
        // Trim only now and then, so each byte is moved a bounded number of times.
        if (m_tail.size() > 2 * m_tailMax + 4096) {
            const qint64 cut = m_tail.size() - m_tailMax;
            m_tail.remove(0, cut);
            m_dropped += cut;
        }
    }
    QByteArray take(qint64 *dropped)
    {
        if (m_tail.size() > m_tailMax) {
            const qint64 cut = m_tail.size() - m_tailMax;
            m_tail.remove(0, cut);
            m_dropped += cut;
        }
        *dropped = m_dropped;
        QByteArray out = m_head;
        if (m_dropped > 0)
            out += "\n[... " + QByteArray::number(m_dropped) + " bytes left out ...]\n";
        out += m_tail;
        return out;
    }

private:
    qint64 m_headMax, m_tailMax;
    QByteArray m_head, m_tail;
    qint64 m_dropped = 0;
};

// Reads what is waiting in the pipe without blocking; false at end of file.
bool drain(int fd, BoundedOutput *out)
{
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            if (out)
                out->append(buf, n);
            continue;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        return true; // EAGAIN: nothing more for now
    }
}

// A program we stop waiting for still has to be collected when it ends, and
// its output read and dropped meanwhile, or it would stall on a full pipe.
void reapLater(pid_t pid, int fd)
{
    std::thread([pid, fd] {
        bool open = fd >= 0;
        for (;;) {
            if (open) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 200) > 0)
                    open = drain(fd, nullptr);
            }
            const pid_t r = ::waitpid(pid, nullptr, open ? WNOHANG : 0);
            if (r == pid || (r < 0 && errno != EINTR))
                break;
        }
        if (fd >= 0)
            ::close(fd);
    }).detach();
}

QString startError(const QString &program, const QString &reason)
{
    return QStringLiteral("Cannot start %1: %2").arg(program, reason);
}

} // namespace

RunResult runProgramAndWait(const QString &program, const QString &parameter, const RunOptions &options)
{
    return runProgramAndWait(program, splitParameterText(parameter), options);
}

RunResult runProgramAndWait(const QString &program, const QStringList &arguments, const RunOptions &options)
{
    RunResult result;
    const QFileInfo info(program);
    if (!info.exists()) {
        result.error = startError(program, QStringLiteral("no such file"));
        return result;
    }
    if (!info.isFile() || !info.isExecutable()) {
        result.error = startError(program, QStringLiteral("not an executable file"));
        return result;
    }

    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> store;
    store.push_back(path);
    for (const QString &a : arguments)
        store.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &a : store)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // Output goes into one pipe, so the log keeps the order of both streams.
    int pipeFds[2] = {-1, -1};
    if (options.captureOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.error = startError(program, QString::fromLocal8Bit(std::strerror(errno)));
        return result;
    }
    struct PipeGuard {
        int *fds;
        ~PipeGuard()
        {
            for (int i = 0; i < 2; ++i)
                if (fds[i] >= 0)
                    ::close(fds[i]);
        }
    } pipeGuard{pipeFds};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    struct ActionsGuard {
        posix_spawn_file_actions_t *a;
        ~ActionsGuard() { posix_spawn_file_actions_destroy(a); }
    } actionsGuard{&actions};
    if (options.captureOutput) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    }
    const QByteArray workDir = QFile::encodeName(options.workingDirectory);
    if (!workDir.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, workDir.constData());

    // The child starts with default signal handling and nothing blocked,
    // whatever this process has set up for itself.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, path.constData(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        result.error = startError(program, QString::fromLocal8Bit(std::strerror(rc)));
        return result;
    }
    result.pid = pid;

    // Only the child writes now; our copy of the write end must go, or the
    // pipe would never report its end.
    int readFd = pipeFds[0];
    if (options.captureOutput) {
        ::close(pipeFds[1]);
        pipeFds[1] = -1;
        ::fcntl(readFd, F_SETFL, ::fcntl(readFd, F_GETFL) | O_NONBLOCK);
    }
    BoundedOutput output(options.outputHeadBytes, options.outputTailBytes);
    bool pipeOpen = options.captureOutput;

    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (pipeOpen)
            pipeOpen = drain(readFd, &output);
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) {
            // What it wrote before it ended is in the pipe already. Something
            // it started (a server of its own) may hold the pipe open: do not
            // wait for the end of the file.
            if (pipeOpen)
                drain(readFd, &output);
            result.end = RunEnd::Ended;
            if (r == pid && WIFEXITED(status))
                result.exitStatus = WEXITSTATUS(status);
            else if (r == pid && WIFSIGNALED(status))
                result.signal = WTERMSIG(status);
            break;
        }
        if (clock.elapsed() >= options.giveUpMs) {
            const int keep = pipeOpen ? readFd : -1;
            if (pipeOpen)
                pipeFds[0] = -1; // handed to the reaper
            reapLater(pid, keep);
            result.end = RunEnd::GaveUp;
            break;
        }
        pause(options);
    }
    result.elapsedMs = clock.elapsed();
    if (options.captureOutput)
        result.output = output.take(&result.outputDropped);
    return result;
}

} // namespace ru
