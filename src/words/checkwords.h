#pragma once
// The checks' faults in a language's words.
#include "core/configuration/check.h"

#include <QString>

namespace ru {

class StringTable;

// A fault as the user is shown it.
QString checkFaultText(const StringTable &lang, const CheckFault &fault);

// Where a fault lies, in the check's own words: "sdo.xml, DeviceNet_IN line
// 3, Add_DeviceNet_Hi: Error row 3!! ..." or "ParGen.xml, DN_NB_IN: ...".
QString describeFault(const CheckFault &fault, const StringTable &lang);

} // namespace ru
