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
    // whole lines, side lines left out). A program that writes faster than
    // it is read is taken in slices, so the event loop never waits long.
    std::function<void(const QByteArray &chunk)> onOutput;
    // Called once, as soon as the program has ended or the wait gives up,
    // before the wait returns: a question about the run can close itself.
    std::function<void()> onEnded;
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

// Turns a program's output into the lines a person reads. "\n", "\r\n" and
// a lone "\r" end a line; a line ended by a lone "\r" is a progress line that
// the next line redraws (`redrawn` set on the line that replaces it). A line
// longer than maxLineBytes is kept cut, ending in "…", the rest of it dropped
// as it comes, so a program that never ends a line costs no memory. Only the
// last keepLines finished lines are held until taken.
class OutputLines {
public:
    struct Line {
        QByteArray text;
        bool redraws = false; // replaces the line before it (a progress line)
    };
    explicit OutputLines(qsizetype maxLineBytes = 4096, qsizetype keepLines = 200);
    void append(QByteArrayView data);
    // The lines finished since the last call, oldest first; `dropped` tells
    // how many older ones were left out meanwhile.
    QList<Line> take(qint64 *dropped = nullptr);
    // The line being written, as far as it goes (cut as above).
    QByteArray unfinished() const;
    bool hasUnfinished() const { return !m_current.isEmpty() || m_cut; }
    // The line being written will redraw the last finished one.
    bool unfinishedRedraws() const { return m_lastWasProgress; }
    // Ends the line being written, as at the end of the output.
    void finish();

    // `output` as a whole, its last `count` lines that hold more than blanks.
    static QStringList lastLines(const QByteArray &output, int count, qsizetype maxLineBytes = 4096);

private:
    void endLine(bool byReturn);

    qsizetype m_max;
    qsizetype m_keep;
    QByteArray m_current;
    bool m_cut = false;
    bool m_afterReturn = false;    // the last byte was a lone "\r" so far
    bool m_lastWasProgress = false; // the last line ended with a lone "\r"
    QList<Line> m_done;
    qint64 m_dropped = 0;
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
