#include "app/program.h"

#include "access/tfdnets_modbuss_set_access.h"
#include "app/tfvodedoruzfirmware.h"
#include "configs/tfnew_project.h"
#include "configs/tfopenconf.h"
#include "kit/plaintext.h"
#include "options/tfabout.h"
#include "options/tfsoftoptions.h"
#include "pargen/tfpargen.h"
#include "update/tfboot.h"

namespace ru {

Program::Program(const QString &baseDir)
    : plainToolTips(std::make_unique<PlainToolTips>())
{
    // The main window first: its start-up provides the texts and the code
    // that the other windows read while they are created.
    mainWindow = std::make_unique<TFVodedoruzFirmWare>(state, baseDir);
    TFVodedoruzFirmWare *w = mainWindow.get();
    // The dialogs follow in this order: new configuration, open
    // configuration, about, options, communication parameters, update,
    // access map. Each is parented to the main window.
    w->FNew_Project = new TFNew_Project(state, w);
    w->FOpenConf = new TFOpenConf(state, w);
    w->FAbout = new TFAbout(state, w);
    w->FSoftOptions = new TFSoftOptions(state, w);
    w->FSoftOptions->setChangeLanguage([w] { w->Change_Language(); });
    w->FParGen = new TFParGen(state, w);
    w->FBoot = new TFBoot(state, w);
    w->FBoot->Start_Program = [w](const QString &program, const QString &parameter, bool hidden,
                                  const RunOptions &options) {
        return w->Start_Program(program, parameter, hidden, options);
    };
    w->FDNetS_ModBusS_Set_Access = new TFDNetS_ModBusS_Set_Access(state, w);
}

Program::~Program() = default;

} // namespace ru
