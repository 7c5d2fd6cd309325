/*
 * Words a refused map CSV import as lines: a fault carrying a file fault gives that text, a row
 * fault gives the file name, its line (and record where they differ) and every reason joined, and
 * a last line counts the faults left unlisted.
 */
#include "words/mapcsvwords.h"

#include "core/lang/faulttext.h"
#include "core/lang/stringtable.h"
#include "core/lang/texts.h"

namespace ru {

namespace {

// Filled in one pass, as QString::arg does: a cell quoting "%1" stays as
// written instead of taking the next argument's place.
QString reasonText(const Phrase &p, const StringTable &lang)
{
    QStringList args = p.args;
    for (const auto &[index, number] : p.textArgs) {
        // A text argument may name a slot past the plain arguments, so the list grows with empty
        // strings first; e.g. index 2 with one plain argument adds two slots.
        while (args.size() <= index)
            args.append(QString());
        args[index] = lang.text(number);
    }
    const QString text = lang.text(p.text);
    switch (args.size()) {
    case 0:
        return text;
    case 1:
        return text.arg(args[0]);
    case 2:
        return text.arg(args[0], args[1]);
    default:
        // Only the first three arguments are used.
        return text.arg(args[0], args[1], args[2]);
    }
}

} // namespace

QStringList mapCsvFaultLines(const MapCsvImport &import, const StringTable &lang)
{
    QStringList lines;
    lines.reserve(import.faults.size() + 1);
    for (const MapCsvFault &f : import.faults) {
        if (f.fault) {
            const QString reason = faultText(lang, *f.fault);
            // A file that could not be read shows the reason alone; other file faults are prefixed
            // with the file name.
            lines << (f.unread ? reason : QStringLiteral("%1: %2").arg(import.fileName, reason));
            continue;
        }
        QStringList reasons;
        reasons.reserve(f.reasons.size());
        for (const Phrase &p : f.reasons)
            reasons << reasonText(p, lang);
        // A record number of 0 or less means no record, so only the line is shown.
        const QString where = f.record > 0
                                  ? QStringLiteral("%1 (%2)").arg(f.line).arg(lang.text(Text::CsvRecordAt).arg(f.record))
                                  : QString::number(f.line);
        lines << QStringLiteral("%1:%2: %3").arg(import.fileName, where, reasons.join(QStringLiteral("; ")));
    }
    // The extra line counts faultCount minus kMaxCsvFaultsListed, the faults beyond those the
    // import kept in its list.
    if (import.faultCount > kMaxCsvFaultsListed)
        lines << lang.text(Text::CsvMoreFaults).arg(import.faultCount - kMaxCsvFaultsListed);
    return lines;
}

} // namespace ru
