#pragma once
// Starts an external program without a shell and waits for it, up to a
// give-up time after which it is left running on its own.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ru {

// The parameter text as the argument list it stands for: blanks outside
// double quotes separate arguments, the quotes themselves group and vanish
// (so "" is an empty argument), every other character is taken as it is.
QStringList splitParameterText(QStringView text);

struct RunOptions {
    int giveUpMs = 150000;
    int pauseMs = 10;
    // Between polls, let the windows repaint; user input waits meanwhile.
    bool keepWindowsPainted = true;
    // Standard output and standard error, merged in the order written, are
    // kept: the first outputHeadBytes and the last outputTailBytes; what lies
    // between is dropped and counted, so a chatty program cannot eat memory.
    bool captureOutput = true;
    qint64 outputHeadBytes = 64 * 1024;
    qint64 outputTailBytes = 192 * 1024;
    // Empty: the program starts in this process's current folder.
    QString workingDirectory;
};

enum class RunEnd { NotStarted, Ended, GaveUp };

struct RunResult {
    RunEnd end = RunEnd::NotStarted;
    qint64 pid = -1;
    QString error; // why it did not start
    // When Ended: the exit status, or the signal that ended it.
    int exitStatus = -1;
    int signal = 0;
    QByteArray output;        // head, then tail of what it wrote
    qint64 outputDropped = 0; // bytes left out between head and tail
    qint64 elapsedMs = 0;

    bool succeeded() const { return end == RunEnd::Ended && signal == 0 && exitStatus == 0; }
};

// Starts `program` (an executable file) with the arguments of `parameter`.
// Returns at once when it cannot start, soon after it ends, or once
// giveUpMs have passed; an abandoned program is still reaped when it ends
// (and its output drained, so it never blocks on a full pipe).
RunResult runProgramAndWait(const QString &program, const QString &parameter,
                            const RunOptions &options = {});
RunResult runProgramAndWait(const QString &program, const QStringList &arguments,
                            const RunOptions &options = {});

} // namespace ru
