#include "core/io/paths.h"

#include <QDir>

namespace ru {

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return {};
    if (folder.endsWith(QDir::separator()))
        return folder + name;
    return folder + QDir::separator() + name;
}

} // namespace ru
