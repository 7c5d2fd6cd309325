#pragma once
// The language files that the options dialog offers.
#include <QString>
#include <QStringList>

namespace ru {

// File names (extension included) of the language files in `dir`: names
// ending in ".lng" in any letter case, regular files only, sorted without
// regard to case. A file that nobody may write counts as read-only and is
// left out, as are folders and special files.
QStringList listLanguageFiles(const QString &dir);

// "Name.lng" -> "Name": the name without its last four characters.
QString languageNameOf(const QString &fileName);

} // namespace ru
