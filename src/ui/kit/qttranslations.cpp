#include "ui/kit/qttranslations.h"

#include "core/app/appstate.h"
#include "core/lang/localeformat.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ru {

QtTranslations::QtTranslations(const AppState &state, const QString &folder)
    : m_state(state)
    , m_folder(folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder)
{
    connect(&state, &AppState::languageChanged, this, &QtTranslations::apply);
    apply();
}

QtTranslations::~QtTranslations()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

void QtTranslations::apply()
{
    const QLocale locale = languageLocale(m_state.texts);
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
        m_file.clear();
    }
    // Qt's texts are English already; the C locale is a name Qt does not know.
    if (locale.language() == QLocale::English || locale.language() == QLocale::C)
        return;
    auto translator = std::make_unique<QTranslator>();
    // qtbase holds every text of the modules the program uses.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), m_folder))
        return;
    m_file = translator->filePath();
    // Installing sends every widget a LanguageChange: the standard buttons
    // of open boxes and dialogs take their new texts at once.
    QCoreApplication::installTranslator(translator.get());
    m_translator = std::move(translator);
}

} // namespace ru
