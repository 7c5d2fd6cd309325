#pragma once
// The communication parameters in the order and with the names of the
// parameters window: each ParGen.xml element with its group and row caption
// from the string table, so a language file renames them everywhere at once.
#include "core/pargen/pargen.h"

#include <QString>
#include <QStringList>
#include <span>

namespace ru {

class StringTable;

struct ParameterRow {
    const char *element;  // ParGen.xml element
    int groupMessage;     // group box caption
    int labelMessage;     // row caption
    int byte;             // 1..4 for the byte fields of an address row, else 0
    QStringList (*items)(); // the fixed list of a list value, else null
    bool flag;            // the gateway check box
};

// Window order: hardware, Modbus slave, DeviceNet slave, Ethernet.
std::span<const ParameterRow> parameterRows();

// "Modbus Slave / Baudrate", "Ethernet / IP ADDRESS 4".
QString parameterLabel(const ParameterRow &row, const StringTable &lang);

// The list item a stored index names, or empty when it names none.
QString listItem(const ParameterRow &row, const QString &storedText);

} // namespace ru
