#pragma once
// A Fault in words: the string-table text of its kind with the path, the
// details and the cause's own words filled in.
#include "core/io/result.h"
#include "core/lang/phrase.h"

namespace ru {

class StringTable;

QString faultText(const StringTable &table, const Fault &fault);
// The same of a Status; empty when it succeeded.
QString faultText(const StringTable &table, const Status &status);

// Fills %1, %2, ... of `pattern` in one pass, so a path or a detail that
// holds "%2" itself is never filled again. A number without an argument is
// left as written.
QString fillPlaceholders(const QString &pattern, const QStringList &args);

// A phrase in the words of `table`.
QString phraseText(const StringTable &table, const Phrase &phrase);

} // namespace ru

namespace ru {
// The built-in English words of a fault, for the few places that still
// compose a sentence around one before a string table is at hand.
QString builtinFaultText(const Fault &fault);
// A phrase in the built-in English, for the fixed texts of --json.
QString builtinPhraseText(const Phrase &phrase);
} // namespace ru
