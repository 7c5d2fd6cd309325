// poll DIR ...: a Modbus master that reads the converter by the map of DIR,
// block by block as the poll plan has them, and names what it finds.
#include "cli/commands/commands.h"
#include "cli/commands/lineoptions.h"

#include "core/configuration/folder.h"
#include "core/lang/stringtable.h"
#include "core/modbus/master.h"
#include "core/modbus/pollplan.h"
#include "core/modbus/slavesource.h"
#include "words/modbuswords.h"
#include "core/text/inttext.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <variant>

namespace ru::cli {

namespace {

using namespace ru::modbus;

// Everything read from the command line for one poll run; master is filled here from the options
// and finished in run() from the map (slave, framing, data bits, baud, parity).
struct PollArgs {
    QString folder;
    MasterSettings master;
    bool once = false;
    // The default when neither --interval nor --once is given; intervalGiven tells an explicit
    // value from this default, so that --once together with --interval can be refused.
    int intervalMs = 1000;
    bool intervalGiven = false;
    bool json = false;
    // Left empty unless given, so run() can fall back to the map's rate and parity.
    std::optional<int> baud;
    std::optional<Parity> parity;
    QList<QPair<int, int>> writes; // register, value
};

// HOST[:PORT] into the settings; false when it is not one.
bool parseTcp(const QString &v, MasterSettings &m)
{
    QString host = v;
    // The port is reset to 502 first, so a value without a port gets the Modbus TCP default even
    // in settings that held another port.
    m.port = 502;
    // With "[::1]:1502" the last colon comes before the port and the brackets are stripped below,
    // giving host ::1 and port 1502; with a bare "::1" there are two colons and no bracket, so all
    // of it is host.
    const qsizetype colon = v.lastIndexOf(u':');
    // An IPv6 address in brackets may carry a port; bare, it has none.
    if (colon > 0 && (v.count(u':') == 1 || v.startsWith(u'['))) {
        host = v.left(colon);
        const auto port = numberOf(v.mid(colon + 1));
        // Port 0, anything above 65535 and a port text that is not a number all fail the whole
        // value.
        if (!port || *port < 1 || *port > 65535)
            return false;
        m.port = quint16(*port);
    }
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    // An empty value or "[]" leaves no host and is refused.
    if (host.isEmpty())
        return false;
    m.host = host;
    return true;
}

// Splits ADDRESS=VALUE at the first '='; no '=' or one at the very start gives no register. VALUE
// may run from -32768 to 65535, so "10=-1" and "10=65535" are both accepted and both send the word
// 0xFFFF after the quint16 cast in nextWrite.
std::optional<QPair<int, int>> writeOf(const QString &v)
{
    const qsizetype eq = v.indexOf(u'=');
    const auto reg = eq > 0 ? numberOf(v.left(eq)) : std::nullopt;
    const auto val = eq > 0 ? numberOf(v.mid(eq + 1)) : std::nullopt;
    if (!reg || !val || *reg < 0 || *reg > 65535 || *val < -32768 || *val > 65535)
        return std::nullopt;
    return QPair<int, int>{*reg, *val};
}

// Inclusive range test over numberOf; the option checks in newPollCommand and readArgs both use
// it, so they agree on what is valid.
std::optional<int> bounded(const QString &v, int low, int high)
{
    const auto n = numberOf(v);
    if (!n || *n < low || *n > high)
        return std::nullopt;
    return n;
}

// The values were checked where they stood; what is left are the rules
// between options.
std::variant<PollArgs, QString> readArgs(const CommandLine &line)
{
    PollArgs a;
    // The declaration asks for exactly one operand, so there is always a first one here.
    a.folder = line.operands().constFirst();
    if (line.isSet(QStringLiteral("--serial"))) {
        a.master.device = line.value(QStringLiteral("--serial"));
    } else {
        a.master.tcp = true;
        // The result is ignored because the --tcp check has already run parseTcp on this same
        // text; the oneOf rule makes sure one of --serial and --tcp is set.
        parseTcp(line.value(QStringLiteral("--tcp")), a.master);
    }
    a.once = line.isSet(QStringLiteral("--once"));
    a.json = line.isSet(QStringLiteral("--json"));
    if (line.isSet(QStringLiteral("--interval"))) {
        // value_or only guards the default: the --interval check has already refused values
        // outside 0 to 3600000, and the same holds for --timeout and --retries below.
        a.intervalMs = bounded(line.value(QStringLiteral("--interval")), 0, 3600000).value_or(a.intervalMs);
        a.intervalGiven = true;
    }
    if (line.isSet(QStringLiteral("--timeout")))
        a.master.timeoutMs = bounded(line.value(QStringLiteral("--timeout")), 1, 60000).value_or(a.master.timeoutMs);
    if (line.isSet(QStringLiteral("--retries")))
        a.master.retries = bounded(line.value(QStringLiteral("--retries")), 0, 10).value_or(a.master.retries);
    if (line.isSet(QStringLiteral("--baud")))
        a.baud = baudOf(line.value(QStringLiteral("--baud")));
    if (line.isSet(QStringLiteral("--parity")))
        a.parity = parityOf(line.value(QStringLiteral("--parity")));
    // Writes are kept in command-line order, which is the order nextWrite sends them in.
    for (const QString &v : line.values(QStringLiteral("--write")))
        if (const auto w = writeOf(v))
            a.writes.append(*w);

    // --once alone or --interval alone is fine; only the two together are refused.
    if (a.once && a.intervalGiven)
        return QStringLiteral("give one of --once and --interval");
    if (a.master.tcp && (a.baud || a.parity))
        return QStringLiteral("--baud and --parity go with --serial");
    return a;
}

// A self-pipe: the signal handler only writes one byte to the write end, and a QSocketNotifier on
// the read end ends the event loop in ordinary Qt code rather than inside the handler.
int gSignalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    // The result is dropped: on this non-blocking pipe a full buffer just loses the byte, and one
    // pending byte is already enough to end the loop.
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

QString hex4(quint16 v)
{
    // Zero-pads to four hex digits and upper-cases them, then puts the prefix back in lower case:
    // 43981 becomes 0xABCD.
    return QStringLiteral("0x%1").arg(v, 4, 16, QLatin1Char('0')).toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x"));
}

// Microseconds to milliseconds with two decimals: 1500 gives "1.50".
QString ms(double micros)
{
    return QString::number(micros / 1000.0, 'f', 2);
}

// Names the standard Modbus exception codes; any code not listed falls to the generic "exception"
// text.
QString exceptionName(quint8 code)
{
    switch (code) {
    case 0x01: return QStringLiteral("illegal function");
    case 0x02: return QStringLiteral("illegal data address");
    case 0x03: return QStringLiteral("illegal data value");
    case 0x04: return QStringLiteral("slave device failure");
    case 0x06: return QStringLiteral("slave device busy");
    case 0x0A: return QStringLiteral("gateway path unavailable");
    case 0x0B: return QStringLiteral("gateway target failed to respond");
    default: return QStringLiteral("exception %1").arg(code);
    }
}

// Runs one poll session: it first sends the queued --write requests one at a time through master_,
// then starts the poll cycle, and after each finished cycle prints the registers and arms the
// timer for the next. writing_ separates the answers to writes from the cycle's own traffic on the
// same master. exit_ gathers the code that run() returns when the loop ends.
class Poller : public QObject {
public:
    // Members are built in declaration order, and master_ and map_ are declared before cycle_, so
    // both exist when cycle_ is built from them.
    Poller(const PollArgs &args, SlaveMap map, const QString &folder)
        : a_(args)
        , map_(std::move(map))
        , folder_(folder)
        , cycle_(master_, makePollPlan(map_))
    {
        // readTag_ maps each read-list address to its index in tags_, so a polled value can be
        // named without a search.
        tags_ = makeTags(map_, cycle_.plan());
        for (size_t i = 0; i < tags_.size(); ++i)
            if (tags_[i].list == MapList::Read)
                readTag_[tags_[i].address] = i;
        connect(&cycle_, &PollCycle::cycleDone, this, [this](const CycleResult &r) { cycleDone(r); });
        // The master's finished signal is acted on only while a write is in flight; during polling
        // the cycle deals with its transactions itself.
        connect(&master_, &ModbusMaster::finished, this, [this](const Transaction &t) {
            if (writing_)
                writeDone(t);
        });
        // Single-shot, so a new cycle is armed only by cycleDone once the previous one has ended.
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { cycle_.start(); });
    }

    int exitCode() const { return exit_; }

    // Flushed at once so a reader on a pipe sees each line as soon as it is printed.
    void line(const QString &s)
    {
        out(s + u'\n');
        std::fflush(stdout);
    }
    void emitJson(const QJsonObject &o) { line(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))); }

    // The endpoint as shown in messages: host, port and unit for TCP; device, slave, rate, parity
    // and framing for serial.
    QString where() const
    {
        const MasterSettings &m = master_.settings();
        if (m.tcp)
            return QStringLiteral("%1:%2, unit %3").arg(m.host).arg(m.port).arg(m.slave);
        return QStringLiteral("%1, slave %2, %3 bit/s, parity %4, %5")
            .arg(m.device)
            .arg(m.slave)
            .arg(m.baud)
            .arg(m.parity == Parity::None ? QStringLiteral("none") : m.parity == Parity::Even ? QStringLiteral("even")
                                                                                              : QStringLiteral("odd"),
                 m.framing == Framing::Rtu ? QStringLiteral("RTU") : QStringLiteral("ASCII"));
    }

    // Why a transaction brought no usable answer, in words naming the
    // address and line tried.
    QString failure(const Transaction &t) const
    {
        if (t.outcome == Transaction::LinkFailed)
            return QStringLiteral("link failed (%1): %2").arg(where(), t.linkError);
        if (t.outcome == Transaction::NoAnswer) {
            QString s = QStringLiteral("no answer from %1 within %2 ms (%3 %4)")
                            .arg(where())
                            .arg(master_.settings().timeoutMs)
                            .arg(t.tries)
                            .arg(t.tries == 1 ? QStringLiteral("try") : QStringLiteral("tries"));
            // Answers from another slave and garbled frames are added as hints for the usual setup
            // mistakes; each appears only when its count is nonzero, with the plural chosen by
            // that count.
            if (t.otherSlave)
                s += QStringLiteral("; %1 answer%2 came from slave %3: a wrong slave address?")
                         .arg(t.otherSlave)
                         .arg(t.otherSlave == 1 ? QString() : QStringLiteral("s"))
                         .arg(t.lastOtherSlave);
            if (t.garbled)
                s += QStringLiteral("; %1 garbled frame%2: a wrong baud rate, parity or framing?")
                         .arg(t.garbled)
                         .arg(t.garbled == 1 ? QString() : QStringLiteral("s"));
            return s;
        }
        // Exception 02 gets a message of its own that points at the converter's map; other
        // exceptions show their code in two hex digits and their name.
        if (t.exception == 0x02)
            return QStringLiteral("exception 02: illegal data address (a register of the block is not in the converter's map: does it hold this one?)");
        if (t.exception)
            return QStringLiteral("exception %1: %2").arg(t.exception, 2, 16, QLatin1Char('0')).arg(exceptionName(t.exception));
        // An empty string means the transaction was answered without exception; every caller tests
        // isEmpty to tell success from failure.
        return {};
    }

    // Prints the header line or object, then starts the write queue; the first cycle starts only
    // when that queue is empty, so polling never begins before every write has been answered.
    void begin()
    {
        const PollPlan &plan = cycle_.plan();
        if (a_.json) {
            emitJson({{QStringLiteral("event"), QStringLiteral("polling")},
                      {QStringLiteral("endpoint"), where()},
                      {QStringLiteral("blocks"), plan.readBlocks},
                      {QStringLiteral("floorMs"), plan.readMicros / 1000.0}});
        } else {
            line(QStringLiteral("poll %1: %2 read block%3, %4 ms a cycle on the converter's serial line at least (%5 bit/s, %6)")
                     .arg(where())
                     .arg(plan.readBlocks)
                     .arg(plan.readBlocks == 1 ? QString() : QStringLiteral("s"))
                     .arg(ms(plan.readMicros))
                     .arg(plan.line.baud)
                     .arg(plan.line.framing == Framing::Rtu ? QStringLiteral("RTU") : QStringLiteral("ASCII")));
        }
        // The writes are copied so the queue can be used up without changing the parsed arguments.
        writes_ = a_.writes;
        nextWrite();
    }

private:
    void nextWrite()
    {
        if (writes_.isEmpty()) {
            writing_ = false;
            cycle_.start();
            return;
        }
        const auto [reg, value] = writes_.first();
        const auto it = std::find_if(tags_.begin(), tags_.end(), [reg = reg](const Tag &t) {
            return t.list == MapList::Write && t.address == reg;
        });
        if (it == tags_.end()) {
            // Checked before anything is written, in run().
            writes_.removeFirst();
            // Only reached for a write whose register has no write tag, which run() already
            // refuses, so this just moves on to the next one.
            return nextWrite();
        }
        // writing_ is set before sending so the finished signal for this request goes to
        // writeDone.
        writing_ = true;
        master_.send(writeSingleRequest(quint16(reg), quint16(value)));
    }

    void writeDone(const Transaction &t)
    {
        // takeFirst pairs this answer with the head of the queue, which holds because only one
        // write is in flight at a time.
        const auto [reg, value] = writes_.takeFirst();
        // The tag is found: nextWrite sends only writes whose register has a write tag.
        const auto it = std::find_if(tags_.begin(), tags_.end(), [reg = reg](const Tag &x) {
            return x.list == MapList::Write && x.address == reg;
        });
        const quint16 v = quint16(value);
        // A write counts as done only when the answer repeats the request exactly, as a
        // write-single answer does; anything else sets the exit code to Fault.
        const bool ok = t.outcome == Transaction::Answered && !t.exception && t.answer == t.request;
        if (!ok)
            exit_ = Fault;
        // failure() is empty for an answer without exception, so an answered write that was not
        // echoed needs its own reason.
        const QString why = ok ? QString() : (failure(t).isEmpty() ? QStringLiteral("the answer does not echo the request") : failure(t));
        if (a_.json) {
            QJsonObject o{{QStringLiteral("event"), QStringLiteral("write")},
                          {QStringLiteral("address"), reg},
                          {QStringLiteral("reference"), conventionalReference(quint16(reg))},
                          {QStringLiteral("tag"), it->name},
                          {QStringLiteral("mnemonic"), it->mnemonic},
                          {QStringLiteral("value"), int(v)},
                          {QStringLiteral("ok"), ok}};
            if (!ok)
                o.insert(QStringLiteral("error"), why);
            emitJson(o);
        } else if (ok) {
            // One arg() for all: a mnemonic holding "%1" stays as it is.
            line(QStringLiteral("wrote %1 (%2) %3 = %4 (%5) to DeviceNet output bytes %6 (high), %7 (low)")
                     .arg(QString::number(reg), conventionalReference(quint16(reg)), it->mnemonic, QString::number(v),
                          hex4(v), byteNumbers(it->high), byteNumbers(it->low)));
        } else {
            line(QStringLiteral("not written: %1 (%2) %3 = %4: %5")
                     .arg(QString::number(reg), conventionalReference(quint16(reg)), it->mnemonic, QString::number(v), why));
        }
        // A failed link ends the run at once with Fault, drops the remaining writes and starts no
        // cycle; any other failure goes on to the next write.
        if (t.outcome == Transaction::LinkFailed) {
            writes_.clear();
            QCoreApplication::exit(Fault);
            return;
        }
        nextWrite();
    }

    // Counts and prints the cycle, then either ends the loop or arms the next one for the interval
    // minus this cycle's length, never below zero: with 1000 ms and a 300 ms cycle it waits 700
    // ms, and after a 1200 ms cycle it starts again at once.
    void cycleDone(const CycleResult &r)
    {
        ++cycles_;
        const PollPlan &plan = cycle_.plan();
        // An incomplete cycle marks the run as failed for good; with --once a complete cycle keeps
        // an earlier failed write as Fault rather than clearing it.
        if (!r.complete())
            exit_ = Fault;
        else if (a_.once)
            exit_ = exit_ == Fault ? Fault : Ok;
        if (a_.json)
            printJson(r, plan);
        else
            printText(r, plan);
        // last_ is replaced only after printing, so the printers compare against the previous
        // cycle to mark changes.
        last_ = r.values;
        // Only on a serial line does a failed link in the last block end the polling; over TCP it
        // goes on to the next cycle.
        const bool linkDead = !r.blocks.empty() && r.blocks.back().transaction.outcome == Transaction::LinkFailed
                              && !master_.settings().tcp;
        if (a_.once || linkDead) {
            QCoreApplication::exit(exit_);
            return;
        }
        // Every cycle starts an interval after the one before it started.
        timer_.start(int(qMax<qint64>(0, a_.intervalMs - r.micros / 1000)));
    }

    void printText(const CycleResult &r, const PollPlan &plan)
    {
        line(QStringLiteral("cycle %1: %2 ms measured (%3 ms in round trips), %4 ms the line's floor")
                 .arg(cycles_)
                 .arg(ms(double(r.micros)), ms(double(r.requestMicros)), ms(plan.readMicros)));
        for (const BlockResult &b : r.blocks) {
            // b.block indexes plan.blocks from zero; the number printed is one higher.
            const PlanBlock &block = plan.blocks[size_t(b.block)];
            const QString failed = failure(b.transaction);
            if (!failed.isEmpty()) {
                line(QStringLiteral("  block %1 (%2): %3").arg(QString::number(b.block + 1), blockSpan(block), failed));
                continue;
            }
            // Registers of the block with no value in the result are skipped; the rest are named
            // through readTag_.
            for (int i = 0; i < block.count; ++i) {
                const quint16 reg = quint16(block.start + i);
                const auto v = r.values.find(reg);
                if (v == r.values.end())
                    continue;
                const Tag &t = tags_[readTag_.at(reg)];
                const auto before = last_.find(reg);
                // Nothing is marked in the first cycle; after that a register is marked with "*"
                // when its value differs from the last cycle or it had no value then.
                const bool changed = cycles_ > 1 && (before == last_.end() || before->second != v->second);
                line(QStringLiteral("%1 %2 %3 %4 = %5 %6  DeviceNet %7 (high), %8 (low)")
                         .arg(changed ? QStringLiteral("*") : QStringLiteral(" "), QStringLiteral("%1").arg(reg, 5),
                              conventionalReference(reg), t.name, QStringLiteral("%1").arg(v->second, 5), hex4(v->second),
                              byteNumbers(t.high), byteNumbers(t.low)));
            }
        }
        // The master's counters cover the whole session, so this line gives totals over all cycles
        // so far, and appears only when one of them is nonzero.
        const MasterCounters &c = master_.counters();
        if (c.garbled || c.otherSlave)
            line(QStringLiteral("  so far: %1 garbled frames, %2 answers from another slave").arg(c.garbled).arg(c.otherSlave));
    }

    // One cycle as one JSON line: answered registers under "registers", failed blocks under
    // "faults", with the same change rule and block numbering as printText.
    void printJson(const CycleResult &r, const PollPlan &plan)
    {
        QJsonArray registers, faults;
        for (const BlockResult &b : r.blocks) {
            const PlanBlock &block = plan.blocks[size_t(b.block)];
            const QString failed = failure(b.transaction);
            if (!failed.isEmpty()) {
                QJsonObject f{{QStringLiteral("block"), b.block + 1},
                              {QStringLiteral("function"), int(block.function)},
                              {QStringLiteral("start"), int(block.start)},
                              {QStringLiteral("count"), block.count},
                              {QStringLiteral("message"), failed}};
                // A fault carries the exception code when there is one, otherwise a word for the
                // outcome.
                if (b.transaction.exception)
                    f.insert(QStringLiteral("exception"), int(b.transaction.exception));
                else
                    f.insert(QStringLiteral("outcome"), b.transaction.outcome == Transaction::NoAnswer ? QStringLiteral("no answer")
                                                                                                       : QStringLiteral("link failed"));
                faults.append(f);
                continue;
            }
            for (int i = 0; i < block.count; ++i) {
                const quint16 reg = quint16(block.start + i);
                const auto v = r.values.find(reg);
                if (v == r.values.end())
                    continue;
                const Tag &t = tags_[readTag_.at(reg)];
                QJsonArray high, low;
                for (quint16 h : t.high)
                    high.append(int(h));
                for (quint16 l : t.low)
                    low.append(int(l));
                const auto before = last_.find(reg);
                registers.append(QJsonObject{{QStringLiteral("address"), int(reg)},
                                             {QStringLiteral("reference"), conventionalReference(reg)},
                                             {QStringLiteral("tag"), t.name},
                                             {QStringLiteral("mnemonic"), t.mnemonic},
                                             {QStringLiteral("value"), int(v->second)},
                                             {QStringLiteral("hex"), hex4(v->second)},
                                             {QStringLiteral("high"), high},
                                             {QStringLiteral("low"), low},
                                             {QStringLiteral("block"), b.block + 1},
                                             {QStringLiteral("changed"), cycles_ > 1 && (before == last_.end() || before->second != v->second)}});
            }
        }
        const MasterCounters &c = master_.counters();
        emitJson({{QStringLiteral("event"), QStringLiteral("cycle")},
                  {QStringLiteral("cycle"), cycles_},
                  {QStringLiteral("measuredMs"), double(r.micros) / 1000.0},
                  {QStringLiteral("roundTripsMs"), double(r.requestMicros) / 1000.0},
                  {QStringLiteral("floorMs"), plan.readMicros / 1000.0},
                  {QStringLiteral("registers"), registers},
                  {QStringLiteral("faults"), faults},
                  {QStringLiteral("garbled"), qint64(c.garbled)},
                  {QStringLiteral("otherSlave"), qint64(c.otherSlave)}});
    }

public:
    // Public so run() can open the line before the loop and close it after; being declared first,
    // it is built before cycle_ and destroyed after it.
    ModbusMaster master_;

private:
    // A reference: the PollArgs passed in must outlive the Poller, as the one in run() does.
    const PollArgs &a_;
    SlaveMap map_;
    QString folder_;
    PollCycle cycle_;
    std::vector<Tag> tags_;
    std::map<quint16, size_t> readTag_;
    // Register values of the previous cycle, empty before the first.
    std::map<quint16, quint16> last_;
    // The writes still to send, the head being the one in flight.
    QList<QPair<int, int>> writes_;
    bool writing_ = false;
    QTimer timer_;
    // Finished cycles; the first printed cycle is number 1.
    int cycles_ = 0;
    int exit_ = Ok;
};

int run(CommandLine &line)
{
    const auto read = readArgs(line);
    if (const QString *why = std::get_if<QString>(&read))
        return usageError(*why);
    PollArgs a = std::get<PollArgs>(read);

    // Set before the QCoreApplication is built, so the event loop runs without GLib unless the
    // caller chose otherwise.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    // Static because QCoreApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "ru40517-cli";
    static char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // If the pipe cannot be made, SIGINT and SIGTERM keep their default action; the handlers are
    // installed only with a working pipe.
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        auto *sig = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &app);
        // An interrupt ends the loop with Ok, whatever earlier cycles put in exit_.
        QObject::connect(sig, &QSocketNotifier::activated, &app, [] { QCoreApplication::exit(Ok); });
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }
    // Ignored so that a closed reader of standard output does not end the process in the middle of
    // a line.
    std::signal(SIGPIPE, SIG_IGN);

    const QString folder = QDir::cleanPath(a.folder);
    if (const FolderKind kind = folderKind(folder); kind != FolderKind::Configuration) {
        err(line.texts().words(notAConfigurationReason(folder, kind)));
        return Fault;
    }
    // A map that fails the checks is polled all the same: the converter
    // may well hold it, and finding that out is what this is for.
    const SlaveSource source = loadConfigurationSlave(folder, true);
    // The map's faults are printed only as warnings; the run stops below just when the source
    // could not be loaded at all.
    for (const QString &f : slaveFaults(source, line.texts().table()))
        err(QStringLiteral("warning: ") + f);
    if (!source.ok) {
        err(line.texts().words(source.fault));
        return Fault;
    }
    const SlaveMap &map = source.map;
    // Every --write must name a register of the map's write list; one that does not stops the run
    // as a usage error before the line is opened, so none of the writes is sent.
    for (const auto &[reg, value] : a.writes) {
        if (std::none_of(map.writeList.begin(), map.writeList.end(), [reg = reg](const MapRow &r) { return r.address == reg; })) {
            err(QStringLiteral("--write: register %1 is in no row of the write list of %2").arg(reg).arg(QDir::toNativeSeparators(folder)));
            return Usage;
        }
    }
    // Slave address, framing and data bits always come from the map; rate and parity come from it
    // only when not given on the command line.
    a.master.slave = map.slaveId;
    a.master.framing = map.framing;
    a.master.dataBits = map.dataBits;
    a.master.baud = a.baud.value_or(map.baud);
    a.master.parity = a.parity.value_or(map.parity);

    Poller poller(a, map, folder);
    // open's fault becomes words; empty words mean the line is open.
    if (const QString why = line.texts().words(poller.master_.open(a.master)); !why.isEmpty()) {
        err(why);
        return Fault;
    }
    // begin only queues the first request; nothing happens until app.exec runs the loop, whose
    // exit code becomes the result.
    poller.begin();
    const int code = app.exec();
    poller.master_.close();
    return code;
}

} // namespace

// Each check refuses a bad value while the command line is read, using the same parsers as
// readArgs, so readArgs can take the values without testing them again.
std::unique_ptr<Command> newPollCommand()
{
    const ValueCheck tcp = [](const QString &v) {
        MasterSettings m;
        return parseTcp(v, m) ? QString() : QStringLiteral("--tcp takes HOST[:PORT], not '%1'").arg(v);
    };
    const ValueCheck interval = [](const QString &v) {
        return bounded(v, 0, 3600000) ? QString() : QStringLiteral("--interval takes 0 to 3600000 milliseconds, not '%1'").arg(v);
    };
    const ValueCheck timeout = [](const QString &v) {
        return bounded(v, 1, 60000) ? QString() : QStringLiteral("--timeout takes 1 to 60000 milliseconds, not '%1'").arg(v);
    };
    const ValueCheck retries = [](const QString &v) {
        return bounded(v, 0, 10) ? QString() : QStringLiteral("--retries takes 0 to 10, not '%1'").arg(v);
    };
    const ValueCheck write = [](const QString &v) {
        return writeOf(v) ? QString()
                          : QStringLiteral("--write takes ADDRESS=VALUE (ADDRESS 0 to 65535, VALUE -32768 to 65535), not '%1'").arg(v);
    };
    return declare(
        {.name = QStringLiteral("poll"),
         .forms = {{.synopsis = QStringLiteral("DIR (--serial DEV | --tcp HOST[:PORT]) [--once | --interval MS] [--json]\n"
                                               "[--write ADDRESS=VALUE...] [--timeout MS] [--retries N]"),
                    .description = QStringLiteral("read the converter as a Modbus master by the map of DIR and\n"
                                                  "print every register by its mnemonic, until interrupted"),
                    .operands = {.min = 1, .max = 1, .tooFew = QStringLiteral("poll takes a DIR"), .tooMany = QStringLiteral("poll takes one DIR")}}},
         .options = {
             {{QStringLiteral("--serial")}, QStringLiteral("DEV"), QStringLiteral("poll on the serial device DEV with the configured framing, baud rate and parity")},
             {{QStringLiteral("--tcp")}, QStringLiteral("HOST[:PORT]"), QStringLiteral("poll over Modbus TCP (port 502 unless given)"), false, tcp},
             {{QStringLiteral("--once")}, {}, QStringLiteral("one cycle, then end: 0 when every block was answered without exception")},
             {{QStringLiteral("--interval")}, QStringLiteral("MS"), QStringLiteral("start a cycle every MS milliseconds (1000 unless given)"), false, interval},
             {{QStringLiteral("--json")}, {}, QStringLiteral("print one JSON object a line")},
             {{QStringLiteral("--timeout")}, QStringLiteral("MS"), QStringLiteral("wait this long for an answer (1000 unless given)"), false, timeout},
             {{QStringLiteral("--retries")}, QStringLiteral("N"), QStringLiteral("tries after the first before a block counts as unanswered (1 unless given)"), false, retries},
             {{QStringLiteral("--write")}, QStringLiteral("ADDRESS=VALUE"), QStringLiteral("write VALUE to a register of the write list before polling"), false, write},
             baudOption(),
             parityOption(),
         },
         .oneOf = {{{QStringLiteral("--serial"), QStringLiteral("--tcp")}, QStringLiteral("give one of --serial and --tcp"), QStringLiteral("poll needs one of --serial DEV and --tcp HOST[:PORT]")}},
         .takesDoubleDash = false,
         .inOrder = true},
        run);
}

} // namespace ru::cli
