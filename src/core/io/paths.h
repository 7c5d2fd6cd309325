#pragma once
// Paths as the program builds them.
#include <QString>

namespace ru {

// `name` inside `folder`, with the native separator. Joined onto no folder
// it is no path at all: an empty result, which every reader takes as a
// missing file and every writer refuses, rather than a file at the root.
QString joinPath(const QString &folder, const QString &name);

// `path` without empty, "." and ".." steps or a trailing "/", as
// QDir::cleanPath() gives it.
QString cleanPath(const QString &path);
// `path` made absolute against the working folder, and cleaned.
QString absoluteCleanPath(const QString &path);
// The folder that holds `path`, an absolute clean path; "/" for "/".
QString parentFolder(const QString &path);

// The bytes the system is given for `path`; empty for a name it cannot
// take (empty, or with a NUL inside, which would name a shorter path).
QByteArray systemName(const QString &path);

// What the system finds at `path`, by one stat. A name it cannot take (empty,
// or with a NUL inside) finds nothing.
enum class PathEntry { Nothing,
                       Folder,
                       Other };
// Following a link: a link to a folder is a Folder, a dangling one Nothing.
PathEntry entryAt(const QString &path);
// Not following: anything at the name, a dangling link included.
bool anythingAt(const QString &path);

} // namespace ru
