#pragma once
// The firmware files an update writes and whether MASTER holds them usable.
#include "core/io/result.h"

#include <QString>

namespace ru {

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

} // namespace ru
