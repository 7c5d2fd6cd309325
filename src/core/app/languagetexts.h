#pragma once
// The texts shown in the chosen language: the string table and the wording
// of a fault.
#include "core/io/result.h"
#include "core/lang/stringtable.h"

#include <QString>

namespace ru {

// A language read before it is needed (beside the start's connection to
// the display), with what it was read for.
struct PreparedLanguage {
    QString languageDir;
    QString sharedDir;
    QString name;    // as asked for
    QString applied; // the language that applies: `name`, or English
    StringTable table;

    bool readFor(const QString &dir, const QString &shared, const QString &asked) const
    {
        return languageDir == dir && sharedDir == shared && name == asked;
    }
};

// Reads the table for language `name` from the files of `languageDir` (a
// user's own, which win) and `sharedDir`, falling back to English. Touches
// nothing else, so it may run in any thread.
PreparedLanguage prepareLanguage(const QString &languageDir, const QString &sharedDir, const QString &name);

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
    // Takes a table read before; returns the language that applies.
    QString take(PreparedLanguage prepared);
};

} // namespace ru
