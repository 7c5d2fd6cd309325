#include "app/appstate.h"

#include "app/settings.h"
#include "options/languages.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace ru {

AppState::AppState()
    : Title_SW(QStringLiteral("Zorvik - Configurator RU40517 - DeviceNet Slave / Modbus Slave "))
    , Code_SW(QStringLiteral("RU40517"))
    , Desc_SW(QStringLiteral("DeviceNet Slave / Modbus Slave - Converter"))
    , Last_IP_Address(QStringLiteral("192.168.2.205"))
    , Language_Name(QStringLiteral("English"))
{
    Lang.Init_Lang_List();
}

QString joinPath(const QString &a, const QString &b)
{
    if (a.isEmpty())
        return QDir::separator() + b;
    if (a.endsWith(QDir::separator()))
        return a + b;
    return a + QDir::separator() + b;
}

void AppState::setUpFolders(const QString &exeDir)
{
    Path_Exe = QDir::toNativeSeparators(QDir::cleanPath(exeDir));
    Path_Master = joinPath(Path_Exe, QStringLiteral("MASTER"));
    Path_Projects = joinPath(Path_Exe, QStringLiteral("PROJECTS"));
    Path_Language = joinPath(Path_Exe, QStringLiteral("LANGUAGE"));
    for (const QString &p : {Path_Master, Path_Projects, Path_Language})
        QDir().mkdir(p);
}

QString AppState::exeFile(const QString &name) const
{
    return joinPath(Path_Exe, name);
}

QString AppState::settingsFile() const
{
    return exeFile(QStringLiteral("Vardelon.xml"));
}

void AppState::activateProject(const QString &name)
{
    Active_Project = name;
    Path_Project = name.isEmpty() ? QString() : joinPath(Path_Projects, name);
    Set_Files();
}

void AppState::Set_Files()
{
    File_ParGen = joinPath(Path_Project, QStringLiteral("ParGen.xml"));
    File_Access = joinPath(Path_Project, QStringLiteral("sdo.xml"));
}

void AppState::Load_Language()
{
    Lang.Init_Lang_List();
    // A name that is not a plain file name in LANGUAGE (from a hand-edited
    // settings file), or a file that cannot be read (a pipe, a device), counts
    // as missing: English applies.
    const QString file = findLanguageFile(Path_Language, Language_Name);
    if (!file.isEmpty() && Lang.Read_Language_File(file))
        return;
    Language_Name = QStringLiteral("English");
    const QString english = findLanguageFile(Path_Language, Language_Name);
    if (!english.isEmpty())
        Lang.Read_Language_File(english);
}

static bool folderWritable(const QString &dir)
{
    QTemporaryFile probe(joinPath(dir, QStringLiteral(".ru40517-probe-XXXXXX")));
    return probe.open();
}

QString userDataFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty())
        QDir().mkpath(data);
    return data;
}

QString chooseBaseFolder(const QString &exeDir)
{
    if (folderWritable(exeDir))
        return exeDir;
    const QString data = userDataFolder();
    return data.isEmpty() ? exeDir : data;
}

} // namespace ru

namespace ru {

// A name that stands for a folder directly below PROJECTS. Looser than
// isValidProjectName: a folder made outside the program, which the open
// dialog lists and opens, must reopen at the next start as well.
static bool isChildFolderName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QDir::separator());
}

void AppState::startUp(const QString &baseDir)
{
    setUpFolders(baseDir);
    Active_Project.clear();
    Update_Read_Back = true;
    readSettings(*this, settingsFile());
    Load_Language();
    const QString name = Active_Project;
    if (isChildFolderName(name) && QFileInfo(joinPath(Path_Projects, name)).isDir())
        activateProject(name);
    else
        activateProject(QString());
}

bool AppState::isValidProjectName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 32 || u == 127)
            return false;
        if (QStringView(u"<>:\"/\\|?*").contains(c))
            return false;
    }
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return false;
    // Reserved device names, alone or with an extension.
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList reserved = [] {
        QStringList r{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (int i = 1; i <= 9; ++i) {
            r << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        }
        return r;
    }();
    return !reserved.contains(stem);
}

} // namespace ru
