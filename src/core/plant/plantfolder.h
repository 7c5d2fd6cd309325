#pragma once
// What a folder named on the command line or picked in the window is: a
// configuration (ParGen.xml or sdo.xml in it), a pair of bank files (a bin
// folder), or neither.
#include <QString>

namespace ru {

enum class FolderKind { NotAFolder, Configuration, BankFiles, Neither };

// A link or a special file in place of a file counts as present: its reader
// reports it.
FolderKind folderKind(const QString &path);

// Why `path` cannot be used where a configuration is wanted; empty when it
// is a configuration folder.
QString notAConfigurationReason(const QString &path, FolderKind kind);

// The name a folder is reported under: the path as given, without a
// trailing separator.
QString reportName(const QString &path);

} // namespace ru
