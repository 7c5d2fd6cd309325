/*
 * Searches the access map's lists for cells that match a query, then steps through the matches.
 * findInMap walks the lists in kMapLists order, rows by line and cells by column, so its result is
 * already in the order before() defines; nextMatch scans that sorted list for the first match past
 * a cell.
 */
#include "core/access/mapfind.h"

#include "core/text/inttext.h"

namespace ru {

namespace {

bool before(const MapMatch &a, const MapMatch &b)
{
    if (a.list != b.list)
        return a.list < b.list;
    if (a.line != b.line)
        return a.line < b.line;
    return a.column < b.column;
}

} // namespace

QList<MapMatch> findInMap(const QList<AccessRow> *const lists[2], const QString &query)
{
    QList<MapMatch> matches;
    const QString text = trimBlanks(query);
    if (text.isEmpty())
        return matches;
    // A query that reads as an integer also matches Address, High and Low by value; any other
    // query matches only mnemonics.
    const std::optional<qint32> value = parseIntText(text);
    for (MapList list : kMapLists) {
        if (!lists[size_t(list)])
            continue;
        const QList<AccessRow> &rows = *lists[size_t(list)];
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const AccessRow &r = rows[i];
            const int line = int(i) + 1;
            if (value) {
                const QString *numbers[3] = {&r.Address, &r.Add_DeviceNet_Hi, &r.Add_DeviceNet_Lo};
                for (int c = 0; c < 3; ++c) {
                    // Most cells are empty or plainly not this number: skip the parse.
                    if (!numbers[c]->isEmpty() && parseIntText(*numbers[c]) == value)
                        matches.append({list, line, c + 1});
                }
            }
            if (r.Mnemonic.contains(text, Qt::CaseInsensitive))
                matches.append({list, line, 4});
        }
    }
    return matches;
}

int nextMatch(const QList<MapMatch> &matches, const MapMatch &from, bool backwards, bool *wrapped)
{
    if (wrapped)
        *wrapped = false;
    if (matches.isEmpty())
        return -1;
    if (!backwards) {
        for (qsizetype i = 0; i < matches.size(); ++i)
            if (before(from, matches[i]))
                return int(i);
        if (wrapped)
            *wrapped = true;
        return 0;
    }
    // Backward, this is the last match strictly before `from`; with none before it, it wraps to
    // the last match.
    for (qsizetype i = matches.size() - 1; i >= 0; --i)
        if (before(matches[i], from))
            return int(i);
    if (wrapped)
        *wrapped = true;
    return int(matches.size() - 1);
}

} // namespace ru
