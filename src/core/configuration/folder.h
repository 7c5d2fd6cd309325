#pragma once
// What a folder named on the command line or picked in the window is: a
// configuration (ParGen.xml or sdo.xml in it), a pair of bank files (a bin
// folder), or neither.
#include "core/io/result.h"

#include <QString>

namespace ru {

enum class FolderKind { NotAFolder,
                        Configuration,
                        BankFiles,
                        Neither };

// A link or a special file in place of a file counts as present: its reader
// reports it.
FolderKind folderKind(const QString &path);

// Why `path` cannot be used where a configuration is wanted; ok when it is
// a configuration folder.
Status notAConfigurationReason(const QString &path, FolderKind kind);

// The one rule of where a command may write a configuration's files: a
// folder that holds ParGen.xml or sdo.xml, or one that Step 1 created (a
// folder directly inside a PROJECTS folder, whose bin folder holds nothing
// but the program's own files). Anything else ("/", /usr/local with its
// bin) is refused: the fault names the folder and its text the rule. Ok
// when the folder may be written.
Status writableConfigurationFault(const QString &path);

// Why a file named by the user for output (a sheet, a CSV) may not be
// written there: it is one of a configuration's own files (ParGen.xml,
// sdo.xml, anything in a configuration's bin folder), links resolved.
// Ok when it may.
Status outputFileFault(const QString &path);

// The name a folder is reported under: the path as given, without a
// trailing separator.
QString reportName(const QString &path);

} // namespace ru
