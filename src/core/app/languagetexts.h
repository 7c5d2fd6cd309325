#pragma once
// The texts shown in the chosen language: the string table and the wording
// of a fault.
#include "core/io/result.h"
#include "core/lang/stringtable.h"

#include <QString>

namespace ru {

class LanguageTexts {
public:
    LanguageTexts() { table.reset(); }

    StringTable table;
    QString text(int n) const { return table.text(n); }
    QString text(const Fault &fault) const;

    // Rebuilds the table for language `name` from the files of
    // `languageDir` (a user's own, which win) and `sharedDir`, falling back
    // to English; returns the language that applies.
    QString load(const QString &languageDir, const QString &sharedDir, const QString &name);
};

} // namespace ru
