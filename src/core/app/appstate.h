#pragma once
// The process-wide values every window reads and writes. One instance is
// created by main() and handed to each window; tests build their own.
#include "core/io/paths.h"
#include "core/lang/faulttext.h"
#include "core/lang/stringtable.h"
#include "core/lang/texts.h"
#include "core/version.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace ru {

class AppState : public QObject {
    Q_OBJECT
public:
    AppState();

    // Folders
    QString baseDir;
    QString masterDir;
    QString projectsDir;
    QString languageDir;
    // The installed language files, read-only; a file of the same name in
    // languageDir wins. Empty: none.
    QString sharedLanguageDir;

    // Active configuration
    QString activeProject;
    QString projectDir;
    QString parGenFile;
    QString accessFile;

    // Fixed texts
    QString programTitle;
    QString productCode;
    QString productDescription;

    // Remembered values
    QString lastIpAddress;
    QString languageName;
    bool internetEnabled = false;
    bool updateCheckEnabled = false;
    bool enterJumpsFields = false;
    bool doubleClickAutoSize = false;
    int updateOption = 0;
    bool updateReadBack = true;
    // The access map editor's size at its last closing (0: never closed)
    // and whether it was maximised.
    int accessEditorWidth = 0;
    int accessEditorHeight = 0;
    bool accessEditorMaximised = false;
    // The serial port last chosen by its path ("Other…"); empty: none.
    QString otherSerialPort;

    // Texts
    StringTable texts;
    QString text(int n) const { return texts.text(n); }
    // A fault in the chosen language.
    QString text(const Fault &fault) const { return faultText(texts, fault); }

    bool hasActiveProject() const { return !projectDir.isEmpty(); }

    // Sets baseDir and the three folders below it, creating the folders
    // that are missing (failures are not reported; later users report them).
    void setUpFolders(const QString &exeDir);
    // baseDir + "/" + name, with the native separator.
    QString baseFile(const QString &name) const;
    QString settingsFile() const;

    // Activates configuration `name` (empty: none active) and sets the files.
    void activateProject(const QString &name);
    void setFiles();

    // The start-up order of the main window: folders, settings, texts, the
    // last configuration when its folder still exists.
    void startUp(const QString &baseDir);

    // Rebuilds the table for language `name`, falling back to English, and
    // tells every window; returns the language that applies.
    QString loadLanguage(const QString &name);

private:
    QString applyLanguage(const QString &name);

Q_SIGNALS:
    // The texts changed: every window shows them again.
    void languageChanged();
};

} // namespace ru
