// simulate DIR ...: the virtual converter on the command line.
#include "cli/commands/commands.h"
#include "cli/json.h"
#include "cli/languagechoice.h"
#include "core/io/savefile.h"
#include "core/lang/stringtable.h"
#include "core/modbus/coverage.h"
#include "core/modbus/slavesource.h"
#include "core/modbus/virtualconverter.h"
#include "core/configuration/folder.h"
#include "core/text/inttext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace ru::cli {

namespace {

using namespace ru::modbus;

struct SimArgs {
    QString folder;
    bool bin = false;
    bool json = false;
    bool serveFaulty = false;
    ServeSettings serve;
    bool transportGiven = false;
    QList<QPair<int, int>> sets;
    QString report;
    QString error;
};

std::optional<int> number(const QString &text)
{
    const auto v = parseIntText(text.trimmed());
    if (!v)
        return std::nullopt;
    return *v;
}

bool parseAssignments(const QString &text, QList<QPair<int, int>> &out)
{
    for (const QString &one : text.split(u',', Qt::SkipEmptyParts)) {
        const qsizetype eq = one.indexOf(u'=');
        if (eq <= 0)
            return false;
        const auto b = number(one.left(eq));
        const auto v = number(one.mid(eq + 1));
        if (!b || !v || *v < 0 || *v > 255)
            return false;
        out.append({*b, *v});
    }
    return true;
}

bool parseTcp(const QString &text, ServeSettings &s)
{
    QString host = s.address;
    QString port = text;
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon >= 0) {
        host = text.left(colon);
        port = text.mid(colon + 1);
        if (host.startsWith(u'[') && host.endsWith(u']'))
            host = host.mid(1, host.size() - 2);
        if (host.isEmpty())
            return false;
    }
    bool ok = false;
    const uint p = port.toUInt(&ok);
    if (!ok || p > 65535)
        return false;
    s.address = host;
    s.port = quint16(p);
    return true;
}

const QList<CommandOption> kSimulateOptions = {
    {{QStringLiteral("--serial")}, QStringLiteral("DEV"), QStringLiteral("serve on the serial device DEV")},
    {{QStringLiteral("--pty")}, {}, QStringLiteral("serve on a new pseudo-terminal, named on the first line")},
    {{QStringLiteral("--link")}, QStringLiteral("PATH"), QStringLiteral("with --pty, a symbolic link PATH to it")},
    {{QStringLiteral("--tcp")}, QStringLiteral("[ADDR:]PORT"), QStringLiteral("serve Modbus TCP on PORT (0: any free port)")},
    {{QStringLiteral("--bin")}, {}, QStringLiteral("serve the bank files of DIR/bin instead of its XML files")},
    {{QStringLiteral("--set")}, QStringLiteral("BYTE=VALUE"), QStringLiteral("set input bytes before serving")},
    {{QStringLiteral("--read-back-writes")}, {}, QStringLiteral("answer reads of the written registers with what was written")},
    {{QStringLiteral("--json")}, {}, QStringLiteral("print one JSON object a line instead of the text lines")},
    {{QStringLiteral("--serve-faulty")}, {}, QStringLiteral("serve a configuration that its checks refuse")},
    {{QStringLiteral("--any-unit")}, {}, QStringLiteral("answer every unit address, not only the configured one")},
    {{QStringLiteral("--baud")}, QStringLiteral("RATE"), QStringLiteral("the serial rate in bit/s instead of the configured one")},
    {{QStringLiteral("--parity")}, QStringLiteral("none|even|odd"), QStringLiteral("the serial parity instead of the configured one")},
    {{QStringLiteral("--report")}, QStringLiteral("FILE.json"), QStringLiteral("at the end, write what the masters read, wrote and were refused")},
    {{QStringLiteral("--max-clients")}, QStringLiteral("N"), QStringLiteral("the most TCP masters served at once (1 to 1000)")},
};

// The arguments in the order given, each checked as it comes: the first
// fault is the one reported.
SimArgs readArgs(const QList<Token> &tokens)
{
    SimArgs a;
    auto value = [&](const Token &t) -> std::optional<QString> {
        if (!t.hasValue) {
            a.error = QStringLiteral("%1 needs a value").arg(t.text);
            return std::nullopt;
        }
        return t.value;
    };
    auto transport = [&](Transport t) {
        if (a.transportGiven) {
            a.error = QStringLiteral("give one of --serial, --pty and --tcp");
            return false;
        }
        a.transportGiven = true;
        a.serve.transport = t;
        return true;
    };
    for (qsizetype i = 0; i < tokens.size() && a.error.isEmpty(); ++i) {
        const Token &t = tokens[i];
        const QString &s = t.name;
        if (t.kind == Token::UnknownOption) {
            a.error = QStringLiteral("unknown option '%1'").arg(t.text);
        } else if (t.kind == Token::Operand) {
            if (a.folder.isEmpty())
                a.folder = t.text;
            else
                a.error = QStringLiteral("simulate takes one DIR");
        } else if (s == QLatin1String("--bin")) {
            a.bin = true;
        } else if (s == QLatin1String("--json")) {
            a.json = true;
        } else if (s == QLatin1String("--read-back-writes")) {
            a.serve.options.readBackWrites = true;
        } else if (s == QLatin1String("--serve-faulty")) {
            a.serveFaulty = true;
        } else if (s == QLatin1String("--any-unit")) {
            a.serve.anyUnit = true;
        } else if (s == QLatin1String("--pty")) {
            transport(Transport::Pty);
        } else if (s == QLatin1String("--serial")) {
            if (transport(Transport::Serial))
                if (auto v = value(t))
                    a.serve.device = *v;
        } else if (s == QLatin1String("--tcp")) {
            if (transport(Transport::Tcp))
                if (auto v = value(t); v && !parseTcp(*v, a.serve))
                    a.error = QStringLiteral("--tcp takes [ADDRESS:]PORT, not '%1'").arg(*v);
        } else if (s == QLatin1String("--link")) {
            if (auto v = value(t))
                a.serve.link = *v;
        } else if (s == QLatin1String("--report")) {
            if (auto v = value(t))
                a.report = *v;
        } else if (s == QLatin1String("--set")) {
            if (auto v = value(t); v && !parseAssignments(*v, a.sets))
                a.error = QStringLiteral("--set takes BYTE=VALUE with VALUE 0 to 255, not '%1'").arg(*v);
        } else if (s == QLatin1String("--baud")) {
            if (auto v = value(t)) {
                const auto n = number(*v);
                if (!n || *n < 50 || *n > 4000000)
                    a.error = QStringLiteral("--baud takes a rate in bit/s, not '%1'").arg(*v);
                else
                    a.serve.baud = *n;
            }
        } else if (s == QLatin1String("--parity")) {
            if (auto v = value(t)) {
                const QString p = v->toLower();
                if (p == QLatin1String("none"))
                    a.serve.parity = Parity::None;
                else if (p == QLatin1String("even"))
                    a.serve.parity = Parity::Even;
                else if (p == QLatin1String("odd"))
                    a.serve.parity = Parity::Odd;
                else
                    a.error = QStringLiteral("--parity takes none, even or odd, not '%1'").arg(*v);
            }
        } else if (s == QLatin1String("--max-clients")) {
            if (auto v = value(t)) {
                const auto n = number(*v);
                if (!n || *n < 1 || *n > 1000)
                    a.error = QStringLiteral("--max-clients takes 1 to 1000, not '%1'").arg(*v);
                else
                    a.serve.maxClients = *n;
            }
        }
    }
    if (a.error.isEmpty() && a.folder.isEmpty())
        a.error = QStringLiteral("simulate takes a DIR");
    if (a.error.isEmpty() && !a.transportGiven)
        a.error = QStringLiteral("simulate needs one of --serial DEV, --pty and --tcp [ADDRESS:]PORT");
    if (a.error.isEmpty() && !a.serve.link.isEmpty() && a.serve.transport != Transport::Pty)
        a.error = QStringLiteral("--link goes with --pty");
    return a;
}

QString hex(const QByteArray &b)
{
    return QString::fromLatin1(b.toHex(' ').toUpper());
}

// Interruption reaches the event loop through a pipe: nothing else is safe
// in a signal handler.
int gSignalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

class Session : public QObject {
public:
    Session(VirtualConverter &vc, bool json)
        : vc_(vc)
        , json_(json)
        , lang_(chosenLanguageTexts())
    {
        connect(&vc_, &VirtualConverter::requestServed, this, [this](const RequestRecord &r) { printRequest(r); });
        connect(&vc_, &VirtualConverter::outputsChanged, this, [this](const QList<int> &bytes) {
            for (int b : bytes) {
                const int v = quint8(vc_.state().outputs[b - 1]);
                if (json_)
                    emitJson({{QStringLiteral("event"), QStringLiteral("output")},
                              {QStringLiteral("byte"), b},
                              {QStringLiteral("value"), v}});
                else
                    line(QStringLiteral("output %1 = %2 (0x%3)").arg(b).arg(v).arg(v, 2, 16, QLatin1Char('0')));
            }
        });
    }

    void line(const QString &s)
    {
        out(s + u'\n');
        std::fflush(stdout);
    }
    void emitJson(const QJsonObject &o)
    {
        line(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    }
    void reply(bool ok, const QString &text)
    {
        if (json_)
            emitJson({{QStringLiteral("event"), ok ? QStringLiteral("ok") : QStringLiteral("error")},
                      {QStringLiteral("message"), text}});
        else
            line((ok ? QStringLiteral("ok") : QStringLiteral("error")) + (text.isEmpty() ? QString() : u' ' + text));
    }

    void printRequest(const RequestRecord &r)
    {
        const QString request = r.frameFault != FrameFault::None ? QString::fromLatin1(frameFaultText(r.frameFault))
                                                                 : describeRequest(r.pdu, lang_);
        QString answer;
        if (r.frameFault != FrameFault::None)
            answer = QStringLiteral("dropped");
        else if (!r.forUs)
            answer = QStringLiteral("ignored: address %1").arg(r.address);
        else if (r.broadcast)
            answer = QStringLiteral("broadcast, no answer");
        else if (r.sent.isEmpty())
            answer = QStringLiteral("no answer");
        else
            answer = describeAnswer(r.answer, lang_);
        const QStringList mapping = r.frameFault == FrameFault::None && r.forUs && !r.answer.exception
                                        ? describeMapping(vc_.map(), r.pdu, lang_)
                                        : QStringList();
        if (json_) {
            emitJson(requestJson(r, request, answer, mapping));
        } else {
            QString s = QStringLiteral("request %1 %2 [%3] %4 -> %5")
                            .arg(QDateTime::fromMSecsSinceEpoch(r.timeMs).toString(QStringLiteral("HH:mm:ss.zzz")), r.peer, hex(r.raw), request, answer);
            if (!mapping.isEmpty())
                s += QStringLiteral(" (%1)").arg(mapping.join(QStringLiteral("; ")));
            if (!r.injected.isEmpty())
                s += QStringLiteral(" [injected: %1]").arg(r.injected.join(QStringLiteral(", ")));
            line(s);
        }
    }

    void printBytes()
    {
        if (json_) {
            emitJson(bytesJson(vc_.state()));
        } else {
            line(QStringLiteral("inputs %1").arg(hex(vc_.state().inputs)));
            line(QStringLiteral("outputs %1").arg(hex(vc_.state().outputs)));
        }
    }

    void printCounters()
    {
        const Counters &c = vc_.counters();
        if (json_) {
            emitJson(countersJson(c));
        } else {
            QStringList parts;
            for (const auto &[fn, n] : c.functions)
                parts << QStringLiteral("function %1: %2 (%3 exceptions)").arg(fn).arg(n.requests).arg(n.exceptions);
            parts << QStringLiteral("bad frames: %1").arg(c.badFrames) << QStringLiteral("other address: %1").arg(c.otherAddress)
                  << QStringLiteral("broadcasts: %1").arg(c.broadcasts)
                  << QStringLiteral("refused clients: %1").arg(c.refusedClients)
                  << QStringLiteral("dropped clients: %1").arg(c.droppedClients);
            line(QStringLiteral("counters ") + parts.join(QStringLiteral(", ")));
        }
    }

    // One command line from standard input.
    void command(const QString &text)
    {
        const QStringList w = text.simplified().split(u' ', Qt::SkipEmptyParts);
        if (w.isEmpty())
            return;
        const QString &cmd = w[0];
        if (cmd == QLatin1String("set")) {
            QList<QPair<int, int>> sets;
            const QString assignment = w.size() == 3 ? w[1] + u'=' + w[2] : w.mid(1).join(u',');
            if (w.size() < 2 || !parseAssignments(assignment, sets))
                return reply(false, QStringLiteral("set takes BYTE VALUE (VALUE 0 to 255)"));
            for (const auto &[b, v] : sets)
                if (!vc_.setInputByte(b, quint8(v)))
                    return reply(false, QStringLiteral("there is no input byte %1 (1 to %2)").arg(b).arg(vc_.state().inputs.size()));
            return reply(true, {});
        }
        if (cmd == QLatin1String("reg")) {
            if (w.size() < 3)
                return reply(false, QStringLiteral("reg takes ADDRESS or MNEMONIC and VALUE"));
            const auto value = number(w.last());
            if (!value || *value < -32768 || *value > 65535)
                return reply(false, QStringLiteral("'%1' is not a register value").arg(w.last()));
            const QString key = w.mid(1, w.size() - 2).join(u' ');
            const auto &rows = vc_.map().readList;
            const auto address = number(key);
            for (size_t i = 0; i < rows.size(); ++i) {
                if ((address && rows[i].address == *address) || (!address && rows[i].mnemonic.simplified() == key)) {
                    vc_.setReadRow(int(i), quint16(*value));
                    return reply(true, {});
                }
            }
            return reply(false, QStringLiteral("no row of the read list has %1").arg(key));
        }
        if (cmd == QLatin1String("fault"))
            return faultCommand(w.mid(1));
        if (cmd == QLatin1String("bytes"))
            return printBytes();
        if (cmd == QLatin1String("counters"))
            return printCounters();
        if (cmd == QLatin1String("report") && coverage_)
            return printReport();
        if (cmd == QLatin1String("quit")) {
            QCoreApplication::quit();
            return;
        }
        reply(false, QStringLiteral("unknown command '%1' (set, reg, fault, bytes, counters, report, quit)").arg(cmd));
    }

    void faultCommand(const QStringList &w)
    {
        FaultPlan plan = vc_.faults();
        if (w.isEmpty())
            return reply(false, QStringLiteral("fault takes delay, no-answer, exception, bad-checksum, wrong-address or off"));
        if (w[0] == QLatin1String("off")) {
            if (w.size() == 1) {
                plan = FaultPlan{};
            } else {
                bool found = false;
                for (int k = 0; k < FaultPlan::KindCount; ++k)
                    if (w[1] == QLatin1String(faultName(FaultPlan::Kind(k)))) {
                        plan.remaining[k] = 0;
                        found = true;
                    }
                if (!found)
                    return reply(false, QStringLiteral("unknown fault '%1'").arg(w[1]));
            }
            vc_.setFaults(plan);
            return reply(true, {});
        }
        int kind = -1;
        for (int k = 0; k < FaultPlan::KindCount; ++k)
            if (w[0] == QLatin1String(faultName(FaultPlan::Kind(k))))
                kind = k;
        if (kind < 0)
            return reply(false, QStringLiteral("unknown fault '%1'").arg(w[0]));
        // Arguments of the kind, then an optional count of requests.
        QList<int> n;
        for (int i = 1; i < w.size(); ++i) {
            const auto v = number(w[i]);
            if (!v || *v < 0)
                return reply(false, QStringLiteral("'%1' is not a number").arg(w[i]));
            n << *v;
        }
        int args = 0;
        if (kind == FaultPlan::Delay) {
            if (n.isEmpty() || n.size() > 3 || n[0] > 60000)
                return reply(false, QStringLiteral("fault delay takes MS [MAXMS] [COUNT]"));
            plan.delayMs = n[0];
            plan.delayMaxMs = 0;
            args = 1;
            if (n.size() == 3) {
                plan.delayMaxMs = qMin(n[1], 60000);
                args = 2;
            }
        } else if (kind == FaultPlan::ExceptionAnswer) {
            if (n.isEmpty() || n.size() > 2 || n[0] < 1 || n[0] > 255)
                return reply(false, QStringLiteral("fault exception takes CODE (1 to 255) [COUNT]"));
            plan.exceptionCode = quint8(n[0]);
            args = 1;
        } else if (n.size() > 1) {
            return reply(false, QStringLiteral("fault %1 takes [COUNT]").arg(w[0]));
        }
        if (n.size() > args + 1)
            return reply(false, QStringLiteral("too many numbers for fault %1").arg(w[0]));
        plan.remaining[kind] = n.size() > args ? qMax(1, n[args]) : -1;
        vc_.setFaults(plan);
        reply(true, {});
    }

    void watchCoverage(const CoverageRecorder *coverage, const PollPlan &plan)
    {
        coverage_ = coverage;
        plan_ = plan;
    }

    // The rows no master touched, the refusals by kind and the cycle.
    void printReport()
    {
        const QJsonObject r = QJsonDocument::fromJson(coverage_->reportJson(plan_)).object();
        if (json_) {
            QJsonObject o = r;
            o.insert(QStringLiteral("event"), QStringLiteral("report"));
            return emitJson(o);
        }
        auto rows = [](const QJsonArray &never) {
            QStringList parts;
            for (const QJsonValue &v : never)
                parts << QStringLiteral("%1 %2").arg(v[QLatin1String("address")].toInt()).arg(v[QLatin1String("mnemonic")].toString());
            return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
        };
        line(QStringLiteral("report never read: ") + rows(r[QLatin1String("neverRead")].toArray()));
        line(QStringLiteral("report never written: ") + rows(r[QLatin1String("neverWritten")].toArray()));
        QStringList refused;
        for (int k = 0; k < int(Refusal::Count); ++k)
            refused << QStringLiteral("%1 %2").arg(QLatin1String(refusalName(Refusal(k)))).arg(coverage_->refused(Refusal(k)));
        line(QStringLiteral("report refused: ") + refused.join(QStringLiteral(", ")));
        const double cycle = coverage_->observedCycleMs();
        line(QStringLiteral("report cycle: %1, the line's floor %2 ms")
                 .arg(cycle < 0 ? QStringLiteral("not seen yet") : QStringLiteral("%1 ms").arg(cycle))
                 .arg(plan_.readMicros / 1000.0, 0, 'f', 2));
    }

    void readInput()
    {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            // End of input: the converter keeps serving until interrupted.
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                stdinNotifier_->setEnabled(false);
            return;
        }
        pending_.append(buf, n);
        qsizetype nl;
        while ((nl = pending_.indexOf('\n')) >= 0) {
            const QString text = QString::fromUtf8(pending_.left(nl));
            pending_.remove(0, nl + 1);
            command(text);
        }
        if (pending_.size() > 4096) {
            pending_.clear();
            reply(false, QStringLiteral("command line too long"));
        }
    }

    void listenStdin()
    {
        fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
        stdinNotifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(stdinNotifier_, &QSocketNotifier::activated, this, [this] { readInput(); });
    }

private:
    VirtualConverter &vc_;
    bool json_;
    const StringTable lang_;
    QByteArray pending_;
    QSocketNotifier *stdinNotifier_ = nullptr;
    const CoverageRecorder *coverage_ = nullptr;
    PollPlan plan_;
};

class SimulateCommand final : public Command {
public:
    QString name() const override { return QStringLiteral("simulate"); }
    QString usage() const override
    {
        return QStringLiteral(
            "  simulate DIR [--bin] (--serial DEV | --pty [--link PATH] | --tcp [ADDR:]PORT)\n"
            "           [--set BYTE=VALUE...] [--read-back-writes] [--json] [--report FILE.json]\n"
            "                        answer as the converter's Modbus slave with the map of DIR\n"
            "                        until interrupted; commands on standard input (see the manual)\n");
    }
    QList<CommandOption> options() const override { return kSimulateOptions; }
    bool takesDoubleDash() const override { return false; }
    int run(const QStringList &args) override;
};

int SimulateCommand::run(const QStringList &argList)
{
    CommandLine line(*this);
    if (const auto exit = line.parse(argList, false))
        return *exit;
    const SimArgs a = readArgs(line.tokens());
    if (!a.error.isEmpty())
        return usageError(a.error);

    // Qt's own event dispatcher: the server needs nothing of GLib's, and
    // GLib's loop costs a TCP master about a tenth of its polling rate.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    static int argc = 1;
    static char name[] = "ru40517-cli";
    static char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // Before anything is printed: a script that stops the converter as soon
    // as it has read the first line must find it ready to end cleanly.
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        auto *sig = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(sig, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }
    std::signal(SIGPIPE, SIG_IGN);

    const QString folder = QDir::cleanPath(a.folder);
    const FolderKind kind = folderKind(folder);
    SlaveSource source;
    if (a.bin) {
        if (kind == FolderKind::NotAFolder) {
            err(faultWords(notAConfigurationReason(folder, kind)));
            return Fault;
        }
        source = loadBankSlave(folder, a.serveFaulty);
    } else {
        if (kind != FolderKind::Configuration) {
            err(faultWords(notAConfigurationReason(folder, kind)));
            return Fault;
        }
        source = loadConfigurationSlave(folder, a.serveFaulty, chosenLanguageTexts());
    }
    for (const QString &f : source.faults)
        err(f);
    if (!source.ok) {
        err(faultWords(source.fault) + (source.faults.isEmpty() ? QString() : QStringLiteral(" (--serve-faulty serves it anyway)")));
        return Fault;
    }

    VirtualConverter vc(source.map);
    for (const auto &[b, v] : a.sets) {
        if (!vc.setInputByte(b, quint8(v))) {
            err(QStringLiteral("--set: there is no input byte %1 (1 to %2)").arg(b).arg(vc.state().inputs.size()));
            return Usage;
        }
    }
    CoverageRecorder coverage(vc.map());
    // The empty report written now: a file that cannot be written is found
    // before hours of serving, not after.
    if (!a.report.isEmpty()) {
        QString why = faultWords(outputFileFault(a.report));
        if (why.isEmpty())
            why = faultWords(saveFileWhole(a.report, coverage.reportJson(makePollPlan(vc.map()))));
        if (!why.isEmpty()) {
            err(why);
            return Fault;
        }
    }
    coverage.attach(vc);
    Session session(vc, a.json);
    session.watchCoverage(&coverage, makePollPlan(vc.map()));
    if (const QString why = faultWords(vc.start(a.serve)); !why.isEmpty()) {
        err(why);
        return Fault;
    }

    const SlaveMap &m = vc.map();
    const QString framing = m.framing == Framing::Rtu ? QStringLiteral("rtu") : QStringLiteral("ascii");
    if (a.json) {
        session.emitJson(servingJson(a.serve, vc.endpoint(), m));
    } else {
        switch (a.serve.transport) {
        case Transport::Pty:
            session.line(QStringLiteral("pty %1").arg(vc.endpoint()));
            if (!a.serve.link.isEmpty())
                session.line(QStringLiteral("link %1").arg(a.serve.link));
            break;
        case Transport::Tcp: session.line(QStringLiteral("tcp %1").arg(vc.endpoint())); break;
        case Transport::Serial: session.line(QStringLiteral("serial %1").arg(vc.endpoint())); break;
        }
        session.line(QStringLiteral("slave %1, %2, %3 input bytes, %4 output bytes, %5 read rows, %6 write rows")
                         .arg(m.slaveId)
                         .arg(framing.toUpper())
                         .arg(m.inputBytes)
                         .arg(m.outputBytes)
                         .arg(m.readList.size())
                         .arg(m.writeList.size()));
    }

    session.listenStdin();
    app.exec();
    vc.stop();
    if (!a.report.isEmpty()) {
        if (const SaveResult saved = saveFileWhole(a.report, coverage.reportJson(makePollPlan(vc.map()))); !saved) {
            err(faultWords(saved.fault()));
            return Fault;
        }
    }
    return Ok;
}

} // namespace

std::unique_ptr<Command> newSimulateCommand()
{
    return std::make_unique<SimulateCommand>();
}

} // namespace ru::cli
