#include "cli/sheetloader.h"

#include "core/app/appstate.h"
#include "core/version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace ru::cli {

QStringList sheetModuleFolders()
{
    // The program file itself, links resolved: a link to it elsewhere
    // must not change where its module is.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (program.isEmpty())
        return {};
    const QString own = QFileInfo(program).path();
    return {own, QDir::cleanPath(joinPath(own, QStringLiteral(RU_SHEET_MODULE_RELDIR)))};
}

namespace {

// Code this program runs must be as safe from other users as the program
// itself: a module, or a folder holding it, that another user owns or may
// change is not loaded. Empty when it is safe.
QString trustFault(const QString &path)
{
    const auto ownedByOther = [](const struct stat &st) { return st.st_uid != 0 && st.st_uid != ::geteuid(); };
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (ownedByOther(st))
        return QStringLiteral("it belongs to another user (uid %1)").arg(st.st_uid);
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("other users may change it (mode %1)").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    const QString folder = QFileInfo(path).path();
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (ownedByOther(st))
        return QStringLiteral("its folder %1 belongs to another user (uid %2)")
            .arg(QDir::toNativeSeparators(folder))
            .arg(st.st_uid);
    // A sticky folder (/tmp) lets no one replace another's file.
    if ((st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX))
        return QStringLiteral("every user may replace it in its folder %1").arg(QDir::toNativeSeparators(folder));
    return {};
}

} // namespace

std::unique_ptr<SheetPrinter> loadSheetPrinter(QString &error)
{
    const QString file = QLatin1String(kSheetModuleFile);
    const QStringList folders = sheetModuleFolders();
    QString path;
    for (const QString &folder : folders) {
        const QFileInfo candidate(joinPath(folder, file));
        if (candidate.isFile()) {
            path = candidate.filePath();
            break;
        }
    }
    if (folders.isEmpty()) {
        error = QStringLiteral("The commissioning sheet needs the module %1, but where this program lies cannot be "
                               "told (/proc/self/exe cannot be read)")
                    .arg(file);
        return nullptr;
    }
    if (path.isEmpty()) {
        QStringList looked;
        for (const QString &folder : folders)
            looked << QDir::toNativeSeparators(folder);
        error = QStringLiteral("The commissioning sheet needs the module %1, which is in none of: %2")
                    .arg(file, looked.join(QStringLiteral(", ")));
        return nullptr;
    }
    if (const QString fault = trustFault(path); !fault.isEmpty()) {
        error = QStringLiteral("The sheet module %1 is not loaded: %2").arg(QDir::toNativeSeparators(path), fault);
        return nullptr;
    }
    // Every symbol bound now: a module that does not fit fails here, with
    // the loader's words, rather than in the middle of a sheet.
    QLibrary module(path);
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!module.load()) {
        // The loader's text names the file.
        error = QStringLiteral("Cannot load the sheet module: %1").arg(module.errorString());
        return nullptr;
    }
    // The module stays loaded when `module` goes: the printer's code is in it.
    const auto create = reinterpret_cast<NewSheetPrinter>(module.resolve(kNewSheetPrinterSymbol));
    if (!create) {
        error = QStringLiteral("%1 is not the sheet module: it has no entry point %2")
                    .arg(QDir::toNativeSeparators(path), QLatin1String(kNewSheetPrinterSymbol));
        return nullptr;
    }
    std::unique_ptr<SheetPrinter> printer(create(kOwnVersion));
    if (!printer)
        error = QStringLiteral("%1 belongs to another version than this ru40517-cli %2; install both again")
                    .arg(QDir::toNativeSeparators(path), QString::fromUtf16(kOwnVersion));
    return printer;
}

} // namespace ru::cli
