#include "app/appstate.h"
#include "app/program.h"
#include "app/tfvodedoruzfirmware.h"
#include "kit/look.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ru40517"));
    QApplication::setOrganizationName(QStringLiteral("ru40517"));
    QApplication::setApplicationVersion(QStringLiteral("2.003"));

    const QString base = ru::chooseBaseFolder(QCoreApplication::applicationDirPath());
    ru::Program program(base);
    program.mainWindow->show();
    ru::centreOnScreen(program.mainWindow.get());
    return app.exec();
}
