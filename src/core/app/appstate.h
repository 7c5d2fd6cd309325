#pragma once
// The process-wide values every window reads and writes. One instance is
// created by main() and handed to each window; tests build their own.
#include "lang/stringtable.h"

#include <QString>
#include <QStringList>

namespace ru {

inline constexpr char16_t Own_Version[] = u"2.003";

class AppState {
public:
    AppState();

    // Folders
    QString Path_Exe;
    QString Path_Master;
    QString Path_Projects;
    QString Path_Language;

    // Active configuration
    QString Active_Project;
    QString Path_Project;
    QString File_ParGen;
    QString File_Access;

    // Fixed texts
    QString Title_SW;
    QString Code_SW;
    QString Desc_SW;

    // Remembered values
    QString Last_IP_Address;
    QString Language_Name;
    bool Enable_Internet = false;
    bool Enable_Update = false;
    bool Enable_Jump_Field_Tables = false;
    bool Double_Click_Auto_Size = false;
    int Update_Option_Index = 0;
    bool Update_Read_Back = true;

    // Texts
    StringTable Lang;
    QString text(int n) const { return Lang.text(n); }

    // Last copied grid line, shared by every grid.
    QStringList Copy_Row_Buffer;

    bool hasActiveProject() const { return !Path_Project.isEmpty(); }

    // Sets Path_Exe and the three folders below it, creating the folders
    // that are missing (failures are not reported; later users report them).
    void setUpFolders(const QString &exeDir);
    // Path_Exe + "/" + name, with the native separator.
    QString exeFile(const QString &name) const;
    QString settingsFile() const;

    // Activates configuration `name` (empty: none active) and sets the files.
    void activateProject(const QString &name);
    void Set_Files();

    // The start-up order of the main window: folders, settings, texts, the
    // last configuration when its folder still exists.
    void startUp(const QString &baseDir);
    // Whether `name` may be used as a configuration folder name below
    // PROJECTS: no separators, no "."/"..", no characters that the file
    // systems configurations travel to refuse, no reserved device names.
    static bool isValidProjectName(const QString &name);

    // Rebuilds the table for Language_Name, falling back to English.
    void Load_Language();
};

// Path join with the native separator.
QString joinPath(const QString &a, const QString &b);

// The folder the program keeps its files in: the executable's folder, or the
// per-user data folder when that one cannot be written.
QString chooseBaseFolder(const QString &exeDir);
// The per-user data folder, created when missing.
QString userDataFolder();

} // namespace ru
