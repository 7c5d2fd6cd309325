#include "words/parameterwords.h"

#include "core/lang/faulttext.h"

namespace ru {

QStringList shownItems(const ParGenParameter &row, const StringTable &lang)
{
    QStringList shown;
    for (const Phrase &item : row.itemPhrases())
        shown << phraseText(lang, item);
    return shown;
}

} // namespace ru
