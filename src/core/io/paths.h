#pragma once
// Paths as the program builds them.
#include <QString>

namespace ru {

// `name` inside `folder`, with the native separator. Joined onto no folder
// it is no path at all: an empty result, which every reader takes as a
// missing file and every writer refuses, rather than a file at the root.
QString joinPath(const QString &folder, const QString &name);

} // namespace ru
