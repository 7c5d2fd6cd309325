#include "cli/sheetloader.h"

#include "core/app/appstate.h"
#include "core/version.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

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
    if (path.isEmpty()) {
        QStringList looked;
        for (const QString &folder : folders)
            looked << QDir::toNativeSeparators(folder);
        error = QStringLiteral("The commissioning sheet needs the module %1, which is in none of: %2")
                    .arg(file, looked.join(QStringLiteral(", ")));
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
