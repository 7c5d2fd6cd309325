#include "ui/app/program.h"

#include "ui/app/mainwindow.h"
#include "ui/kit/everywindow.h"
#include "ui/kit/plaintext.h"
#include "ui/kit/qttranslations.h"

namespace ru {

Program::Program(const QString &baseDir, const QString &sharedLanguageDir, Windows windows,
                 std::optional<PreparedLanguage> readAhead)
    : plainToolTips(std::make_unique<PlainToolTips>())
    , everyWindow(std::make_unique<EveryWindow>())
{
    state.sharedLanguageDir = sharedLanguageDir;
    state.readAheadLanguage = std::move(readAhead);
    // Before the windows, so Qt's texts switch before theirs.
    qtTranslations = std::make_unique<QtTranslations>(state);
    // The main window first: its start-up provides the texts and the code
    // that the other windows read while they are created.
    mainWindow = std::make_unique<MainWindow>(state, baseDir);
    if (windows == Windows::AtStart)
        mainWindow->createWindows();
    refreshAfterRetranslation();
    // A window built later connects its retranslation later: the refresh
    // moves behind it.
    QObject::connect(mainWindow.get(), &MainWindow::windowCreated, everyWindow.get(),
                     [this] { refreshAfterRetranslation(); });
}

Program::~Program() = default;

void Program::refreshAfterRetranslation()
{
    // After every window's own retranslation, so the mnemonics are given to
    // the new texts.
    QObject::disconnect(m_refresh);
    m_refresh = QObject::connect(&state, &AppState::languageChanged, everyWindow.get(),
                                 [this] { everyWindow->refreshVisibleWindows(); });
}

} // namespace ru
