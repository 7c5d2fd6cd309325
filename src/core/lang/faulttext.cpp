/*
 * Turns Faults and Phrases into sentences. It picks a pattern by number, from a StringTable or
 * from the built-in English texts. It gathers the arguments: the fault's path with native
 * separators, its details, and its cause's text worded recursively. It then fills the pattern's %N
 * placeholders in one pass through fillPlaceholders. The table and built-in variants follow the
 * same steps.
 */
#include "core/lang/faulttext.h"

#include "core/lang/stringtable.h"

#include <QDir>

#include <functional>

namespace ru {

QString faultText(const StringTable &table, const Status &status)
{
    return status ? QString() : faultText(table, status.fault());
}

QString fillPlaceholders(const QString &pattern, const QStringList &args)
{
    QString out;
    out.reserve(pattern.size() + 64);
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern.at(i);
        // A '%' counts only before a digit 1 to 9, so "%0" and a lone '%' are copied unchanged.
        if (c == u'%' && i + 1 < n && pattern.at(i + 1).isDigit() && pattern.at(i + 1) != u'0') {
            qsizetype j = i + 1;
            int number = 0;
            // Digits are read greedily until the number reaches 100, so "%12" with twelve
            // arguments takes the twelfth, not the first followed by "2".
            while (j < n && pattern.at(j).isDigit() && number < 100)
                number = number * 10 + pattern.at(j++).digitValue();
            // When the number is too high, as "%10" with nine arguments, the '%' is copied and the
            // digits follow as plain characters.
            if (number <= args.size()) {
                out += args.at(number - 1);
                i = j - 1;
                continue;
            }
        }
        out += c;
    }
    return out;
}

namespace {

// Where the cause's text goes among the arguments: %causeAt, or last.
qsizetype causeIndex(const Fault &fault, const QStringList &args)
{
    // Index 0 is the path, so causeAt 2 on a fault with one detail inserts the cause at index 1.
    // The cause becomes %2 and the detail moves to %3.
    return fault.causeAt >= 1 && fault.causeAt <= args.size() ? fault.causeAt - 1 : args.size();
}

} // namespace

QString faultText(const StringTable &table, const Fault &fault)
{
    QStringList args;
    args.reserve(fault.details.size() + 2);
    args << QDir::toNativeSeparators(fault.path);
    args << fault.details;
    if (fault.cause)
        args.insert(causeIndex(fault, args), faultText(table, *fault.cause));
    return fillPlaceholders(table.text(int(fault.kind)), args);
}

namespace {

QStringList phraseArgs(const Phrase &phrase, const std::function<QString(int)> &text)
{
    QStringList args = phrase.args;
    for (const auto &[index, number] : phrase.textArgs) {
        // Empty strings pad the list up to index, so a text argument can sit beyond the given
        // values.
        while (args.size() <= index)
            args.append(QString());
        args[index] = text(number);
    }
    return args;
}

} // namespace

QString phraseText(const StringTable &table, const Phrase &phrase)
{
    // Text 0 is a bare name: its first value is returned as it is, neither translated nor filled.
    if (phrase.text == 0)
        return phrase.args.value(0);
    return fillPlaceholders(table.text(phrase.text), phraseArgs(phrase, [&](int n) { return table.text(n); }));
}

} // namespace ru

namespace ru {
QString builtinPhraseText(const Phrase &phrase)
{
    if (phrase.text == 0)
        return phrase.args.value(0);
    return fillPlaceholders(builtinText(phrase.text), phraseArgs(phrase, [](int n) { return builtinText(n); }));
}

QString builtinFaultText(const Fault &fault)
{
    QStringList args;
    args << QDir::toNativeSeparators(fault.path) << fault.details;
    if (fault.cause)
        args.insert(causeIndex(fault, args), builtinFaultText(*fault.cause));
    return fillPlaceholders(builtinText(int(fault.kind)), args);
}
} // namespace ru
