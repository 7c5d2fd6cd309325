#pragma once
// What is checked before anything is sent to a converter: the files of the
// configuration (with the checks its two windows run before they save), the
// firmware file the chosen option writes, and the serial port.
#include "core/io/result.h"
#include "core/configuration/check.h"

#include <QList>
#include <QString>

namespace ru {

class StringTable;

struct ConfigurationPreflight {
    bool parGenMissing = false; // Step 2 never confirmed: defaults go out
    bool accessMissing = false; // Step 3 never confirmed: empty lists go out
    QList<CheckFault> faults;   // what the windows' checks refuse
};

// `folder` is the active configuration's folder.
ConfigurationPreflight checkConfigurationFiles(const QString &folder, const StringTable &lang);

// Where a fault lies, in the check's own words: "sdo.xml, DeviceNet_IN line
// 3, Add_DeviceNet_Hi: Error row 3!! ..." or "ParGen.xml, DN_NB_IN: ...".
QString describeFault(const CheckFault &fault, const StringTable &lang);

// Rows of the stored map whose High or Low names a DeviceNet byte beyond the
// given counts (a file that cannot be read has none).
struct RowsBeyond {
    int read = 0;
    int write = 0;
};
RowsBeyond rowsBeyond(const QString &accessFile, int byteIn, int byteOut);

enum class UpdateKind { Serial,
                        Ethernet };

// The firmware file an update of `kind` with `option` writes (the options
// "Firmware + Configuration" and "Firmware"); empty when it writes none.
QString firmwareFileFor(UpdateKind kind, int option);

struct FirmwareCheck {
    enum Problem { None,
                   Missing,
                   Unusable };
    Problem problem = None;
    QString file;   // its name
    QString folder; // MASTER
    Fault why;      // for Unusable
};

// Whether the firmware file that `kind` and `option` need is a readable
// regular file in `masterDir`.
FirmwareCheck checkFirmware(const QString &masterDir, UpdateKind kind, int option);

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
    Fault why;      // for CannotOpen
};

// Whether this user can open the serial port `port` (a name of the port
// list, e.g. "ttyUSB0", below `devFolder`) for reading and writing. An empty
// name is NoPort.
PortCheck checkSerialPort(const QString &port, const QString &devFolder = QStringLiteral("/dev"));

// What to tell a user refused a port: its group and, on a line of its own
// in no language, the command that joins this user to it.
QString portPermissionMessage(const PortCheck &port, const StringTable &lang);

} // namespace ru
