/*
 * Turns a check's fault into a language's words: a file that could not be read gives the file
 * layer's text, any other fault its phrase, and describeFault puts where the fault lies before it.
 */
#include "words/checkwords.h"

#include "core/lang/faulttext.h"
#include "core/lang/stringtable.h"
#include "core/lang/texts.h"

namespace ru {

QString checkFaultText(const StringTable &lang, const CheckFault &fault)
{
    return fault.unreadable ? faultText(lang, *fault.unreadable) : phraseText(lang, fault.text);
}

QString describeFault(const CheckFault &f, const StringTable &lang)
{
    const QString text = checkFaultText(lang, f);
    // A fault naming a list wins over one naming an element; a list fault without a field shows
    // "-" in its place.
    if (!f.list.isEmpty())
        return lang.text(Text::PreflightMapFault)
            .arg(f.file, f.list, QString::number(f.line), f.field.isEmpty() ? QStringLiteral("-") : f.field, text);
    if (!f.element.isEmpty())
        return lang.text(Text::PreflightParGenFault).arg(f.file, f.element, text);
    return lang.text(Text::PreflightFileFault).arg(f.file, text);
}

} // namespace ru
