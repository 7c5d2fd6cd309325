#pragma once
// Every fault the two OK buttons would refuse in a stored configuration, in
// the order the windows would report them one at a time.
#include "core/io/result.h"
#include "core/lang/phrase.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ru {

// Told, not worded: words/checkwords gives the words in a table's language.
struct CheckFault {
    QString file;                    // ParGen.xml or sdo.xml
    int message = 0;                 // string-table number; 0 for a file that cannot be read
    Phrase text;                     // the check's sentence, for message != 0
    std::optional<Fault> unreadable; // why the file cannot be read, for message 0
    QString element;                 // ParGen.xml element of a parameter fault
    QString list;                    // DeviceNet_IN or DeviceNet_OUT of a map fault
    int line = 0;                    // map line, from 1
    QString field;                   // attribute of a map fault
};

// `folder` must be a configuration folder (see folderKind()).
QList<CheckFault> checkConfiguration(const QString &folder);

// Firmware files an update of this configuration would need and that its
// program folder's MASTER lacks (a configuration inside a PROJECTS folder;
// none for one elsewhere). Warnings only: the files are not its own.
QList<Phrase> firmwareWarnings(const QString &folder);

} // namespace ru
