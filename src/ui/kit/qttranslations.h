#pragma once
// Qt's own texts (the buttons of message boxes, the file and print dialogs,
// the names of keys in shortcuts, the edit fields' context menus) in the
// chosen language, switched with it.
#include <QObject>
#include <QString>
#include <memory>

class QTranslator;

namespace ru {

class AppState;

class QtTranslations : public QObject {
public:
    // Follows `state`'s language from the next languageChanged on; created
    // before the windows, so it switches before they show their texts.
    explicit QtTranslations(const AppState &state, const QString &folder = QString());
    ~QtTranslations() override;

    // The file in force, empty for none (English, or a language Qt has no
    // translation for).
    QString loadedFile() const { return m_file; }

private:
    void apply();

    const AppState &m_state;
    QString m_folder;
    std::unique_ptr<QTranslator> m_translator;
    QString m_file;
};

} // namespace ru
