/*
 * Runs one update from its checks to the updater's end. execute stops early on a firmware problem,
 * a port problem, a failed echo or an unwritten job file, and every path returns through finish,
 * which sets the state back to Idle and signals the result. runUpdater blocks in launchUpdater
 * while a timer calls tick to forward output and time. Output gathered by the onOutput callback is
 * sent as replace-and-append batches. stop, tick and onEnded share m_control, m_running and
 * m_runEnded.
 */
#include "device/updaterun.h"

#include "core/configuration/configurationfolder.h"
#include "core/image/configimage.h"
#include "device/updatejob.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace ru {

// The bank files are saved only after compilation succeeds; a failed compile returns its status
// and saveBanks is never called.
Status compileForUpdate(ConfigImage &image, const QString &parGenFile, const QString &accessFile,
                        const QString &projectDir)
{
    const Status compiled = image.compile(parGenFile, accessFile);
    if (!compiled)
        return compiled;
    return ConfigurationFolder(projectDir).saveBanks(image);
}

UpdateRun::UpdateRun(QObject *parent)
    : QObject(parent)
    , m_echo(new EchoCheck(this))
    , m_tick(new QTimer(this))
{
    connect(m_tick, &QTimer::timeout, this, &UpdateRun::tick);
}

UpdateRun::~UpdateRun()
{
    endLeftovers();
}

// Only a real change emits stateChanged, so calling it again with the current state is silent.
void UpdateRun::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

UpdateResult UpdateRun::execute(const UpdateTarget &target)
{
    UpdateResult r;
    // A call made while another run is not Idle returns a default result without touching m_target
    // and without emitting finished.
    if (isBusy())
        return r;
    m_target = target;
    // Reset for each run, because stop() may have set it during the previous one.
    m_stopTooLate = false;
    r.firmware = checkFirmware(target.masterDir, target.kind, target.option);
    if (r.firmware.problem != FirmwareCheck::None) {
        r.step = UpdateResult::FirmwareRefused;
        return finish(r);
    }
    if (target.kind == UpdateKind::Serial) {
        r.port = checkSerialPort(target.port);
        if (r.port.problem != PortCheck::None) {
            r.step = UpdateResult::PortRefused;
            return finish(r);
        }
        setState(State::Sending);
        UpdaterRequest request;
        request.kind = UpdaterRequest::Serial;
        request.program = target.updater;
        request.port = target.port;
        request.option = target.option;
        request.readBack = target.readBack;
        request.pathMaster = target.masterDir;
        request.pathProject = target.projectDir;
        r.launch = runUpdater(request);
        return finish(r);
    }

    // Ethernet only: this blocks in checkEcho until the converter answers or the check gives up.
    const bool answered = checkEcho();
    r.echo = m_echo->outcome();
    if (!answered) {
        r.step = UpdateResult::EchoFailed;
        return finish(r);
    }
    setState(State::Sending);
    EthernetJob job;
    job.ipAddress = target.address;
    job.option = target.option;
    job.readBack = target.readBack;
    job.pathMaster = target.masterDir;
    job.pathProject = target.projectDir;
    // The job file gets Windows paths exactly when the updater is a Windows program, so it reads
    // paths in its own form.
    job.windowsPaths = updaterIsWindowsProgram(target.updater);
    r.job = writeJobFile(target.jobFile, job);
    if (!r.job) {
        r.step = UpdateResult::JobNotWritten;
        return finish(r);
    }
    UpdaterRequest request;
    request.kind = UpdaterRequest::Ethernet;
    request.program = target.updater;
    request.jobFile = target.jobFile;
    r.launch = runUpdater(request);
    return finish(r);
}

UpdateResult UpdateRun::finish(UpdateResult r)
{
    r.stopTooLate = m_stopTooLate;
    setState(State::Idle);
    emit finished(r);
    return r;
}

bool UpdateRun::checkEcho()
{
    // Zeroed first so that pingResult() reads 0 for as long as this check runs.
    m_pingResult = 0;
    setState(State::CheckingEcho);
    QEventLoop loop;
    const auto done = connect(m_echo, &EchoCheck::finished, &loop, &QEventLoop::quit);
    m_echo->start(m_target.address);
    // A check that already ended inside start() has emitted finished already; entering the loop
    // then would wait for a signal that never comes.
    if (m_echo->isRunning())
        loop.exec();
    disconnect(done);
    m_pingResult = m_echo->pingRes();
    return m_echo->outcome() == EchoCheck::Outcome::Answered;
}

UpdaterLaunch UpdateRun::runUpdater(UpdaterRequest request)
{
    request.giveUpMs = m_target.giveUpMs;
    request.wineLibFolder = m_target.wineLibFolder;
    m_running = true;
    // A fresh RunControl for each run. stop() and canStop() reach it through m_control until it is
    // reset after launchUpdater returns.
    m_control = std::make_unique<RunControl>();
    request.control = m_control.get();
    // Cut into lines as it comes (bounded however it is written), reported a
    // few times a second: a chatty updater must not wait for the window.
    request.onOutput = [this](const QByteArray &chunk) { m_lines.append(chunk); };
    m_runEnded = false;
    // onEnded fires before launchUpdater returns, so a stop answered after this point finds
    // m_runEnded and counts as too late.
    request.onEnded = [this] {
        m_runEnded = true;
        setState(State::Ended);
    };
    m_updaterName = QFileInfo(request.program).fileName();
    m_lines = OutputLines(kLineBytes, kShownLines);
    m_lastIsTentative = false;
    m_previousShown = false;
    m_clock.start();
    setState(State::Running);
    // The ticks fire during launchUpdater because runProgramAndWait keeps the event loop turning.
    m_tick->start(tickMs);
    const ProgramStarter start = [](const QString &program, const QString &arguments, const RunOptions &o) {
        return runProgramAndWait(program, arguments, o);
    };
    UpdaterLaunch launch = launchUpdater(request, start, m_target.logPath);
    // Only valid process trees are kept; endLeftovers ends whatever they left running.
    if (launch.run.tree.valid())
        m_runs.append(launch.run.tree);
    m_tick->stop();
    // The final flush completes any partial line, so the last line arrives whole and no tentative
    // line is left shown.
    flushOutput(true);
    m_running = false;
    m_control.reset();
    return launch;
}

void UpdateRun::tick()
{
    if (!m_running)
        return;
    flushOutput(false);
    // Once a stop is asked for, output still flows but runningFor is no longer emitted.
    if (m_control && m_control->stopRequested())
        return;
    emit runningFor(m_clock.elapsed());
}

void UpdateRun::flushOutput(bool all)
{
    if (all)
        m_lines.finish();
    qint64 dropped = 0;
    const QList<OutputLines::Line> done = m_lines.take(&dropped);
    if (done.isEmpty() && !m_lines.hasUnfinished() && !m_lastIsTentative)
        return;
    int dropShown = 0;
    // The line being written was shown as it stood; it comes again, whole.
    if (m_lastIsTentative) {
        ++dropShown;
        m_lastIsTentative = false;
    }
    // Lines dropped in between mean the last line shown no longer comes right before the next one,
    // so a redraw must not replace it.
    if (dropped > 0)
        m_previousShown = false;
    QStringList batch;
    for (const OutputLines::Line &line : done) {
        // A progress line shows its last state in the place of the earlier.
        if (line.redraws && m_previousShown) {
            // For taken lines "50%" and then redraw "60%", the batch ends as ["60%"]; if the line
            // to replace went out in an earlier batch, dropShown counts it instead.
            if (!batch.isEmpty())
                batch.removeLast();
            else
                ++dropShown;
        }
        const QString text = QString::fromLocal8Bit(line.text);
        m_previousShown = !text.trimmed().isEmpty();
        if (m_previousShown)
            batch << text;
    }
    if (batch.size() > kShownLines)
        batch = batch.mid(batch.size() - kShownLines);
    // A line still being written is shown only by periodic flushes; the final flush has already
    // finished it.
    if (!all && m_lines.hasUnfinished()) {
        const QString text = QString::fromLocal8Bit(m_lines.unfinished());
        if (!text.trimmed().isEmpty()) {
            // A progress line's next state takes its place at once.
            if (m_lines.unfinishedRedraws() && m_previousShown) {
                if (!batch.isEmpty())
                    batch.removeLast();
                else
                    ++dropShown;
                m_previousShown = false;
            }
            batch << text;
            m_lastIsTentative = true;
        }
    }
    if (dropShown > 0 || !batch.isEmpty())
        emit outputLines(dropShown, batch);
}

bool UpdateRun::canStop() const
{
    return m_running && m_control && !m_control->stopRequested();
}

bool UpdateRun::stop(bool confirmed)
{
    // Any answer that comes after the end sets stopTooLate, even an unconfirmed one.
    if (m_runEnded || !m_running || !m_control) {
        // It ended while the question was open: nothing left to stop.
        m_stopTooLate = true;
        return false;
    }
    // An unconfirmed answer, or a second request, changes nothing.
    if (!confirmed || m_control->stopRequested())
        return false;
    m_control->requestStop();
    setState(State::Stopping);
    return true;
}

void UpdateRun::endLeftovers()
{
    // Each tree that still has processes is ended, then the list is cleared so later calls skip
    // these trees.
    for (const RunTree &run : std::as_const(m_runs))
        if (run.anyLeft())
            run.endAll(1000);
    m_runs.clear();
}

} // namespace ru
