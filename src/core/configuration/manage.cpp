#include "core/configuration/manage.h"

#include "core/configuration/list.h"

#include "core/app/appstate.h"
#include "core/io/readfile.h"
#include "core/io/savefile.h"
#include "core/lang/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace ru {

namespace {

QString reservedStem(const QString &name)
{
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList reserved = [] {
        QStringList r{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (int i = 1; i <= 9; ++i)
            r << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        return r;
    }();
    return reserved.contains(stem) ? stem : QString();
}

// Never replaces an entry of the new name, even an empty folder, which a
// plain rename would.
QString renameWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return QString::fromLocal8Bit(std::strerror(errno));
    // A file system without the flag: checked, then renamed.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return QString::fromLocal8Bit(std::strerror(EEXIST));
    if (std::rename(a.constData(), b.constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

Status copyTree(const QString &from, const QString &to, bool top)
{
    for (const QFileInfo &e : folderEntries(from)) {
        const QString target = joinPath(to, e.fileName());
        if (e.isSymLink())
            return Fault(FaultKind::CopyIsLink, e.filePath());
        if (e.isDir()) {
            if (!QDir().mkdir(target))
                return Fault(FaultKind::CopyCreateFolder, target);
            if (Status s = copyTree(e.filePath(), target, false); !s)
                return s;
            continue;
        }
        if (!e.isFile())
            return Fault(FaultKind::CopyNotRegular, e.filePath());
        // The record of another device's update does not belong to the copy.
        if (!top && e.fileName() == QLatin1String("update.log") && QFileInfo(from).fileName() == QLatin1String("bin"))
            continue;
        const Result<QByteArray> r = readRegularFile(e.filePath());
        if (r.missing())
            return Fault(FaultKind::CopyCannotRead, e.filePath());
        if (!r)
            return r.fault();
        if (Status s = saveFileWhole(target, *r); !s)
            return s;
    }
    return {};
}

} // namespace

NameVerdict checkConfigurationName(const QString &projectsDir, const QString &name, const QString &renaming)
{
    NameVerdict v;
    if (name.isEmpty()) {
        v.message = Text::NameEmpty;
        return v;
    }
    v.message = Text::NameRefused;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 32 || u == 127) {
            v.reason = Text::NameControlCharacter;
            return v;
        }
        if (QStringView(u"<>:\"/\\|?*").contains(c)) {
            v.reason = Text::NameBadCharacter;
            v.argument = QStringLiteral("\"%1\"").arg(c);
            return v;
        }
    }
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))) {
        v.reason = Text::NameBadEnd;
        return v;
    }
    if (const QString stem = reservedStem(name); !stem.isEmpty()) {
        v.reason = Text::NameReserved;
        v.argument = stem;
        return v;
    }
    // A folder name holds at most 255 bytes on the usual file systems.
    if (QFile::encodeName(name).size() > 255 || name.size() > 255) {
        v.reason = Text::NameTooLong;
        return v;
    }
    for (const QFileInfo &e : folderEntries(projectsDir)) {
        if (e.fileName() == renaming)
            continue;
        if (e.fileName().compare(name, Qt::CaseInsensitive) == 0) {
            v.message = e.isDir() ? Text::NameExists : Text::NameRefused;
            v.reason = Text::NameUsed;
            v.argument = e.fileName();
            return v;
        }
    }
    return {};
}

QDateTime lastChangeOf(const QString &folder)
{
    QDateTime newest;
    const QString bin = joinPath(folder, QStringLiteral("bin"));
    for (const QString &dir : {folder, bin}) {
        for (const QFileInfo &e : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QDateTime t = e.lastModified();
            if (!newest.isValid() || t > newest)
                newest = t;
        }
    }
    if (!newest.isValid())
        newest = QFileInfo(folder).lastModified();
    return newest;
}

ManageResult duplicateConfiguration(const QString &projectsDir, const QString &from, const QString &to)
{
    ManageResult r;
    r.verdict = checkConfigurationName(projectsDir, to);
    if (!r.verdict.ok())
        return r;
    const QString source = joinPath(projectsDir, from);
    if (QFileInfo(source).isSymLink() || !QFileInfo(source).isDir()) {
        r.fault = Fault(FaultKind::NotConfigurationFolder, source);
        return r;
    }
    // Built aside and renamed into place: a failed copy leaves nothing of
    // the new name.
    QTemporaryDir building(joinPath(projectsDir, kDuplicateStaging + QStringLiteral("XXXXXX")));
    if (!building.isValid()) {
        r.fault = Fault(FaultKind::CreateFolderIn, projectsDir, {building.errorString()});
        return r;
    }
    if (Status s = copyTree(source, building.path(), true); !s) {
        r.fault = s.fault();
        return r;
    }
    QFile::setPermissions(building.path(), QFile::permissions(source));
    if (QString error = renameWithoutReplacing(building.path(), joinPath(projectsDir, to)); !error.isEmpty()) {
        r.fault = Fault(FaultKind::CreateFailed, joinPath(projectsDir, to), {error});
        return r;
    }
    building.setAutoRemove(false);
    return r;
}

ManageResult renameConfiguration(const QString &projectsDir, const QString &from, const QString &to)
{
    ManageResult r;
    if (from == to)
        return r;
    r.verdict = checkConfigurationName(projectsDir, to, from);
    if (!r.verdict.ok())
        return r;
    const QString source = joinPath(projectsDir, from);
    if (QString error = renameWithoutReplacing(source, joinPath(projectsDir, to)); !error.isEmpty())
        r.fault = Fault(FaultKind::ConfigurationRename, source, {error});
    return r;
}

ManageResult trashConfiguration(const QString &projectsDir, const QString &name)
{
    ManageResult r;
    const QString folder = joinPath(projectsDir, name);
    const QFileInfo info(folder);
    if (name.isEmpty() || info.isSymLink() || !info.isDir()) {
        r.fault = Fault(FaultKind::NotConfigurationFolder, folder);
        return r;
    }
    if (!QFile::moveToTrash(folder))
        r.fault = Fault(FaultKind::TrashRefused, folder);
    return r;
}

} // namespace ru
