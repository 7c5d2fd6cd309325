#pragma once
// One run of an external updater: a native program as it is, a Windows
// program under Wine with Windows forms of its paths and port; its output
// kept in a log beside the bank files.
#include "core/io/savefile.h"
#include "device/programrunner.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace ru {

struct UpdaterRequest {
    enum Kind { Serial,
                Ethernet };
    Kind kind = Serial;
    QString program; // full path of the updater
    // Serial: what goes on the argument line.
    QString port; // entry of the port list, e.g. "ttyUSB0"; may be empty
    int option = 0;
    bool readBack = true;
    QString pathMaster;
    QString pathProject;
    // Ethernet: the job file written just before (named in the log only).
    QString jobFile;
    // Whole time allowed, a first set-up of the Wine prefix included.
    int giveUpMs = 150000;
    // Where the Wine loaders lie, to tell whether 32-bit Wine is there.
    QString wineLibFolder = QStringLiteral("/usr/lib/wine");
    // Ends the run on request (the set-up of a new Wine prefix too).
    RunControl *control = nullptr;
    // The updater's output as it comes, Wine's own messages left out.
    std::function<void(const QByteArray &chunk)> onOutput;
    // As soon as the updater has ended (or is given up), before the launch
    // returns.
    std::function<void()> onEnded;
};

enum class LaunchFault {
    None,
    Missing,        // no updater program
    Unreadable,     // it cannot be read to tell its kind
    NoWine,         // a Windows program and no Wine at all
    NoWine32,       // a 32-bit Windows program and a Wine for 64-bit ones only
    PrefixUnusable, // the Wine prefix could not be set up or has no Z: drive
    PortUnmapped,   // no COM number could be given to the serial device
    NotStarted,     // the start itself failed (detail says why)
};

struct UpdaterLaunch {
    UpdaterRequest request;
    LaunchFault fault = LaunchFault::None;
    std::optional<Fault> detail; // why, for the faults that have a reason
    QString package;             // to install, for NoWine
    bool windows = false;
    quint16 machine = 0;
    QString wine;
    QString prefix;
    QString program;      // what was started: the updater, or Wine
    QString parameter;    // its parameter text
    QString argumentLine; // the argument line the updater itself receives
    QStringList notes;    // port mapping, prefix set-up: for the log
    RunResult run;        // end == NotStarted unless it ran
    QString logPath;
    SaveResult logSaved; // when logPath is set
    // When the run was asked for and when it was over, local time.
    QDateTime started, ended;

    bool ran() const { return run.end != RunEnd::NotStarted; }
};

// Runs a program and waits (runProgramAndWait, which keeps the windows
// painted; tests hand in their own).
using ProgramStarter = std::function<RunResult(const QString &program, const QString &parameter, const RunOptions &options)>;

// Whether a job file for `updater` should carry Windows paths.
bool updaterIsWindowsProgram(const QString &updater);

// Prepares and runs one update, then replaces `logPath` (when not empty)
// with the log of this run, whatever its outcome.
UpdaterLaunch launchUpdater(const UpdaterRequest &request, const ProgramStarter &start, const QString &logPath);

// The log's text: the time, the program, its argument line, how it ended and
// what it wrote.
QByteArray updateLogText(const UpdaterLaunch &launch);

// Whether the run was ended on request.
inline bool wasStopped(const UpdaterLaunch &l) { return l.run.end == RunEnd::Stopped; }

// The last `count` non-blank lines of an updater's output, a progress line
// in its last state and a runaway line cut (OutputLines).
QStringList lastOutputLines(const QByteArray &output, int count);

} // namespace ru
