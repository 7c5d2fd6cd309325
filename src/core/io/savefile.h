#pragma once
// Every file the program writes goes through here: the file is replaced whole
// and atomically, so a crash or a full disk leaves the previous content, and
// never through a symbolic link or into anything but a regular file.
#include "core/io/result.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace ru {

// A write's outcome: done, or the Fault that left the file as it was.
using SaveResult = Status;

// One file of a set written together: its plain name inside the folder.
struct FileContent {
    QString name;
    QByteArray data;
};

enum class SaveFolder {
    // The folder as the system resolves it (a link to a folder is fine); it
    // must exist.
    AsGiven,
    // The last component of the path must be a real folder, not a link; it is
    // created when missing (its parent taken as given, which must exist).
    Own,
};

// Replaces the file at `path` whole. The file itself must be a regular file
// or missing: a link, a folder or a special file of that name is refused and
// left alone, as is a file marked read-only (no write bit for its owner,
// whoever runs the program) and content longer than readRegularFile() takes. The new content is written to a temporary beside it, synced,
// and renamed over it.
SaveResult saveFileWhole(const QString &path, const QByteArray &data);

// Replaces every file of `files` in `folder`, as saveFileWhole does, and as
// one set: every new content is written and synced first, and only when all
// are ready do they replace their files, in order. A write that fails (a
// full disk) leaves every file as it was.
SaveResult saveFilesWhole(const QString &folder, const QList<FileContent> &files,
                          SaveFolder mode = SaveFolder::AsGiven);

} // namespace ru
