#pragma once
// The commissioning sheet as the command line reaches it: from a module it
// loads for its `sheet` command alone, so every other command starts
// without QtGui and what it drags in.
#include "core/sheet/sheetdata.h"

#include <QByteArray>

namespace ru {

class StringTable;

class SheetPrinter {
public:
    virtual ~SheetPrinter() = default;
    // The sheet as the bytes of a PDF document on `paper`.
    virtual QByteArray pdf(const SheetData &data, const StringTable &lang, SheetPaper paper, int *pages) = 0;
};

// The module's one entry point. It returns null when the module was built
// for another program version than `version`: the types the two share would
// not agree.
using NewSheetPrinter = SheetPrinter *(*)(const char16_t *version);
inline constexpr char kNewSheetPrinterSymbol[] = "ru40517NewSheetPrinter";
inline constexpr char kSheetModuleFile[] = "ru40517-sheet.so";

} // namespace ru
