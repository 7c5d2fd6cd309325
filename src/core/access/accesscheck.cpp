/*
 * Checks the read and write access lists, either the editor's rows or the rows of sdo.xml as read,
 * for numbers out of range, characters XML cannot hold and cells that are too long. One set of
 * checks feeds each fault to a sink that answers whether to go on, so firstAccessFault stops at
 * the first fault while allAccessFaults collects them all. Faults come in a fixed order: read
 * numbers, write numbers, then read and write cells. Each list is looked at only down to its first
 * blank Address and never past kAccessListLines lines; linesLeftOut counts the filled lines that
 * this cut leaves behind.
 */
#include "core/access/accesscheck.h"

#include "core/lang/texts.h"
#include "core/pargen/parameters.h"
#include "core/text/inttext.h"
#include "core/xml/xmltext.h"

#include <cstring>
#include <functional>

namespace ru {

namespace {

using Sink = std::function<bool(AccessFault &&)>; // false: stop

struct ListRules {
    MapList list;
    // addressMessage is the kind for a bad Address; +1 is High and +2 is Low. addressText is
    // offset the same way.
    int addressMessage; // then High, then Low: what a fault reports as its kind
    int addressText;    // the same three as whole sentences with the row
    // Highest value High and Low may take, inclusive: the list's byte count.
    int bound;
};

// The lines of the editor's grid, numbers read from their texts.
struct GridLines {
    const QList<AccessRow> &lines;
    qsizetype size() const { return lines.size(); }
    bool blankAddress(qsizetype i) const { return isBlankText(lines[i].Address); }
    // k is 0 for Address, 1 for High, 2 for Low; a text that is no number gives -1, which every
    // range check refuses.
    qint32 number(qsizetype i, int k) const
    {
        const AccessRow &r = lines[i];
        return intTextOr(k == 0 ? r.Address : k == 1 ? r.Add_DeviceNet_Hi
                                                     : r.Add_DeviceNet_Lo,
                         -1);
    }
};

// The rows of sdo.xml as read, numbers as the reader parsed them.
struct FileLines {
    const std::vector<AccessFile::Row> &rows;
    qsizetype size() const { return qsizetype(rows.size()); }
    // Blank when the value is absent or every byte is a space or a control character.
    bool blankAddress(qsizetype i) const
    {
        // Bytes of a multi-byte character are all above 32, as the
        // character is.
        for (const char *p = rows[size_t(i)].raw[AccessFile::Address]; p && *p; ++p)
            if (uchar(*p) > 32)
                return false;
        return true;
    }
    // A number the reader could not parse is -1, out of range like any bad text.
    qint32 number(qsizetype i, int k) const { return rows[size_t(i)].number[size_t(k)].value_or(-1); }
};

// Reports the numeric faults of one list; false once the sink says stop.
template <class Lines>
bool checkNumbers(const Lines &lines, const ListRules &rules, const Sink &sink)
{
    for (qsizetype i = 0; i < lines.size() && i < kAccessListLines; ++i) {
        // The first blank Address ends the list: later lines are not checked, and the other lists
        // still are.
        if (lines.blankAddress(i))
            return true;
        const int line = int(i) + 1;
        // Address must lie in 0..65535.
        if (const qint32 a = lines.number(i, 0); a < 0 || a > 65535) {
            if (!sink({rules.list, line, AccessFault::Field::Address, rules.addressMessage,
                       Phrase(rules.addressText, {QString::number(line)})}))
                return false;
        }
        for (int k = 0; k < 2; ++k) {
            const qint32 v = lines.number(i, 1 + k);
            // With a bound of 8, a High of 9 yields the High fault with message addressMessage + 1
            // and the bound 8 in its sentence.
            if (v < 0 || v > rules.bound) {
                if (!sink({rules.list, line, k == 0 ? AccessFault::Field::High : AccessFault::Field::Low,
                           rules.addressMessage + 1 + k,
                           Phrase(rules.addressText + 1 + k, {QString::number(line), QString::number(rules.bound)})}))
                    return false;
            }
        }
    }
    return true;
}

// The sentence slots are 0 the row word, 1 the line, 2 the list's name, 3 the column header, 4 the
// value found and 5 the optional bound; withText fills slots 0, 2 and 3. column is 1-based, so
// column 1 takes the list's first header, the Address one.
Phrase cellFault(int message, int line, MapList list, int column, const QString &what, const QString &bound = {})
{
    const int headers = list == MapList::Read ? Text::ReadAddressHeader : Text::WriteAddressHeader;
    QStringList args{QString(), QString::number(line), QString(), QString(), what};
    if (!bound.isNull())
        args << bound;
    return Phrase(message, args)
        .withText(0, Text::FaultRow)
        .withText(2, list == MapList::Read ? Text::ReadList : Text::WriteList)
        .withText(3, headers + column - 1);
}

// The cells that would be stored: characters the file cannot hold, then
// cells longer than the file takes.
bool checkCells(const QList<AccessRow> &lines, MapList list, const Sink &sink)
{
    // Cut to kAccessListLines first, then to the first blank Address: exactly the lines that are
    // stored.
    const QList<AccessRow> stored = listUpToBlankAddress(lines.first(qMin<qsizetype>(lines.size(), kAccessListLines)));
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const AccessRow &r = stored[i];
        const QString *cells[4] = {&r.Address, &r.Add_DeviceNet_Hi, &r.Add_DeviceNet_Lo, &r.Mnemonic};
        const int line = int(i) + 1;
        for (int c = 0; c < 4; ++c) {
            // A negative index means every character can be written to XML.
            const qsizetype at = firstNonXmlChar(*cells[c]);
            if (at < 0)
                continue;
            Phrase text = cellFault(Text::CellCharacterFault, line, list, c + 1,
                                    QString::number(cells[c]->at(at).unicode()));
            // Character faults carry message 0; every character fault of a row comes before its
            // length faults.
            if (!sink({list, line, AccessFault::Field::Character, 0, std::move(text), c + 1}))
                return false;
        }
        for (int c = 0; c < 4; ++c) {
            if (cells[c]->size() <= kMaxCellChars)
                continue;
            Phrase text = cellFault(Text::CellTooLongFault, line, list, c + 1,
                                    QString::number(cells[c]->size()), QString::number(kMaxCellChars));
            if (!sink({list, line, AccessFault::Field::Length, Text::CellTooLongFault, std::move(text), c + 1}))
                return false;
        }
    }
    return true;
}

// The same length check on the rows of sdo.xml as read, down to the first
// blank Address as the editor stores them.
void checkFileCells(const FileLines &lines, MapList list, const Sink &sink)
{
    for (qsizetype i = 0; i < lines.size() && i < kAccessListLines; ++i) {
        if (lines.blankAddress(i))
            return;
        const AccessFile::Row &row = lines.rows[size_t(i)];
        // Every attribute of the row is measured, not only the four grid columns.
        for (int c = 0; c < AccessFile::AttrCount; ++c) {
            // A character takes at least one byte: only a long value needs
            // counting.
            const char *raw = row.raw[size_t(c)];
            // Fewer bytes than the limit cannot hold more characters than it, so only longer
            // values are decoded.
            if (!raw || std::strlen(raw) <= size_t(kMaxCellChars))
                continue;
            const qsizetype length = row.text(c).size();
            if (length <= kMaxCellChars)
                continue;
            const int line = int(i) + 1;
            // The sink's answer is ignored here, so every overlong cell is reported.
            sink({list, line, AccessFault::Field::Length, Text::CellTooLongFault,
                  cellFault(Text::CellTooLongFault, line, list, c + 1, QString::number(length),
                            QString::number(kMaxCellChars)),
                  c + 1});
        }
    }
}

void checkAll(const QList<AccessRow> &readLines, const QList<AccessRow> &writeLines, int byteIn, int byteOut,
              const Sink &sink)
{
    // The && chain stops at the first step whose sink said stop, so firstAccessFault runs the cell
    // checks only when the numbers were all in range.
    checkNumbers(GridLines{readLines}, {MapList::Read, Text::ReadAddressFault, Text::RowReadAddressFault, byteIn}, sink)
        && checkNumbers(GridLines{writeLines}, {MapList::Write, Text::WriteAddressFault, Text::RowWriteAddressFault, byteOut},
                        sink)
        && checkCells(readLines, MapList::Read, sink)
        && checkCells(writeLines, MapList::Write, sink);
}

} // namespace

std::optional<AccessFault> firstAccessFault(const QList<AccessRow> &readLines, const QList<AccessRow> &writeLines,
                                            int byteIn, int byteOut)
{
    // Stays empty when no fault is found.
    std::optional<AccessFault> first;
    checkAll(readLines, writeLines, byteIn, byteOut, [&](AccessFault &&f) {
        first = std::move(f);
        return false;
    });
    return first;
}

QList<AccessFault> allAccessFaults(const QList<AccessRow> &readLines, const QList<AccessRow> &writeLines, int byteIn,
                                   int byteOut)
{
    QList<AccessFault> all;
    checkAll(readLines, writeLines, byteIn, byteOut, [&](AccessFault &&f) {
        all.append(std::move(f));
        return true;
    });
    return all;
}

// The file rows get the number and length checks only; characters are not checked.
QList<AccessFault> allAccessFaults(const AccessFile &file, int byteIn, int byteOut)
{
    QList<AccessFault> all;
    const auto sink = [&](AccessFault &&f) {
        all.append(std::move(f));
        return true;
    };
    // Each call runs whatever the others found, since this sink never says stop.
    checkNumbers(FileLines{file.list(MapList::Read).rows}, {MapList::Read, Text::ReadAddressFault, Text::RowReadAddressFault, byteIn}, sink);
    checkNumbers(FileLines{file.list(MapList::Write).rows}, {MapList::Write, Text::WriteAddressFault, Text::RowWriteAddressFault, byteOut},
                 sink);
    checkFileCells(FileLines{file.list(MapList::Read).rows}, MapList::Read, sink);
    checkFileCells(FileLines{file.list(MapList::Write).rows}, MapList::Write, sink);
    return all;
}

LinesLeftOut linesLeftOut(const QList<AccessRow> &lines)
{
    LinesLeftOut out;
    const qsizetype n = qMin<qsizetype>(lines.size(), kAccessListLines);
    for (qsizetype i = 0; i < n; ++i) {
        const AccessRow &r = lines[i];
        // blankLine is the first line, counted from 1, whose Address is blank; 0 when there is
        // none.
        if (out.blankLine == 0 && isBlankText(r.Address))
            out.blankLine = int(i) + 1;
        if (out.blankLine != 0
            && !(isBlankText(r.Address) && isBlankText(r.Add_DeviceNet_Hi) && isBlankText(r.Add_DeviceNet_Lo)
                 && isBlankText(r.Mnemonic)))
            ++out.inUse;
    }
    return out;
}

int byteCountFromParGen(const ParGenFile &parGen, MapList list)
{
    // DN_NB_IN counts the read list's bytes and DN_NB_OUT the write list's.
    const ParGenParameter &count = parGenParameterOf(list == MapList::Read ? &ParGen::DN_NB_IN : &ParGen::DN_NB_OUT);
    // A file that could not be read holds no elements.
    const std::optional<QString> text = parGen.text(count.element);
    // An absent element or text that is no number falls back to kDefaultByteCount.
    return text ? intTextOr(*text, kDefaultByteCount) : kDefaultByteCount;
}

} // namespace ru
