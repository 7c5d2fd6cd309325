/*
 * Turns a slave map into a poll plan and the tag list and command text built from it. makePollPlan
 * copies the map's line settings into the plan, collects each list's distinct registers and cuts
 * them into blocks, timing each block on that line as it is added. makeTags then finds each
 * register's block with blockOf, so it needs the plan made from the same map. tagsCsv and
 * mbpollCommands only format the plan and the tags, naming blocks through blockSpan.
 */
#include "core/modbus/pollplan.h"

#include "core/modbus/framing.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace ru::modbus {

namespace {

// The registers one list serves, ascending, each once.
std::vector<quint16> servedRegisters(const std::vector<MapRow> &rows)
{
    // One flag per possible quint16 address drops duplicates in a single pass; the sort afterwards
    // puts consecutive registers next to each other for addBlocks.
    std::vector<bool> seen(65536, false);
    std::vector<quint16> out;
    out.reserve(rows.size());
    for (const MapRow &r : rows)
        if (!seen[r.address]) {
            seen[r.address] = true;
            out.push_back(r.address);
        }
    std::sort(out.begin(), out.end());
    return out;
}

// The function follows from the list and the count, and the PDU sizes follow from the function: a
// 03 request is the function, start and count (5 bytes), and its answer is the function, a byte
// count and two bytes per register.
PlanBlock block(const PlanLine &line, MapList list, quint16 start, int count)
{
    PlanBlock b;
    b.list = list;
    b.start = start;
    b.count = count;
    int requestPdu, answerPdu;
    if (list == MapList::Read) {
        b.function = 0x03;
        requestPdu = 5;
        answerPdu = 2 + 2 * count;
    } else if (count == 1) {
        b.function = 0x06;
        requestPdu = 5;
        answerPdu = 5;
    } else {
        b.function = 0x10;
        requestPdu = 6 + 2 * count;
        answerPdu = 5;
    }
    b.requestCharacters = line.frameCharacters(requestPdu);
    b.answerCharacters = line.frameCharacters(answerPdu);
    // Example: RTU at 19,200 bit/s, 8N1 is 10 bits, or 520.8 µs a character. A 10-register read is
    // 8 request plus 25 answer characters, 17,187.5 µs, plus two silences of 1,822.9 µs, about
    // 20,833 µs in all.
    b.lineMicros = (b.requestCharacters + b.answerCharacters) * line.characterMicros() + 2 * line.silenceMicros();
    return b;
}

// Runs of consecutive registers, each cut into blocks of at most `most`:
// a block can neither span a hole nor be longer, and cutting a run only
// where it must gives the fewest blocks.
void addBlocks(PollPlan &plan, MapList list, const std::vector<quint16> &regs, int most)
{
    size_t i = 0;
    while (i < regs.size()) {
        size_t j = i + 1;
        // The comparison is done in int, so 65535 is never followed by 0. Example: 10, 11, 12, 20
        // with most 2 gives 10–11, 12 and 20.
        while (j < regs.size() && regs[j] == regs[j - 1] + 1 && int(j - i) < most)
            ++j;
        plan.blocks.push_back(block(plan.line, list, regs[i], int(j - i)));
        (list == MapList::Read ? plan.readMicros : plan.writeMicros) += plan.blocks.back().lineMicros;
        i = j;
    }
}

QString csvField(const QString &text)
{
    QString t = text;
    // As the map's export: a spreadsheet would run these as formulas.
    static const QString formula = QStringLiteral("=+-@");
    // An apostrophe followed by a formula sign, or by a second apostrophe, is escaped too, so an
    // escape already in the text stays apart from the one added: "=A1" becomes "'=A1" and "'=A1"
    // becomes "''=A1".
    if (!t.isEmpty() && (formula.contains(t[0]) || (t[0] == u'\'' && t.size() > 1 && (formula.contains(t[1]) || t[1] == u'\''))))
        t.prepend(u'\'');
    // Quotes inside the text are doubled and every field is quoted, so a comma or line break in a
    // mnemonic stays inside one field.
    t.replace(u'"', QStringLiteral("\"\""));
    return u'"' + t + u'"';
}

QString parityWord(Parity p)
{
    switch (p) {
    case Parity::None: return QStringLiteral("none");
    case Parity::Even: return QStringLiteral("even");
    case Parity::Odd: return QStringLiteral("odd");
    }
    return {};
}

} // namespace

double PlanLine::characterMicros() const
{
    // Example: 8E1 is 11 bits, about 1,146 µs a character at 9,600 bit/s. A baud rate of zero or
    // less gives 0 instead of a division by zero.
    const int bits = 1 + dataBits + (parity == Parity::None ? 0 : 1) + stopBits;
    return baud > 0 ? 1e6 * bits / baud : 0;
}

double PlanLine::silenceMicros() const
{
    if (framing == Framing::Ascii || baud <= 0)
        return 0;
    // At 19,200 bit/s and below it is 3.5 characters, for example 1,822.9 µs at 19,200 with 8N1.
    return baud > 19200 ? 1750 : 3.5 * characterMicros();
}

// Example: a 5-byte PDU is 8 characters in RTU and 1 + 2 × 7 + 2 = 17 in ASCII.
int PlanLine::frameCharacters(int pdu) const
{
    // RTU: address, PDU, CRC. ASCII: ':', address, PDU and LRC in hex, CR LF.
    return framing == Framing::Rtu ? 1 + pdu + 2 : 1 + 2 * (1 + pdu + 1) + 2;
}

int PollPlan::blockOf(MapList list, quint16 address) const
{
    for (size_t i = 0; i < blocks.size(); ++i) {
        const PlanBlock &b = blocks[i];
        // The list must match as well as the address, because a read block and a write block can
        // cover the same register.
        if (b.list == list && address >= b.start && int(address) < int(b.start) + b.count)
            return int(i);
    }
    return -1;
}

PollPlan makePollPlan(const SlaveMap &map)
{
    PollPlan plan;
    plan.line.framing = map.framing;
    plan.line.baud = map.baud;
    plan.line.dataBits = map.dataBits;
    plan.line.parity = map.parity;
    plan.line.stopBits = stopBits(map.parity != Parity::None);
    addBlocks(plan, MapList::Read, servedRegisters(map.readList), kMaxReadBlock);
    // Read blocks are added first, so the indices below readBlocks are read blocks and the rest
    // are write blocks.
    plan.readBlocks = int(plan.blocks.size());
    addBlocks(plan, MapList::Write, servedRegisters(map.writeList), kMaxWriteBlock);
    return plan;
}

QString blockSpan(const PlanBlock &b)
{
    // Printed in decimal with two digits, so 0x10 shows as "16" and 0x03 as "03".
    const QString function = QStringLiteral("%1").arg(b.function, 2, 10, QLatin1Char('0'));
    if (b.count == 1)
        return QStringLiteral("%1: %2").arg(function).arg(b.start);
    return QStringLiteral("%1: %2–%3").arg(function).arg(b.start).arg(int(b.start) + b.count - 1);
}

QString conventionalReference(quint16 address, bool inputRegister)
{
    // Address 0 gives 40001; address 9,999 gives 410000, because the number 10,000 needs five
    // digits.
    const int number = int(address) + 1;
    return (inputRegister ? QStringLiteral("3") : QStringLiteral("4")) + QStringLiteral("%1").arg(number, number > 9999 ? 5 : 4, 10, QLatin1Char('0'));
}

QString tagName(const QString &mnemonic, MapList list, quint16 address)
{
    QString name;
    name.reserve(mnemonic.size() + 1);
    // A _ is added only when a plain character follows and the name is not empty, so separators at
    // either end disappear and runs become one: " Temp..set 1 " gives "Temp_set_1".
    bool underscore = false;
    // Decomposed, an accented letter is its letter and a mark; plain ASCII
    // needs no decomposition (and most mnemonics are).
    const bool ascii = std::all_of(mnemonic.begin(), mnemonic.end(), [](QChar c) { return c.unicode() < 0x80; });
    for (const QChar c : ascii ? mnemonic : mnemonic.normalized(QString::NormalizationForm_KD)) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue; // the accent of a decomposed letter
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (plain) {
            if (underscore && !name.isEmpty())
                name += u'_';
            underscore = false;
            name += c;
        } else {
            underscore = true;
        }
    }
    // Example: an empty mnemonic, or one made only of symbols, on read register 100 gives "R100".
    if (name.isEmpty())
        return (list == MapList::Read ? QStringLiteral("R") : QStringLiteral("W")) + QString::number(address);
    if (name[0].isDigit())
        name.prepend(u'_');
    return name;
}

std::vector<Tag> makeTags(const SlaveMap &map, const PollPlan &plan)
{
    std::vector<Tag> tags;
    tags.reserve(map.readList.size() + map.writeList.size());
    QSet<QString> used; // letter case aside: many SCADA systems ignore it
    used.reserve(qsizetype(tags.capacity()));
    for (MapList list : kMapLists) {
        const std::vector<MapRow> &rows = map.rows(list);
        // Maps each register to its position in `tags`, and is valid only until the final sort. It
        // is rebuilt for each list, so one address in both lists gives two tags.
        QHash<quint16, size_t> at; // register → its tag
        at.reserve(qsizetype(rows.size()));
        for (const MapRow &r : rows) {
            if (auto it = at.constFind(r.address); it != at.constEnd()) {
                // A read register reads from its first row; a write
                // register stores into every row.
                if (list == MapList::Write) {
                    tags[*it].high << r.high;
                    tags[*it].low << r.low;
                }
                continue;
            }
            Tag t;
            t.list = list;
            t.address = r.address;
            t.mnemonic = r.mnemonic;
            t.high << r.high;
            t.low << r.low;
            t.block = plan.blockOf(list, r.address);
            const QString base = tagName(r.mnemonic, list, r.address);
            t.name = base;
            QString key = base.toLower();
            // Names that differ only in case get suffixes from 2 upward: "Speed" then "speed"
            // gives "Speed" and "speed_2".
            for (int n = 2; used.contains(key); ++n) {
                t.name = base + u'_' + QString::number(n);
                key = t.name.toLower();
            }
            used.insert(key);
            at.insert(r.address, tags.size());
            tags.push_back(std::move(t));
        }
    }
    // By list, then by address: the order of the plan.
    std::stable_sort(tags.begin(), tags.end(), [](const Tag &a, const Tag &b) {
        return a.list != b.list ? a.list == MapList::Read : a.address < b.address;
    });
    return tags;
}

QString tagFunctions(const Tag &t)
{
    return t.list == MapList::Read ? QStringLiteral("03 04") : QStringLiteral("06 16");
}

QString tagAccess(const Tag &t)
{
    return t.list == MapList::Read ? QStringLiteral("read") : QStringLiteral("write");
}

QString byteNumbers(const QList<quint16> &bytes)
{
    QStringList parts;
    for (quint16 b : bytes)
        parts << QString::number(b);
    return parts.join(u' ');
}

QStringList tagsCsvHeader()
{
    return {QStringLiteral("Tag"), QStringLiteral("List"), QStringLiteral("Address"), QStringLiteral("Reference"),
            QStringLiteral("Input reference"), QStringLiteral("Functions"), QStringLiteral("Type"),
            QStringLiteral("Access"), QStringLiteral("DeviceNet High"), QStringLiteral("DeviceNet Low"),
            QStringLiteral("Mnemonic"), QStringLiteral("Block")};
}

QByteArray tagsCsv(const std::vector<Tag> &tags, const PollPlan &plan, bool byteOrderMark)
{
    QString out;
    QStringList header;
    for (const QString &h : tagsCsvHeader())
        header << csvField(h);
    out += header.join(u',') + QStringLiteral("\r\n");
    for (const Tag &t : tags) {
        const bool read = t.list == MapList::Read;
        // The Block column is 1-based: index 0 prints as "1 (03: 100–124)". Only read tags get the
        // 3xxxx input reference.
        const QStringList fields = {
            t.name,
            read ? QStringLiteral("IN") : QStringLiteral("OUT"),
            QString::number(t.address),
            conventionalReference(t.address),
            read ? conventionalReference(t.address, true) : QString(),
            tagFunctions(t),
            QStringLiteral("uint16"),
            tagAccess(t),
            byteNumbers(t.high),
            byteNumbers(t.low),
            t.mnemonic,
            t.block >= 0 ? QStringLiteral("%1 (%2)").arg(t.block + 1).arg(blockSpan(plan.blocks[size_t(t.block)])) : QString(),
        };
        QStringList quoted;
        for (const QString &f : fields)
            quoted << csvField(f);
        out += quoted.join(u',') + QStringLiteral("\r\n");
    }
    // The UTF-8 byte-order mark, placed before the UTF-8 text.
    QByteArray bytes = byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    return bytes + out.toUtf8();
}

QStringList mbpollCommands(const SlaveMap &map, const PollPlan &plan, const QString &device)
{
    QStringList out;
    if (map.framing != Framing::Rtu)
        return out;
    const QString line = QStringLiteral("mbpoll -m rtu -a %1 -b %2 -d %3 -s %4 -P %5 -0")
                             .arg(map.slaveId)
                             .arg(map.baud)
                             .arg(map.dataBits)
                             .arg(plan.line.stopBits)
                             .arg(parityWord(map.parity));
    // Shell-quoted, so a device path with blanks stays one word.
    QString dev = device;
    // Each ' becomes '\'' (close the quote, an escaped quote, reopen), so /dev/a'b becomes
    // '/dev/a'\''b'.
    dev.replace(u'\'', QStringLiteral("'\\''"));
    dev = u'\'' + dev + u'\'';
    for (size_t i = 0; i < plan.blocks.size(); ++i) {
        const PlanBlock &b = plan.blocks[i];
        const QString head = QStringLiteral("# block %1 (%2)").arg(i + 1).arg(blockSpan(b));
        if (b.list == MapList::Read) {
            out << head;
            out << QStringLiteral("%1 -1 -t 4 -r %2 -c %3 %4").arg(line).arg(b.start).arg(b.count).arg(dev);
        } else {
            QStringList values;
            for (int k = 0; k < b.count; ++k)
                values << QStringLiteral("VALUE%1").arg(int(b.start) + k);
            out << head + QStringLiteral(", a write: fill in the values to use it");
            // Each register gets a placeholder named by its address: a two-register block at 200
            // gives VALUE200 VALUE201.
            out << QStringLiteral("# %1 -t 4 -r %2 %3 %4").arg(line).arg(b.start).arg(dev, values.join(u' '));
        }
    }
    return out;
}

} // namespace ru::modbus
