#include "core/lang/stringtable.h"

#include "core/io/readfile.h"
#include "core/text/inttext.h"

#include <QStringDecoder>

namespace ru {

void StringTable::reset()
{
    entries.clear();
    entries.reserve(Size);
    for (int i = 0; i < Size; ++i)
        entries.append(QStringLiteral(" "));
    for (const BuiltinText &t : builtinTexts())
        entries[t.number] = QString::fromUtf16(t.text);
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
        *p++ = (b >= 0x80 && b < 0xA0) ? QChar(high[b - 0x80]) : QChar(b);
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

// One line of a language file: number and text, or nothing.
static bool parseLine(QStringView raw, int maxIndex, int *number, QString *text)
{
    const QString line = trimBlanks(raw);
    if (!line.startsWith(QLatin1String("STR")))
        return false;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    // From the fourth character up to, not including, the separator before "=".
    const qsizetype numEnd = eq - 1;
    if (numEnd <= 3)
        return false;
    const QString numText = trimBlanks(QStringView(line).mid(3, numEnd - 3));
    if (numText.isEmpty())
        return false;
    // Plain decimal: an optional sign and digits only.
    bool ok = false;
    qsizetype k = 0;
    if (numText[0] == QLatin1Char('+') || numText[0] == QLatin1Char('-'))
        k = 1;
    if (k >= numText.size())
        return false;
    for (qsizetype i = k; i < numText.size(); ++i)
        if (!numText[i].isDigit() || numText[i].unicode() > 127)
            return false;
    const qlonglong n = numText.toLongLong(&ok);
    if (!ok || n < 0 || n >= maxIndex)
        return false;

    QString t = trimBlanks(QStringView(line).mid(eq + 1));
    const qsizetype comment = t.indexOf(QLatin1String("/#/"));
    if (comment >= 0)
        t = trimBlanks(QStringView(t).left(comment));
    if (t.isEmpty())
        return false;
    const QChar pilcrow(0x00B6);
    if (t.startsWith(pilcrow))
        t.remove(0, 1);
    const qsizetype end = t.indexOf(pilcrow);
    if (end >= 0)
        t.truncate(end);
    *number = int(n);
    *text = t;
    return true;
}

void StringTable::applyLanguageData(const QByteArray &data)
{
    if (entries.size() != Size)
        reset();
    const QString all = decodeLanguageFile(data);
    const QStringView view(all);
    qsizetype start = 0;
    const qsizetype n = view.size();
    while (start <= n) {
        qsizetype end = start;
        while (end < n && view[end] != QLatin1Char('\r') && view[end] != QLatin1Char('\n'))
            ++end;
        int number = -1;
        QString text;
        if (parseLine(view.mid(start, end - start), maxIndex, &number, &text))
            entries[number] = text;
        if (end >= n)
            break;
        if (view[end] == QLatin1Char('\r') && end + 1 < n && view[end + 1] == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
}

bool StringTable::readLanguageFile(const QString &path)
{
    // Bounded and regular only: a pipe named like a language file would
    // otherwise hold the start-up forever, a link to a device fill the memory.
    const ReadResult r = readRegularFile(path);
    if (!r.ok)
        return false;
    applyLanguageData(r.data);
    return true;
}

} // namespace ru
