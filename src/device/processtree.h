#pragma once
// Everything a started program set going, also what left its process group
// or its session (a daemon that called setsid) and so escapes a signal to
// the group. This process becomes the child subreaper, so such orphans
// become its children instead of init's; a run's processes are then its
// program's descendants, and the orphans given to this process that started
// after the program and carry the run's mark in their environment.
#include <QByteArray>

#include <memory>
#include <sys/types.h>
#include <vector>

namespace ru {

// Makes this process the child subreaper (once; later calls only answer).
// False where the system refuses it: then only the process group is ended.
bool becomeChildSubreaper();

class RunTree {
public:
    RunTree() = default;
    // `mark` is the "NAME=value" entry the run's environment carries.
    RunTree(pid_t root, QByteArray mark);

    bool valid() const { return m_root > 0; }
    pid_t root() const { return m_root; }

    // Sends `signal` to every live process of the run and to the root's
    // process group; the number of processes reached.
    int signalAll(int signal) const;
    // SIGTERM to all, SIGKILL to what is left after graceMs, and the orphans
    // this process was given are collected. Returns once none is left, or
    // after a few seconds more for a process stuck in the kernel. The root
    // itself is left for its waiter to collect.
    void endAll(int graceMs) const;
    // Whether any process of the run but the root is still alive.
    bool anyLeft() const;

private:
    std::vector<pid_t> live() const; // noted in m_seen
    void collect() const;

    pid_t m_root = -1;
    unsigned long long m_rootStart = 0;
    QByteArray m_mark;
    // Every process but the root ever found to be the run's, shared by the
    // copies: one that died after its parent is this process's child (the
    // subreaper's) and is collected here, its mark no longer readable.
    std::shared_ptr<std::vector<pid_t>> m_seen = std::make_shared<std::vector<pid_t>>();
};

// A fresh "NAME=value" entry that marks one run's processes.
QByteArray newRunMark();

} // namespace ru
