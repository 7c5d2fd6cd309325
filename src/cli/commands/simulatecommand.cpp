// simulate DIR ...: the virtual converter on the command line.
#include "cli/commands/commands.h"
#include "cli/commands/lineoptions.h"
#include "cli/commands/simulatelog.h"
#include "core/io/savefile.h"
#include "core/lang/stringtable.h"
#include "core/modbus/console.h"
#include "core/modbus/coverage.h"
#include "core/modbus/slavesource.h"
#include "words/modbuswords.h"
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

#include <variant>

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
    QList<QPair<int, int>> sets;
    QString report;
};

// Splits the text at its last colon, so a bracketed IPv6 host keeps its inner colons. For example,
// "[::1]:502" gives host "::1" and port 502. A bare "502" keeps s.address as the host, and ":502"
// fails for its empty host. The port must parse as an unsigned number no larger than 65535. Port 0
// passes, and the help text reads it as any free port. s is written only when everything parses.
bool parseTcp(const QString &text, ServeSettings &s)
{
    QString host = s.address;
    QString port = text;
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon >= 0) {
        host = text.left(colon);
        port = text.mid(colon + 1);
        // Brackets are dropped only when they open and close the host. "[::1" stays as it is.
        if (host.startsWith(u'[') && host.endsWith(u']'))
            host = host.mid(1, host.size() - 2);
        // This is tested after the brackets are stripped, so "[]:502" is refused too.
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

// Accepts whole numbers from 1 to 1000 inclusive. Text that numberOf cannot read, and any number
// outside that range, give nullopt. Both the --max-clients ValueCheck and readArgs use this one
// test.
std::optional<int> maxClientsOf(const QString &text)
{
    const auto n = numberOf(text);
    if (!n || *n < 1 || *n > 1000)
        return std::nullopt;
    return n;
}

// The values were checked where they stood; what is left are the rules
// between options.
std::variant<SimArgs, QString> readArgs(const CommandLine &line)
{
    // Reads every option into one SimArgs, then checks the rules that link options to each other.
    // It returns the first rule broken as a message, or the filled SimArgs. The transport-specific
    // options are only read here; the cross checks at the end are what reject a wrong combination.
    SimArgs a;
    // The command's declaration takes exactly one operand, so there is always a first operand to
    // read.
    a.folder = line.operands().constFirst();
    const auto set = [&line](const char *spelling) { return line.isSet(QLatin1String(spelling)); };
    a.bin = set("--bin");
    a.json = set("--json");
    a.quiet = set("--quiet");
    a.serveFaulty = set("--serve-faulty");
    a.serve.lineRate = set("--line-rate");
    a.serve.gatewayExceptions = set("--gateway-exceptions");
    a.serve.options.readBackWrites = set("--read-back-writes");
    a.serve.anyUnit = set("--any-unit");
    // The transport is chosen in this order: --pty first, then --serial, and TCP otherwise. The
    // declaration's oneOf group is what makes one of the three present.
    if (set("--pty")) {
        a.serve.transport = Transport::Pty;
    } else if (set("--serial")) {
        a.serve.transport = Transport::Serial;
        a.serve.device = line.value(QStringLiteral("--serial"));
    } else {
        a.serve.transport = Transport::Tcp;
        // The result is not looked at, because the tcp ValueCheck in newSimulateCommand has
        // already accepted this text. The address stays at the ServeSettings default when the text
        // holds no colon.
        parseTcp(line.value(QStringLiteral("--tcp")), a.serve);
    }
    a.serve.link = line.value(QStringLiteral("--link"));
    a.report = line.value(QStringLiteral("--report"));
    // Each --set occurrence appends its BYTE=VALUE pairs to a.sets. run applies them in this order
    // before serving.
    for (const QString &v : line.values(QStringLiteral("--set")))
        parseAssignments(v, a.sets);
    // A baud text that baudOf refuses becomes 0. printServing treats 0 or less as "use the map's
    // baud".
    if (set("--baud"))
        a.serve.baud = baudOf(line.value(QStringLiteral("--baud"))).value_or(0);
    if (set("--parity"))
        a.serve.parity = parityOf(line.value(QStringLiteral("--parity")));
    // A refused count keeps whatever maxClients ServeSettings starts with.
    if (set("--max-clients"))
        a.serve.maxClients = maxClientsOf(line.value(QStringLiteral("--max-clients"))).value_or(a.serve.maxClients);

    // For example, --serial DEV --any-unit fails the second rule with "--any-unit goes with
    // --tcp". When both TCP-only options come with another transport, the message names
    // --any-unit.
    if (!a.serve.link.isEmpty() && a.serve.transport != Transport::Pty)
        return QStringLiteral("--link goes with --pty");
    if ((a.serve.gatewayExceptions || a.serve.anyUnit) && a.serve.transport != Transport::Tcp)
        return QStringLiteral("%1 goes with --tcp").arg(a.serve.anyUnit ? QStringLiteral("--any-unit") : QStringLiteral("--gateway-exceptions"));
    if (a.serve.gatewayExceptions && a.serve.anyUnit)
        return QStringLiteral("--gateway-exceptions and --any-unit exclude each other");
    return a;
}

// Writes each byte as two uppercase hex digits, with one space between bytes and none at the end,
// so n bytes take 3n−1 characters. For example, {0x01, 0xA3} gives "01 A3", five characters. The
// buffer is resized once, and the digits are written through a pointer.
void appendHex(QByteArray &out, const QByteArray &b)
{
    static const char digits[] = "0123456789ABCDEF";
    const qsizetype at = out.size();
    // Returning on empty input keeps 3·0−1 out of the resize.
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

// This is the std::string twin of the QByteArray version. printRequest builds its lines in a
// std::string.
void appendHex(std::string &out, const QByteArray &b)
{
    static const char digits[] = "0123456789ABCDEF";
    // This check comes before the size arithmetic: with size_t, 0·3−1 would wrap around to a huge
    // size.
    if (b.isEmpty())
        return;
    const size_t at = out.size();
    out.resize(at + size_t(b.size()) * 3 - 1);
    char *p = out.data() + at;
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (i)
            *p++ = ' ';
        *p++ = digits[quint8(b[i]) >> 4];
        *p++ = digits[quint8(b[i]) & 0xF];
    }
}

// Sixteen characters hold any 32-bit int in decimal, since "-2147483648" takes eleven characters
// plus the terminator.
void appendNumber(std::string &out, int n)
{
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%d", n);
    out.append(text, size_t(length));
}

// Latin-1 is enough here, because the hex text holds only digits, A to F and spaces.
QString hex(const QByteArray &b)
{
    QByteArray out;
    appendHex(out, b);
    return QString::fromLatin1(out);
}

// A JSON string, quotes and all; the runs that need no escape are copied
// whole.
template <typename Buffer>
void appendJsonString(Buffer &out, const QByteArray &utf8)
{
    out.push_back('"');
    const char *p = utf8.constData();
    const char *end = p + utf8.size();
    const char *run = p;
    for (; p != end; ++p) {
        const auto u = quint8(*p);
        // These are bytes that JSON allows as they stand. They extend the current run, which is
        // copied only when an escape or the end is reached.
        if (u >= 0x20 && *p != '"' && *p != '\\')
            continue;
        out.append(run, size_t(p - run));
        if (u < 0x20) {
            static const char digits[] = "0123456789abcdef";
            const char esc[6] = {'\\', 'u', '0', '0', digits[u >> 4], digits[u & 0xF]};
            out.append(esc, 6);
        } else {
            const char esc[2] = {'\\', *p};
            out.append(esc, 2);
        }
        // The next run starts just after the escaped byte.
        run = p + 1;
    }
    out.append(run, size_t(end - run));
    out.push_back('"');
}

QByteArray controlsShown(const QString &s)
{
    return visibleControls(s).toUtf8();
}

// Any value other than Even or Odd reads "none".
const char *parityName(Parity p)
{
    return p == Parity::Even ? "even" : p == Parity::Odd ? "odd"
                                                         : "none";
}

// The console's answer as a line says it; empty for a plain "ok".
QString consoleWords(const ConsoleReply &r)
{
    // This list of fault kinds is shared by the three fault messages that name the kinds. For
    // RegisterReads, r.limit picks the reason the register cannot read the wanted value. The value
    // is shown in decimal and as four zero-padded hex digits, so 258 reads "258 (0x0102)". The
    // default case gives an empty string, for a plain ok and for kinds that Session::answer
    // handles before it gets here.
    const QString kinds = QStringLiteral("delay, no-answer, exception, bad-checksum, wrong-address, wrong-function, truncated, disconnect or off");
    switch (r.kind) {
    case ConsoleReply::RegisterReads: {
        QString why;
        switch (r.limit) {
        case ConsoleReply::HighAndLowZero: why = QStringLiteral("its High and Low are 0"); break;
        case ConsoleReply::HighZero: why = QStringLiteral("its High is 0"); break;
        case ConsoleReply::LowZero: why = QStringLiteral("its Low is 0"); break;
        case ConsoleReply::OneByteTwice: why = QStringLiteral("its High and Low are both input byte %1").arg(r.byte); break;
        case ConsoleReply::SharedBytes: why = QStringLiteral("another row shares its input bytes"); break;
        }
        return QStringLiteral("register %1 reads %2 (0x%3), not %4: %5")
            .arg(r.number)
            .arg(r.value)
            .arg(r.value, 4, 16, QLatin1Char('0'))
            .arg(r.wanted)
            .arg(why);
    }
    case ConsoleReply::ConnectionsClosed: return QStringLiteral("%1 connections closed").arg(r.number);
    case ConsoleReply::SetUsage: return QStringLiteral("set takes BYTE VALUE (VALUE 0 to 255)");
    case ConsoleReply::NoInputByte: return QStringLiteral("there is no input byte %1 (1 to %2)").arg(r.number).arg(r.value);
    case ConsoleReply::RegUsage: return QStringLiteral("reg takes ADDRESS or MNEMONIC and VALUE");
    case ConsoleReply::NotRegisterValue: return QStringLiteral("'%1' is not a register value").arg(r.text);
    case ConsoleReply::NoReadRow: return QStringLiteral("no row of the read list has %1").arg(r.text);
    case ConsoleReply::FaultUsage: return QStringLiteral("fault takes ") + kinds;
    case ConsoleReply::UnknownFaultOff: return QStringLiteral("unknown fault '%1'").arg(r.text);
    case ConsoleReply::UnknownFault: return QStringLiteral("unknown fault '%1' (%2)").arg(r.text, kinds);
    case ConsoleReply::DisconnectNotSerial: return QStringLiteral("fault disconnect is for TCP; a serial line has no connection");
    case ConsoleReply::DisconnectUsage:
        return QStringLiteral("fault disconnect takes now or COUNT (the connection closes after the COUNTth answer)");
    case ConsoleReply::ChecksumNotTcp: return QStringLiteral("fault bad-checksum is for serial lines: TCP carries no checksum");
    case ConsoleReply::NotANumber: return QStringLiteral("'%1' is not a number").arg(r.text);
    case ConsoleReply::DelayUsage: return QStringLiteral("fault delay takes MS [MAXMS] [COUNT], MS up to MAXMS up to 60000");
    case ConsoleReply::ExceptionUsage: return QStringLiteral("fault exception takes CODE (1 to 255) [COUNT]");
    case ConsoleReply::CountOnly: return QStringLiteral("fault %1 takes [COUNT]").arg(r.text);
    case ConsoleReply::TooManyNumbers: return QStringLiteral("too many numbers for fault %1").arg(r.text);
    case ConsoleReply::UnknownCommand:
        return QStringLiteral("unknown command '%1' (set, reg, fault, bytes, counters, report, quit)").arg(r.text);
    case ConsoleReply::LineTooLong: return QStringLiteral("command line too long");
    default: return QString();
    }
}

// Interruption reaches the event loop through a pipe: nothing else is safe
// in a signal handler.
int gSignalPipe[2] = {-1, -1};

// Writes one byte into the pipe. A QSocketNotifier on gSignalPipe[0] turns that byte into
// QCoreApplication::quit in the event loop. errno is saved and put back, because write may change
// it under the code the signal interrupted. The write end is non-blocking, so a full pipe makes
// the write fail instead of hanging the handler, and a byte already waiting ends the loop anyway.
void onSignal(int)
{
    const int saved = errno;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &c, 1);
    errno = saved;
}

// Turns what the converter does into output lines, as text or as compact JSON, sent through a
// LogWriter on standard output. It also feeds standard input to a ConverterConsole and answers
// each console reply. run uses it in this order: construct, watchCoverage, listenStdin, then
// restoreStdin on the way out; the destructor restores as well. Descriptions of requests, answers
// and peers are kept in bounded hashes. The request line is built in one reused std::string.
class Session : public QObject {
public:
    Session(VirtualConverter &vc, bool json, bool quiet, const StringTable &lang)
        : vc_(vc)
        , json_(json)
        , quiet_(quiet)
        , lang_(lang)
        , log_(STDOUT_FILENO)
        , console_(vc, true)
    {
        // --quiet drops the line per request and per output change. Dropped clients are still
        // reported by the connection below.
        if (!quiet_) {
            connect(&vc_, &VirtualConverter::requestServed, this, [this](const RequestRecord &r) { printRequest(r); });
            connect(&vc_, &VirtualConverter::outputsChanged, this, [this](const QList<int> &bytes) { printOutputs(bytes); });
        }
        connect(&vc_, &VirtualConverter::dropped, this, [this](const QString &peer, DropReason why) { printDropped(peer, why); });
    }
    // restoreStdin does nothing a second time, so run's explicit call and this one do not clash.
    ~Session() override { restoreStdin(); }

    // Every line but the log of requests is one someone waits for.
    void line(const QString &s) { log_.add(controlsShown(s) + '\n', true); }
    // Compact JSON fits one object on one line, and the newline ends it.
    void emitJson(const QJsonObject &o) { log_.add(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n', true); }
    // In text mode this gives "ok" or "error", with the message after a space when there is one.
    // In JSON mode it gives an object with event "ok" or "error" and a message.
    void reply(bool ok, const QString &text)
    {
        if (json_)
            emitJson({{QStringLiteral("event"), ok ? QStringLiteral("ok") : QStringLiteral("error")},
                      {QStringLiteral("message"), text}});
        else
            line((ok ? QStringLiteral("ok") : QStringLiteral("error")) + (text.isEmpty() ? QString() : u' ' + text));
    }
    // Passes the time limit in milliseconds to the LogWriter. run allows it 400 ms at the end.
    bool drainLog(int ms) { return log_.drain(ms); }

    // Prints the line settings that are in effect. For TCP, the baud and parity always come from
    // the map. On serial or pty, a --baud above 0 and a given --parity override the map. For
    // example, a map at 9600 even served on a pty with --baud 19200 reports 19200 even. The stop
    // bits follow from whether there is a parity bit.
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
            // The pty's name comes on the first line printed, as the --pty help promises.
            line(QStringLiteral("pty %1").arg(endpoint));
            if (!serve.link.isEmpty())
                line(QStringLiteral("link %1").arg(serve.link));
            break;
        case Transport::Tcp: line(QStringLiteral("tcp %1").arg(endpoint)); break;
        case Transport::Serial: line(QStringLiteral("serial %1").arg(endpoint)); break;
        }
        // %7 is empty unless --line-rate was given, so the text line mentions the line rate only
        // when it applies.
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

    // The byte numbers start at 1, so byte b is outputs[b − 1]. The value is read when the line is
    // printed. For example, byte 3 holding 10 prints "output 3 = 10 (0x0a)".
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
            // A peer named "serial" or "pty" is a line with no connection to close, so only the
            // answer is dropped. Other peers are closed.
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
    // Cache key for a frame fault: 0xFF followed by the fault code. Cache key for any other
    // request: one flag byte, 1 for an accepted request to us and 0 otherwise, then the PDU. The
    // flag cannot be 0xFF, so the two key forms never clash. The flag is there because the mapping
    // is worked out only for accepted requests: the same PDU sent to another address gets no
    // mapping. At 512 entries the whole cache is emptied, not just one entry.
    const Wording &wording(const RequestRecord &r)
    {
        // The key's buffer is kept from request to request.
        QByteArray &key = key_;
        key.resize(0);
        if (r.frameFault != FrameFault::None) {
            key += char(0xFF);
            key += char(r.frameFault);
        } else {
            key += char(r.forUs && !r.answer.exception);
            key += r.pdu;
        }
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
        // The reference points into wordings_. It stays valid until the next call here, and
        // printRequest finishes with it before then. answerText and peerText touch only their own
        // hashes.
        return *wordings_.insert(key, w);
    }

    // The cases are tested in this order: a frame fault, a request for another address, a
    // broadcast, and a request with nothing sent. A request for another address notes the gateway
    // answer 0B when bytes went out. Only real answers reach the cache.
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
        QByteArray &key = key_;
        // The key is the answer PDU, its reason, then the 16-bit faultRegister as a high byte and
        // a low byte. So two answers with equal PDUs but different reasons are worded apart.
        key.resize(0);
        key += r.answer.pdu;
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

    // Peer names are shown with controls made visible. The cache is emptied whole at 64 entries.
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

    // The text form reads: request, the time, the peer, the raw bytes in hex within brackets, the
    // request's words, "->", the answer, the mapping in parentheses, and any injected faults.
    void printRequest(const RequestRecord &r)
    {
        const Wording &w = wording(r);
        const QByteArray &answer = answerText(r);
        // One buffer for every line: a request costs no allocation here.
        std::string &s = line_;
        s.clear();
        const auto put = [&s](const QByteArray &b) { s.append(b.constData(), size_t(b.size())); };
        if (json_) {
            // Hand-made, in the keys' sorted order QJsonDocument would give:
            // a document object a request costs more than the request.
            s += '{';
            // The address and the function code are written only for frames with no fault.
            if (r.frameFault == FrameFault::None) {
                s += "\"address\":";
                appendNumber(s, r.address);
                s += ',';
            }
            s += "\"answer\":";
            appendJsonString(s, answer);
            s += ",\"event\":\"request\"";
            if (r.answer.exception) {
                s += ",\"exception\":";
                appendNumber(s, r.answer.exception);
            }
            if (!r.injected.isEmpty()) {
                s += ",\"faults\":[";
                for (qsizetype i = 0; i < r.injected.size(); ++i) {
                    if (i)
                        s += ',';
                    appendJsonString(s, r.injected[i].toUtf8());
                }
                s += ']';
            }
            // The function code is the first PDU byte, read as unsigned, so 0x83 gives 131.
            if (r.frameFault == FrameFault::None && !r.pdu.isEmpty()) {
                s += ",\"function\":";
                appendNumber(s, quint8(r.pdu[0]));
            }
            put(w.mappingJson);
            s += ",\"peer\":";
            appendJsonString(s, peerText(r.peer));
            // The raw and sent bytes go into a JSON string without escaping, since hex text holds
            // only digits, A to F and spaces.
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
            put(peerText(r.peer));
            s += " [";
            appendHex(s, r.raw);
            s += "] ";
            put(w.request);
            s += " -> ";
            put(answer);
            put(w.mappingText);
            if (!r.injected.isEmpty()) {
                s += " [injected: ";
                put(r.injected.join(QStringLiteral(", ")).toUtf8());
                s += ']';
            }
            s += '\n';
        }
        // The view points into line_, which stays unchanged until the next request overwrites it.
        log_.add(QByteArrayView(s.data(), qsizetype(s.size())));
    }

    // JSON mode gives each byte as a number from 0 to 255. Text mode gives both lists in spaced
    // hex.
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
            // There is one entry per function code that appears in the counters, keyed by its
            // decimal number. The counts are written as qint64 so that large totals stay whole in
            // JSON.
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

    // What the console answers, worded.
    void answer(const ConsoleReply &r)
    {
        // The display kinds and quit are handled here. Every other reply goes to reply: ok unless
        // it was refused, worded by consoleWords.
        switch (r.kind) {
        case ConsoleReply::None: return;
        case ConsoleReply::ShowBytes: return printBytes();
        case ConsoleReply::ShowCounters: return printCounters();
        case ConsoleReply::ShowReport: return printReport();
        // app.exec returns, and run goes on to stop the converter, write the report and drain the
        // log.
        case ConsoleReply::Quit: QCoreApplication::quit(); return;
        default: break;
        }
        // A plain ok gives empty words, so the text line reads just "ok".
        reply(!r.refused(), consoleWords(r));
    }

    // printReport reads through coverage_. run calls this right after building the Session, before
    // listenStdin lets a report command arrive.
    void watchCoverage(const CoverageRecorder *coverage, const PollPlan &plan)
    {
        coverage_ = coverage;
        plan_ = plan;
    }

    // The rows no master touched, the refusals by kind and the cycle.
    void printReport()
    {
        // Parses the recorder's own report JSON. JSON mode adds "event" to it and prints it. Text
        // mode prints four lines: the rows never read, the rows never written, the refusals
        // counted by kind, and the cycle. A negative cycle means none has been observed yet. The
        // floor is readMicros shown in ms with two decimals, so 12500 µs reads "12.50".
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
        // Every Refusal kind below Count is listed, including those with zero refusals.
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
        // Reads up to 4096 bytes per wake-up. EAGAIN and EINTR leave the notifier on, because more
        // input may still come. End of input or any other error turns it off, so a closed input
        // stops waking the loop.
        if (n <= 0) {
            // End of input: the converter keeps serving until interrupted.
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                stdinNotifier_->setEnabled(false);
            return;
        }
        // The console gets the raw bytes. Each reply it returns is answered in the order given.
        for (const ConsoleReply &r : console_.feed(QByteArray(buf, n)))
            answer(r);
    }

    // Standard input is made non-blocking, so readInput never stalls the event loop when the
    // notifier fires with nothing to read. If F_GETFL fails, the flags stay -1 and nothing is
    // changed or later restored.
    void listenStdin()
    {
        // The flags belong to the open terminal or pipe, which the shell
        // shares: they are put back on the way out.
        stdinFlags_ = fcntl(STDIN_FILENO, F_GETFL);
        if (stdinFlags_ >= 0 && !(stdinFlags_ & O_NONBLOCK))
            fcntl(STDIN_FILENO, F_SETFL, stdinFlags_ | O_NONBLOCK);
        // The notifier belongs to the Session, so it is deleted along with it.
        stdinNotifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(stdinNotifier_, &QSocketNotifier::activated, this, [this] { readInput(); });
    }
    // Writes back the flags that listenStdin saved, then forgets them. A second call does nothing.
    void restoreStdin()
    {
        if (stdinFlags_ >= 0)
            fcntl(STDIN_FILENO, F_SETFL, stdinFlags_);
        stdinFlags_ = -1;
    }

private:
    // The converter is referenced, not owned. run keeps it alive beyond the Session.
    VirtualConverter &vc_;
    bool json_;
    bool quiet_;
    const StringTable &lang_;
    LogWriter log_;
    ClockText clock_;
    // This buffer is reused by every printRequest, so its capacity carries over.
    std::string line_;
    // The key buffer is shared by wording and answerText. Each call empties it first and no longer
    // needs it after returning.
    QByteArray key_;
    // Emptied whole at 512 entries.
    QHash<QByteArray, Wording> wordings_;
    // Emptied whole at 64 entries.
    QHash<QString, QByteArray> peers_;
    // Emptied whole at 256 entries.
    QHash<QByteArray, QByteArray> answers_;
    ConverterConsole console_;
    QSocketNotifier *stdinNotifier_ = nullptr;
    // -1 means there are no saved flags to put back.
    int stdinFlags_ = -1;
    // Null until watchCoverage is called.
    const CoverageRecorder *coverage_ = nullptr;
    PollPlan plan_;
};

// Runs one simulate command from start to end. The steps are: check the options, set up Qt and the
// signal handling, load the slave map, apply --set, write an empty report, then serve until quit.
// The report is written again and the log drained before returning Ok, Usage or Fault. An error
// before serving returns at once with its message on standard error.
int run(CommandLine &line)
{
    const auto read = readArgs(line);
    if (const QString *why = std::get_if<QString>(&read))
        return usageError(*why);
    const SimArgs &a = std::get<SimArgs>(read);

    // Qt's own event dispatcher: the server needs nothing of GLib's, and
    // GLib's loop costs a TCP master about a tenth of its polling rate.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    // These are static because QCoreApplication keeps references to argc and argv for as long as
    // it lives.
    static int argc = 1;
    static char name[] = "ru40517-cli";
    static char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // Before anything is printed: a script that stops the converter as soon
    // as it has read the first line must find it ready to end cleanly.
    // A hang-up (the terminal closed) and SIGQUIT end it as SIGTERM does:
    // the way out removes the link and puts standard input back.
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        // If pipe2 fails, no handlers are installed and the signals keep their default actions.
        // Both pipe ends are close-on-exec and non-blocking.
        auto *sig = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(sig, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        // The four signals share one handler, and all of them end the event loop the same way.
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            ::sigaction(s, &sa, nullptr);
    }
    // With SIGPIPE ignored, writing to a closed socket or a closed output returns an error instead
    // of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    const QString folder = QDir::cleanPath(a.folder);
    const FolderKind kind = folderKind(folder);
    SlaveSource source;
    // --bin accepts any folder kind except NotAFolder. The XML path needs a Configuration folder.
    if (a.bin) {
        if (kind == FolderKind::NotAFolder) {
            err(line.texts().words(notAConfigurationReason(folder, kind)));
            return Fault;
        }
        source = loadBankSlave(folder, a.serveFaulty);
    } else {
        if (kind != FolderKind::Configuration) {
            err(line.texts().words(notAConfigurationReason(folder, kind)));
            return Fault;
        }
        source = loadConfigurationSlave(folder, a.serveFaulty);
    }
    // The slave's faults are printed even when --serve-faulty lets it load anyway.
    for (const QString &f : slaveFaults(source, line.texts().table()))
        err(f);
    if (!source.ok) {
        // The hint about --serve-faulty is added only when the source has faults that the option
        // could override.
        err(line.texts().words(source.fault) + (!source.hasFaults() ? QString() : QStringLiteral(" (--serve-faulty serves it anyway)")));
        return Fault;
    }

    VirtualConverter vc(source.map);
    // The byte numbers are checked against the inputs, which run from 1 to the input count. A bad
    // number is a usage error, not a fault.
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
        QString why = line.texts().words(outputFileFault(a.report));
        // outputFileFault is checked first, and the empty report is written only if it finds
        // nothing wrong.
        if (why.isEmpty())
            why = line.texts().words(saveFileWhole(a.report, coverage.reportJson(makePollPlan(vc.map()))));
        if (!why.isEmpty()) {
            err(why);
            return Fault;
        }
    }
    // Coverage is attached after the empty report is written and before the converter starts, so
    // the first request is already counted.
    coverage.attach(vc);
    // The Session's constructor makes its connections before start, so no early request goes
    // unprinted.
    Session session(vc, a.json, a.quiet, line.texts().table());
    session.watchCoverage(&coverage, makePollPlan(vc.map()));
    // An empty text means the converter started.
    if (const QString why = line.texts().words(vc.start(a.serve)); !why.isEmpty()) {
        err(why);
        return Fault;
    }
    // The endpoint is read only after start succeeds.
    session.printServing(a.serve, vc.endpoint());

    session.listenStdin();
    // exec returns on a quit from the signal pipe or from the console's quit command.
    app.exec();
    // Serving stops before standard input is restored and before the final report is written.
    vc.stop();
    session.restoreStdin();
    int status = Ok;
    if (!a.report.isEmpty()) {
        // The final report overwrites the empty one written at startup. A failure here changes the
        // status, but the counters and the drain still happen.
        if (const SaveResult saved = saveFileWhole(a.report, coverage.reportJson(makePollPlan(vc.map()))); !saved) {
            err(line.texts().words(saved.fault()));
            status = Fault;
        }
    }
    // With --quiet there was no line per request, so the counters are printed once at the end.
    if (a.quiet)
        session.printCounters();
    // Gives the LogWriter up to 400 ms to get its pending lines out before the process ends.
    session.drainLog(400);
    return status;
}

} // namespace

// Declares the simulate command. Each ValueCheck returns an empty string for an accepted value and
// a message otherwise. The checks parse into scratch variables and throw the result away, and
// readArgs parses the same text again. The oneOf group lists the three transports with its two
// messages. run handles the command once the declaration's checks pass.
std::unique_ptr<Command> newSimulateCommand()
{
    // Parses into a scratch ServeSettings that nothing keeps.
    const ValueCheck tcp = [](const QString &v) {
        ServeSettings s;
        return parseTcp(v, s) ? QString() : QStringLiteral("--tcp takes [ADDRESS:]PORT, not '%1'").arg(v);
    };
    // The pairs parsed here are thrown away; readArgs collects them again.
    const ValueCheck sets = [](const QString &v) {
        QList<QPair<int, int>> list;
        return parseAssignments(v, list) ? QString() : QStringLiteral("--set takes BYTE=VALUE with VALUE 0 to 255, not '%1'").arg(v);
    };
    // Uses the same 1 to 1000 test as readArgs.
    const ValueCheck maxClients = [](const QString &v) {
        return maxClientsOf(v) ? QString() : QStringLiteral("--max-clients takes 1 to 1000, not '%1'").arg(v);
    };
    return declare(
        {.name = QStringLiteral("simulate"),
         .forms = {{.synopsis = QStringLiteral("DIR [--bin] (--serial DEV | --pty [--link PATH] | --tcp [ADDR:]PORT)\n"
                                               "[--set BYTE=VALUE...] [--read-back-writes] [--json | --quiet] [--line-rate]\n"
                                               "[--report FILE.json]"),
                    .description = QStringLiteral("answer as the converter's Modbus slave with the map of DIR\n"
                                                  "until interrupted; commands on standard input (see the manual)"),
                    .operands = {.min = 1, .max = 1, .tooFew = QStringLiteral("simulate takes a DIR"), .tooMany = QStringLiteral("simulate takes one DIR")}}},
         .options = {
             {{QStringLiteral("--serial")}, QStringLiteral("DEV"), QStringLiteral("serve on the serial device DEV")},
             {{QStringLiteral("--pty")}, {}, QStringLiteral("serve on a new pseudo-terminal, named on the first line")},
             {{QStringLiteral("--link")}, QStringLiteral("PATH"), QStringLiteral("with --pty, a symbolic link PATH to it")},
             {{QStringLiteral("--tcp")}, QStringLiteral("[ADDR:]PORT"), QStringLiteral("serve Modbus TCP on PORT (0: any free port)"), false, tcp},
             {{QStringLiteral("--bin")}, {}, QStringLiteral("serve the bank files of DIR/bin instead of its XML files")},
             {{QStringLiteral("--set")}, QStringLiteral("BYTE=VALUE"), QStringLiteral("set input bytes before serving"), false, sets},
             {{QStringLiteral("--read-back-writes")}, {}, QStringLiteral("answer reads of the written registers with what was written")},
             {{QStringLiteral("--json")}, {}, QStringLiteral("print one JSON object a line instead of the text lines")},
             {{QStringLiteral("--quiet")}, {}, QStringLiteral("no line per request or output change; counters on request and at the end")},
             {{QStringLiteral("--line-rate")}, {}, QStringLiteral("answer only as fast as the configured serial line carries the frames")},
             {{QStringLiteral("--gateway-exceptions")}, {}, QStringLiteral("TCP: answer other unit identifiers with exception 0B, as a gateway")},
             {{QStringLiteral("--serve-faulty")}, {}, QStringLiteral("serve a configuration that its checks refuse")},
             {{QStringLiteral("--any-unit")}, {}, QStringLiteral("answer every unit address, not only the configured one")},
             baudOption(),
             parityOption(),
             {{QStringLiteral("--report")}, QStringLiteral("FILE.json"), QStringLiteral("at the end, write what the masters read, wrote and were refused")},
             {{QStringLiteral("--max-clients")}, QStringLiteral("N"), QStringLiteral("the most TCP masters served at once (1 to 1000)"), false, maxClients},
         },
         .oneOf = {{{QStringLiteral("--serial"), QStringLiteral("--pty"), QStringLiteral("--tcp")}, QStringLiteral("give one of --serial, --pty and --tcp"), QStringLiteral("simulate needs one of --serial DEV, --pty and --tcp [ADDRESS:]PORT")}},
         .takesDoubleDash = false,
         .inOrder = true},
        run);
}

} // namespace ru::cli
