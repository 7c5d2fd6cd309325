#pragma once
// Duplicating, renaming and deleting configurations, and why a name is
// refused.
#include "core/io/result.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace ru {

// A refusal: the message of the new-configuration checks (Text::NameEmpty,
// NameExists, NameRefused), the reason (Text::NameBadCharacter, NameUsed, …)
// followed by `argument`, and for a failure of the file system its words.
struct NameVerdict {
    int message = 0;
    int reason = 0;
    QString argument;
    QString detail;
    bool ok() const { return message == 0; }
};

// Whether `name` may become a configuration below `projectsDir`: not empty,
// no character a folder name cannot carry on the file systems
// configurations travel to, not a reserved device name, not too long, and
// not used by any entry regardless of letter case, except by `renaming`
// itself (so a change of letter case alone is allowed).
NameVerdict checkConfigurationName(const QString &projectsDir, const QString &name,
                                   const QString &renaming = QString());

// The newest modification time of the files of configuration `folder`
// (its bin folder included); the folder's own when it holds none.
QDateTime lastChangeOf(const QString &folder);

struct ManageResult {
    NameVerdict verdict;        // the name refused
    std::optional<Fault> fault; // the file system refused
    bool ok() const { return verdict.ok() && !fault; }
};

// Copies configuration `from` as `to`: every file and folder except the
// update log, which records another device. Links and special files are
// refused, nothing is left behind on a failure.
ManageResult duplicateConfiguration(const QString &projectsDir, const QString &from, const QString &to);
// Renames the folder; never replaces anything of the new name.
ManageResult renameConfiguration(const QString &projectsDir, const QString &from, const QString &to);
// Moves the folder to the desktop's trash: the user's own in the data
// folder, or ".Trash-UID" at the top of another file system. A trash that
// is not a real folder of the user's own on the folder's file system is
// refused, naming why, and the folder stays where it is.
ManageResult trashConfiguration(const QString &projectsDir, const QString &name);

} // namespace ru
