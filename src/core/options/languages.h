#pragma once
// The language files that the options dialog offers and that the texts are
// loaded from.
#include <QString>
#include <QStringList>

namespace ru {

// File names (extension included) of the language files in `dir`: names
// ending in ".lng" in any letter case whose stem is a plain language name,
// regular files lying in `dir` (a link is followed, but must stay there),
// sorted without regard to case. A file
// that nobody may write counts as read-only and is left out, as are folders
// and special files.
QStringList listLanguageFiles(const QString &dir);

// The languages the options dialog offers: the installed ones of
// `sharedDir` (read-only by nature, so none is left out for that), those of
// the user's `userDir`, and English, whose texts are built in, also without
// a file. A name in both folders (letter case aside) is listed once. File
// names, sorted as listLanguageFiles sorts them.
QStringList listLanguages(const QString &userDir, const QString &sharedDir);

// The file of language `name`: the user's own first, else the installed one.
QString findLanguageFile(const QString &userDir, const QString &sharedDir, const QString &name);

// A file beside the language files (a flag), the user's first; empty when
// neither folder holds it as a regular file.
QString findLanguageSideFile(const QString &userDir, const QString &sharedDir, const QString &fileName);

// The language whose texts are built in.
QString builtinLanguageName();

// "Name.lng" -> "Name": the name without its last four characters.
QString languageNameOf(const QString &fileName);

// Whether `name` can only name a file directly in the language folder: not
// empty, no separator, no "..", not absolute.
bool isPlainLanguageName(const QString &name);

// The language file of language `name` in `dir`: "name.lng", the extension
// in any letter case, a regular file that resolves to `dir` itself. Empty
// when there is none, or when `name` is not a plain name.
QString findLanguageFile(const QString &dir, const QString &name);

} // namespace ru
