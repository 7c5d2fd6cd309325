#pragma once
// Whether this user may open a serial port, and what to tell one who may not.
#include "core/io/result.h"

#include <QString>

namespace ru {

class StringTable;

struct PortCheck {
    enum Problem { None,
                   NoPort,
                   Permission,
                   CannotOpen };
    Problem problem = None;
    QString device; // /dev/...
    // For Permission: the group to join, only when its bits grant reading
    // and writing and it is not the system's group 0; empty otherwise, and
    // the message then says who may open the port.
    QString group;
    QString user;       // this user's name
    QString mode;       // the port's permission bits, as "rw-rw----"
    QString owner;      // the port's owner
    QString ownerGroup; // the port's group, whatever its bits
    Fault why;          // for CannotOpen
};

// Whether this user can open the serial port `port` (a name of the port
// list, e.g. "ttyUSB0", below `devFolder`) for reading and writing. An empty
// name is NoPort.
PortCheck checkSerialPort(const QString &port, const QString &devFolder = QStringLiteral("/dev"));

// What to tell a user refused a port: its group and, on a line of its own
// in no language, the command that joins this user to it.
QString portPermissionMessage(const PortCheck &port, const StringTable &lang);

} // namespace ru
