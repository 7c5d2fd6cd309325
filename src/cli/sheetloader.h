#pragma once
// Where ru40517-cli finds its sheet module, and loading it.
#include "sheet/sheetprinter.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace ru::cli {

// The folders looked in, in order: the program's own (a build tree), then
// where the package installs the module, relative to the program, so an
// unpacked or moved installation finds it too.
QStringList sheetModuleFolders();

// The printer, or null with `error` naming the module and the fault.
std::unique_ptr<SheetPrinter> loadSheetPrinter(QString &error);

} // namespace ru::cli
