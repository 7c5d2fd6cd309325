#pragma once
// A whole program: the state and every window, created in start-up order.
// main() builds one; tests build one in a temporary folder.
#include "core/app/appstate.h"

#include <QString>
#include <memory>

namespace ru {

class PlainToolTips;
class EveryWindow;
class QtTranslations;
class MainWindow;

class Program {
public:
    // `sharedLanguageDir`: the installed language files (see AppState).
    explicit Program(const QString &baseDir, const QString &sharedLanguageDir = QString());
    ~Program();

    AppState state;
    // Every hint of every window shown as written, while the program lives.
    std::unique_ptr<PlainToolTips> plainToolTips;
    // Mnemonics, Enter, fitted captions and the screen's bounds for every
    // window, the ones opened later included.
    std::unique_ptr<EveryWindow> everyWindow;
    // Qt's own texts in the chosen language.
    std::unique_ptr<QtTranslations> qtTranslations;
    std::unique_ptr<MainWindow> mainWindow;
};

} // namespace ru
