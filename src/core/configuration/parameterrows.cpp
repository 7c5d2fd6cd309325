#include "core/configuration/parameterrows.h"

#include "core/lang/faulttext.h"
#include "core/lang/stringtable.h"
#include "core/text/inttext.h"

namespace ru {

QString parameterLabel(const ParGenParameter &row, const StringTable &lang)
{
    // Group captions carry blanks around them for the frame; a label does not.
    QString label = trimBlanks(lang.text(row.groupMessage)) + QStringLiteral(" / ")
                    + trimBlanks(lang.text(row.labelMessage));
    if (row.byte > 0)
        label += u' ' + QString::number(row.byte);
    return label;
}

QString listItem(const ParGenParameter &row, const QString &storedText, const StringTable &lang)
{
    if (!row.items)
        return {};
    const auto index = parseIntText(storedText);
    const QList<Phrase> items = row.itemPhrases();
    if (!index || *index < 0 || *index >= items.size())
        return {};
    return phraseText(lang, items[*index]);
}

} // namespace ru
