#pragma once
// Starts an external program without a shell and waits for it, up to a
// give-up time after which it is left running on its own.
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
};

enum class RunEnd { NotStarted, Ended, GaveUp };

struct RunResult {
    RunEnd end = RunEnd::NotStarted;
    qint64 pid = -1;
    QString error; // why it did not start
};

// Starts `program` (an executable file) with the arguments of `parameter`.
// Returns at once when it cannot start, soon after it ends, or once
// giveUpMs have passed; an abandoned program is still reaped when it ends.
RunResult runProgramAndWait(const QString &program, const QString &parameter,
                            const RunOptions &options = {});

} // namespace ru
