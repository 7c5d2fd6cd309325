#pragma once
// One update of a converter, without a window: the checks of the firmware
// file and the serial port, the echo check of an Ethernet converter, its job
// file, the updater's run with its output as it comes, the log and the
// result. A window shows it through the signals and asks the questions; the
// questions about the configuration's own files come before it starts.
#include "core/configuration/firmware.h"
#include "core/io/savefile.h"
#include "device/echocheck.h"
#include "device/portcheck.h"
#include "device/programrunner.h"
#include "device/updaterlaunch.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

#include <memory>

class QTimer;

namespace ru {

class ConfigImage;

// Compiles the configuration into `image` and replaces its bank files: a
// bank file left stale must not reach the device.
Status compileForUpdate(ConfigImage &image, const QString &parGenFile, const QString &accessFile,
                        const QString &projectDir);

// What is sent where.
struct UpdateTarget {
    UpdateKind kind = UpdateKind::Ethernet;
    QString port;    // Serial: an entry of the port list, or a path
    QString address; // Ethernet: as typed
    int option = 0;  // firmware and configuration, firmware, configuration
    bool readBack = true;
    QString masterDir;
    QString projectDir;
    QString updater; // the updater program of this kind, full path
    QString jobFile; // Ethernet: where its job goes
    QString logPath; // empty: no log is kept
    int giveUpMs = 150000;
    QString wineLibFolder = QStringLiteral("/usr/lib/wine");
};

struct UpdateResult {
    enum Step {
        FirmwareRefused, // see firmware
        PortRefused,     // see port
        EchoFailed,      // see echo and the check's own state
        JobNotWritten,   // see job
        Launched,        // see launch (which may still have failed to start)
    };
    Step step = Launched;
    FirmwareCheck firmware;
    PortCheck port;
    EchoCheck::Outcome echo = EchoCheck::Outcome::Idle;
    SaveResult job;
    UpdaterLaunch launch;
    // A stop was asked for as the updater ended, or after.
    bool stopTooLate = false;
};

class UpdateRun : public QObject {
    Q_OBJECT
public:
    enum class State {
        Idle,
        CheckingEcho, // waiting for the Ethernet converter's answer
        Sending,      // the checks passed: the job file and the updater follow
        Running,      // the updater runs
        Stopping,     // ... and was asked to end
        Ended,        // it has ended; its log and result follow
    };
    Q_ENUM(State)

    explicit UpdateRun(QObject *parent = nullptr);
    // Whatever the runs left running ends with it.
    ~UpdateRun() override;

    // How many of the last lines shown count; a longer line is cut with "…".
    static constexpr int kShownLines = 200;
    static constexpr int kLineBytes = 4096;
    // How often the output and the time are reported while the updater runs.
    int tickMs = 200;

    // Runs the whole update and returns once it is over (the event loop
    // turns meanwhile). The result is also signalled by finished().
    UpdateResult execute(const UpdateTarget &target);

    // The engineer's answer to the question whether to stop the running
    // updater. True when the run is being ended; a run that ended before
    // the answer came is noted in the result (stopTooLate).
    bool stop(bool confirmed = true);
    // Whether stop() would still end something.
    bool canStop() const;

    State state() const { return m_state; }
    bool isBusy() const { return m_state != State::Idle; }
    bool isRunningUpdater() const { return m_running; }
    const UpdateTarget &target() const { return m_target; }
    // The updater's file name while (or since) it runs.
    QString updaterName() const { return m_updaterName; }
    qint64 runningMs() const { return m_clock.isValid() ? m_clock.elapsed() : 0; }
    EchoCheck *echoCheck() const { return m_echo; }
    // The echo check's result: 0 none yet, else EchoCheck::pingRes().
    int pingResult() const { return m_pingResult; }

    // Ends what the finished runs left running (a daemon the updater
    // started), as closing its window does.
    void endLeftovers();

Q_SIGNALS:
    void stateChanged(ru::UpdateRun::State state);
    // The last `dropShown` lines shown are replaced by `lines`: a progress
    // line drawn with carriage returns, or a line shown while it was still
    // being written, comes again in its newer state.
    void outputLines(int dropShown, const QStringList &lines);
    // While the updater runs and no stop was asked for, a few times a second.
    void runningFor(qint64 elapsedMs);
    void finished(const ru::UpdateResult &result);

private:
    void setState(State s);
    bool checkEcho();
    UpdaterLaunch runUpdater(UpdaterRequest request);
    void tick();
    void flushOutput(bool all);
    UpdateResult finish(UpdateResult r);

    State m_state = State::Idle;
    UpdateTarget m_target;
    EchoCheck *m_echo;
    int m_pingResult = 0;
    QTimer *m_tick;
    std::unique_ptr<RunControl> m_control;
    bool m_running = false;
    bool m_runEnded = false;
    bool m_stopTooLate = false;
    QString m_updaterName;
    QElapsedTimer m_clock;
    QList<RunTree> m_runs;
    OutputLines m_lines{kLineBytes, kShownLines};
    bool m_lastIsTentative = false; // the last line shown is still being written
    bool m_previousShown = false;   // the last line taken was shown (not blank)
};

} // namespace ru
