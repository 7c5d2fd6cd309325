#include "options/languages.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace ru {

QStringList listLanguageFiles(const QString &dir)
{
    QStringList names;
    if (dir.isEmpty())
        return names;
    QDir d(dir);
    // Hidden files count; special files (fifos, sockets, devices) do not.
    const QFileInfoList entries = d.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    constexpr QFile::Permissions anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    for (const QFileInfo &fi : entries) {
        if (!fi.fileName().endsWith(QLatin1String(".lng"), Qt::CaseInsensitive))
            continue;
        if (!fi.isFile() || !(fi.permissions() & anyWrite))
            continue;
        names << fi.fileName();
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Names that differ only in case keep one fixed order.
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

QString languageNameOf(const QString &fileName)
{
    return fileName.left(qMax<qsizetype>(0, fileName.size() - 4));
}

} // namespace ru
