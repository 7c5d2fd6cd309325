#pragma once
// A refused map import in a language's words.
#include "core/access/mapcsv.h"

#include <QStringList>

namespace ru {

class StringTable;

// "FILE:LINE: reason" ("FILE:LINE (record N): reason" where a quoted line
// break makes the spreadsheet's row differ), a line's reasons joined by
// "; ", then one line counting the faults not listed. A file that cannot be
// read gives the file layer's text alone.
QStringList mapCsvFaultLines(const MapCsvImport &import, const StringTable &lang);

} // namespace ru
