#include "app/appstate.h"
#include "app/program.h"
#include "app/tfvodedoruzfirmware.h"
#include "kit/look.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ru40517"));
    QApplication::setApplicationVersion(QStringLiteral("2.003"));

    const QString exeDir = QCoreApplication::applicationDirPath();
#ifdef RU_INSTALL_BINDIR
    // Installed: the program folder is shared, the data belong to the user.
    const bool installed = QDir(exeDir) == QDir(QStringLiteral(RU_INSTALL_BINDIR));
#else
    const bool installed = false;
#endif
    const QString base = installed ? ru::userDataFolder() : ru::chooseBaseFolder(exeDir);
    ru::Program program(base);
    program.mainWindow->show();
    ru::centreOnScreen(program.mainWindow.get());
    return app.exec();
}
