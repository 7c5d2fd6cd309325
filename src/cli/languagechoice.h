#pragma once
// The language ru40517-cli prints its string-table texts in.
#include "core/lang/stringtable.h"

namespace ru::cli {

// The texts in the language the configurator was last set to (its settings
// in the per-user data folder), or the one RU40517_LANGUAGE names; English
// when none is set or found.
StringTable chosenLanguageTexts();

// Says on standard error, in English, when RU40517_LANGUAGE names a
// language that is not installed; called once per run.
void warnOfUnknownLanguage();

} // namespace ru::cli
