// simulate DIR ...: the virtual converter on the command line.
#include "cli/commands/commands.h"
#include "cli/commands/simulatelog.h"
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
#include <QHash>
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
    bool quiet = false;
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
    {{QStringLiteral("--quiet")}, {}, QStringLiteral("no line per request or output change; counters on request and at the end")},
    {{QStringLiteral("--line-rate")}, {}, QStringLiteral("answer only as fast as the configured serial line carries the frames")},
    {{QStringLiteral("--gateway-exceptions")}, {}, QStringLiteral("TCP: answer other unit identifiers with exception 0B, as a gateway")},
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
        } else if (s == QLatin1String("--quiet")) {
            a.quiet = true;
        } else if (s == QLatin1String("--line-rate")) {
            a.serve.lineRate = true;
        } else if (s == QLatin1String("--gateway-exceptions")) {
            a.serve.gatewayExceptions = true;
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
    if (a.error.isEmpty() && (a.serve.gatewayExceptions || a.serve.anyUnit) && a.serve.transport != Transport::Tcp)
        a.error = QStringLiteral("%1 goes with --tcp").arg(a.serve.anyUnit ? QStringLiteral("--any-unit") : QStringLiteral("--gateway-exceptions"));
    if (a.error.isEmpty() && a.serve.gatewayExceptions && a.serve.anyUnit)
        a.error = QStringLiteral("--gateway-exceptions and --any-unit exclude each other");
    return a;
}

void appendHex(QByteArray &out, const QByteArray &b)
{
    static const char digits[] = "0123456789ABCDEF";
    const qsizetype at = out.size();
    if (b.isEmpty())
        return;
    out.resize(at + b.size() * 3 - 1);
    char *p = out.data() + at;
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (i)
            *p++ = ' ';
        *p++ = digits[quint8(b[i]) >> 4];
        *p++ = digits[quint8(b[i]) & 0xF];
    }
}

QString hex(const QByteArray &b)
{
    QByteArray out;
    appendHex(out, b);
    return QString::fromLatin1(out);
}

// A JSON string, quotes and all; the runs that need no escape are copied
// whole.
void appendJsonString(QByteArray &out, const QByteArray &utf8)
{
    out.append('"');
    const char *p = utf8.constData();
    const char *end = p + utf8.size();
    const char *run = p;
    for (; p != end; ++p) {
        const auto u = quint8(*p);
        if (u >= 0x20 && *p != '"' && *p != '\\')
            continue;
        out.append(run, p - run);
        if (u < 0x20) {
            static const char digits[] = "0123456789abcdef";
            const char esc[6] = {'\\', 'u', '0', '0', digits[u >> 4], digits[u & 0xF]};
            out.append(esc, 6);
        } else {
            const char esc[2] = {'\\', *p};
            out.append(esc, 2);
        }
        run = p + 1;
    }
    out.append(run, end - run);
    out.append('"');
}

QByteArray controlsShown(const QString &s)
{
    return visibleControls(s).toUtf8();
}

const char *parityName(Parity p)
{
    return p == Parity::Even ? "even" : p == Parity::Odd ? "odd"
                                                         : "none";
}

// Interruption reaches the event loop through a pipe: nothing else is safe
// in a signal handler.
int gSignalPipe[2] = {-1, -1};

void onSignal(int)
{
    const int saved = errno;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &c, 1);
    errno = saved;
}

class Session : public QObject {
public:
    Session(VirtualConverter &vc, bool json, bool quiet)
        : vc_(vc)
        , json_(json)
        , quiet_(quiet)
        , lang_(chosenLanguageTexts())
        , log_(STDOUT_FILENO)
    {
        if (!quiet_) {
            connect(&vc_, &VirtualConverter::requestServed, this, [this](const RequestRecord &r) { printRequest(r); });
            connect(&vc_, &VirtualConverter::outputsChanged, this, [this](const QList<int> &bytes) { printOutputs(bytes); });
        }
        connect(&vc_, &VirtualConverter::dropped, this, [this](const QString &peer, DropReason why) { printDropped(peer, why); });
    }
    ~Session() override { restoreStdin(); }

    // Every line but the log of requests is one someone waits for.
    void line(const QString &s) { log_.add(controlsShown(s) + '\n', true); }
    void emitJson(const QJsonObject &o) { log_.add(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n', true); }
    void reply(bool ok, const QString &text)
    {
        if (json_)
            emitJson({{QStringLiteral("event"), ok ? QStringLiteral("ok") : QStringLiteral("error")},
                      {QStringLiteral("message"), text}});
        else
            line((ok ? QStringLiteral("ok") : QStringLiteral("error")) + (text.isEmpty() ? QString() : u' ' + text));
    }
    bool drainLog(int ms) { return log_.drain(ms); }

    void printServing(const ServeSettings &serve, const QString &endpoint)
    {
        const SlaveMap &m = vc_.map();
        const int baud = serve.transport != Transport::Tcp && serve.baud > 0 ? serve.baud : m.baud;
        const Parity parity = serve.transport != Transport::Tcp ? serve.parity.value_or(m.parity) : m.parity;
        const int stops = stopBits(parity != Parity::None);
        const QString framing = m.framing == Framing::Rtu ? QStringLiteral("rtu") : QStringLiteral("ascii");
        if (json_) {
            QJsonObject o{{QStringLiteral("event"), QStringLiteral("serving")},
                          {QStringLiteral("transport"), serve.transport == Transport::Tcp   ? QStringLiteral("tcp")
                                                        : serve.transport == Transport::Pty ? QStringLiteral("pty")
                                                                                            : QStringLiteral("serial")},
                          {QStringLiteral("endpoint"), endpoint},
                          {QStringLiteral("slave"), m.slaveId},
                          {QStringLiteral("framing"), framing},
                          {QStringLiteral("baud"), baud},
                          {QStringLiteral("parity"), QLatin1String(parityName(parity))},
                          {QStringLiteral("dataBits"), m.dataBits},
                          {QStringLiteral("stopBits"), stops},
                          {QStringLiteral("lineRate"), serve.lineRate},
                          {QStringLiteral("inputBytes"), m.inputBytes},
                          {QStringLiteral("outputBytes"), m.outputBytes}};
            if (!serve.link.isEmpty())
                o.insert(QStringLiteral("link"), serve.link);
            emitJson(o);
            return;
        }
        switch (serve.transport) {
        case Transport::Pty:
            line(QStringLiteral("pty %1").arg(endpoint));
            if (!serve.link.isEmpty())
                line(QStringLiteral("link %1").arg(serve.link));
            break;
        case Transport::Tcp: line(QStringLiteral("tcp %1").arg(endpoint)); break;
        case Transport::Serial: line(QStringLiteral("serial %1").arg(endpoint)); break;
        }
        line(QStringLiteral("slave %1, %2, %3 bit/s, parity %4, %5 data bits, %6 stop bits%7, %8 input bytes, %9 output bytes, %10 read rows, %11 write rows")
                 .arg(m.slaveId)
                 .arg(framing.toUpper())
                 .arg(baud)
                 .arg(QLatin1String(parityName(parity)))
                 .arg(m.dataBits)
                 .arg(stops)
                 .arg(serve.lineRate ? QStringLiteral(", at the line's rate") : QString())
                 .arg(m.inputBytes)
                 .arg(m.outputBytes)
                 .arg(m.readList.size())
                 .arg(m.writeList.size()));
    }

    void printOutputs(const QList<int> &bytes)
    {
        for (int b : bytes) {
            const int v = quint8(vc_.state().outputs[b - 1]);
            if (json_)
                emitJson({{QStringLiteral("event"), QStringLiteral("output")},
                          {QStringLiteral("byte"), b},
                          {QStringLiteral("value"), v}});
            else
                line(QStringLiteral("output %1 = %2 (0x%3)").arg(b).arg(v).arg(v, 2, 16, QLatin1Char('0')));
        }
    }

    void printDropped(const QString &peer, DropReason why)
    {
        const char *reason = "";
        switch (why) {
        case DropReason::NotModbus: reason = "closed: it sent something other than Modbus"; break;
        case DropReason::Stalled: reason = "closed: it held half a request too long"; break;
        case DropReason::NotReading: reason = "closed: it does not read its answers"; break;
        case DropReason::TooManyWaiting:
            reason = peer == u"serial" || peer == u"pty" ? "answer dropped: too many delayed answers waiting"
                                                         : "closed: too many delayed answers waiting";
            break;
        case DropReason::Fault: reason = "closed: disconnect fault"; break;
        }
        if (json_)
            emitJson({{QStringLiteral("event"), QStringLiteral("dropped")},
                      {QStringLiteral("peer"), peer},
                      {QStringLiteral("reason"), QLatin1String(reason)}});
        else
            line(QStringLiteral("client %1 %2").arg(peer, QLatin1String(reason)));
    }

    // What a request says and which rows answer it depend on the request
    // bytes and the map alone, and a master asks the same few requests over
    // and over: worded once each.
    struct Wording {
        QByteArray request; // UTF-8, controls shown
        QStringList mapping;
        QByteArray mappingText; // " (a; b)" or empty
        QByteArray mappingJson; // ,"mapping":[...] or empty
    };
    const Wording &wording(const RequestRecord &r)
    {
        const QByteArray key = r.frameFault != FrameFault::None ? QByteArray(1, char(0xFF)) + char(r.frameFault)
                                                                : QByteArray(1, char(r.forUs && !r.answer.exception)) + r.pdu;
        auto it = wordings_.constFind(key);
        if (it != wordings_.constEnd())
            return *it;
        if (wordings_.size() >= 512)
            wordings_.clear();
        Wording w;
        const QString request = r.frameFault != FrameFault::None ? lang_.text(frameFaultMessage(r.frameFault))
                                                                 : describeRequest(r.pdu, lang_);
        w.request = controlsShown(request);
        if (r.frameFault == FrameFault::None && r.forUs && !r.answer.exception)
            w.mapping = describeMapping(vc_.map(), r.pdu, lang_);
        if (!w.mapping.isEmpty()) {
            w.mappingText = " (" + controlsShown(w.mapping.join(QStringLiteral("; "))) + ')';
            w.mappingJson = ",\"mapping\":[";
            for (qsizetype i = 0; i < w.mapping.size(); ++i) {
                if (i)
                    w.mappingJson += ',';
                appendJsonString(w.mappingJson, w.mapping[i].toUtf8());
            }
            w.mappingJson += ']';
        }
        return *wordings_.insert(key, w);
    }

    QByteArray answerText(const RequestRecord &r)
    {
        if (r.frameFault != FrameFault::None)
            return QByteArrayLiteral("dropped");
        if (!r.forUs)
            return "ignored: address " + QByteArray::number(r.address)
                   + (r.sent.isEmpty() ? QByteArray() : QByteArrayLiteral(", answered 0B as a gateway"));
        if (r.broadcast)
            return QByteArrayLiteral("broadcast, no answer");
        if (r.sent.isEmpty())
            return QByteArrayLiteral("no answer");
        // A master polling values that do not change gets the same answer
        // again and again: worded once.
        QByteArray key = r.answer.pdu;
        key += char(r.answer.reason);
        key += char(r.answer.faultRegister >> 8);
        key += char(r.answer.faultRegister & 0xFF);
        auto it = answers_.constFind(key);
        if (it != answers_.constEnd())
            return *it;
        if (answers_.size() >= 256)
            answers_.clear();
        return *answers_.insert(key, controlsShown(describeAnswer(r.answer, lang_)));
    }

    const QByteArray &peerText(const QString &peer)
    {
        auto it = peers_.constFind(peer);
        if (it == peers_.constEnd()) {
            if (peers_.size() >= 64)
                peers_.clear();
            it = peers_.insert(peer, controlsShown(peer));
        }
        return *it;
    }

    void printRequest(const RequestRecord &r)
    {
        const Wording &w = wording(r);
        const QByteArray answer = answerText(r);
        QByteArray s;
        s.reserve(256 + r.sent.size() * 3);
        if (json_) {
            // Hand-made, in the keys' sorted order QJsonDocument would give:
            // a document object a request costs more than the request.
            s += '{';
            if (r.frameFault == FrameFault::None) {
                s += "\"address\":" + QByteArray::number(r.address) + ',';
            }
            s += "\"answer\":";
            appendJsonString(s, answer);
            s += ",\"event\":\"request\"";
            if (r.answer.exception)
                s += ",\"exception\":" + QByteArray::number(r.answer.exception);
            if (!r.injected.isEmpty()) {
                s += ",\"faults\":[";
                for (qsizetype i = 0; i < r.injected.size(); ++i) {
                    if (i)
                        s += ',';
                    appendJsonString(s, r.injected[i].toUtf8());
                }
                s += ']';
            }
            if (r.frameFault == FrameFault::None && !r.pdu.isEmpty())
                s += ",\"function\":" + QByteArray::number(quint8(r.pdu[0]));
            s += w.mappingJson;
            s += ",\"peer\":";
            appendJsonString(s, peerText(r.peer));
            s += ",\"raw\":\"";
            appendHex(s, r.raw);
            s += "\",\"request\":";
            appendJsonString(s, w.request);
            s += ",\"sent\":\"";
            appendHex(s, r.sent);
            s += "\",\"time\":\"";
            clock_.append(s, r.timeMs, true);
            s += "\"}\n";
        } else {
            s += "request ";
            clock_.append(s, r.timeMs, false);
            s += ' ';
            s += peerText(r.peer);
            s += " [";
            appendHex(s, r.raw);
            s += "] ";
            s += w.request;
            s += " -> ";
            s += answer;
            s += w.mappingText;
            if (!r.injected.isEmpty())
                s += " [injected: " + r.injected.join(QStringLiteral(", ")).toUtf8() + ']';
            s += '\n';
        }
        log_.add(std::move(s));
    }

    void printBytes()
    {
        auto list = [](const QByteArray &b) {
            QJsonArray a;
            for (char c : b)
                a.append(int(quint8(c)));
            return a;
        };
        if (json_) {
            emitJson({{QStringLiteral("event"), QStringLiteral("bytes")},
                      {QStringLiteral("inputs"), list(vc_.state().inputs)},
                      {QStringLiteral("outputs"), list(vc_.state().outputs)}});
        } else {
            line(QStringLiteral("inputs %1").arg(hex(vc_.state().inputs)));
            line(QStringLiteral("outputs %1").arg(hex(vc_.state().outputs)));
        }
    }

    void printCounters()
    {
        const Counters &c = vc_.counters();
        if (json_) {
            QJsonObject functions;
            for (const auto &[fn, n] : c.functions)
                functions.insert(QString::number(fn), QJsonObject{{QStringLiteral("requests"), qint64(n.requests)},
                                                                  {QStringLiteral("exceptions"), qint64(n.exceptions)}});
            emitJson({{QStringLiteral("event"), QStringLiteral("counters")},
                      {QStringLiteral("functions"), functions},
                      {QStringLiteral("badFrames"), qint64(c.badFrames)},
                      {QStringLiteral("otherAddress"), qint64(c.otherAddress)},
                      {QStringLiteral("broadcasts"), qint64(c.broadcasts)},
                      {QStringLiteral("refusedClients"), qint64(c.refusedClients)},
                      {QStringLiteral("droppedClients"), qint64(c.droppedClients)},
                      {QStringLiteral("droppedAnswers"), qint64(c.droppedAnswers)}});
        } else {
            QStringList parts;
            for (const auto &[fn, n] : c.functions)
                parts << QStringLiteral("function %1: %2 (%3 exceptions)").arg(fn).arg(n.requests).arg(n.exceptions);
            parts << QStringLiteral("bad frames: %1").arg(c.badFrames) << QStringLiteral("other address: %1").arg(c.otherAddress)
                  << QStringLiteral("broadcasts: %1").arg(c.broadcasts)
                  << QStringLiteral("refused clients: %1").arg(c.refusedClients)
                  << QStringLiteral("dropped clients: %1").arg(c.droppedClients)
                  << QStringLiteral("dropped answers: %1").arg(c.droppedAnswers);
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
        if (cmd == QLatin1String("reg"))
            return regCommand(w);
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

    void regCommand(const QStringList &w)
    {
        if (w.size() < 3)
            return reply(false, QStringLiteral("reg takes ADDRESS or MNEMONIC and VALUE"));
        const auto value = number(w.last());
        if (!value || *value < -32768 || *value > 65535)
            return reply(false, QStringLiteral("'%1' is not a register value").arg(w.last()));
        const QString key = w.mid(1, w.size() - 2).join(u' ');
        const auto &rows = vc_.map().readList;
        const auto address = number(key);
        for (size_t i = 0; i < rows.size(); ++i) {
            const MapRow &row = rows[i];
            if ((address && row.address == *address) || (!address && row.mnemonic.simplified() == key)) {
                const quint16 wanted = quint16(*value);
                vc_.setReadRow(int(i), wanted);
                // A row whose High or Low is 0, or names one byte twice,
                // cannot hold every value: say what the register reads now.
                const auto reads = registerValue(vc_.map(), vc_.state(), row.address, vc_.options());
                const quint16 now = reads.value_or(0);
                if (now == wanted)
                    return reply(true, {});
                QString why;
                if (row.high == 0 && row.low == 0)
                    why = QStringLiteral("its High and Low are 0");
                else if (row.high == 0)
                    why = QStringLiteral("its High is 0");
                else if (row.low == 0)
                    why = QStringLiteral("its Low is 0");
                else if (row.high == row.low)
                    why = QStringLiteral("its High and Low are both input byte %1").arg(row.high);
                else
                    why = QStringLiteral("another row shares its input bytes");
                return reply(true, QStringLiteral("register %1 reads %2 (0x%3), not %4: %5")
                                       .arg(row.address)
                                       .arg(now)
                                       .arg(now, 4, 16, QLatin1Char('0'))
                                       .arg(wanted)
                                       .arg(why));
            }
        }
        reply(false, QStringLiteral("no row of the read list has %1").arg(key));
    }

    void faultCommand(const QStringList &w)
    {
        FaultPlan plan = vc_.faults();
        const QString kinds = QStringLiteral("delay, no-answer, exception, bad-checksum, wrong-address, wrong-function, truncated, disconnect or off");
        if (w.isEmpty())
            return reply(false, QStringLiteral("fault takes ") + kinds);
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
            return reply(false, QStringLiteral("unknown fault '%1' (%2)").arg(w[0], kinds));
        const bool tcp = vc_.settings().transport == Transport::Tcp;
        if (kind == FaultPlan::Disconnect) {
            if (!tcp)
                return reply(false, QStringLiteral("fault disconnect is for TCP; a serial line has no connection"));
            if (w.size() == 2 && w[1] == QLatin1String("now"))
                return reply(true, QStringLiteral("%1 connections closed").arg(vc_.dropConnections()));
            const auto n = w.size() == 2 ? number(w[1]) : std::nullopt;
            if (!n || *n < 1)
                return reply(false, QStringLiteral("fault disconnect takes now or COUNT (the connection closes after the COUNTth answer)"));
            plan.remaining[kind] = *n;
            vc_.setFaults(plan);
            return reply(true, {});
        }
        if (kind == FaultPlan::BadChecksum && tcp)
            return reply(false, QStringLiteral("fault bad-checksum is for serial lines: TCP carries no checksum"));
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
            // MS alone: a fixed delay; MS MAXMS: a random one between the
            // two; then the count.
            if (n.isEmpty() || n.size() > 3 || n[0] > 60000 || (n.size() >= 2 && (n[1] < n[0] || n[1] > 60000)))
                return reply(false, QStringLiteral("fault delay takes MS [MAXMS] [COUNT], MS up to MAXMS up to 60000"));
            plan.delayMs = n[0];
            plan.delayMaxMs = n.size() >= 2 ? n[1] : 0;
            args = qMin<int>(int(n.size()), 2);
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
        // The flags belong to the open terminal or pipe, which the shell
        // shares: they are put back on the way out.
        stdinFlags_ = fcntl(STDIN_FILENO, F_GETFL);
        if (stdinFlags_ >= 0 && !(stdinFlags_ & O_NONBLOCK))
            fcntl(STDIN_FILENO, F_SETFL, stdinFlags_ | O_NONBLOCK);
        stdinNotifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(stdinNotifier_, &QSocketNotifier::activated, this, [this] { readInput(); });
    }
    void restoreStdin()
    {
        if (stdinFlags_ >= 0)
            fcntl(STDIN_FILENO, F_SETFL, stdinFlags_);
        stdinFlags_ = -1;
    }

private:
    VirtualConverter &vc_;
    bool json_;
    bool quiet_;
    const StringTable lang_;
    LogWriter log_;
    ClockText clock_;
    QHash<QByteArray, Wording> wordings_;
    QHash<QString, QByteArray> peers_;
    QHash<QByteArray, QByteArray> answers_;
    QByteArray pending_;
    QSocketNotifier *stdinNotifier_ = nullptr;
    int stdinFlags_ = -1;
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
            "           [--set BYTE=VALUE...] [--read-back-writes] [--json | --quiet] [--line-rate]\n"
            "           [--report FILE.json]\n"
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
    // A hang-up (the terminal closed) and SIGQUIT end it as SIGTERM does:
    // the way out removes the link and puts standard input back.
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        auto *sig = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(sig, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            ::sigaction(s, &sa, nullptr);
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
    Session session(vc, a.json, a.quiet);
    session.watchCoverage(&coverage, makePollPlan(vc.map()));
    if (const QString why = faultWords(vc.start(a.serve)); !why.isEmpty()) {
        err(why);
        return Fault;
    }
    session.printServing(a.serve, vc.endpoint());

    session.listenStdin();
    app.exec();
    vc.stop();
    session.restoreStdin();
    int status = Ok;
    if (!a.report.isEmpty()) {
        if (const SaveResult saved = saveFileWhole(a.report, coverage.reportJson(makePollPlan(vc.map()))); !saved) {
            err(faultWords(saved.fault()));
            status = Fault;
        }
    }
    if (a.quiet)
        session.printCounters();
    session.drainLog(400);
    return status;
}

} // namespace

std::unique_ptr<Command> newSimulateCommand()
{
    return std::make_unique<SimulateCommand>();
}

} // namespace ru::cli
