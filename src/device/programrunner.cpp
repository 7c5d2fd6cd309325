#include "device/programrunner.h"
#include "device/processtree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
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

OutputLines::OutputLines(qsizetype maxLineBytes, qsizetype keepLines)
    : m_max(std::max<qsizetype>(1, maxLineBytes))
    , m_keep(std::max<qsizetype>(1, keepLines))
{
}

void OutputLines::endLine(bool byReturn)
{
    if (m_cut)
        m_current += "\xE2\x80\xA6"; // …
    if (m_lastWasProgress && !m_done.isEmpty()) {
        // The progress line it redraws is not taken yet: it takes its place
        // (and its buffer), so a counter drawn a million times costs nothing.
        m_done.last().text.swap(m_current);
    } else {
        Line line;
        line.text.swap(m_current);
        line.redraws = m_lastWasProgress;
        m_done.append(std::move(line));
        if (m_done.size() > 2 * m_keep) {
            const qsizetype cut = m_done.size() - m_keep;
            m_done.remove(0, cut);
            m_dropped += cut;
        }
    }
    m_current.truncate(0);
    m_cut = false;
    m_lastWasProgress = byReturn;
}

void OutputLines::append(QByteArrayView data)
{
    const char *p = data.data();
    const char *const end = p + data.size();
    while (p < end) {
        if (m_afterReturn) {
            m_afterReturn = false;
            if (*p == '\n') {
                endLine(false);
                ++p;
                continue;
            }
            endLine(true);
        }
        // Up to the next line end in one piece: a line of megabytes is
        // looked at once, and only its first maxLineBytes are kept.
        const char *stop = p;
        while (stop < end && *stop != '\n' && *stop != '\r')
            ++stop;
        const qsizetype room = m_max - m_current.size();
        const qsizetype n = stop - p;
        if (n > 0 && !m_cut) {
            if (n <= room) {
                m_current.append(p, n);
            } else {
                if (room > 0)
                    m_current.append(p, room);
                m_cut = true;
                // Not in the middle of a character.
                qsizetype i = m_current.size() - 1;
                while (i > 0 && (uchar(m_current[i]) & 0xC0) == 0x80)
                    --i;
                const uchar lead = uchar(m_current.isEmpty() ? 0 : m_current[i]);
                const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
                if (m_current.size() - i < length)
                    m_current.truncate(i);
            }
        }
        p = stop;
        if (p == end)
            break;
        if (*p == '\n')
            endLine(false);
        else
            m_afterReturn = true; // "\r\n" or a progress line: the next byte tells
        ++p;
    }
}

QList<OutputLines::Line> OutputLines::take(qint64 *dropped)
{
    if (m_done.size() > m_keep) {
        const qsizetype cut = m_done.size() - m_keep;
        m_done.remove(0, cut);
        m_dropped += cut;
    }
    if (dropped)
        *dropped = m_dropped;
    m_dropped = 0;
    QList<Line> out;
    out.swap(m_done);
    return out;
}

QByteArray OutputLines::unfinished() const
{
    return m_cut ? m_current + "\xE2\x80\xA6" : m_current;
}

void OutputLines::finish()
{
    if (m_afterReturn || !m_current.isEmpty() || m_cut)
        endLine(false);
    m_afterReturn = false;
}

QStringList OutputLines::lastLines(const QByteArray &output, int count, qsizetype maxLineBytes)
{
    OutputLines split(maxLineBytes, std::max(1, count) * 4);
    split.append(output);
    split.finish();
    QStringList lines;
    for (const Line &l : split.take()) {
        const QString text = QString::fromLocal8Bit(l.text).trimmed();
        // A progress line shows only its last state.
        if (l.redraws && !lines.isEmpty())
            lines.removeLast();
        // Kept as an empty place while it may be redrawn.
        lines.append(text);
    }
    lines.removeIf([](const QString &l) { return l.isEmpty(); });
    return lines.mid(std::max<qsizetype>(0, lines.size() - count));
}

namespace {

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

int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
        return int(fd);
    }
#else
    Q_UNUSED(pid);
#endif
    return -1; // an older kernel: the wait looks at the process now and then
}

// A program we stop waiting for still has to be collected when it ends, and
// its output read and dropped meanwhile, or it would stall on a full pipe.
void reapLater(pid_t pid, int fd)
{
    std::thread([pid, fd] {
        bool open = fd >= 0;
        char buf[16384];
        for (;;) {
            if (open) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 200) > 0) {
                    for (;;) {
                        const ssize_t n = ::read(fd, buf, sizeof buf);
                        if (n > 0)
                            continue;
                        if (n < 0 && errno == EINTR)
                            continue;
                        open = n != 0;
                        break;
                    }
                }
            }
            const pid_t r = ::waitpid(pid, nullptr, open ? WNOHANG : 0);
            if (r == pid || (r < 0 && errno != EINTR))
                break;
        }
        if (fd >= 0)
            ::close(fd);
    }).detach();
}

Fault startError(const QString &program, int error)
{
    return Fault(FaultKind::StartFailed, program, {QString::fromLocal8Bit(std::strerror(error))});
}

// One started program and everything the wait knows about it. Both ways of
// waiting (plain poll, event loop) drive it through step().
class Wait {
public:
    Wait(pid_t pid, int readFd, const RunOptions &o, RunTree tree)
        : m_o(o)
        , m_tree(std::move(tree))
        , m_pid(pid)
        , m_readFd(readFd)
        , m_pidFd(openPidFd(pid))
        , m_out(o.outputHeadBytes, o.outputTailBytes)
        , m_side(std::min<qint64>(o.outputHeadBytes, 16 * 1024), std::min<qint64>(o.outputTailBytes, 48 * 1024))
    {
        m_clock.start();
    }
    ~Wait()
    {
        if (m_pidFd >= 0)
            ::close(m_pidFd);
        if (m_readFd >= 0)
            ::close(m_readFd);
    }

    bool done() const { return m_done; }
    int readFd() const { return m_readFd; }
    int pidFd() const { return m_pidFd; }
    int stopFd() const { return m_o.control && !m_stopping ? m_o.control->wakeFd() : -1; }

    // Takes what the pipe holds, looks at the process, acts on a stop
    // request and the clocks. Returns how long the wait may sleep, -1 for
    // as long as it likes.
    int step()
    {
        if (m_done)
            return -1;
        if (m_readFd >= 0 && !drain())
            closeRead();
        if (processEnded()) {
            finish(m_stopping ? m_stopEnd : RunEnd::Ended);
            return -1;
        }
        const qint64 now = m_clock.elapsed();
        // A stop and the time limit end the same way: the program and
        // everything it started, also what left its process group.
        if (!m_stopping && m_o.control && m_o.control->stopRequested())
            startStopping(RunEnd::Stopped, now);
        else if (!m_stopping && now >= m_o.giveUpMs)
            startStopping(RunEnd::GaveUp, now);
        qint64 next;
        if (m_stopping) {
            if (!m_killed && now >= m_killAt) {
                ::kill(-m_pid, SIGKILL);
                m_tree.signalAll(SIGKILL);
                m_killed = true;
                m_killAt = now + 10000; // a process stuck in the kernel: stop waiting
            } else if (m_killed && now >= m_killAt) {
                abandon(m_stopEnd);
                return -1;
            }
            next = m_killAt - now;
        } else {
            next = m_o.giveUpMs - now;
        }
        if (m_pidFd < 0)
            next = std::min<qint64>(next, 20);
        return int(std::clamp<qint64>(next, 0, INT_MAX));
    }

    RunResult take()
    {
        RunResult r = std::move(m_result);
        r.pid = m_pid;
        r.tree = m_tree;
        r.elapsedMs = m_clock.elapsed();
        if (m_o.captureOutput) {
            r.output = m_out.take(&r.outputDropped);
            r.sideOutput = m_side.take(&r.sideDropped);
        }
        return r;
    }

private:
    void startStopping(RunEnd end, qint64 now)
    {
        m_stopping = true;
        m_stopEnd = end;
        m_tree.signalAll(SIGTERM);
        m_killAt = now + std::max(0, m_o.control ? m_o.control->graceMs : kDefaultGraceMs);
    }

    // Reads what is waiting without blocking, for at most `budgetMs` (a
    // program writing as fast as it can would otherwise hold the wait, and
    // the windows with it, for as long as it writes); what is left stays in
    // the pipe for the next step. False at the end of the file.
    bool drain(qint64 budgetMs = kSliceMs)
    {
        char buf[65536];
        QElapsedTimer slice;
        slice.start();
        for (int reads = 0;; ++reads) {
            if (reads > 0 && reads % 8 == 0 && slice.elapsed() >= budgetMs)
                return true;
            const ssize_t n = ::read(m_readFd, buf, sizeof buf);
            if (n > 0) {
                feed(buf, n);
                continue;
            }
            if (n == 0)
                return false;
            if (errno == EINTR)
                continue;
            return true; // EAGAIN: nothing more for now
        }
    }

    void feed(const char *data, qint64 n)
    {
        if (!m_o.isSideLine) {
            m_out.append(data, n);
            if (m_o.onOutput)
                m_o.onOutput(QByteArray(data, n));
            return;
        }
        m_pending.append(data, n);
        QByteArray mine;
        qsizetype from = 0;
        for (;;) {
            const qsizetype nl = m_pending.indexOf('\n', from);
            if (nl < 0)
                break;
            route(QByteArrayView(m_pending).sliced(from, nl + 1 - from), mine);
            from = nl + 1;
        }
        m_pending.remove(0, from);
        // A line without end that keeps growing is passed on in pieces.
        if (m_pending.size() > 65536) {
            route(m_pending, mine);
            m_pending.clear();
        }
        if (!mine.isEmpty() && m_o.onOutput)
            m_o.onOutput(mine);
    }

    void route(QByteArrayView line, QByteArray &mine)
    {
        QByteArrayView bare = line;
        while (!bare.isEmpty() && (bare.back() == '\n' || bare.back() == '\r'))
            bare.chop(1);
        if (m_o.isSideLine(bare)) {
            m_side.append(line.data(), line.size());
        } else {
            m_out.append(line.data(), line.size());
            mine.append(line.data(), line.size());
        }
    }

    void flushPending()
    {
        if (m_pending.isEmpty())
            return;
        QByteArray mine;
        route(m_pending, mine);
        m_pending.clear();
        if (!mine.isEmpty() && m_o.onOutput)
            m_o.onOutput(mine);
    }

    void closeRead()
    {
        ::close(m_readFd);
        m_readFd = -1;
    }

    bool processEnded()
    {
        siginfo_t info{};
        // WNOWAIT: the zombie keeps the process group alive until the rest
        // of it has been dealt with.
        for (;;) {
            const int rc = ::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT);
            if (rc == 0)
                return info.si_pid == m_pid;
            if (errno != EINTR)
                return true; // not our child any more: nothing to wait for
        }
    }

    void finish(RunEnd end)
    {
        // What it wrote before it ended is in the pipe already. Something it
        // started (a server of its own) may hold the pipe open: do not wait
        // for the end of the file, and take no more than a pipe's worth
        // from one that keeps writing.
        if (m_readFd >= 0 && !drain(kSliceMs * 5))
            closeRead();
        flushPending();
        if (end == RunEnd::Stopped || end == RunEnd::GaveUp) {
            // Whatever it started goes with it; what ignores SIGTERM gets
            // a short grace only, the program itself has had its own.
            ::kill(-m_pid, SIGKILL);
            m_tree.endAll(m_killed ? 0 : 500);
        } else {
            // Noted now, so what it left running is collected once it ends,
            // at the latest when the caller ends the leftovers.
            m_tree.anyLeft();
        }
        int status = 0;
        pid_t r;
        do
            r = ::waitpid(m_pid, &status, 0);
        while (r < 0 && errno == EINTR);
        m_result.end = end;
        if (r == m_pid && WIFEXITED(status))
            m_result.exitStatus = WEXITSTATUS(status);
        else if (r == m_pid && WIFSIGNALED(status))
            m_result.signal = WTERMSIG(status);
        m_done = true;
        if (m_o.onEnded)
            m_o.onEnded();
    }

    void abandon(RunEnd end)
    {
        flushPending();
        reapLater(m_pid, m_readFd);
        m_readFd = -1; // handed to the reaper
        m_result.end = end;
        m_done = true;
        if (m_o.onEnded)
            m_o.onEnded();
    }

    static constexpr qint64 kSliceMs = 15;

    static constexpr int kDefaultGraceMs = 2000;
    const RunOptions &m_o;
    RunTree m_tree;
    RunEnd m_stopEnd = RunEnd::Stopped;
    pid_t m_pid;
    int m_readFd;
    int m_pidFd;
    BoundedOutput m_out, m_side;
    QByteArray m_pending;
    QElapsedTimer m_clock;
    bool m_stopping = false;
    bool m_killed = false;
    qint64 m_killAt = 0;
    bool m_done = false;
    RunResult m_result;
};

void waitInPoll(Wait &w)
{
    int timeout = w.step();
    while (!w.done()) {
        pollfd fds[3];
        nfds_t n = 0;
        for (int fd : {w.readFd(), w.pidFd(), w.stopFd()}) {
            if (fd >= 0)
                fds[n++] = pollfd{fd, POLLIN, 0};
        }
        ::poll(fds, n, timeout);
        timeout = w.step();
    }
}

void waitInEventLoop(Wait &w)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    std::unique_ptr<QSocketNotifier> read, process, stop;
    // A notifier is switched off, never deleted, from within its own signal.
    auto step = [&] {
        const int next = w.step();
        if (read && w.readFd() < 0)
            read->setEnabled(false);
        if (stop && w.stopFd() < 0)
            stop->setEnabled(false);
        if (w.done()) {
            if (process)
                process->setEnabled(false);
            loop.quit();
            return;
        }
        if (next >= 0)
            timer.start(next);
        else
            timer.stop();
    };
    QObject::connect(&timer, &QTimer::timeout, &loop, step);
    auto watch = [&](std::unique_ptr<QSocketNotifier> &n, int fd) {
        if (fd < 0)
            return;
        n = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(n.get(), &QSocketNotifier::activated, &loop, step);
    };
    watch(read, w.readFd());
    watch(process, w.pidFd());
    watch(stop, w.stopFd());
    step();
    if (!w.done())
        loop.exec();
}

} // namespace

struct RunControl::Private {
    int fd = -1;
    std::atomic<bool> requested{false};
};

RunControl::RunControl()
    : d(std::make_unique<Private>())
{
    d->fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

RunControl::~RunControl()
{
    if (d->fd >= 0)
        ::close(d->fd);
}

void RunControl::requestStop()
{
    d->requested = true;
    const quint64 one = 1;
    if (d->fd >= 0)
        [[maybe_unused]]
        const ssize_t n = ::write(d->fd, &one, sizeof one);
}

bool RunControl::stopRequested() const { return d->requested; }
int RunControl::wakeFd() const { return d->fd; }

RunResult runProgramAndWait(const QString &program, const QString &parameter, const RunOptions &options)
{
    return runProgramAndWait(program, splitParameterText(parameter), options);
}

RunResult runProgramAndWait(const QString &program, const QStringList &arguments, const RunOptions &options)
{
    RunResult result;
    const QFileInfo info(program);
    if (!info.exists()) {
        result.error = Fault(FaultKind::StartNoSuchFile, program);
        return result;
    }
    if (!info.isFile() || !info.isExecutable()) {
        result.error = Fault(FaultKind::StartNotExecutable, program);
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

    // This process's environment with the entries asked for in place.
    std::vector<QByteArray> envStore;
    for (const QString &e : options.environment)
        envStore.push_back(QFile::encodeName(e));
    // The mark by which the run's processes are found once they have left
    // its process group and their parent.
    const QByteArray mark = newRunMark();
    envStore.push_back(mark);
    becomeChildSubreaper();
    std::vector<char *> envp;
    for (char **e = environ; e && *e; ++e) {
        const char *eq = std::strchr(*e, '=');
        const size_t nameLen = eq ? size_t(eq - *e) + 1 : std::strlen(*e);
        const bool replaced = std::any_of(envStore.begin(), envStore.end(), [&](const QByteArray &s) {
            return size_t(s.size()) >= nameLen && std::strncmp(s.constData(), *e, nameLen) == 0;
        });
        if (!replaced)
            envp.push_back(*e);
    }
    for (QByteArray &e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // Output goes into one pipe, so the log keeps the order of both streams.
    int pipeFds[2] = {-1, -1};
    if (options.captureOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.error = startError(program, errno);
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
    // whatever this process has set up for itself, and leads a process group
    // of its own, so a stop reaches whatever it starts too.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, path.constData(), &actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        result.error = startError(program, rc);
        return result;
    }

    // Only the child writes now; our copy of the write end must go, or the
    // pipe would never report its end.
    int readFd = -1;
    if (options.captureOutput) {
        ::close(pipeFds[1]);
        pipeFds[1] = -1;
        readFd = pipeFds[0];
        pipeFds[0] = -1; // the wait owns it now
        ::fcntl(readFd, F_SETFL, ::fcntl(readFd, F_GETFL) | O_NONBLOCK);
    }
    Wait wait(pid, readFd, options, RunTree(pid, mark));
    QCoreApplication *app = QCoreApplication::instance();
    if (options.keepWindowsPainted && app && app->thread() == QThread::currentThread())
        waitInEventLoop(wait);
    else
        waitInPoll(wait);
    return wait.take();
}

} // namespace ru
