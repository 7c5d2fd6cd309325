#pragma once
// ru40517-cli lang: the checks that keep a language file complete, the
// English template translators start from, and the texts the other commands
// print in.
#include "cli/output.h"
#include "core/lang/stringtable.h"

#include <QString>
#include <QStringList>

#define RU_LANG_COMMANDS_USAGE \
    "  lang check [--json] FILE.lng...\n" \
    "                        list what a language file lacks or gets wrong against the built-in\n" \
    "                        texts: missing and unused numbers, placeholders, blanks at the ends,\n" \
    "                        Alt mnemonics shared within one window\n" \
    "  lang template [-o FILE.lng]\n" \
    "                        write the built-in English texts as a language file (English.lng)\n"

namespace ru::cli {

int langCommand(const QStringList &args);

// The texts in the language the configurator was last set to (its settings
// in the per-user data folder), or the one RU40517_LANGUAGE names; English
// when none is set or found.
StringTable chosenLanguageTexts();

} // namespace ru::cli
