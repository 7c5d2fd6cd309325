#pragma once
// The configurator's own settings file, "Vardelon.xml" beside the program.
#include "core/io/savefile.h"

#include <QString>

namespace ru {

class AppState;

// Reads the seven remembered values; any missing entry takes its default. A
// missing, unreadable or damaged file counts as missing (all defaults).
// Fails with the fault that kept the file from being used.
Status readSettings(AppState &state, const QString &path);
Status readSettingsXml(AppState &state, const QByteArray &xml);
QByteArray settingsXml(const AppState &state);
// saveSettings. A value that XML cannot hold is refused; nothing is written.
SaveResult writeSettings(const AppState &state, const QString &path);

} // namespace ru
