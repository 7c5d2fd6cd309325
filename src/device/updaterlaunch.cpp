/*
 * Starts one updater run from a request and records it. prepare decides how the updater starts: a
 * native program directly, a Windows program through Wine, after the Wine prefix is set up and the
 * serial port is linked to a COM name. launchUpdater then runs it through the given starter within
 * what is left of one overall time budget, and writes a log that updateLogText builds from the
 * same UpdaterLaunch record. prepare and setUpPrefix fill that record's fault, detail, notes and
 * sometimes its run, and launchUpdater starts nothing once either is set.
 */
#include "device/updaterlaunch.h"

#include "core/configuration/configurationfolder.h"
#include "core/lang/faulttext.h"
#include "device/updatejob.h"
#include "device/comports.h"
#include "device/wine.h"

#include <QDateTime>
#include <QLocale>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdlib>

namespace ru {

namespace {

QString quoted(const QString &s)
{
    // The value is placed between double quotes as it stands, with nothing inside it escaped.
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString machineName(quint16 machine)
{
    switch (machine) {
    case kPeMachineI386:
        return QStringLiteral("32-bit x86");
    case kPeMachineAmd64:
        return QStringLiteral("x86-64");
    default:
        // Any other value is shown as four hex digits, for example 0x1c0 as "machine 0x01c0".
        return QStringLiteral("machine 0x%1").arg(machine, 4, 16, QLatin1Char('0'));
    }
}

// The serial argument line in the Windows updater's terms: the port as the
// device \\.\COMn, the two paths on Wine's Z: drive.
QString windowsSerialLine(const QString &com, const UpdaterRequest &r)
{
    QString line = QStringLiteral("\\\\.\\") + com + QLatin1Char(' ');
    for (const QString &t : updateOptionArguments(r.option, r.readBack))
        line += t + QLatin1Char(' ');
    line += quoted(windowsPath(QDir(r.pathMaster).filePath(QStringLiteral("sim40517.sim")))) + QLatin1Char(' ');
    // The bin folder gets '/' before conversion, so its Windows form also ends in a separator.
    line += quoted(windowsPath(QDir(r.pathProject).filePath(ConfigurationFolder::kBinName) + QLatin1Char('/')));
    return line;
}

// What is left of the whole time; a step that comes late still gets a moment.
int remainingMs(const UpdaterRequest &r, const QElapsedTimer &clock)
{
    // The floor is one second, or the whole budget if that is shorter. Example: giveUpMs 150000
    // with 149800 ms gone leaves 200, raised to 1000; giveUpMs 500 always gives at least 500.
    return int(std::max<qint64>(std::min(1000, r.giveUpMs), r.giveUpMs - clock.elapsed()));
}

QString secondsNumber(qint64 ms)
{
    // One decimal with a dot, whatever the locale: 1234 ms gives "1.2".
    return QString::number(double(ms) / 1000.0, 'f', 1);
}

QString secondsText(qint64 ms)
{
    return secondsNumber(ms) + QStringLiteral(" s");
}

// The log is English whatever language the windows speak, like its labels.
QString logWords(const Fault &fault)
{
    return builtinFaultText(fault);
}

// Sets up a new Wine prefix with Wine's own first-run step, within the time
// left; false with the reason when the prefix is still not usable.
bool setUpPrefix(UpdaterLaunch &l, const ProgramStarter &start, int budgetMs)
{
    // wineboot runs only for a prefix that is not yet ready; the root drive check below runs every
    // time.
    if (!winePrefixReady(l.prefix)) {
        RunOptions o;
        o.giveUpMs = budgetMs;
        o.environment = wineEnvironment();
        o.control = l.request.control;
        const RunResult r = start(l.wine, QStringLiteral("wineboot --init"), o);
        // The stop is kept in l.run, so launchUpdater sees a run already ended and starts no
        // updater, and the log reports a stopped run rather than an unusable prefix.
        if (r.end == RunEnd::Stopped) {
            l.run = r; // reported as a stopped run
            l.detail = Fault(FaultKind::UpdaterStoppedInPrefixSetUp, l.prefix);
            return false;
        }
        l.notes << QStringLiteral("Wine prefix %1 set up by \"%2 wineboot --init\": %3 after %4")
                       .arg(l.prefix, l.wine,
                            r.end == RunEnd::NotStarted ? (r.error ? logWords(*r.error) : QString())
                            : r.end == RunEnd::GaveUp   ? QStringLiteral("ended at the time limit")
                                                        : QStringLiteral("exit status %1").arg(r.exitStatus),
                            secondsText(r.elapsedMs));
        if (!r.output.isEmpty())
            l.notes << QStringLiteral("Its output:\n") + QString::fromLocal8Bit(r.output).trimmed();
        // Readiness is checked again rather than judged by the exit status; the detail then tells
        // why it failed: not started, out of time (with the budget in seconds), or ended without a
        // usable prefix.
        if (!winePrefixReady(l.prefix)) {
            if (r.end == RunEnd::NotStarted)
                l.detail = r.error;
            else if (r.end == RunEnd::GaveUp)
                l.detail = Fault(FaultKind::UpdaterPrefixSetUpTimedOut, l.prefix, {secondsNumber(budgetMs)});
            else
                l.detail = Fault(FaultKind::UpdaterPrefixNotSetUp, l.prefix);
            return false;
        }
    }
    if (Status drive = checkRootDrive(l.prefix); !drive) {
        l.detail = drive.fault();
        return false;
    }
    return true;
}

void prepare(UpdaterLaunch &l, const UpdaterRequest &r, const ProgramStarter &start, const QElapsedTimer &clock)
{
    // Whoever calls: a serial updater never gets an empty port.
    if (r.kind == UpdaterRequest::Serial && r.port.trimmed().isEmpty()) {
        l.fault = LaunchFault::NotStarted;
        l.detail = Fault(FaultKind::UpdaterNoPortChosen, QString());
        return;
    }
    const ExecutableInfo info = inspectExecutable(r.program);
    if (info.kind == ExecutableKind::Missing) {
        l.fault = LaunchFault::Missing;
        return;
    }
    if (info.kind == ExecutableKind::Unreadable) {
        l.fault = LaunchFault::Unreadable;
        l.detail = info.error;
        return;
    }

    if (info.kind == ExecutableKind::Native) {
        l.program = r.program;
        // For Ethernet no job line is built here, and the argument line copies whatever parameter
        // already holds.
        if (r.kind == UpdaterRequest::Serial) {
            const SerialJob job = serialJobLine(r.port, r.option, r.readBack, r.pathMaster, r.pathProject);
            if (job.error) {
                l.fault = LaunchFault::NotStarted;
                l.detail = job.error;
                return;
            }
            l.parameter = job.line;
        }
        l.argumentLine = l.parameter;
        return;
    }

    l.windows = true;
    l.machine = info.machine;
    l.wine = findWine();
    // The package is looked up before Wine is searched for, so the NoWine log line can name what
    // to install.
    l.package = winePackageFor(info.machine);
    if (l.wine.isEmpty()) {
        l.fault = LaunchFault::NoWine;
        return;
    }
    if (info.machine == kPeMachineI386 && !wineRuns32Bit(l.wine, r.wineLibFolder)) {
        l.fault = LaunchFault::NoWine32;
        return;
    }
    l.prefix = winePrefix();
    const QStringList paths = r.kind == UpdaterRequest::Serial
                                  ? QStringList{r.program, r.pathMaster, r.pathProject}
                                  : QStringList{r.program};
    // Every path the updater will receive is checked before the prefix is set up, so a path Wine
    // cannot express fails without the time spent in wineboot.
    for (const QString &p : paths) {
        if (const Status fault = windowsPathFault(p); !fault) {
            l.fault = LaunchFault::NotStarted;
            l.detail = fault.fault();
            return;
        }
    }
    // Prefix setup spends from the same budget as the run. A stop during it leaves fault at None,
    // so the log reports a stopped run.
    if (!setUpPrefix(l, start, remainingMs(r, clock))) {
        if (l.run.end != RunEnd::Stopped)
            l.fault = LaunchFault::PrefixUnusable;
        return;
    }

    if (r.kind == UpdaterRequest::Serial) {
        QString com;
        if (!r.port.isEmpty()) {
            const QString device = portDevicePath(r.port);
            const PortMapping m = mapSerialPort(l.prefix, device);
            // Number 0 means no COM link was made; the mapping's error becomes the detail.
            if (m.number == 0) {
                l.fault = LaunchFault::PortUnmapped;
                l.detail = m.error;
                return;
            }
            com = m.comName();
            l.notes << QStringLiteral("Serial port: %1 is %2 (%3 %4)")
                           .arg(com, device, m.created ? QStringLiteral("link made:") : QStringLiteral("link:"),
                                QDir(l.prefix).filePath(QStringLiteral("dosdevices/com%1").arg(m.number)));
        }
        l.argumentLine = windowsSerialLine(com, r);
    }
    // Wine becomes the program. The updater's absolute path, quoted so that blanks stay in one
    // argument, is its first argument, followed by the serial line if there is one.
    l.program = l.wine;
    l.parameter = quoted(QFileInfo(r.program).absoluteFilePath());
    if (!l.argumentLine.isEmpty())
        l.parameter += QLatin1Char(' ') + l.argumentLine;
}

} // namespace

bool updaterIsWindowsProgram(const QString &updater)
{
    return inspectExecutable(updater).kind == ExecutableKind::Windows;
}

UpdaterLaunch launchUpdater(const UpdaterRequest &request, const ProgramStarter &start, const QString &logPath)
{
    UpdaterLaunch l;
    l.request = request;
    l.started = QDateTime::currentDateTime();
    // The clock starts before prepare, so the Wine prefix setup is charged against
    // request.giveUpMs as well.
    QElapsedTimer clock;
    clock.start();
    prepare(l, request, start, clock);
    // A run that prepare already stored (a stop during prefix setup) is not followed by the
    // updater run.
    if (l.fault == LaunchFault::None && l.run.end == RunEnd::NotStarted) {
        RunOptions o;
        o.giveUpMs = remainingMs(request, clock);
        o.workingDirectory = QFileInfo(request.program).absolutePath();
        o.control = request.control;
        o.onOutput = request.onOutput;
        o.onEnded = request.onEnded;
        if (l.windows) {
            o.environment = wineEnvironment();
            // Under Wine, Wine's own messages go to sideOutput instead of mixing with the
            // updater's output.
            o.isSideLine = isWineMessage;
        }
        l.run = start(l.program, l.parameter, o);
        if (l.run.end == RunEnd::NotStarted) {
            l.fault = LaunchFault::NotStarted;
            l.detail = l.run.error;
        }
    }
    l.ended = QDateTime::currentDateTime();
    l.logPath = logPath;
    // The log is written for every outcome, also when nothing started; an empty logPath writes
    // none.
    if (!logPath.isEmpty())
        l.logSaved = saveFileWhole(logPath, updateLogText(l));
    return l;
}

QByteArray updateLogText(const UpdaterLaunch &l)
{
    const UpdaterRequest &r = l.request;
    QString t;
    auto line = [&t](const QString &label, const QString &value) { t += label + QStringLiteral(": ") + value + u'\n'; };
    // ISO 8601 with the offset from UTC: a log read in another time zone,
    // or after a change of daylight saving time, still names its moments.
    // Always as +HH:MM, also for UTC, so every log reads alike.
    const auto moment = [](const QDateTime &t) {
        // An invalid moment, such as one never set, is written as the time the log is made.
        const QDateTime at = t.isValid() ? t : QDateTime::currentDateTime();
        const int offset = at.offsetFromUtc();
        const int minutes = std::abs(offset) / 60;
        // The C locale keeps the digits and pattern fixed. Example: offset -12600 s gives 210
        // minutes, written -03:30; offset 0 gives +00:00.
        return QLocale::c().toString(at, QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
               + (offset < 0 ? u'-' : u'+')
               + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    };
    line(QStringLiteral("Started"), moment(l.started));
    line(QStringLiteral("Ended"), moment(l.ended));
    line(QStringLiteral("Program"), r.program);
    if (l.windows) {
        line(QStringLiteral("Kind"), QStringLiteral("Windows program (%1)").arg(machineName(l.machine)));
        line(QStringLiteral("Wine"), l.wine.isEmpty() ? QStringLiteral("not found") : l.wine);
        if (!l.prefix.isEmpty())
            line(QStringLiteral("Wine prefix"), l.prefix);
    }
    line(QStringLiteral("Argument line"), l.argumentLine);
    if (r.kind == UpdaterRequest::Ethernet && !r.jobFile.isEmpty())
        line(QStringLiteral("Job file"), r.jobFile);
    // The command line is shown only after a successful preparation, and for Wine it is followed
    // by the environment Wine was given.
    if (l.fault == LaunchFault::None && !l.program.isEmpty()) {
        line(QStringLiteral("Started as"), (quoted(l.program) + QLatin1Char(' ') + l.parameter).trimmed());
        if (l.windows)
            line(QStringLiteral("Environment"), wineEnvironment().join(QLatin1Char(' ')));
    }
    for (const QString &n : l.notes)
        t += n + u'\n';

    QString result;
    switch (l.fault) {
    case LaunchFault::None:
        // The time limit named here is request.giveUpMs, the whole budget, not the shorter share
        // left for the run after prefix setup.
        if (l.run.end == RunEnd::Stopped)
            result = QStringLiteral("stopped by the user after %1; the converter may be left half-written")
                         .arg(secondsText(l.run.elapsedMs));
        else if (l.run.end == RunEnd::GaveUp)
            result = QStringLiteral("did not end within the limit of %1; ended with everything it started")
                         .arg(secondsText(l.request.giveUpMs));
        else if (l.run.signal != 0)
            result = QStringLiteral("ended by signal %1").arg(l.run.signal);
        else
            result = QStringLiteral("exit status %1 (%2)")
                         .arg(l.run.exitStatus)
                         .arg(l.run.exitStatus == 0 ? QStringLiteral("success") : QStringLiteral("failure"));
        break;
    case LaunchFault::Missing:
        result = QStringLiteral("not started: no such file");
        break;
    case LaunchFault::NoWine:
        result = QStringLiteral("not started: a Windows program needs Wine; install the package %1").arg(l.package);
        break;
    case LaunchFault::NoWine32:
        result = QStringLiteral(
            "not started: a 32-bit Windows program needs 32-bit Wine, which is not installed "
            "(dpkg --add-architecture i386; apt install wine32:i386)");
        break;
    // Any other fault is worded from the detail; without a detail the line ends after "not
    // started: ".
    default:
        result = QStringLiteral("not started: ") + (l.detail ? logWords(*l.detail) : QString());
        break;
    }
    line(QStringLiteral("Result"), result);
    if (l.ran())
        line(QStringLiteral("Time taken"), secondsText(l.run.elapsedMs));
    // The header goes out as UTF-8; the captured output follows as the raw bytes the program
    // wrote, its encoding left as it was.
    QByteArray out = t.toUtf8();
    if (l.ran()) {
        out += "--- standard output and standard error ---\n";
        out += l.run.output;
        // A newline is added only when the output did not end in one, so the next section starts
        // on its own line.
        if (!out.endsWith('\n'))
            out += '\n';
        if (!l.run.sideOutput.isEmpty()) {
            out += "--- Wine's own messages (not the updater's) ---\n";
            out += l.run.sideOutput;
            if (!out.endsWith('\n'))
                out += '\n';
        }
    }
    return out;
}

// Lines are cut at the default of 4096 bytes.
QStringList lastOutputLines(const QByteArray &output, int count)
{
    // Progress lines in their last state, a runaway line cut.
    return OutputLines::lastLines(output, count);
}

} // namespace ru
