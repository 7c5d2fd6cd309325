#include "core/lang/localeformat.h"

#include "core/lang/stringtable.h"
#include "core/lang/texts.h"

namespace ru {

QLocale languageLocale(const StringTable &lang)
{
    return QLocale(lang.text(Text::LocaleName).trimmed());
}

QString shownDateTime(const StringTable &lang, const QDateTime &t)
{
    const QLocale locale = languageLocale(lang);
    // The short date of most locales has a two-digit year, which reads
    // ambiguously on a sheet kept for years.
    QString date = locale.dateFormat(QLocale::ShortFormat);
    if (!date.contains(QLatin1String("yyyy")))
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return locale.toString(t, date + u' ' + locale.timeFormat(QLocale::ShortFormat));
}

QString shownDecimal(const StringTable &lang, double value, int decimals)
{
    QLocale locale = languageLocale(lang);
    // Times of a few thousand milliseconds read as one number.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

QString shownSeconds(const StringTable &lang, qint64 ms)
{
    return languageLocale(lang).toString(double(ms) / 1000.0, 'f', 1);
}

} // namespace ru
