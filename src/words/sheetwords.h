#pragma once
// The commissioning sheet's data in a language's words.
#include "core/sheet/sheetdata.h"

#include <QDateTime>
#include <QString>

namespace ru {

class StringTable;

// `folder` must be a configuration folder. Fails on a file that cannot be
// read and on a configuration that does not compile.
Result<SheetData> loadSheetData(const QString &folder, const StringTable &lang, const QDateTime &date);

} // namespace ru
