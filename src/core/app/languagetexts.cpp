#include "core/app/languagetexts.h"

#include "core/lang/faulttext.h"
#include "core/options/languages.h"

namespace ru {

QString LanguageTexts::text(const Fault &fault) const
{
    return faultText(table, fault);
}

PreparedLanguage prepareLanguage(const QString &languageDir, const QString &sharedDir, const QString &name)
{
    PreparedLanguage p{languageDir, sharedDir, name, name, {}};
    p.table.reset();
    // A name that is not a plain file name in LANGUAGE (from a hand-edited
    // settings file), or a file that cannot be read (a pipe, a device), counts
    // as missing: English applies.
    const QString file = findLanguageFile(languageDir, sharedDir, name);
    if (!file.isEmpty() && p.table.readLanguageFile(file))
        return p;
    p.applied = builtinLanguageName();
    const QString englishFile = findLanguageFile(languageDir, sharedDir, p.applied);
    if (!englishFile.isEmpty())
        p.table.readLanguageFile(englishFile);
    return p;
}

QString LanguageTexts::load(const QString &languageDir, const QString &sharedDir, const QString &name)
{
    return take(prepareLanguage(languageDir, sharedDir, name));
}

QString LanguageTexts::take(PreparedLanguage prepared)
{
    table = std::move(prepared.table);
    return prepared.applied;
}

} // namespace ru
