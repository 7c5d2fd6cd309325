#include "core/access/byteusage.h"

#include "core/text/inttext.h"

#include <QHash>
#include <algorithm>

namespace ru {

namespace {

// Sorts and drops repeats. A line naming one byte as both High and Low sits twice in m_uses but
// once here: {3, 1, 3} gives {1, 3}.
QList<int> distinctSorted(QList<int> lines)
{
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

} // namespace

// A negative count becomes 0. m_uses gets one slot more than the count so that byte b sits at
// index b; slot 0 stays empty because add() only takes bytes from 1.
ByteUsage::ByteUsage(MapList list, int byteCount)
    : m_list(list)
    , m_byteCount(qMax(0, byteCount))
{
    m_uses.resize(size_t(m_byteCount) + 1);
}

void ByteUsage::setByteCount(int count)
{
    count = qMax(0, count);
    // Clamping first means -5 and 0 compare equal. Any real change rebuilds, since named bytes can
    // move into or out of 1..count.
    if (count == m_byteCount)
        return;
    m_byteCount = count;
    rebuild();
}

ByteUsage::Line ByteUsage::parse(const AccessRow &row)
{
    Line l;
    // Only the Address decides the list's end. A non-number High or Low reads as -1, which add()
    // skips because it is below 1.
    l.blank = isBlankText(row.Address);
    l.address = intTextOr(row.Address, -1);
    l.high = intTextOr(row.Add_DeviceNet_Hi, -1);
    l.low = intTextOr(row.Add_DeviceNet_Lo, -1);
    return l;
}

void ByteUsage::setLines(const QList<AccessRow> &lines)
{
    m_lines.clear();
    m_lines.reserve(size_t(lines.size()));
    for (const AccessRow &r : lines)
        m_lines.push_back(parse(r));
    rebuild();
}

void ByteUsage::rebuild()
{
    m_uses.assign(size_t(m_byteCount) + 1, {});
    m_end = 0;
    while (m_end < int(m_lines.size()) && !m_lines[size_t(m_end)].blank) {
        add(m_end);
        ++m_end;
    }
}

void ByteUsage::add(int index)
{
    const Line &l = m_lines[size_t(index)];
    // Records the line once per naming. High = Low = 5 puts the line twice in byte 5's vector,
    // which byteClass() still reports as One.
    for (qint32 b : {l.high, l.low})
        if (b >= 1 && b <= m_byteCount)
            m_uses[size_t(b)].push_back(index + 1);
}

// Removes one entry per naming, mirroring add(). It reads the Line as it was added, so setLine()
// must call it before overwriting m_lines.
void ByteUsage::remove(int index)
{
    const Line &l = m_lines[size_t(index)];
    for (qint32 b : {l.high, l.low}) {
        if (b < 1 || b > m_byteCount)
            continue;
        std::vector<int> &uses = m_uses[size_t(b)];
        const auto at = std::find(uses.begin(), uses.end(), index + 1);
        if (at != uses.end())
            uses.erase(at);
    }
}

void ByteUsage::setLine(int line, const AccessRow &row)
{
    // Lines below 1 are ignored. A line past the parsed ones grows m_lines with blank Lines, which
    // keeps the list end correct.
    const int i = line - 1;
    if (i < 0)
        return;
    if (i >= int(m_lines.size()))
        m_lines.resize(size_t(i) + 1);
    const Line now = parse(row);
    if (i < m_end) {
        remove(i);
        m_lines[size_t(i)] = now;
        if (now.blank) {
            // The list now ends here: the lines below leave it.
            for (int k = i + 1; k < m_end; ++k)
                remove(k);
            m_end = i;
        } else {
            add(i);
        }
        return;
    }
    m_lines[size_t(i)] = now;
    if (i == m_end) {
        // The list grows through this line and the filled ones below it.
        while (m_end < int(m_lines.size()) && !m_lines[size_t(m_end)].blank) {
            add(m_end);
            ++m_end;
        }
    }
}

ByteClass ByteUsage::byteClass(int byte) const
{
    if (byte < 1 || byte > m_byteCount)
        return ByteClass::Unused;
    const std::vector<int> &uses = m_uses[size_t(byte)];
    if (uses.empty())
        return ByteClass::Unused;
    // A single line named twice counts as one row.
    const bool oneLine = std::all_of(uses.begin(), uses.end(), [&](int l) { return l == uses.front(); });
    return oneLine ? ByteClass::One : ByteClass::Several;
}

QList<int> ByteUsage::linesUsing(int byte) const
{
    if (byte >= 1 && byte <= m_byteCount) {
        const std::vector<int> &uses = m_uses[size_t(byte)];
        return distinctSorted(QList<int>(uses.begin(), uses.end()));
    }
    // Outside 1..count there is no slot, so each stored line's High and Low are compared with
    // `byte` directly.
    QList<int> lines;
    for (int i = 0; i < m_end; ++i) {
        const Line &l = m_lines[size_t(i)];
        if (l.high == byte || l.low == byte)
            lines.append(i + 1);
    }
    return lines;
}

QList<int> ByteUsage::linesBeyond() const
{
    QList<int> lines;
    for (int i = 0; i < m_end; ++i) {
        const Line &l = m_lines[size_t(i)];
        // Only numbers above the count count as beyond; 0 and -1 never do.
        if (beyond(l.high) || beyond(l.low))
            lines.append(i + 1);
    }
    return lines;
}

QList<int> ByteUsage::bytesBeyond() const
{
    QList<int> bytes;
    for (int i = 0; i < m_end; ++i) {
        const Line &l = m_lines[size_t(i)];
        for (qint32 b : {l.high, l.low})
            if (beyond(b))
                bytes.append(b);
    }
    return distinctSorted(bytes);
}

QList<ByteNote> ByteUsage::notes() const
{
    QList<ByteNote> notes;
    // The count of namings decides, not of lines, so one write line with equal High and Low also
    // gets a note that lists just that line.
    if (m_list == MapList::Write) {
        for (int b = 1; b <= m_byteCount; ++b) {
            const std::vector<int> &uses = m_uses[size_t(b)];
            if (uses.size() > 1)
                notes.append({ByteNote::Kind::ByteWrittenTwice, b, distinctSorted(QList<int>(uses.begin(), uses.end()))});
        }
    }

    // QHash gives no order, hence the sort by address below.
    QHash<qint32, QList<int>> byAddress;
    byAddress.reserve(m_end);
    for (int i = 0; i < m_end; ++i) {
        const qint32 a = m_lines[size_t(i)].address;
        if (a >= 0 && a <= 65535)
            byAddress[a].append(i + 1);
    }
    QList<ByteNote> same;
    for (auto it = byAddress.cbegin(); it != byAddress.cend(); ++it)
        if (it.value().size() > 1)
            same.append({ByteNote::Kind::SameAddress, it.key(), it.value()});
    std::sort(same.begin(), same.end(), [](const ByteNote &a, const ByteNote &b) { return a.value < b.value; });
    notes += same;

    // Both must be exactly 0; a non-number reads as -1 and gives no note.
    for (int i = 0; i < m_end; ++i) {
        const Line &l = m_lines[size_t(i)];
        if (l.high == 0 && l.low == 0)
            notes.append({ByteNote::Kind::NoByte, i + 1, {i + 1}});
    }
    return notes;
}

} // namespace ru
