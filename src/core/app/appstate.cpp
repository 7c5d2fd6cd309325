#include "core/app/appstate.h"

#include "core/app/datafolder.h"

#include "core/app/settings.h"
#include "core/configuration/configurationfolder.h"
#include "core/configuration/list.h"
#include "core/options/languages.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ru {

AppState::AppState()
    : programTitle(QStringLiteral("Zorvik - Configurator RU40517 - DeviceNet Slave / Modbus Slave "))
    , productCode(QStringLiteral("RU40517"))
    , productDescription(QStringLiteral("DeviceNet Slave / Modbus Slave - Converter"))
    , lastIpAddress(QStringLiteral("192.168.2.205"))
    , languageName(QStringLiteral("English"))
{
    texts.reset();
}

void AppState::setUpFolders(const QString &exeDir)
{
    baseDir = QDir::toNativeSeparators(QDir::cleanPath(exeDir));
    masterDir = joinPath(baseDir, QStringLiteral("MASTER"));
    projectsDir = joinPath(baseDir, QStringLiteral("PROJECTS"));
    languageDir = joinPath(baseDir, QStringLiteral("LANGUAGE"));
    for (const QString &p : {masterDir, projectsDir, languageDir})
        QDir().mkdir(p);
}

QString AppState::baseFile(const QString &name) const
{
    return joinPath(baseDir, name);
}

QString AppState::settingsFile() const
{
    return baseFile(QStringLiteral("Vardelon.xml"));
}

void AppState::activateProject(const QString &name)
{
    activeProject = name;
    projectDir = name.isEmpty() ? QString() : joinPath(projectsDir, name);
    setFiles();
}

void AppState::setFiles()
{
    // No configuration, no files: never "/ParGen.xml" at the root.
    const ConfigurationFolder folder(projectDir);
    parGenFile = folder.parGen();
    accessFile = folder.sdo();
}

QString AppState::loadLanguage(const QString &name)
{
    const QString applied = applyLanguage(name);
    Q_EMIT languageChanged();
    return applied;
}

QString AppState::applyLanguage(const QString &name)
{
    texts.reset();
    // A name that is not a plain file name in LANGUAGE (from a hand-edited
    // settings file), or a file that cannot be read (a pipe, a device), counts
    // as missing: English applies.
    const QString file = findLanguageFile(languageDir, sharedLanguageDir, name);
    if (!file.isEmpty() && texts.readLanguageFile(file))
        return name;
    const QString english = builtinLanguageName();
    const QString englishFile = findLanguageFile(languageDir, sharedLanguageDir, english);
    if (!englishFile.isEmpty())
        texts.readLanguageFile(englishFile);
    return english;
}

void AppState::startUp(const QString &baseDir)
{
    setUpFolders(baseDir);
    activeProject.clear();
    updateReadBack = true;
    // Without a usable file every setting keeps its default.
    (void)readSettings(*this, settingsFile());
    languageName = loadLanguage(languageName);
    const QString name = activeProject;
    if (isConfigurationFolderName(name) && QFileInfo(joinPath(projectsDir, name)).isDir())
        activateProject(name);
    else
        activateProject(QString());
}

} // namespace ru

// Its own meta-object code, so a program that does not use the class does not link it.
#include "moc_appstate.cpp"
