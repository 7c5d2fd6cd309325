#include "core/app/appstate.h"
#include "core/app/datafolder.h"
#include "ui/app/earlierconfigurations.h"
#include "ui/app/program.h"
#include "ui/app/mainwindow.h"
#include "ui/kit/look.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ru40517"));
    QApplication::setApplicationVersion(QString::fromUtf16(ru::kOwnVersion));

    const QString exeDir = QCoreApplication::applicationDirPath();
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
    const QString base = ru::programBaseFolder(exeDir, shared);
    // The shipped language files: the source tree's for a program run from
    // its build tree, else the installed ones (none for a copy elsewhere,
    // which keeps its own beside itself).
    QString sharedLanguages = installedLanguages;
#ifdef RU_SOURCE_LANGDIR
    if (QDir(exeDir) == QDir(QStringLiteral(RU_BUILD_DIR)))
        sharedLanguages = QStringLiteral(RU_SOURCE_LANGDIR);
#endif
    ru::Program program(base, sharedLanguages, ru::Program::Windows::OnFirstUse);
    program.mainWindow->show();
    ru::centreOnScreen(program.mainWindow.get());
    // Configurations of an earlier run from the executable's own folder,
    // looked for once the user sees the window.
    if (QDir(base) != QDir(exeDir)) {
        program.mainWindow->afterFirstPaint([&program, exeDir] {
            ru::offerEarlierConfigurations(program.mainWindow.get(), program.state, {exeDir});
        });
    }
    return app.exec();
}
