#include "ui/app/program.h"

#include "ui/app/mainwindow.h"
#include "ui/kit/everywindow.h"
#include "ui/kit/plaintext.h"
#include "ui/kit/qttranslations.h"

namespace ru {

Program::Program(const QString &baseDir, const QString &sharedLanguageDir)
    : plainToolTips(std::make_unique<PlainToolTips>())
    , everyWindow(std::make_unique<EveryWindow>())
{
    state.sharedLanguageDir = sharedLanguageDir;
    // Before the windows, so Qt's texts switch before theirs.
    qtTranslations = std::make_unique<QtTranslations>(state);
    // The main window first: its start-up provides the texts and the code
    // that the other windows read while they are created.
    // The main window creates the other windows after its start-up.
    mainWindow = std::make_unique<MainWindow>(state, baseDir);
    // Connected after every window's own retranslation, so the mnemonics
    // are given to the new texts.
    QObject::connect(&state, &AppState::languageChanged, everyWindow.get(),
                     [this] { everyWindow->refreshVisibleWindows(); });
}

Program::~Program() = default;

} // namespace ru
