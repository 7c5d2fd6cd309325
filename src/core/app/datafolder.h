#pragma once
// Where the user's data live, and configurations left at an earlier place.
//
// A program run from its installed folder or from its build tree keeps its
// data in the per-user folder: the first is shared by every user, the second
// is thrown away by a clean rebuild. Any other copy keeps them beside itself
// while that folder can be written.
#include "core/io/result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace ru {

// The folder the program keeps its files in: the executable's folder, or the
// per-user data folder when that one cannot be written.
QString chooseBaseFolder(const QString &exeDir);
// The per-user data folder, created when missing.
QString userDataFolder();

// `exeDir` is one of `sharedFolders` (the installed program folder, the
// build tree): the per-user data folder; else chooseBaseFolder(exeDir).
QString programBaseFolder(const QString &exeDir, const QStringList &sharedFolders);

// The shipped language folder of a program installed in `exeDir`: the
// folder `relative` to it (where the package puts the languages, seen from
// the programs' folder) when that is a folder; else empty, and the program
// is not an installed one.
QString installedLanguageFolder(const QString &exeDir, const QString &relative);

// The per-user data folder (Qt's application data location), where a
// relative XDG_DATA_HOME is ignored, as the base-directory rules say, for
// ~/.local/share. Not created.
QString userDataLocation();

struct EarlierConfigurations {
    QString projects;    // the earlier PROJECTS folder
    QStringList fresh;   // configurations not yet in the current PROJECTS
    QStringList present; // configurations whose name is taken there already
    QStringList links;   // entries that are symbolic links: never followed
};

// The configurations in `earlierBase`/PROJECTS, sorted by name, split by
// whether `projects` (the current PROJECTS folder) has one of that name.
// An entry that is a link is no configuration of that place.
EarlierConfigurations findEarlierConfigurations(const QString &earlierBase, const QString &projects);

// What one offer copies at most: far more than anybody keeps, and little
// enough that the copy stays short.
inline constexpr int kMaxCopiedConfigurations = 500;
inline constexpr qint64 kMaxCopiedBytes = 256 * 1024 * 1024;

struct CopyReport {
    QStringList copied;
    QStringList present;     // left alone: the name is taken
    QList<Fault> failed;     // ConfigurationNotCopied: the name, because of the fault
    QStringList links;       // "name/path": links inside, not followed
    QStringList beyondLimit; // not copied: the bound of one offer was reached
};

// Called before each configuration with the count done and the total;
// false stops the copy there.
using CopyProgress = std::function<bool(int done, int total)>;

// Copies each named configuration folder of `fromProjects` into
// `toProjects`. Every file is read and written whole and keeps its mode; a
// configuration appears under its name only once all of it has been copied,
// and an existing one of the same name is never touched. Links are never
// followed. At most kMaxCopiedConfigurations and kMaxCopiedBytes.
CopyReport copyConfigurations(const QString &fromProjects, const QStringList &names, const QString &toProjects,
                              const CopyProgress &progress = {});

// Earlier folders the user chose not to copy from, kept in `dataFolder`.
bool earlierLocationDeclined(const QString &dataFolder, const QString &location);
Status rememberDeclinedLocation(const QString &dataFolder, const QString &location);

} // namespace ru
