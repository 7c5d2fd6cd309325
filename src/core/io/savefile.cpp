#include "io/savefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace ru {

static SaveResult failure(const QString &path, const QString &reason)
{
    return {false, QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason)};
}

SaveResult saveFileWhole(const QString &path, const QByteArray &data)
{
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        return failure(path, QStringLiteral("the folder %1 does not exist")
                                 .arg(QDir::toNativeSeparators(info.absolutePath())));
    if (info.isDir())
        return failure(path, QStringLiteral("a folder of that name is in the way"));
    QSaveFile file(path);
    // Without this, a folder we cannot create temporary files in would make
    // QSaveFile fall back to writing the target in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return failure(path, file.errorString());
    // The explicit flush matters: commit() flushes the buffered tail itself
    // but does not notice when that last write fails (a full disk), and
    // would then replace the file with a truncated one.
    if (file.write(data) != data.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failure(path, reason);
    }
    if (!file.commit())
        return failure(path, file.errorString());
    return {};
}

} // namespace ru
