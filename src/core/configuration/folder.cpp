/*
 * Sorts a path into a configuration folder, a bank-file folder or neither, and decides where
 * commands may write. A configuration folder may be written, but its ParGen.xml, its sdo.xml and
 * anything in its bin folder may not be taken as an output file. Every check rests on holds(),
 * which looks for one name, and on isNewConfiguration(), which recognises the folder Step 1
 * leaves.
 */
#include "core/configuration/folder.h"

#include "core/configuration/configurationfolder.h"
#include "core/io/paths.h"

#include <QDir>
#include <QFileInfo>

namespace ru {

namespace {

// One stat a name: every command's start asks this of each folder it is
// given.
bool holds(const QString &folder, QLatin1String name)
{
    return anythingAt(joinPath(folder, name));
}

// A folder as Step 1 leaves it: inside PROJECTS, nothing but bin in it
// (a real folder) and nothing in bin but what the program writes there.
bool isNewConfiguration(const QString &path)
{
    const QFileInfo folder(path);
    // The folder must be a real folder, not a link, and its parent must be named PROJECTS.
    if (folder.isSymLink() || !folder.isDir()
        || QFileInfo(folder.absoluteFilePath()).dir().dirName() != u"PROJECTS")
        return false;
    const QDir dir(path);
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // More than one entry means something besides bin is there. No entries at all still counts as
    // new.
    if (entries.size() > 1)
        return false;
    if (entries.isEmpty())
        return true;
    const QFileInfo &bin = entries.first();
    if (bin.fileName() != ConfigurationFolder::kBinName || bin.isSymLink() || !bin.isDir())
        return false;
    const QFileInfoList files = QDir(bin.filePath()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Any file the program does not write, or any link or folder among the entries, means bin has
    // other uses.
    for (const QFileInfo &f : files)
        if (!ConfigurationFolder::isOwnBinFile(f.fileName()) || f.isSymLink() || !f.isFile())
            return false;
    return true;
}

bool holdsConfigurationFile(const QString &folder)
{
    return holds(folder, ConfigurationFolder::kParGenName) || holds(folder, ConfigurationFolder::kSdoName);
}

} // namespace

Status writableConfigurationFault(const QString &path)
{
    // A file in the folder's place gives FolderNotFolder; nothing at all gives FolderMissing.
    if (!QFileInfo(path).isDir())
        return Fault(QFileInfo::exists(path) ? FaultKind::FolderNotFolder : FaultKind::FolderMissing, path);
    if (holdsConfigurationFile(path) || isNewConfiguration(path))
        return {};
    return Fault(FaultKind::FolderNotWritableConfiguration, path);
}

Status outputFileFault(const QString &path)
{
    const QFileInfo given(path);
    // The file a link names is the one that would be overwritten.
    const QFileInfo file(given.isSymLink() ? given.symLinkTarget() : given.absoluteFilePath());
    // The canonical path resolves links, so a bin folder reached through a link is still
    // recognised. For example, "/p/conf/bin/out.csv" yields the folder "/p/conf/bin", and
    // "/p/conf" is the parent tested below.
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return {}; // no such folder: the writer says so
    const QString name = file.fileName();
    // The comparison ignores case, so "pargen.xml" is refused as well.
    for (QLatin1String own : {ConfigurationFolder::kParGenName, ConfigurationFolder::kSdoName})
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return Fault(FaultKind::OutputIsOwnFile, path, {own});
    const QDir dir(folder);
    if (dir.dirName() == ConfigurationFolder::kBinName) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (holdsConfigurationFile(parent) || isNewConfiguration(parent))
            return Fault(FaultKind::OutputInBinFolder, path, {QDir::toNativeSeparators(parent)});
    }
    // An output named bin inside a configuration would take the place of its bin folder.
    if (holdsConfigurationFile(folder) && name == ConfigurationFolder::kBinName)
        return Fault(FaultKind::OutputIsBinFolder, path);
    return {};
}

FolderKind folderKind(const QString &path)
{
    if (entryAt(path) != PathEntry::Folder)
        return FolderKind::NotAFolder;
    if (holdsConfigurationFile(path))
        return FolderKind::Configuration;
    // Bank files are only looked for when no configuration file is present. A configuration that
    // also holds bank files therefore counts as a Configuration.
    if (holds(path, ConfigurationFolder::kBank1Name) || holds(path, ConfigurationFolder::kBank2Name))
        return FolderKind::BankFiles;
    return FolderKind::Neither;
}

Status notAConfigurationReason(const QString &path, FolderKind kind)
{
    switch (kind) {
    case FolderKind::Configuration:
        return {};
    case FolderKind::NotAFolder:
        return Fault(entryAt(path) == PathEntry::Nothing ? FaultKind::FolderMissing : FaultKind::FolderNotFolder, path);
    case FolderKind::BankFiles:
        return Fault(FaultKind::FolderHoldsBankFiles, path);
    case FolderKind::Neither:
        break;
    }
    return Fault(FaultKind::FolderHoldsNeither, path);
}

QString reportName(const QString &path)
{
    QString p = path;
    // The loop stops at one character, so "/" stays "/", while "a//" becomes "a".
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

} // namespace ru
