/*
 * Classifies a path by which known files it holds, and words why a path is not a configuration
 * folder. The reason depends on the kind, so callers pass the result of folderKind for the same
 * path.
 */
#include "core/plant/plantfolder.h"

#include <QDir>
#include <QFileInfo>

namespace ru {

namespace {

bool holds(const QString &folder, const char *name)
{
    const QFileInfo f(QDir(folder).filePath(QLatin1String(name)));
    // exists() follows links and is false for a dangling one, so isSymLink makes a broken link
    // count as present too.
    return f.exists() || f.isSymLink();
}

} // namespace

FolderKind folderKind(const QString &path)
{
    if (!QFileInfo(path).isDir())
        return FolderKind::NotAFolder;
    // Configuration files are tested first, so a folder with both kinds of files is a
    // Configuration.
    if (holds(path, "ParGen.xml") || holds(path, "sdo.xml"))
        return FolderKind::Configuration;
    if (holds(path, "bank.bin") || holds(path, "bank2.bin"))
        return FolderKind::BankFiles;
    return FolderKind::Neither;
}

QString notAConfigurationReason(const QString &path, FolderKind kind)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (kind) {
    case FolderKind::Configuration:
        return {};
    case FolderKind::NotAFolder:
        // A path that exists but is no folder gets a different reason from a path that is absent.
        return QFileInfo::exists(path) ? QStringLiteral("%1 is not a folder").arg(shown)
                                       : QStringLiteral("%1 does not exist").arg(shown);
    case FolderKind::BankFiles:
        return QStringLiteral("%1 is not a configuration folder: it holds bank files but neither ParGen.xml nor "
                              "sdo.xml")
            .arg(shown);
    case FolderKind::Neither:
        break;
    }
    return QStringLiteral("%1 is not a configuration folder: it holds neither ParGen.xml nor sdo.xml").arg(shown);
}

QString reportName(const QString &path)
{
    QString p = QDir::fromNativeSeparators(path);
    // The size guard keeps the root "/" from being chopped to empty; "/a/b//" becomes "/a/b".
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return QDir::toNativeSeparators(p);
}

} // namespace ru
