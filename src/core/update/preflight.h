#pragma once
// What is checked before anything is sent to a converter: the files of the
// configuration (with the checks its two windows run before they save), the
// firmware file the chosen option writes (the serial port is checked by
// device/portcheck.h).
#include "core/io/result.h"
#include "core/configuration/check.h"
#include "core/configuration/firmware.h"

#include <QList>
#include <QString>

namespace ru {

struct ConfigurationPreflight {
    bool parGenMissing = false; // Step 2 never confirmed: defaults go out
    bool accessMissing = false; // Step 3 never confirmed: empty lists go out
    QList<CheckFault> faults;   // what the windows' checks refuse
};

// `folder` is the active configuration's folder.
ConfigurationPreflight checkConfigurationFiles(const QString &folder);

// Rows of the stored map whose High or Low names a DeviceNet byte beyond the
// given counts (a file that cannot be read has none).
struct RowsBeyond {
    int read = 0;
    int write = 0;
};
RowsBeyond rowsBeyond(const QString &accessFile, int byteIn, int byteOut);

} // namespace ru
