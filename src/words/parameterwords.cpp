#include "words/parameterwords.h"

#include "core/lang/faulttext.h"
#include "core/lang/stringtable.h"
#include "core/text/inttext.h"

namespace ru {

QStringList shownItems(const ParGenParameter &row, const StringTable &lang)
{
    QStringList shown;
    for (const Phrase &item : row.itemPhrases())
        shown << phraseText(lang, item);
    return shown;
}

QString parameterLabel(const ParGenParameter &row, const StringTable &lang)
{
    // Group captions carry blanks around them for the frame; a label does not.
    QString label = trimBlanks(lang.text(row.groupMessage)) + QStringLiteral(" / ")
                    + trimBlanks(lang.text(row.labelMessage));
    if (row.byte > 0)
        label += u' ' + QString::number(row.byte);
    return label;
}

} // namespace ru
