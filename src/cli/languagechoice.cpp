#include "cli/languagechoice.h"

#include "core/app/appstate.h"
#include "core/app/datafolder.h"
#include "core/app/settings.h"
#include "core/options/languages.h"
#include "cli/output.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ru::cli {

namespace {

// The shipped language files: the source tree's for a program in its build
// tree, else the installed ones.
QString sharedLanguageFolder()
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (program.isEmpty())
        return QString();
    const QString dir = QFileInfo(program).path();
#if defined(RU_SOURCE_LANGDIR) && defined(RU_BUILD_DIR)
    if (QDir(dir) == QDir(QStringLiteral(RU_BUILD_DIR)))
        return QStringLiteral(RU_SOURCE_LANGDIR);
#endif
#ifdef RU_LANGDIR_FROM_BINDIR
    return installedLanguageFolder(dir, QStringLiteral(RU_LANGDIR_FROM_BINDIR));
#else
    return QString();
#endif
}

// The user's data folder, empty when there is none.
QString userDataFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : joinPath(data, QStringLiteral("ru40517"));
}

} // namespace

void warnOfUnknownLanguage()
{
    // Unset is the common case: answered without building the text.
    if (qEnvironmentVariableIsEmpty("RU40517_LANGUAGE"))
        return;
    const QString forced = qEnvironmentVariable("RU40517_LANGUAGE");
    if (forced == builtinLanguageName())
        return;
    const QString base = userDataFolder();
    const QString userDir = base.isEmpty() ? QString() : joinPath(base, QStringLiteral("LANGUAGE"));
    if (findLanguageFile(userDir, sharedLanguageFolder(), forced).isEmpty())
        err(builtinText(Text::UnknownLanguageVariable).arg(forced));
}

StringTable chosenLanguageTexts()
{
    AppState state;
    if (const QString base = userDataFolder(); !base.isEmpty()) {
        state.languageDir = joinPath(base, QStringLiteral("LANGUAGE"));
        (void)readSettings(state, joinPath(base, QStringLiteral("Vardelon.xml")));
    }
    state.sharedLanguageDir = sharedLanguageFolder();
    // Scripts that parse the texts fix them, whatever the user chose.
    if (const QString forced = qEnvironmentVariable("RU40517_LANGUAGE"); !forced.isEmpty())
        state.languageName = forced;
    state.loadLanguage(state.languageName);
    return state.texts;
}

} // namespace ru::cli
