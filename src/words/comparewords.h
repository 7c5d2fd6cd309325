#pragma once
// A comparison in words: its differences' labels and values, the note beside
// a difference, the difference on one line, the verdict.
#include "core/configuration/compare.h"

#include <QString>

namespace ru {

class StringTable;

// Both must be configuration folders.
ConfigDiff diffConfigurations(const QString &a, const QString &b, const StringTable &lang);
// `config` a configuration folder, `binFolder` the folder of bank.bin and
// bank2.bin; side A is the bin folder when `bankFilesFirst`.
ConfigDiff diffWithBankFiles(const QString &config, const QString &binFolder, bool bankFilesFirst,
                             const StringTable &lang);

// What to say beside a difference: spelled differently, mnemonic only, not
// compiled; empty for a plain difference.
QString differenceNote(const Difference &d, const StringTable &lang);
// One line: the label, both values, the note.
QString differenceLine(const Difference &d, const StringTable &lang);
// The verdict: equal, images identical or differing, bank files fresh or stale.
QString diffSummary(const ConfigDiff &diff, const StringTable &lang);

} // namespace ru
