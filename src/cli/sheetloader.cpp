/*
 * Loads the sheet module through the module loader and hands its printer to the sheet command, or
 * an error naming why not.
 */
#include "cli/sheetloader.h"

#include "cli/moduleloader.h"
#include "core/version.h"

namespace ru::cli {

std::unique_ptr<SheetPrinter> loadSheetPrinter(QString &error)
{
    const ModuleKind kind{kSheetModuleFile, kNewSheetPrinterSymbol, QStringLiteral("The commissioning sheet"),
                          QStringLiteral("sheet module")};
    QString shown;
    // On null the loader has already filled error; shown receives the module's name as it is
    // reported.
    const auto create = reinterpret_cast<NewSheetPrinter>(loadModuleEntry(kind, error, &shown));
    if (!create)
        return nullptr;
    // The entry returns null for a program version other than its own.
    std::unique_ptr<SheetPrinter> printer(create(kOwnVersion));
    if (!printer)
        error = QStringLiteral("%1 belongs to another version than this ru40517-cli %2; install both again")
                    .arg(shown, QString::fromUtf16(kOwnVersion));
    return printer;
}

} // namespace ru::cli
