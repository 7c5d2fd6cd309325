#include "words/comparewords.h"

#include "core/configuration/configurationfolder.h"
#include "core/lang/stringtable.h"
#include "core/lang/texts.h"

#include <QStringList>

namespace ru {

namespace {

using Section = Difference::Section;
using Kind = Difference::Kind;

QString shownValue(const QString &value, const QString &meaning)
{
    return meaning.isEmpty() ? value : QStringLiteral("%1 (%2)").arg(value, meaning);
}

} // namespace

QString differenceNote(const Difference &d, const StringTable &lang)
{
    switch (d.kind) {
    case Kind::Spelling:
        return lang.text(Text::CompareSpelling);
    case Kind::Mnemonic:
        return lang.text(Text::CompareMnemonicOnly);
    case Kind::Value:
        return d.affectsImages ? QString() : lang.text(Text::CompareNotInImages);
    case Kind::OnlyInA:
    case Kind::OnlyInB:
        if (d.section == Section::ReadList || d.section == Section::WriteList)
            return lang.text(d.kind == Kind::OnlyInA ? Text::CompareDeleted : Text::CompareInserted);
        break;
    case Kind::Moved:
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
    if (diff.mode == ConfigDiff::Mode::BankFiles) {
        if (!diff.errors.isEmpty())
            return {};
        return lang.text(diff.differences.isEmpty() ? Text::CompareBanksFresh : Text::CompareBanksStale);
    }
    if (!diff.imagesKnown)
        return {};
    if (diff.equal())
        return lang.text(Text::CompareEqual);
    if (!diff.bank1Differs && !diff.bank2Differs)
        return lang.text(Text::CompareImagesIdentical);
    QStringList files;
    if (diff.bank1Differs)
        files << ConfigurationFolder::kBank1Name;
    if (diff.bank2Differs)
        files << ConfigurationFolder::kBank2Name;
    return lang.text(Text::CompareImagesDiffer) + files.join(QStringLiteral(", "));
}

} // namespace ru
