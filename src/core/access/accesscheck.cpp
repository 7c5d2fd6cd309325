#include "core/access/accesscheck.h"

#include "core/lang/stringtable.h"
#include "core/lang/texts.h"
#include "core/text/inttext.h"
#include "core/xml/xmldoc.h"

#include <functional>

namespace ru {

namespace {

using Sink = std::function<bool(AccessFault &&)>; // false: stop

struct ListRules {
    AccessFault::List list;
    int addressMessage; // then High, then Low
    int bound;
};

// Reports the numeric faults of one list; false once the sink says stop.
bool checkNumbers(const QList<AccessRow> &lines, const ListRules &rules, const StringTable &lang, const Sink &sink)
{
    for (qsizetype i = 0; i < lines.size() && i < kAccessListLines; ++i) {
        const AccessRow &r = lines[i];
        if (isBlankText(r.Address))
            return true;
        const int line = int(i) + 1;
        const QString head = lang.text(Text::FaultRow) + QString::number(line);
        if (const qint32 a = intTextOr(r.Address, -1); a < 0 || a > 65535) {
            if (!sink({rules.list, line, AccessFault::Field::Address, rules.addressMessage,
                       head + lang.text(rules.addressMessage)}))
                return false;
        }
        const std::pair<const QString &, AccessFault::Field> bytes[] = {{r.Add_DeviceNet_Hi, AccessFault::Field::High},
                                                                        {r.Add_DeviceNet_Lo, AccessFault::Field::Low}};
        for (int k = 0; k < 2; ++k) {
            const qint32 v = intTextOr(bytes[k].first, -1);
            if (v < 0 || v > rules.bound) {
                const int msg = rules.addressMessage + 1 + k;
                if (!sink({rules.list, line, bytes[k].second, msg,
                           head + lang.text(msg) + QString::number(rules.bound)}))
                    return false;
            }
        }
    }
    return true;
}

bool checkCharacters(const QList<AccessRow> &lines, AccessFault::List list, const StringTable &lang, const Sink &sink)
{
    const QString listName = lang.text(list == AccessFault::List::Read ? Text::ReadList : Text::WriteList);
    const QList<AccessRow> stored = listUpToBlankAddress(lines.first(qMin<qsizetype>(lines.size(), kAccessListLines)));
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const AccessRow &r = stored[i];
        const QString *cells[4] = {&r.Address, &r.Add_DeviceNet_Hi, &r.Add_DeviceNet_Lo, &r.Mnemonic};
        const int headers = list == AccessFault::List::Read ? Text::ReadAddressHeader : Text::WriteAddressHeader;
        for (int c = 0; c < 4; ++c) {
            const qsizetype at = firstNonXmlChar(*cells[c]);
            if (at < 0)
                continue;
            const int line = int(i) + 1;
            // The string table has no text for this fault.
            const QString text = QStringLiteral("%1%2 [%3] %4 holds a control character (code %5) that cannot be "
                                                "saved; remove it")
                                     .arg(lang.text(Text::FaultRow))
                                     .arg(line)
                                     .arg(listName, lang.text(headers + c))
                                     .arg(cells[c]->at(at).unicode());
            if (!sink({list, line, AccessFault::Field::Character, 0, text}))
                return false;
        }
    }
    return true;
}

void checkAll(const QList<AccessRow> &readLines, const QList<AccessRow> &writeLines, int byteIn, int byteOut,
              const StringTable &lang, const Sink &sink)
{
    checkNumbers(readLines, {AccessFault::List::Read, Text::ReadAddressFault, byteIn}, lang, sink)
        && checkNumbers(writeLines, {AccessFault::List::Write, Text::WriteAddressFault, byteOut}, lang, sink)
        && checkCharacters(readLines, AccessFault::List::Read, lang, sink)
        && checkCharacters(writeLines, AccessFault::List::Write, lang, sink);
}

} // namespace

std::optional<AccessFault> firstAccessFault(const QList<AccessRow> &readLines, const QList<AccessRow> &writeLines,
                                            int byteIn, int byteOut, const StringTable &lang)
{
    std::optional<AccessFault> first;
    checkAll(readLines, writeLines, byteIn, byteOut, lang, [&](AccessFault &&f) {
        first = std::move(f);
        return false;
    });
    return first;
}

QList<AccessFault> allAccessFaults(const QList<AccessRow> &readLines, const QList<AccessRow> &writeLines, int byteIn,
                                   int byteOut, const StringTable &lang)
{
    QList<AccessFault> all;
    checkAll(readLines, writeLines, byteIn, byteOut, lang, [&](AccessFault &&f) {
        all.append(std::move(f));
        return true;
    });
    return all;
}

LinesLeftOut linesLeftOut(const QList<AccessRow> &lines)
{
    LinesLeftOut out;
    const qsizetype n = qMin<qsizetype>(lines.size(), kAccessListLines);
    for (qsizetype i = 0; i < n; ++i) {
        const AccessRow &r = lines[i];
        if (out.blankLine == 0 && isBlankText(r.Address))
            out.blankLine = int(i) + 1;
        if (out.blankLine != 0
            && !(isBlankText(r.Address) && isBlankText(r.Add_DeviceNet_Hi) && isBlankText(r.Add_DeviceNet_Lo)
                 && isBlankText(r.Mnemonic)))
            ++out.inUse;
    }
    return out;
}

int byteCountFromParGen(const QString &parGenPath, const char *element)
{
    const XmlLoad x = loadXmlFile(parGenPath);
    if (!x.ok)
        return kDefaultByteCount;
    bool found = false;
    const QString text = childText(firstNodeRoot(x.doc), QString::fromLatin1(element), &found);
    return found ? intTextOr(text, kDefaultByteCount) : kDefaultByteCount;
}

} // namespace ru
