#include "core/xml/xmldoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace ru {

namespace {

// Where markup at `from` ends: just after `close`, or the end of the text.
qsizetype after(QStringView s, qsizetype from, QStringView close)
{
    const qsizetype at = s.indexOf(close, from);
    return at < 0 ? s.size() : at + close.size();
}

// Skips "<!DOCTYPE ...>" from `i`, with its internal subset, whose
// declarations, quoted values, comments and instructions may hold any
// character of markup.
qsizetype afterDoctype(QStringView s, qsizetype i)
{
    bool subset = false;
    for (i += 2; i < s.size(); ++i) {
        const QChar c = s[i];
        if (s.sliced(i).startsWith(u"<!--"))
            i = after(s, i + 4, u"-->") - 1;
        else if (s.sliced(i).startsWith(u"<?"))
            i = after(s, i + 2, u"?>") - 1;
        else if (c == u'"' || c == u'\'')
            i = after(s, i + 1, QStringView(&c, 1)) - 1;
        else if (c == u'[')
            subset = true;
        else if (c == u']')
            subset = false;
        else if (c == u'>' && !subset)
            return i + 1;
    }
    return s.size();
}

struct LimitFault {
    qsizetype at = -1; // -1: within the limits
    bool depth = false;
};

// A lexical pass, linear in the text, that finds the first element nested
// deeper than kMaxXmlDepth or carrying more than kMaxXmlAttributes
// attributes. Exact for well-formed documents.
LimitFault findLimitFault(QStringView s)
{
    int depth = 0;
    for (qsizetype i = 0; i < s.size();) {
        if (s[i] != u'<') {
            ++i;
            continue;
        }
        const QStringView rest = s.sliced(i);
        if (rest.startsWith(u"<!--")) {
            i = after(s, i + 4, u"-->");
        } else if (rest.startsWith(u"<![CDATA[")) {
            i = after(s, i + 9, u"]]>");
        } else if (rest.startsWith(u"<?")) {
            i = after(s, i + 2, u"?>");
        } else if (rest.startsWith(u"<!")) {
            i = afterDoctype(s, i);
        } else if (rest.startsWith(u"</")) {
            --depth;
            i = after(s, i + 2, u">");
        } else {
            // A start tag: outside quoted values, each attribute has one '='.
            const qsizetype tag = i;
            int attributes = 0;
            char16_t quote = 0;
            bool empty = false;
            for (++i; i < s.size(); ++i) {
                const char16_t c = s[i].unicode();
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                } else if (c == u'=') {
                    ++attributes;
                } else if (c == u'>') {
                    empty = s[i - 1] == u'/';
                    ++i;
                    break;
                }
            }
            if (attributes > kMaxXmlAttributes)
                return {tag, false};
            if (depth + 1 > kMaxXmlDepth)
                return {tag, true};
            if (!empty)
                ++depth;
        }
    }
    return {};
}

} // namespace

QString xmlLimitFault(const QByteArray &data, const QString &path)
{
    // Markup is ASCII: every encoding but UTF-16 and UTF-32 can be scanned
    // byte by byte.
    QString wide;
    const std::optional<QStringConverter::Encoding> e = QStringConverter::encodingForData(data, u'<');
    if (e && *e != QStringConverter::Utf8)
        wide = QStringDecoder(*e)(data);
    else
        wide = QString::fromLatin1(data);
    const LimitFault f = findLimitFault(wide);
    if (f.at < 0)
        return {};
    const QStringView before = QStringView(wide).first(f.at);
    const qsizetype line = before.count(u'\n') + 1;
    const qsizetype column = f.at - (before.lastIndexOf(u'\n') + 1) + 1;
    return (f.depth ? QStringLiteral("%1 nests its elements more than %2 deep (line %3, column %4)")
                    : QStringLiteral("%1 has an element with more than %2 attributes (line %3, column %4)"))
        .arg(QDir::toNativeSeparators(path))
        .arg(f.depth ? kMaxXmlDepth : kMaxXmlAttributes)
        .arg(line)
        .arg(column);
}

XmlLoad parseXml(const QByteArray &data, const QString &path)
{
    XmlLoad r;
    r.exists = true;
    // The document builder slows down with the square of the nesting depth,
    // the parser with the square of an element's attributes: a damaged 64 KiB
    // file would hold the program for seconds.
    r.error = xmlLimitFault(data, path);
    if (!r.error.isEmpty())
        return r;
    QString msg;
    int line = 0, column = 0;
    if (!r.doc.setContent(data, &msg, &line, &column)) {
        r.doc = QDomDocument();
        r.error = QStringLiteral("%1 is not well-formed XML: %2 (line %3, column %4)")
                      .arg(QDir::toNativeSeparators(path), msg)
                      .arg(line)
                      .arg(column);
        return r;
    }
    r.ok = true;
    return r;
}

XmlLoad loadXmlFile(const QString &path)
{
    XmlLoad r;
    QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return r;
    if (!info.isFile()) {
        // A pipe or device would block the reader or never end.
        r.exists = true;
        r.error = QStringLiteral("Cannot read %1: it is not a regular file").arg(QDir::toNativeSeparators(path));
        return r;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.exists = true;
        r.error = QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
        return r;
    }
    return parseXml(f.readAll(), path);
}

QDomElement firstNodeRoot(const QDomDocument &doc)
{
    for (QDomNode n = doc.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isProcessingInstruction() && n.toProcessingInstruction().target().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0)
            continue; // the declaration
        if (n.isDocumentType())
            continue;
        if (n.isText() && n.nodeValue().trimmed().isEmpty())
            continue;
        return n.toElement(); // null unless it is an element
    }
    return {};
}

QString childText(const QDomElement &parent, const QString &name, bool *found)
{
    const QDomElement e = parent.isNull() ? QDomElement() : parent.firstChildElement(name);
    if (found)
        *found = !e.isNull();
    return e.isNull() ? QString() : e.text();
}

qsizetype firstNonXmlChar(QStringView s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x20) {
            if (c != 0x9 && c != 0xA && c != 0xD)
                return i;
        } else if (QChar::isHighSurrogate(c)) {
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

// Readers drop text that is Unicode white space alone, not only XML blanks.
static bool isWhiteSpaceOnly(QStringView s)
{
    return s.trimmed().isEmpty();
}

bool isStorableElementText(QStringView s)
{
    return isXmlText(s) && (s.isEmpty() || !isWhiteSpaceOnly(s) || !s.contains(QLatin1Char('\r')));
}

void writeTextElementExact(QXmlStreamWriter &w, const QString &name, const QString &text)
{
    w.writeStartElement(name);
    if (!text.isEmpty() && isWhiteSpaceOnly(text))
        w.writeCDATA(text);
    else
        w.writeCharacters(text);
    w.writeEndElement();
}

QByteArray protectCarriageReturns(QByteArray xml)
{
    return xml.replace('\r', "&#13;");
}

QByteArray toCompactXml(const QDomDocument &doc)
{
    return doc.toByteArray(-1);
}

} // namespace ru
