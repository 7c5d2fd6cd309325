#pragma once
// The configurator's own settings file, "Vardelon.xml" beside the program.
#include "core/io/savefile.h"

#include <QString>

namespace ru {

class AppState;

// What the configurator remembers of the engineer's choices.
struct UserSettings {
    QString project; // the configuration open at the last end
    QString lastIpAddress = QStringLiteral("192.168.2.205");
    QString languageName = QStringLiteral("English");
    bool internetEnabled = false;
    bool updateCheckEnabled = false;
    bool enterJumpsFields = false;
    bool doubleClickAutoSize = false;
    // The update's last choices, kept while the program runs.
    int updateOption = 0;
    bool updateReadBack = true;
    // The access map editor's size at its last closing (0: never closed)
    // and whether it was maximised.
    int accessEditorWidth = 0;
    int accessEditorHeight = 0;
    bool accessEditorMaximised = false;
    // The serial port last chosen by its path ("Other…"); empty: none.
    QString otherSerialPort;
};

// Reads the seven remembered values; any missing entry takes its default. A
// missing, unreadable or damaged file counts as missing (all defaults).
// Fails with the fault that kept the file from being used.
Status readSettings(UserSettings &settings, const QString &path);
Status readSettingsXml(UserSettings &settings, const QByteArray &xml);
QByteArray settingsXml(const UserSettings &settings);
// saveSettings. A value that XML cannot hold is refused; nothing is written.
SaveResult writeSettings(const UserSettings &settings, const QString &path);

// The same for the program's state: the project named is the active
// configuration (a file that cannot be used leaves none).
Status readSettings(AppState &state, const QString &path);
Status readSettingsXml(AppState &state, const QByteArray &xml);
QByteArray settingsXml(const AppState &state);
SaveResult writeSettings(const AppState &state, const QString &path);

} // namespace ru
