#pragma once
// A parameter's caption and list items in a language's words.
#include "core/pargen/parameters.h"

#include <QString>
#include <QStringList>

namespace ru {

class StringTable;

// The items as the windows, compare and the sheet show them.
QStringList shownItems(const ParGenParameter &row, const StringTable &lang);

// Group and row caption as the parameters window names them, so a language
// file renames them everywhere at once: "Modbus Slave / Baudrate",
// "Ethernet / IP ADDRESS 4".
QString parameterLabel(const ParGenParameter &row, const StringTable &lang);

} // namespace ru
