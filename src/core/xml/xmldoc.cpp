#include "xml/xmldoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ru {

XmlLoad parseXml(const QByteArray &data, const QString &path)
{
    XmlLoad r;
    r.exists = true;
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

QByteArray protectCarriageReturns(QByteArray xml)
{
    return xml.replace('\r', "&#13;");
}

QByteArray toCompactXml(const QDomDocument &doc)
{
    return doc.toByteArray(-1);
}

} // namespace ru
