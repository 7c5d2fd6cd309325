#include "core/app/appstate.h"
#include "core/app/datafolder.h"
#include "core/app/settings.h"
#include "ui/app/earlierconfigurations.h"
#include "ui/app/program.h"
#include "ui/app/mainwindow.h"
#include "ui/kit/look.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <fontconfig/fontconfig.h>

#include <optional>
#include <thread>

namespace {

struct StartFolders {
    QString exeDir;
    QString base;            // settings, PROJECTS and LANGUAGE
    QString sharedLanguages; // the shipped language files; empty: none
};

StartFolders startFolders(const QString &exeDir)
{
    StartFolders f{exeDir, {}, {}};
    // Installed, the program finds its shipped languages where the package
    // put them, relative to itself.
    const QString installedLanguages = ru::installedLanguageFolder(exeDir, QStringLiteral(RU_LANGDIR_FROM_BINDIR));
    // Run from these, the program keeps the user's data in the per-user
    // folder: the installed folder is shared, a build tree is wiped by a
    // clean rebuild.
    QStringList shared;
    if (!installedLanguages.isEmpty())
        shared << exeDir;
#ifdef RU_BUILD_BINDIR
    shared << QStringLiteral(RU_BUILD_BINDIR);
#endif
    f.base = ru::programBaseFolder(exeDir, shared);
    // The shipped language files: the source tree's for a program run from
    // its build tree, else the installed ones (none for a copy elsewhere,
    // which keeps its own beside itself).
    f.sharedLanguages = installedLanguages;
#ifdef RU_SOURCE_LANGDIR
    if (QDir(exeDir) == QDir(QStringLiteral(RU_BUILD_DIR)))
        f.sharedLanguages = QStringLiteral(RU_SOURCE_LANGDIR);
#endif
    return f;
}

// What the start reads before the window needs it: the folders, and the
// language the settings name.
struct ReadAhead {
    StartFolders folders;
    std::optional<ru::PreparedLanguage> language;
};

ReadAhead readAhead()
{
    // Where QCoreApplication::applicationDirPath() will find the program.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (program.isEmpty())
        return {};
    ReadAhead r{startFolders(QFileInfo(program).path()), std::nullopt};
    ru::UserSettings settings;
    (void)ru::readSettings(settings, ru::AppState::settingsFileIn(r.folders.base));
    r.language = ru::prepareLanguage(ru::AppState::languageFolderIn(r.folders.base), r.folders.sharedLanguages,
                                     settings.languageName);
    return r;
}

// Qt removes these from the environment while it connects to the display;
// fontconfig reads the environment without Qt's lock, so it must not run
// beside that.
bool environmentChangesAtStart()
{
    return qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID") || qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN");
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication::setApplicationName(QStringLiteral("ru40517"));
    QApplication::setApplicationVersion(QString::fromUtf16(ru::kOwnVersion));

    // Reading the font configuration and the chosen language takes longer
    // than connecting to the display, and neither needs a window: they run
    // beside the connection. Fontconfig keeps its configuration for the
    // whole process (Qt's own FcInit() finds it done); the language is
    // taken only if the program asks for the same files.
    ReadAhead ahead;
    std::optional<std::thread> early;
    if (!environmentChangesAtStart())
        early.emplace([&ahead] {
            FcInit();
            ahead = readAhead();
        });
    QApplication app(argc, argv);
    if (early)
        early->join();

    const QString exeDir = QCoreApplication::applicationDirPath();
    const StartFolders folders = ahead.folders.exeDir == exeDir ? ahead.folders : startFolders(exeDir);
    ru::Program program(folders.base, folders.sharedLanguages, ru::Program::Windows::OnFirstUse,
                        std::move(ahead.language));
    program.mainWindow->show();
    ru::centreOnScreen(program.mainWindow.get());
    // Configurations of an earlier run from the executable's own folder,
    // looked for once the user sees the window.
    if (QDir(folders.base) != QDir(exeDir)) {
        program.mainWindow->afterFirstPaint([&program, exeDir] {
            ru::offerEarlierConfigurations(program.mainWindow.get(), program.state, {exeDir});
        });
    }
    return app.exec();
}
