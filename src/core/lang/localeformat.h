#pragma once
// Numbers with a fraction, dates and durations as the chosen language writes
// them. Files, logs and JSON keep their fixed formats and do not use these.
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace ru {

class StringTable;

// The locale a language file names (Text::LocaleName); the C locale for a
// name Qt does not know.
QLocale languageLocale(const StringTable &lang);

// Date and time, day to minute, with the year in full ("13.12.2026 18:43").
QString shownDateTime(const StringTable &lang, const QDateTime &t);

// A number with `decimals` decimals, without group separators ("12,50").
QString shownDecimal(const StringTable &lang, double value, int decimals);

// Milliseconds as seconds with one decimal ("12,5").
QString shownSeconds(const StringTable &lang, qint64 ms);

} // namespace ru
