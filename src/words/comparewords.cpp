/*
 * Puts a configuration comparison into a language's words. Both diff functions run the compare
 * layer first and then fill each difference's label, values and meanings from the string table, so
 * callers get text fields already set. The remaining functions read those fields to give a note,
 * one line per difference and a verdict for the whole comparison.
 */
#include "words/comparewords.h"

#include "core/configuration/configurationfolder.h"
#include "core/lang/faulttext.h"
#include "core/lang/stringtable.h"
#include "core/lang/texts.h"
#include "words/parameterwords.h"

#include <QStringList>

namespace ru {

namespace {

using Section = Difference::Section;
using Kind = Difference::Kind;

QString shownValue(const QString &value, const QString &meaning)
{
    // An empty meaning leaves the bare value; value "7" with meaning "On" gives "7 (On)".
    return meaning.isEmpty() ? value : QStringLiteral("%1 (%2)").arg(value, meaning);
}

QString toldText(const ToldText &told, const StringTable &lang)
{
    QString text;
    for (const Phrase &piece : told.pieces)
        text += phraseText(lang, piece);
    // The fault's text, when present, comes after all the pieces.
    if (told.fault)
        text += faultText(lang, *told.fault);
    return text;
}

ConfigDiff worded(ConfigDiff diff, const StringTable &lang)
{
    for (Difference &d : diff.differences) {
        // A difference tied to a parameter takes the parameters window's label, so a language file
        // renames it here too; any other uses its told label.
        d.label = d.parameter ? parameterLabel(*d.parameter, lang) : toldText(d.toldLabel, lang);
        d.a = toldText(d.toldA, lang);
        d.b = toldText(d.toldB, lang);
        d.aMeaning = toldText(d.toldAMeaning, lang);
        d.bMeaning = toldText(d.toldBMeaning, lang);
    }
    return diff;
}

} // namespace

ConfigDiff diffConfigurations(const QString &a, const QString &b, const StringTable &lang)
{
    return worded(compareConfigurations(a, b), lang);
}

ConfigDiff diffWithBankFiles(const QString &config, const QString &binFolder, bool bankFilesFirst,
                             const StringTable &lang)
{
    return worded(compareWithBankFiles(config, binFolder, bankFilesFirst), lang);
}

QString differenceNote(const Difference &d, const StringTable &lang)
{
    switch (d.kind) {
    case Kind::Spelling:
        return lang.text(Text::CompareSpelling);
    case Kind::Mnemonic:
        return lang.text(Text::CompareMnemonicOnly);
    case Kind::Value:
        // A value difference that reaches the images needs no note; only one that does not is
        // flagged.
        return d.affectsImages ? QString() : lang.text(Text::CompareNotInImages);
    case Kind::OnlyInA:
    case Kind::OnlyInB:
        // Only rows of the read or write list count as deleted or inserted; a missing item
        // elsewhere falls through to no note.
        if (d.section == Section::ReadList || d.section == Section::WriteList)
            return lang.text(d.kind == Kind::OnlyInA ? Text::CompareDeleted : Text::CompareInserted);
        break;
    case Kind::Moved:
        // The note ends with side A's line, e.g. the moved text followed by 12.
        return lang.text(Text::CompareMoved) + QString::number(d.lineA);
    }
    return {};
}

QString differenceLine(const Difference &d, const StringTable &lang)
{
    QString line = QStringLiteral("%1: %2 | %3").arg(d.label, shownValue(d.a, d.aMeaning), shownValue(d.b, d.bMeaning));
    const QString note = differenceNote(d, lang);
    if (!note.isEmpty())
        line += QStringLiteral("  [%1]").arg(note);
    return line;
}

QString diffSummary(const ConfigDiff &diff, const StringTable &lang)
{
    // A bank-file comparison with errors gives no verdict; otherwise no differences means fresh
    // and any difference stale.
    if (diff.mode == ConfigDiff::Mode::BankFiles) {
        if (!diff.errors.isEmpty())
            return {};
        return lang.text(diff.differences.isEmpty() ? Text::CompareBanksFresh : Text::CompareBanksStale);
    }
    if (!diff.imagesKnown)
        return {};
    // Unequal configurations whose two banks both match are reported as having identical images.
    if (diff.equal())
        return lang.text(Text::CompareEqual);
    if (!diff.bank1Differs && !diff.bank2Differs)
        return lang.text(Text::CompareImagesIdentical);
    // Names each differing bank file; both differing gives the two names joined by ", ".
    QStringList files;
    if (diff.bank1Differs)
        files << ConfigurationFolder::kBank1Name;
    if (diff.bank2Differs)
        files << ConfigurationFolder::kBank2Name;
    return lang.text(Text::CompareImagesDiffer) + files.join(QStringLiteral(", "));
}

} // namespace ru
