#pragma once
// How every field and stored value is read as a number: optional leading
// spaces, optional sign, then decimal digits or hex digits after "$", "x",
// "X", "0x", "0X". Nothing may follow the digits. Out of 32-bit signed range
// is not a number.
#include <QString>
#include <optional>

namespace ru {

std::optional<qint32> parseIntText(QStringView text);

// The value, or `fallback` when the text is not a number.
inline qint32 intTextOr(QStringView text, qint32 fallback)
{
    const auto v = parseIntText(text);
    return v ? *v : fallback;
}

// Removes leading and trailing characters with codes up to 32.
QString trimBlanks(QStringView text);

// A text that is empty once characters with codes up to 32 are removed.
bool isBlankText(QStringView text);

} // namespace ru
