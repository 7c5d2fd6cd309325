#pragma once
// Starts an external program without a shell and waits for it, up to a
// give-up time after which it is ended as a stop ends it. The wait sleeps in
// poll() on the program's output, the process itself (a pidfd) and a stop
// request, so output is taken as it comes and the end is seen at once.
#include "core/io/result.h"
#include "device/processtree.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace ru {

// The parameter text as the argument list it stands for: blanks outside
// double quotes separate arguments, the quotes themselves group and vanish
// (so "" is an empty argument), every other character is taken as it is.
QStringList splitParameterText(QStringView text);

// Lets another part of the program end a run while it is waited for: from
// the same thread's event loop (a Stop button) or from any other thread.
class RunControl {
public:
    RunControl();
    ~RunControl();
    RunControl(const RunControl &) = delete;
    RunControl &operator=(const RunControl &) = delete;

    // Ends the program and every process it started, also one that left its
    // process group or session: SIGTERM, then SIGKILL after graceMs.
    void requestStop();
    bool stopRequested() const;
    int graceMs = 2000;
    int wakeFd() const; // readable once a stop was requested

private:
    struct Private;
    std::unique_ptr<Private> d;
};

struct RunOptions {
    int giveUpMs = 150000;
    // Wait in the event loop of this thread, when it has one, so windows
    // repaint and a Stop button reacts; otherwise in a plain poll().
    bool keepWindowsPainted = true;
    // Standard output and standard error, merged in the order written, are
    // kept: the first outputHeadBytes and the last outputTailBytes; what lies
    // between is dropped and counted, so a chatty program cannot eat memory.
    bool captureOutput = true;
    qint64 outputHeadBytes = 64 * 1024;
    qint64 outputTailBytes = 192 * 1024;
    // Empty: the program starts in this process's current folder.
    QString workingDirectory;
    // "NAME=value" entries set for the program on top of this process's own.
    QStringList environment;
    // Called as output arrives, while the wait goes on (with isSideLine set:
    // whole lines, side lines left out).
    std::function<void(const QByteArray &chunk)> onOutput;
    // Lines for which this is true are kept apart in RunResult::sideOutput
    // (bounded as well): messages of a loader rather than of the program.
    std::function<bool(QByteArrayView line)> isSideLine;
    RunControl *control = nullptr;
};

enum class RunEnd { NotStarted,
                    Ended,
                    GaveUp,
                    Stopped };

struct RunResult {
    RunEnd end = RunEnd::NotStarted;
    qint64 pid = -1;
    std::optional<Fault> error; // why it did not start
    // When Ended or Stopped: the exit status, or the signal that ended it.
    int exitStatus = -1;
    int signal = 0;
    QByteArray output;        // head, then tail of what it wrote
    qint64 outputDropped = 0; // bytes left out between head and tail
    QByteArray sideOutput;    // the side lines, bounded the same way
    qint64 sideDropped = 0;
    qint64 elapsedMs = 0;
    // The run's processes: what it left running after a normal end is
    // ended with endAll() (when its window closes).
    RunTree tree;

    bool succeeded() const { return end == RunEnd::Ended && signal == 0 && exitStatus == 0; }
};

// Starts `program` (an executable file) with the arguments of `parameter`.
// Returns at once when it cannot start, as soon as it ends, or once a
// requested stop or the giveUpMs limit has ended it and everything it
// started; a program that even SIGKILL does not end within 10 s is
// abandoned, still reaped when it ends (and its output drained, so it never
// blocks on a full pipe).
RunResult runProgramAndWait(const QString &program, const QString &parameter,
                            const RunOptions &options = {});
RunResult runProgramAndWait(const QString &program, const QStringList &arguments,
                            const RunOptions &options = {});

} // namespace ru
