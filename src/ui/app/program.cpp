#include "app/program.h"

#include "access/accessmapdialog.h"
#include "app/mainwindow.h"
#include "configs/newconfigurationdialog.h"
#include "configs/openconfigurationdialog.h"
#include "kit/plaintext.h"
#include "options/aboutdialog.h"
#include "options/optionsdialog.h"
#include "pargen/communicationdialog.h"
#include "update/updatedialog.h"

namespace ru {

Program::Program(const QString &baseDir)
    : plainToolTips(std::make_unique<PlainToolTips>())
{
    // The main window first: its start-up provides the texts and the code
    // that the other windows read while they are created.
    mainWindow = std::make_unique<MainWindow>(state, baseDir);
    MainWindow *w = mainWindow.get();
    // The dialogs follow in this order: new configuration, open
    // configuration, about, options, communication parameters, update,
    // access map. Each is parented to the main window.
    w->newConfigurationDialog = new NewConfigurationDialog(state, w);
    w->openConfigurationDialog = new OpenConfigurationDialog(state, w);
    w->aboutDialog = new AboutDialog(state, w);
    w->optionsDialog = new OptionsDialog(state, w);
    w->optionsDialog->setChangeLanguage([w] { w->retranslateAll(); });
    w->communicationDialog = new CommunicationDialog(state, w);
    w->updateDialog = new UpdateDialog(state, w);
    w->updateDialog->startProgram = [w](const QString &program, const QString &parameter, bool hidden,
                                  const RunOptions &options) {
        return w->startProgram(program, parameter, hidden, options);
    };
    w->accessMapDialog = new AccessMapDialog(state, w);
}

Program::~Program() = default;

} // namespace ru
