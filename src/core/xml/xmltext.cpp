/*
 * Checks text against the characters XML 1.0 allows, and keeps the carriage returns in writer
 * output as character references so that they read back unchanged.
 */
#include "core/xml/xmltext.h"

#include <QChar>

namespace ru {

qsizetype firstNonXmlChar(QStringView s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x20) {
            if (c != 0x9 && c != 0xA && c != 0xD)
                return i;
        } else if (QChar::isHighSurrogate(c)) {
            // A high surrogate must be followed by a low one; the pair is then skipped as one
            // character.
            if (i + 1 >= s.size() || !QChar::isLowSurrogate(s[i + 1].unicode()))
                return i;
            ++i;
        } else if (QChar::isLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            return i;
        }
    }
    return -1;
}

bool isXmlText(QStringView s)
{
    return firstNonXmlChar(s) < 0;
}

void writeTextElementExact(QXmlStreamWriter &w, const QString &name, const QString &text)
{
    w.writeStartElement(name);
    w.writeCharacters(text);
    w.writeEndElement();
}

QByteArray protectCarriageReturns(QByteArray xml)
{
    return xml.replace('\r', "&#13;");
}

} // namespace ru
