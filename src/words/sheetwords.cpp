/*
 * Builds a configuration sheet's data in a language's words: loadSheetData gathers the folder's
 * data, then sets its parameters to rows in the parameters window's order and adds each check
 * fault as text.
 */
#include "words/sheetwords.h"

#include "core/lang/faulttext.h"
#include "core/lang/stringtable.h"
#include "core/lang/texts.h"
#include "core/text/inttext.h"
#include "words/checkwords.h"

namespace ru {

namespace {

QString item(const ParGenParameter &p, int index, const StringTable &lang)
{
    const QList<Phrase> items = p.itemPhrases();
    // An index outside the item list, such as -1, shows the no-choice text.
    return index >= 0 && index < items.size() ? phraseText(lang, items[index]) : lang.text(Text::SheetNoChoice);
}

// One line per row of the window: an address's four bytes dotted on one
// line, the gateway's flag after its address.
QList<SheetData::Parameter> parameters(const ParGen &v, const StringTable &lang)
{
    QList<SheetData::Parameter> rows;
    QList<int> rowLabels;
    QString gatewayNote;
    int gatewayLabel = -1;
    for (const ParGenParameter &p : parGenParametersInWindowOrder()) {
        // The flag makes no row of its own; its note is kept and appended to the row whose label
        // matches, after all rows are built.
        if (p.kind == ParameterKind::Flag) {
            gatewayLabel = p.labelMessage;
            gatewayNote = QStringLiteral(" (") + lang.text(v.*p.flag ? Text::SheetEnabled : Text::SheetNotEnabled)
                          + u')';
            continue;
        }
        const QString value = p.kind == ParameterKind::List ? item(p, v.*p.list, lang) : v.*p.text;
        if (p.byte > 1) {
            rows.last().value += u'.' + value;
            continue;
        }
        rows.append({trimBlanks(lang.text(p.groupMessage)), trimBlanks(lang.text(p.labelMessage)), value});
        rowLabels.append(p.labelMessage);
    }
    if (const qsizetype at = rowLabels.indexOf(gatewayLabel); at >= 0)
        rows[at].value += gatewayNote;
    return rows;
}

} // namespace

Result<SheetData> loadSheetData(const QString &folder, const StringTable &lang, const QDateTime &date)
{
    Result<SheetSource> source = gatherSheetData(folder, date);
    // A failed gather returns its fault unchanged.
    if (!source)
        return source.fault();
    SheetData d = std::move(source->data);
    d.parameters = parameters(source->values, lang);
    for (const CheckFault &f : source->checks)
        d.faults << checkFaultText(lang, f);
    return d;
}

} // namespace ru
