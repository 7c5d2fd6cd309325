/*
 * Parses the text of the serial-line options that poll and simulate share, and builds the two
 * option declarations whose value checks reuse the same parsers. numberOf underlies baudOf, so "
 * 19200 " loses its blanks and becomes 19200 before the range test. Each check returns an empty
 * string to accept a value, or a message quoting it otherwise.
 */
#include "cli/commands/lineoptions.h"

#include "core/text/inttext.h"

namespace ru::cli {

std::optional<int> numberOf(const QString &text)
{
    const auto v = parseIntText(text.trimmed());
    if (!v)
        return std::nullopt;
    return *v;
}

std::optional<modbus::Parity> parityOf(const QString &text)
{
    const QString p = text.toLower();
    if (p == QLatin1String("none"))
        return modbus::Parity::None;
    if (p == QLatin1String("even"))
        return modbus::Parity::Even;
    if (p == QLatin1String("odd"))
        return modbus::Parity::Odd;
    return std::nullopt;
}

std::optional<int> baudOf(const QString &text)
{
    const auto n = numberOf(text);
    // Rates outside 50 to 4000000 bit/s are refused, so 45 and 5000000 both give nullopt, as does
    // text that is not a number.
    if (!n || *n < 50 || *n > 4000000)
        return std::nullopt;
    return n;
}

CommandOption baudOption()
{
    return {{QStringLiteral("--baud")},
            QStringLiteral("RATE"),
            QStringLiteral("the serial rate in bit/s instead of the configured one"),
            false,
            [](const QString &v) { return baudOf(v) ? QString() : QStringLiteral("--baud takes a rate in bit/s, not '%1'").arg(v); }};
}

CommandOption parityOption()
{
    return {{QStringLiteral("--parity")},
            QStringLiteral("none|even|odd"),
            QStringLiteral("the serial parity instead of the configured one"),
            false,
            [](const QString &v) { return parityOf(v) ? QString() : QStringLiteral("--parity takes none, even or odd, not '%1'").arg(v); }};
}

} // namespace ru::cli
