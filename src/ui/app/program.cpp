#include "app/program.h"

#include "app/tfvodedoruzfirmware.h"

namespace ru {

Program::Program(const QString &baseDir)
{
    // The main window first: its start-up provides the texts and the code
    // that the other windows read while they are created.
    mainWindow = std::make_unique<TFVodedoruzFirmWare>(state, baseDir);
    TFVodedoruzFirmWare *w = mainWindow.get();
    Q_UNUSED(w);
    // The dialogs follow in this order: new configuration, open
    // configuration, about, options, communication parameters, update,
    // access map. Each is parented to the main window.
}

Program::~Program() = default;

} // namespace ru
