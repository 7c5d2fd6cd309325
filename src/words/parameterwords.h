#pragma once
// A parameter's list items in a language's words.
#include "core/pargen/parameters.h"

#include <QStringList>

namespace ru {

class StringTable;

// The items as the windows, compare and the sheet show them.
QStringList shownItems(const ParGenParameter &row, const StringTable &lang);

} // namespace ru
