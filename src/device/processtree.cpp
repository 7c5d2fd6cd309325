/*
 * Finds and ends everything a started program set going by reading /proc. Each /proc/<pid>/stat
 * gives a Proc; members seeds a set with the root and with this process's marked orphans, then
 * adds their descendants through a parent-to-children map. RunTree::live records every member but
 * the root in the shared m_seen list, so collect can reap those children with waitpid after their
 * mark can no longer be read. endAll signals in rounds, SIGTERM and then SIGKILL, looking again
 * every 10 ms until no member but the root is alive.
 */
#include "device/processtree.h"

#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace ru {

namespace {

struct Proc {
    pid_t pid = 0;
    pid_t ppid = 0;
    char state = '?';
    unsigned long long start = 0; // clock ticks after boot
};

// Reads at most `max` bytes of a /proc file.
QByteArray readProc(const char *path, qsizetype max)
{
    QByteArray data;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return data;
    char buf[4096];
    // The file is read in 4096-byte pieces, so the result may exceed `max` by up to 4095 bytes.
    while (data.size() < max) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buf, n);
    }
    ::close(fd);
    return data;
}

bool readStat(pid_t pid, Proc &p)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const QByteArray stat = readProc(path, 4096);
    // The command name is in parentheses and may hold anything, ")" too.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return false;
    // Skipping ") " makes fields[0] the state; fields[19] is then the 22nd field of the whole
    // line, the start time.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // After the name: state, ppid, ... starttime is the 20th.
    if (fields.size() < 20)
        return false;
    p.pid = pid;
    p.state = fields[0].isEmpty() ? '?' : fields[0][0];
    p.ppid = pid_t(fields[1].toInt());
    p.start = fields[19].toULongLong();
    return true;
}

std::vector<Proc> allProcesses()
{
    std::vector<Proc> all;
    DIR *dir = ::opendir("/proc");
    if (!dir)
        return all;
    while (const dirent *e = ::readdir(dir)) {
        char *end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        // Only all-digit entries are processes, so names such as "self" fail the end check.
        if (pid <= 0 || *end != '\0')
            continue;
        Proc p;
        if (readStat(pid_t(pid), p))
            all.push_back(p);
    }
    ::closedir(dir);
    return all;
}

bool carriesMark(pid_t pid, const QByteArray &mark)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/environ", int(pid));
    const QByteArray env = readProc(path, 1024 * 1024);
    return env.split('\0').contains(mark);
}

void sleepMs(int ms)
{
    const timespec t{ms / 1000, long(ms % 1000) * 1000000};
    ::nanosleep(&t, nullptr);
}

} // namespace

bool becomeChildSubreaper()
{
    // The static runs prctl once; every later call returns that first answer.
    static const bool done = ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
    return done;
}

QByteArray newRunMark()
{
    // The pid plus 64 random bits in hex give each run its own mark, even two runs from one
    // process.
    return "RU40517_RUN=" + QByteArray::number(quint64(::getpid())) + '-'
           + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
}

RunTree::RunTree(pid_t root, QByteArray mark)
    : m_root(root)
    , m_mark(std::move(mark))
{
    Proc p;
    // The start time tells the root apart from a later process that reuses its pid.
    if (readStat(root, p))
        m_rootStart = p.start;
}

namespace {

// The live processes of a run: the root's descendants, and the orphans
// given to this process (with their descendants) that started no earlier
// than the root and carry the run's mark.
std::vector<Proc> members(pid_t root, unsigned long long rootStart, const QByteArray &mark)
{
    const std::vector<Proc> all = allProcesses();
    const pid_t self = ::getpid();
    std::unordered_map<pid_t, std::vector<size_t>> children;
    for (size_t i = 0; i < all.size(); ++i)
        children[all[i].ppid].push_back(i);
    std::vector<size_t> found;
    for (size_t i = 0; i < all.size(); ++i) {
        const Proc &p = all[i];
        // The root counts only with its recorded start time. Any other seed must be this process's
        // child, the subreaper's orphan, started no earlier than the root and carrying the mark.
        if (p.pid == root ? p.start == rootStart
                          : p.ppid == self && p.start >= rootStart && !mark.isEmpty() && carriesMark(p.pid, mark))
            found.push_back(i);
    }
    // found grows while it is walked, so the children of children are reached too; the find keeps
    // each index in once.
    for (size_t k = 0; k < found.size(); ++k) {
        const auto it = children.find(all[found[k]].pid);
        if (it == children.end())
            continue;
        for (size_t c : it->second)
            if (std::find(found.begin(), found.end(), c) == found.end())
                found.push_back(c);
    }
    std::vector<Proc> live;
    // Zombies ('Z') and dead ('X') processes are left out; a signal can no longer act on them.
    for (size_t i : found)
        if (all[i].state != 'Z' && all[i].state != 'X')
            live.push_back(all[i]);
    return live;
}

} // namespace

std::vector<pid_t> RunTree::live() const
{
    std::vector<pid_t> pids;
    for (const Proc &p : members(m_root, m_rootStart, m_mark)) {
        pids.push_back(p.pid);
        // The root is never noted here, since its own waiter collects it.
        if (p.pid != m_root && std::find(m_seen->begin(), m_seen->end(), p.pid) == m_seen->end())
            m_seen->push_back(p.pid);
    }
    return pids;
}

void RunTree::collect() const
{
    // Not a child of this process (or not any more): ECHILD, nothing done.
    for (pid_t pid : *m_seen)
        while (::waitpid(pid, nullptr, WNOHANG) < 0 && errno == EINTR) {
        }
}

int RunTree::signalAll(int signal) const
{
    if (!valid())
        return 0;
    ::kill(-m_root, signal);
    int reached = 0;
    for (pid_t pid : live())
        if (::kill(pid, signal) == 0)
            ++reached;
    return reached;
}

bool RunTree::anyLeft() const
{
    if (!valid())
        return false;
    collect();
    const std::vector<pid_t> pids = live();
    return std::any_of(pids.begin(), pids.end(), [&](pid_t pid) { return pid != m_root; });
}

void RunTree::endAll(int graceMs) const
{
    if (!valid())
        return;
    auto round = [&](int signal) {
        const std::vector<pid_t> pids = live();
        if (signal != 0) {
            for (pid_t pid : pids)
                ::kill(pid, signal);
            ::kill(-m_root, signal);
        }
        // With signal 0 a round only looks: true while any member but the root is alive.
        return std::any_of(pids.begin(), pids.end(), [&](pid_t pid) { return pid != m_root; });
    };
    auto waitGone = [&](int ms) {
        for (int waited = 0;; waited += 10) {
            const bool left = round(0);
            collect();
            if (!left || waited >= ms)
                return !left;
            sleepMs(10);
        }
    };
    round(SIGTERM);
    // A negative graceMs becomes 0, so one look is made and then SIGKILL follows at once.
    if (waitGone(std::max(0, graceMs)))
        return;
    round(SIGKILL);
    // After SIGKILL, at most 3000 ms more for a process stuck in the kernel.
    waitGone(3000);
}

} // namespace ru
