#pragma once
// The serial ports an update can go through.
#include <QStringList>

namespace ru {

// Port names in natural order (ttyS2 before ttyS10).
QStringList sortPortNames(QStringList names);
// The ports the system knows, busy ones included.
QStringList listComPorts();

} // namespace ru
