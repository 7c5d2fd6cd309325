#pragma once
// A whole program: the state and every window. main() builds one whose
// windows come on first use; tests build one in a temporary folder.
#include "core/app/appstate.h"

#include <QMetaObject>
#include <QString>
#include <memory>
#include <optional>

namespace ru {

class PlainToolTips;
class EveryWindow;
class QtTranslations;
class MainWindow;

class Program {
public:
    // When the windows beside the main one are built.
    enum class Windows {
        AtStart,   // all of them, in the start-up order of the forms
        OnFirstUse // each when the user first asks for it: a faster start
    };
    // `sharedLanguageDir`: the installed language files (see AppState).
    // `readAhead`: the start's language, read before the program was built.
    explicit Program(const QString &baseDir, const QString &sharedLanguageDir = QString(),
                     Windows windows = Windows::AtStart, std::optional<PreparedLanguage> readAhead = std::nullopt);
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

private:
    // Connects the mnemonics' refresh after a language change as the last
    // receiver, behind every window's own retranslation.
    void refreshAfterRetranslation();

    QMetaObject::Connection m_refresh;
};

} // namespace ru
