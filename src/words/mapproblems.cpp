/*
 * Gathers a map's problems for the editor: every access fault first, with a grid column chosen for
 * it, then per list the bytes beyond its count and the byte-usage notes. Each item goes into items
 * for the panel and, through mark, into that list's hint table keyed by cellKey; faults also set
 * faultCells. problemLines reads the keys back into lines.
 */
#include "words/mapproblems.h"

#include "core/access/accesscheck.h"
#include "core/access/byteusage.h"
#include "core/lang/faulttext.h"
#include "core/lang/stringtable.h"
#include "core/lang/texts.h"
#include "core/xml/xmltext.h"

#include <algorithm>

namespace ru {

namespace {

QString lineList(const QList<int> &lines)
{
    QStringList parts;
    parts.reserve(lines.size());
    for (int l : lines)
        parts << QString::number(l);
    return parts.join(QStringLiteral(", "));
}

// Address, High and Low have fixed columns; Character and Length use the fault's own column when
// it is set.
int faultColumn(const AccessFault &f, const QList<AccessRow> &lines)
{
    switch (f.field) {
    case AccessFault::Field::Address: return 1;
    case AccessFault::Field::High: return 2;
    case AccessFault::Field::Low: return 3;
    case AccessFault::Field::Character:
    case AccessFault::Field::Length:
        if (f.column > 0)
            return f.column;
        break;
    }
    // Otherwise the first of the row's four cells holding a character XML does not allow is
    // chosen, else column 4; a line outside the list also gives 4.
    if (f.line >= 1 && f.line <= lines.size()) {
        const AccessRow &r = lines[f.line - 1];
        const QString *cells[4] = {&r.Address, &r.Add_DeviceNet_Hi, &r.Add_DeviceNet_Lo, &r.Mnemonic};
        for (int c = 0; c < 4; ++c)
            if (firstNonXmlChar(*cells[c]) >= 0)
                return c + 1;
    }
    return 4;
}

void mark(MapProblems &p, MapList list, int line, int column, const QString &text, bool fault)
{
    // Problems on one cell share its hint, one per line in the order marked.
    QString &hint = p.marks[size_t(list)][cellKey(line, column)];
    if (!hint.isEmpty())
        hint += u'\n';
    hint += text;
    // A note never clears a fault flag set earlier; it only adds text.
    if (fault)
        p.faultCells[size_t(list)][cellKey(line, column)] = true;
}

} // namespace

QList<int> MapProblems::problemLines(MapList list) const
{
    const CellMarks &cells = marks[size_t(list)];
    QList<int> lines;
    lines.reserve(cells.size());
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        lines.append(int(it.key() >> 3));
    std::sort(lines.begin(), lines.end());
    // A line with several marked cells appears once.
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

MapProblems mapProblems(const QList<AccessRow> &readLines, const QList<AccessRow> &writeLines,
                        const ByteUsage &readUsage, const ByteUsage &writeUsage, const StringTable &lang)
{
    MapProblems p;
    for (const AccessFault &f :
         allAccessFaults(readLines, writeLines, readUsage.byteCount(), writeUsage.byteCount())) {
        const int column = faultColumn(f, f.list == MapList::Read ? readLines : writeLines);
        const QString text = phraseText(lang, f.text);
        p.items.append({MapProblem::Kind::Fault, f.list, f.line, column, text});
        mark(p, f.list, f.line, column, text, true);
    }
    // Faults were appended first, so their count is the items so far.
    p.faultCount = int(p.items.size());

    for (MapList list : kMapLists) {
        const ByteUsage &u = list == MapList::Read ? readUsage : writeUsage;
        for (int line : u.linesBeyond()) {
            const qint32 high = u.highOf(line), low = u.lowOf(line);
            // The item points at High when High lies beyond the count, else at Low; each cell that
            // lies beyond is marked.
            const bool highBeyond = high > u.byteCount();
            const QString text = lang.text(Text::ProblemBeyond).arg(line).arg(highBeyond ? high : low).arg(u.byteCount());
            p.items.append({MapProblem::Kind::Beyond, list, line, highBeyond ? 2 : 3, text});
            if (highBeyond)
                mark(p, list, line, 2, text, false);
            if (low > u.byteCount())
                mark(p, list, line, 3, text, false);
        }
        for (const ByteNote &n : u.notes()) {
            switch (n.kind) {
            case ByteNote::Kind::ByteWrittenTwice: {
                const QString text = lang.text(Text::NoteWrittenTwice).arg(n.value).arg(lineList(n.lines));
                const int first = n.lines.value(0);
                // The item selects the first listed line, at High when its High holds the byte,
                // else at Low.
                p.items.append({MapProblem::Kind::WrittenTwice, list, first, u.highOf(first) == n.value ? 2 : 3, text});
                for (int line : n.lines) {
                    if (u.highOf(line) == n.value)
                        mark(p, list, line, 2, text, false);
                    if (u.lowOf(line) == n.value)
                        mark(p, list, line, 3, text, false);
                }
                break;
            }
            case ByteNote::Kind::SameAddress: {
                const QString text = lang.text(Text::NoteSameAddress).arg(n.value).arg(lineList(n.lines));
                p.items.append({MapProblem::Kind::SameAddress, list, n.lines.value(0), 1, text});
                for (int line : n.lines)
                    mark(p, list, line, 1, text, false);
                break;
            }
            case ByteNote::Kind::NoByte: {
                const QString text = lang.text(Text::NoteNoByte).arg(n.value);
                // For this note the value is the line itself, so both its High and Low cells are
                // marked.
                p.items.append({MapProblem::Kind::NoByte, list, n.value, 2, text});
                mark(p, list, n.value, 2, text, false);
                mark(p, list, n.value, 3, text, false);
                break;
            }
            }
        }
    }
    return p;
}

} // namespace ru
