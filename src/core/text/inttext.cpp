/*
 * Parses the numeric text described in the header and trims or tests text for characters with
 * codes up to 32. Digits accumulate in 64 bits, so too large a value is refused, not wrapped.
 */
#include "core/text/inttext.h"

namespace ru {

std::optional<qint32> parseIntText(QStringView s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && s[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i < n && (s[i] == QLatin1Char('x') || s[i] == QLatin1Char('X'))) {
        base = 16;
        ++i;
    } else if (i + 1 < n && s[i] == QLatin1Char('0')
               && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Empty text, or a sign or prefix with nothing after it ("-", "$", "0x"), is not a number.
    if (i >= n)
        return std::nullopt;
    // Accumulate in 64 bits; stop as soon as the magnitude leaves the range.
    const qint64 limit = negative ? qint64(2147483648LL) : qint64(2147483647LL);
    qint64 value = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        int d;
        // Trailing spaces are not skipped: any character other than a digit of the base fails the
        // whole text.
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return std::nullopt;
        value = value * base + d;
        // "-2147483648" reaches exactly the negative limit and passes; "2147483648" without a sign
        // exceeds 2147483647 and fails.
        if (value > limit)
            return std::nullopt;
    }
    // The magnitude is at most 2^31 here, so negating and narrowing always fit in qint32.
    return static_cast<qint32>(negative ? -value : value);
}

QString trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b).toString();
}

bool isBlankText(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() > 32)
            return false;
    return true;
}

} // namespace ru
