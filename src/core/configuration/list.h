#pragma once
// The configurations of one PROJECTS folder: their names, listing and
// creation. (What a single configuration folder is, and what can be done
// with one, is in this room too: folder.h says what a folder is and where
// the program may write, check.h checks it, compare.h compares two,
// firmware.h looks for the firmware an update needs, manage.h duplicates,
// renames and deletes; core/sheet gathers its commissioning sheet.)
#include "core/io/result.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace ru {

// A duplicate is built under this prefix before it takes its name; "*" is
// refused in names, so no configuration can start so, and one a crash left
// behind is never listed.
inline constexpr QLatin1StringView kDuplicateStaging{".copy*"};

// Whether `name` stands for a folder directly below PROJECTS. Looser than
// isValidConfigurationName: a folder made outside the program, which the
// open dialog lists and opens, must reopen at the next start as well.
bool isConfigurationFolderName(const QString &name);

// Whether `name` may be given to a new configuration folder below PROJECTS:
// no separators, no "."/"..", no characters that the file systems
// configurations travel to refuse, no reserved device names.
bool isValidConfigurationName(const QString &name);

// Every entry of a folder, hidden ones and links included, unsorted.
QFileInfoList folderEntries(const QString &dir);

// Names of the folders directly below `projectsDir`, ordered without regard
// to letter case (ties by code point, so the order is stable). Files are not
// configurations. An unreadable or missing folder gives an empty list.
QStringList listConfigurations(const QString &projectsDir);

// Folders directly below `projectsDir` whose names are not UTF-8 (an
// archive from Windows): no text reaches them, so listConfigurations()
// cannot hold them. Each as shown: other bytes as \xNN.
QStringList configurationNamesNotUtf8(const QString &projectsDir);

// Position of the first name equal to `name` when the letters a to z are
// taken as capitals (other letters compare as they are), or -1.
int searchConfiguration(const QStringList &names, const QString &name);

// The name of the active configuration: what follows `projectsDir` and one
// separator in `projectDir`; empty when none is active.
QString configurationNameOf(const QString &projectDir, const QString &projectsDir);

struct NewConfiguration {
    int message = 0;            // Text::NameEmpty, NameExists, NameRefused; 0 otherwise
    std::optional<Fault> fault; // with NameRefused when the file system refused
    QString folder;             // the created folder when ok()
    bool ok() const { return message == 0; }
};

// Creates `projectsDir`/name and its "bin" folder (a failure of the latter
// is not reported). The name exists when any entry matches it regardless of
// letter case, as it would on the file systems configurations travel to.
// Nothing is created unless ok().
NewConfiguration createConfiguration(const QString &projectsDir, const QString &name);

} // namespace ru
