#pragma once
// The process-wide values every window reads and writes. One instance is
// created by main() and handed to each window; tests build their own.
#include "core/app/activeconfiguration.h"
#include "core/app/languagetexts.h"
#include "core/app/settings.h"
#include "core/io/paths.h"
#include "core/lang/faulttext.h"
#include "core/lang/stringtable.h"
#include "core/lang/texts.h"
#include "core/version.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace ru {

// It holds three parts: the remembered settings, the active configuration
// and the texts of the chosen language. The names beside them are the same
// values, for the windows that still use them.
class AppState : public QObject {
    Q_OBJECT
public:
    AppState();

    UserSettings settings;
    ActiveConfiguration configuration;
    LanguageTexts language;

    // Folders
    QString baseDir;
    QString masterDir;
    QString projectsDir;
    QString languageDir;
    // The installed language files, read-only; a file of the same name in
    // languageDir wins. Empty: none.
    QString sharedLanguageDir;
    // The start's language, read ahead; the first load takes it when it
    // asks for the same files and name, and drops it either way.
    std::optional<PreparedLanguage> readAheadLanguage;

    // Active configuration
    QString &activeProject = configuration.name;
    QString &projectDir = configuration.folder;
    QString &parGenFile = configuration.parGenFile;
    QString &accessFile = configuration.accessFile;

    // Fixed texts
    QString programTitle;
    QString productCode;
    QString productDescription;

    // Remembered values
    QString &lastIpAddress = settings.lastIpAddress;
    QString &languageName = settings.languageName;
    bool &internetEnabled = settings.internetEnabled;
    bool &updateCheckEnabled = settings.updateCheckEnabled;
    bool &enterJumpsFields = settings.enterJumpsFields;
    bool &doubleClickAutoSize = settings.doubleClickAutoSize;
    int &updateOption = settings.updateOption;
    bool &updateReadBack = settings.updateReadBack;
    int &accessEditorWidth = settings.accessEditorWidth;
    int &accessEditorHeight = settings.accessEditorHeight;
    bool &accessEditorMaximised = settings.accessEditorMaximised;
    QString &otherSerialPort = settings.otherSerialPort;

    // Texts
    StringTable &texts = language.table;
    QString text(int n) const { return language.text(n); }
    // A fault in the chosen language.
    QString text(const Fault &fault) const { return language.text(fault); }

    bool hasActiveProject() const { return configuration.isSet(); }

    // Sets baseDir and the three folders below it, creating the folders
    // that are missing (failures are not reported; later users report them).
    void setUpFolders(const QString &exeDir);
    // baseDir + "/" + name, with the native separator.
    QString baseFile(const QString &name) const;
    QString settingsFile() const;
    // The same two places for a base folder not set up yet.
    static QString languageFolderIn(const QString &baseDir);
    static QString settingsFileIn(const QString &baseDir);

    // Activates configuration `name` (empty: none active) and sets the files.
    void activateProject(const QString &name) { configuration.activate(projectsDir, name); }
    void setFiles() { configuration.setFiles(); }

    // The start-up order of the main window: folders, settings, texts, the
    // last configuration when its folder still exists.
    void startUp(const QString &baseDir);

    // Rebuilds the table for language `name`, falling back to English, and
    // tells every window; returns the language that applies.
    QString loadLanguage(const QString &name);

Q_SIGNALS:
    // The texts changed: every window shows them again.
    void languageChanged();
};

} // namespace ru
