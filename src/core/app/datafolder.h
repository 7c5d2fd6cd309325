#pragma once
// Where the user's data live, and configurations left at an earlier place.
//
// A program run from its installed folder or from its build tree keeps its
// data in the per-user folder: the first is shared by every user, the second
// is thrown away by a clean rebuild. Any other copy keeps them beside itself
// while that folder can be written.
#include <QString>
#include <QStringList>

namespace ru {

// `exeDir` is one of `sharedFolders` (the installed program folder, the
// build tree): the per-user data folder; else chooseBaseFolder(exeDir).
QString programBaseFolder(const QString &exeDir, const QStringList &sharedFolders);

struct EarlierConfigurations {
    QString projects;   // the earlier PROJECTS folder
    QStringList fresh;  // configurations not yet in the current PROJECTS
    QStringList present; // configurations whose name is taken there already
};

// The configurations in `earlierBase`/PROJECTS, sorted by name, split by
// whether `projects` (the current PROJECTS folder) has one of that name.
EarlierConfigurations findEarlierConfigurations(const QString &earlierBase, const QString &projects);

struct CopyReport {
    QStringList copied;
    QStringList present; // left alone: the name is taken
    QStringList failed;  // "name: reason"
};

// Copies each named configuration folder of `fromProjects` into
// `toProjects`. Every file is read and written whole; a configuration
// appears under its name only once all of it has been copied, and an
// existing one of the same name is never touched.
CopyReport copyConfigurations(const QString &fromProjects, const QStringList &names, const QString &toProjects);

// Earlier folders the user chose not to copy from, kept in `dataFolder`.
bool earlierLocationDeclined(const QString &dataFolder, const QString &location);
bool rememberDeclinedLocation(const QString &dataFolder, const QString &location, QString *error);

} // namespace ru
