#pragma once
// The communication parameters named as the parameters window names them:
// group and row caption from the string table, so a language file renames
// them everywhere at once.
#include "core/pargen/pargen.h"

#include <QString>

namespace ru {

class StringTable;

// "Modbus Slave / Baudrate", "Ethernet / IP ADDRESS 4".
QString parameterLabel(const ParGenParameter &row, const StringTable &lang);

// The list item a stored index names, or empty when it names none.
QString listItem(const ParGenParameter &row, const QString &storedText, const StringTable &lang);

} // namespace ru
