#pragma once
// Where ru40517-cli finds its sheet module, and loading it.
#include "sheet/sheetprinter.h"

#include <QString>

#include <memory>

namespace ru::cli {

// The module is looked for beside the program file (a build tree), then
// where the package installs it, relative to the program, so an unpacked or
// moved installation finds it too. Returns the printer, or null with
// `error` naming the module and the fault.
std::unique_ptr<SheetPrinter> loadSheetPrinter(QString &error);

} // namespace ru::cli
