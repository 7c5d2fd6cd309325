/*
 * Turns what a user types while the virtual converter serves into changes of that converter and
 * into ConsoleReply values. Bytes go to feed, which cuts them into lines for command. command
 * splits a line into words and applies set itself, or passes the words to reg or fault. Every
 * change goes through the VirtualConverter held by reference, so the only state the console
 * changes is the unfinished line in m_pending.
 */
#include "core/modbus/console.h"

#include "core/text/inttext.h"

namespace ru::modbus {

namespace {

// The text is trimmed first, so " 12 " reads as 12; each caller decides what a missing number
// means.
std::optional<int> number(const QString &text)
{
    const auto v = parseIntText(text.trimmed());
    if (!v)
        return std::nullopt;
    return *v;
}

// Fields not passed keep the defaults of ConsoleReply; for example, limit stays SharedBytes.
ConsoleReply reply(ConsoleReply::Kind kind, const QString &text = {}, int n = 0, int value = 0)
{
    ConsoleReply r;
    r.kind = kind;
    r.text = text;
    r.number = n;
    r.value = value;
    return r;
}

} // namespace

// Empty parts are skipped, so "3=1,,4=2" gives two pairs, and an empty text gives true with none.
// A part with no '=', or one starting with it, fails the whole text, and pairs read before it stay
// in out. The byte number is not range-checked here.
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

ConverterConsole::ConverterConsole(VirtualConverter &converter, bool reports)
    : m_converter(converter)
    , m_reports(reports)
{
}

// Bytes gather in m_pending and each '\n' ends a line, decoded as UTF-8 and run at once, so a
// chunk holding three lines gives three replies in order. A '\r' before the '\n' is removed later
// by simplified() in command.
QList<ConsoleReply> ConverterConsole::feed(const QByteArray &bytes)
{
    QList<ConsoleReply> replies;
    m_pending.append(bytes);
    qsizetype nl;
    while ((nl = m_pending.indexOf('\n')) >= 0) {
        const QString text = QString::fromUtf8(m_pending.left(nl));
        m_pending.remove(0, nl + 1);
        replies.append(command(text));
    }
    // Only the unfinished rest is measured; past kLongestLine it is dropped whole, and LineTooLong
    // follows the replies of the earlier lines.
    if (m_pending.size() > kLongestLine) {
        m_pending.clear();
        replies.append(reply(ConsoleReply::LineTooLong));
    }
    return replies;
}

ConsoleReply ConverterConsole::command(const QString &line)
{
    const QStringList w = line.simplified().split(u' ', Qt::SkipEmptyParts);
    // A blank line gives a default reply, of kind None.
    if (w.isEmpty())
        return {};
    const QString &cmd = w[0];
    if (cmd == QLatin1String("set")) {
        QList<QPair<int, int>> sets;
        // With exactly three words, "set 5 200" becomes "5=200"; any other count is joined with
        // commas, so "set 5=200,6=1" reads as a list.
        const QString assignment = w.size() == 3 ? w[1] + u'=' + w[2] : w.mid(1).join(u',');
        if (w.size() < 2 || !parseAssignments(assignment, sets))
            return reply(ConsoleReply::SetUsage);
        // Pairs are applied in order, and the first byte the converter refuses stops the loop; the
        // reply carries that byte and the number of input bytes.
        for (const auto &[b, v] : sets)
            if (!m_converter.setInputByte(b, quint8(v)))
                return reply(ConsoleReply::NoInputByte, {}, b, int(m_converter.state().inputs.size()));
        return reply(ConsoleReply::Done);
    }
    if (cmd == QLatin1String("reg"))
        return reg(w);
    if (cmd == QLatin1String("fault"))
        return fault(w.mid(1));
    if (cmd == QLatin1String("bytes"))
        return reply(ConsoleReply::ShowBytes);
    if (cmd == QLatin1String("counters"))
        return reply(ConsoleReply::ShowCounters);
    // Without a recorded coverage, "report" falls through to UnknownCommand.
    if (cmd == QLatin1String("report") && m_reports)
        return reply(ConsoleReply::ShowReport);
    if (cmd == QLatin1String("quit"))
        return reply(ConsoleReply::Quit);
    return reply(ConsoleReply::UnknownCommand, cmd);
}

ConsoleReply ConverterConsole::reg(const QStringList &w)
{
    // words still begins with "reg", so a key and a value make three words.
    if (w.size() < 3)
        return reply(ConsoleReply::RegUsage);
    const auto value = number(w.last());
    // Both signed and unsigned 16-bit values are taken; -1 becomes 65535 through the quint16 cast
    // below.
    if (!value || *value < -32768 || *value > 65535)
        return reply(ConsoleReply::NotRegisterValue, w.last());
    // Everything between the command and the value is the key, so "reg Motor speed 100" looks for
    // "Motor speed". A key that reads as a number is matched only against addresses, and the first
    // matching row wins.
    const QString key = w.mid(1, w.size() - 2).join(u' ');
    const auto &rows = m_converter.map().readList;
    const auto address = number(key);
    for (size_t i = 0; i < rows.size(); ++i) {
        const MapRow &row = rows[i];
        if ((address && row.address == *address) || (!address && row.mnemonic.simplified() == key)) {
            const quint16 wanted = quint16(*value);
            m_converter.setReadRow(int(i), wanted);
            // A row whose High or Low is 0, or names one byte twice, cannot
            // hold every value: say what the register reads now.
            const auto reads = registerValue(m_converter.map(), m_converter.state(), row.address, m_converter.options());
            const quint16 now = reads.value_or(0);
            if (now == wanted)
                return reply(ConsoleReply::Done);
            ConsoleReply r = reply(ConsoleReply::RegisterReads, {}, row.address, now);
            r.wanted = wanted;
            // Both bytes non-zero and different leaves SharedBytes.
            if (row.high == 0 && row.low == 0)
                r.limit = ConsoleReply::HighAndLowZero;
            else if (row.high == 0)
                r.limit = ConsoleReply::HighZero;
            else if (row.low == 0)
                r.limit = ConsoleReply::LowZero;
            else if (row.high == row.low)
                r.limit = ConsoleReply::OneByteTwice;
            else
                r.limit = ConsoleReply::SharedBytes;
            r.byte = row.high;
            return r;
        }
    }
    return reply(ConsoleReply::NoReadRow, key);
}

ConsoleReply ConverterConsole::fault(const QStringList &w)
{
    // The plan is a copy of the current one, so each command changes only its own kind until
    // setFaults writes the copy back.
    FaultPlan plan = m_converter.faults();
    if (w.isEmpty())
        return reply(ConsoleReply::FaultUsage);
    // "fault off" alone restores the default plan; "fault off NAME" sets only that kind's
    // remaining count to 0, and any words after NAME are ignored.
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
                return reply(ConsoleReply::UnknownFaultOff, w[1]);
        }
        m_converter.setFaults(plan);
        return reply(ConsoleReply::Done);
    }
    int kind = -1;
    for (int k = 0; k < FaultPlan::KindCount; ++k)
        if (w[0] == QLatin1String(faultName(FaultPlan::Kind(k))))
            kind = k;
    if (kind < 0)
        return reply(ConsoleReply::UnknownFault, w[0]);
    const bool tcp = m_converter.settings().transport == Transport::Tcp;
    // Disconnect works only over TCP. "now" closes connections at once and reports how many;
    // otherwise it takes exactly one count of at least 1.
    if (kind == FaultPlan::Disconnect) {
        if (!tcp)
            return reply(ConsoleReply::DisconnectNotSerial);
        if (w.size() == 2 && w[1] == QLatin1String("now"))
            return reply(ConsoleReply::ConnectionsClosed, {}, m_converter.dropConnections());
        const auto n = w.size() == 2 ? number(w[1]) : std::nullopt;
        if (!n || *n < 1)
            return reply(ConsoleReply::DisconnectUsage);
        plan.remaining[kind] = *n;
        m_converter.setFaults(plan);
        return reply(ConsoleReply::Done);
    }
    if (kind == FaultPlan::BadChecksum && tcp)
        return reply(ConsoleReply::ChecksumNotTcp);
    // Arguments of the kind, then an optional count of requests.
    QList<int> n;
    // Each further word must be a non-negative number; "fault delay 100 x" is refused on "x".
    for (int i = 1; i < w.size(); ++i) {
        const auto v = number(w[i]);
        if (!v || *v < 0)
            return reply(ConsoleReply::NotANumber, w[i]);
        n << *v;
    }
    int args = 0;
    if (kind == FaultPlan::Delay) {
        // MS alone: a fixed delay; MS MAXMS: a random one between the two;
        // then the count.
        if (n.isEmpty() || n.size() > 3 || n[0] > 60000 || (n.size() >= 2 && (n[1] < n[0] || n[1] > 60000)))
            return reply(ConsoleReply::DelayUsage);
        plan.delayMs = n[0];
        plan.delayMaxMs = n.size() >= 2 ? n[1] : 0;
        // "delay 100 200" is a random delay with no count, while "delay 100 5" is refused, since 5
        // is read as MAXMS below MS.
        args = qMin<int>(int(n.size()), 2);
    } else if (kind == FaultPlan::ExceptionAnswer) {
        if (n.isEmpty() || n.size() > 2 || n[0] < 1 || n[0] > 255)
            return reply(ConsoleReply::ExceptionUsage);
        plan.exceptionCode = quint8(n[0]);
        args = 1;
    } else if (n.size() > 1) {
        return reply(ConsoleReply::CountOnly, w[0]);
    }
    if (n.size() > args + 1)
        return reply(ConsoleReply::TooManyNumbers, w[0]);
    // A count of 0 is raised to 1, so only "fault off" writes 0; with no count the kind gets -1.
    // For example, "fault exception 2 3" sets code 2 for 3 requests.
    plan.remaining[kind] = n.size() > args ? qMax(1, n[args]) : -1;
    m_converter.setFaults(plan);
    return reply(ConsoleReply::Done);
}

} // namespace ru::modbus
