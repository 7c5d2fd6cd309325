#include "core/lang/stringtable.h"

#include "core/io/readfile.h"

#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace ru {

namespace {

// The built-in texts by number, shared by every table: a reset copies a
// reference, and the texts point into the program's own data.
struct BuiltinIndex {
    QStringList entries;                    // Size entries, " " where none
    std::vector<const char16_t *> byNumber; // nullptr where none
};

const BuiltinIndex &builtinIndex()
{
    static const BuiltinIndex index = [] {
        BuiltinIndex i;
        i.byNumber.assign(StringTable::Size, nullptr);
        const QString blank = QStringLiteral(" ");
        i.entries.reserve(StringTable::Size);
        for (int n = 0; n < StringTable::Size; ++n)
            i.entries.append(blank);
        for (const BuiltinText &t : builtinTexts()) {
            if (t.number < 0 || t.number >= StringTable::Size)
                continue;
            i.byNumber[size_t(t.number)] = t.text;
            i.entries[t.number] = QString::fromRawData(reinterpret_cast<const QChar *>(t.text),
                                                       qsizetype(std::char_traits<char16_t>::length(t.text)));
        }
        return i;
    }();
    return index;
}

} // namespace

void StringTable::reset()
{
    entries = builtinIndex().entries;
    maxIndex = 1700;
}

QString StringTable::text(int n) const
{
    if (n < 0 || n >= entries.size())
        return QStringLiteral(" ");
    return entries.at(n);
}

static QString decodeCp1252(const QByteArray &data)
{
    // The five undefined positions (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the
    // C1 control of the same value, as Windows' own conversion does.
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString out;
    out.resize(data.size());
    QChar *p = out.data();
    for (char c : data) {
        const unsigned char b = static_cast<unsigned char>(c);
        *p++ = (b >= 0x80 && b < 0xA0) ? QChar(high[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

QString decodeLanguageFile(const QByteArray &data)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.constData() + 3, data.size() - 3);
    if (data.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringDecoder::Utf16LE);
        return dec(data.mid(2));
    }
    if (data.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringDecoder::Utf16BE);
        return dec(data.mid(2));
    }
    return decodeCp1252(data);
}

QString builtinText(int number)
{
    if (number < 0 || number >= StringTable::Size)
        return QString();
    const char16_t *text = builtinIndex().byNumber[size_t(number)];
    return text ? QString::fromRawData(reinterpret_cast<const QChar *>(text),
                                       qsizetype(std::char_traits<char16_t>::length(text)))
                : QString();
}

namespace {

bool isBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

// A text written without pilcrows loses its blanks at both ends, yet a
// built-in text like "Differences: " or " / " needs them to keep a label
// apart from the value that follows: such a text gets the built-in's blanks
// back where it has none of its own.
QString withSeparatingBlanks(const QString &text, int number)
{
    const QString builtin = builtinText(number);
    if (builtin.isEmpty() || text.isEmpty())
        return text;
    qsizetype lead = 0;
    while (lead < builtin.size() && isBlank(builtin[lead]))
        ++lead;
    if (lead == builtin.size())
        return text; // a blank slot
    qsizetype trail = 0;
    while (trail < builtin.size() && isBlank(builtin[builtin.size() - 1 - trail]))
        ++trail;
    QString out = text;
    if (lead > 0 && !isBlank(out.front()))
        out.prepend(builtin.left(lead));
    if (trail > 0 && !isBlank(out.back()))
        out.append(builtin.right(trail));
    return out;
}

enum class LineKind { Other,
                      Entry };

QStringView trimmedView(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// One line of a language file: number and text, or nothing. The number is
// reported whatever its range; the caller decides whether it applies. Views
// until the end: a file of two thousand lines is read at every start.
LineKind parseLine(QStringView raw, qlonglong *number, QString *text, QString *written)
{
    const QStringView line = trimmedView(raw);
    if (!line.startsWith(QLatin1String("STR")))
        return LineKind::Other;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return LineKind::Other;
    // From the fourth character up to, not including, the separator before "=".
    const qsizetype numEnd = eq - 1;
    if (numEnd <= 3)
        return LineKind::Other;
    const QStringView numText = trimmedView(line.mid(3, numEnd - 3));
    if (numText.isEmpty())
        return LineKind::Other;
    // Plain decimal: an optional sign and digits only.
    bool ok = false;
    qsizetype k = 0;
    if (numText[0] == QLatin1Char('+') || numText[0] == QLatin1Char('-'))
        k = 1;
    if (k >= numText.size())
        return LineKind::Other;
    for (qsizetype i = k; i < numText.size(); ++i)
        if (!numText[i].isDigit() || numText[i].unicode() > 127)
            return LineKind::Other;
    qlonglong n = 0;
    if (numText.size() - k <= 18) { // cannot overflow
        for (qsizetype i = k; i < numText.size(); ++i)
            n = n * 10 + (numText[i].unicode() - u'0');
        if (k == 1 && numText[0] == QLatin1Char('-'))
            n = -n;
    } else {
        n = numText.toLongLong(&ok);
        if (!ok)
            return LineKind::Other;
    }

    QStringView t = trimmedView(line.mid(eq + 1));
    for (qsizetype slash = t.indexOf(QLatin1Char('/')); slash >= 0; slash = t.indexOf(QLatin1Char('/'), slash + 1)) {
        if (t.mid(slash).startsWith(u"/#/")) {
            t = trimmedView(t.left(slash));
            break;
        }
    }
    if (t.isEmpty())
        return LineKind::Other;
    const QChar pilcrow(0x00B6);
    const bool guarded = t.contains(pilcrow);
    if (t.startsWith(pilcrow))
        t = t.mid(1);
    const qsizetype end = t.indexOf(pilcrow);
    if (end >= 0)
        t = t.left(end);
    *number = n;
    *written = t.toString();
    // Pilcrows say exactly which blanks the text has.
    *text = guarded || n < 0 || n > INT_MAX ? *written : withSeparatingBlanks(*written, int(n));
    return LineKind::Entry;
}

} // namespace

namespace {

// Calls `entry(lineNumber, number, text, written)` for every line with the
// shape of an entry, in file order.
template <typename Entry>
void forEachEntryLine(const QString &all, Entry entry)
{
    const QStringView view(all);
    qsizetype start = 0;
    const qsizetype n = view.size();
    int lineNo = 0;
    qlonglong number = -1;
    QString text, written;
    while (start <= n) {
        ++lineNo;
        // A line ends at CR, LF or CRLF; the searches are the library's
        // vectorised ones, the file being read at every start.
        qsizetype end = view.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = n;
        if (const qsizetype cr = view.mid(start, end - start).indexOf(QLatin1Char('\r')); cr >= 0)
            end = start + cr;
        if (parseLine(view.mid(start, end - start), &number, &text, &written) == LineKind::Entry)
            entry(lineNo, number, text, written);
        if (end >= n)
            break;
        if (view[end] == QLatin1Char('\r') && end + 1 < n && view[end + 1] == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
}

} // namespace

QList<LanguageLine> parseLanguageLines(const QString &all, int maxIndex)
{
    QList<LanguageLine> lines;
    forEachEntryLine(all, [&](int lineNo, qlonglong number, const QString &text, const QString &written) {
        lines.append({lineNo, number, text, written, number >= 0 && number < maxIndex});
    });
    return lines;
}

void StringTable::applyLanguageData(const QByteArray &data)
{
    if (entries.size() != Size)
        reset();
    // Straight into the table: no list of lines at every start.
    forEachEntryLine(decodeLanguageFile(data), [this](int, qlonglong number, const QString &text, const QString &) {
        if (number >= 0 && number < maxIndex)
            entries[int(number)] = text;
    });
}

QByteArray englishTemplate()
{
    StringTable table;
    table.reset();
    QString out = QStringLiteral(
        "; English: the built-in texts of the configurator, the template for a new language.\r\n"
        "; Copy it to NAME.lng and translate the texts after \"=\"; keep %1, %s ..., and a\r\n"
        "; text between pilcrows keeps the blanks at its ends. Check the result with\r\n"
        ";     ru40517-cli lang check NAME.lng\r\n");
    QList<BuiltinText> sorted(builtinTexts().begin(), builtinTexts().end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const BuiltinText &a, const BuiltinText &b) { return a.number < b.number; });
    int block = -1;
    for (const BuiltinText &t : sorted) {
        if (t.number < 0 || t.number >= table.maxIndex)
            continue;
        const QString text = QString::fromUtf16(t.text);
        if (t.number / 100 != block) {
            block = t.number / 100;
            out += QStringLiteral("\r\n; %1 - %2\r\n").arg(block * 100).arg(block * 100 + 99);
        }
        const bool guard = text.isEmpty() || isBlank(text.front()) || isBlank(text.back());
        const QString pilcrow = guard ? QString(QChar(0x00B6)) : QString();
        out += QStringLiteral("STR") + QString::number(t.number) + QStringLiteral(" = ") + pilcrow + text + pilcrow
               + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

bool StringTable::readLanguageFile(const QString &path)
{
    // Bounded and regular only: a pipe named like a language file would
    // otherwise hold the start-up forever, a link to a device fill the memory.
    const Result<QByteArray> r = readRegularFile(path);
    if (!r)
        return false;
    applyLanguageData(*r);
    return true;
}

} // namespace ru
