/*
 * Turns a stored index into the row's list item; a row without a list, unreadable text or an index
 * outside the list gives an empty phrase.
 */
#include "core/configuration/parameterrows.h"

#include "core/text/inttext.h"

namespace ru {

Phrase listItem(const ParGenParameter &row, const QString &storedText)
{
    if (!row.items)
        return {};
    const auto index = parseIntText(storedText);
    const QList<Phrase> items = row.itemPhrases();
    if (!index || *index < 0 || *index >= items.size())
        return {};
    return items[*index];
}

} // namespace ru
