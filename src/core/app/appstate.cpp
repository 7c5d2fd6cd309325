/*
 * Builds the process-wide state. The constructor fixes the product texts, and setUpFolders derives
 * every folder from one base and creates them. startUp runs the start-up order: folders, settings,
 * language, then the remembered configuration. loadLanguage uses the language read ahead when it
 * matches the folders and name asked for, loads from disk otherwise, and signals every window
 * either way.
 */
#include "core/app/appstate.h"

#include "core/app/datafolder.h"

#include "core/configuration/list.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

namespace ru {

AppState::AppState()
    : programTitle(QStringLiteral("Zorvik - Configurator RU40517 - DeviceNet Slave / Modbus Slave "))
    , productCode(QStringLiteral("RU40517"))
    , productDescription(QStringLiteral("DeviceNet Slave / Modbus Slave - Converter"))
{
}

namespace {

QString baseFolderName(const QString &dir)
{
    // Cleaned and given native separators, so setUpFolders and the static In helpers derive
    // identical paths from the same base.
    return QDir::toNativeSeparators(QDir::cleanPath(dir));
}

} // namespace

void AppState::setUpFolders(const QString &exeDir)
{
    baseDir = baseFolderName(exeDir);
    masterDir = joinPath(baseDir, QStringLiteral("MASTER"));
    projectsDir = joinPath(baseDir, QStringLiteral("PROJECTS"));
    languageDir = languageFolderIn(baseDir);
    for (const QString &p : {masterDir, projectsDir, languageDir})
        QDir().mkdir(p);
}

QString AppState::baseFile(const QString &name) const
{
    return joinPath(baseDir, name);
}

QString AppState::settingsFile() const
{
    return settingsFileIn(baseDir);
}

QString AppState::languageFolderIn(const QString &baseDir)
{
    return joinPath(baseFolderName(baseDir), QStringLiteral("LANGUAGE"));
}

QString AppState::settingsFileIn(const QString &baseDir)
{
    return joinPath(baseFolderName(baseDir), QStringLiteral("Vardelon.xml"));
}

QString AppState::loadLanguage(const QString &name)
{
    // std::exchange empties readAheadLanguage here, so the read-ahead is used at most once,
    // whether or not it matches.
    std::optional<PreparedLanguage> ahead = std::exchange(readAheadLanguage, std::nullopt);
    const QString applied = ahead && ahead->readFor(languageDir, sharedLanguageDir, name)
                                ? language.take(std::move(*ahead))
                                : language.load(languageDir, sharedLanguageDir, name);
    Q_EMIT languageChanged();
    return applied;
}

void AppState::startUp(const QString &baseDir)
{
    setUpFolders(baseDir);
    // Cleared before reading, so after readSettings the name is either one the settings file gave
    // or empty.
    configuration.name.clear();
    // Set before reading, so this value applies unless readSettings replaces it.
    settings.updateReadBack = true;
    // Without a usable file every setting keeps its default.
    (void)readSettings(*this, settingsFile());
    settings.languageName = loadLanguage(settings.languageName);
    const QString name = configuration.name;
    // The remembered name must be a valid configuration folder name and still a folder under
    // projectsDir. For example, a name whose folder was deleted leads to activating none.
    if (isConfigurationFolderName(name) && QFileInfo(joinPath(projectsDir, name)).isDir())
        activateProject(name);
    else
        activateProject(QString());
}

} // namespace ru

// Its own meta-object code, so a program that does not use the class does not link it.
#include "moc_appstate.cpp"
