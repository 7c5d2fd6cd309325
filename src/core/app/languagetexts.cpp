#include "core/app/languagetexts.h"

#include "core/lang/faulttext.h"
#include "core/options/languages.h"

namespace ru {

QString LanguageTexts::text(const Fault &fault) const
{
    return faultText(table, fault);
}

QString LanguageTexts::load(const QString &languageDir, const QString &sharedDir, const QString &name)
{
    table.reset();
    // A name that is not a plain file name in LANGUAGE (from a hand-edited
    // settings file), or a file that cannot be read (a pipe, a device), counts
    // as missing: English applies.
    const QString file = findLanguageFile(languageDir, sharedDir, name);
    if (!file.isEmpty() && table.readLanguageFile(file))
        return name;
    const QString english = builtinLanguageName();
    const QString englishFile = findLanguageFile(languageDir, sharedDir, english);
    if (!englishFile.isEmpty())
        table.readLanguageFile(englishFile);
    return english;
}

} // namespace ru
