#pragma once
// Shared reading rules for the program's XML files: the root is the
// document's first node whatever its name (an XML declaration is not a node;
// a comment or processing instruction is, and then no element is found), and
// elements are looked up by name among the root's children, first match wins.
#include <QDomDocument>
#include <QDomElement>
#include <QString>

namespace ru {

struct XmlLoad {
    bool ok = false;
    bool exists = false;
    QDomDocument doc;
    QString error; // names the file, the parser's message, line and column
};

// Reads and parses the file. A missing file gives exists == false, ok == false
// and an empty error.
XmlLoad loadXmlFile(const QString &path);
XmlLoad parseXml(const QByteArray &data, const QString &pathForMessages);

// First top-level node, as an element; null when that node is not an element.
QDomElement firstNodeRoot(const QDomDocument &doc);

// Text of the first child element of `parent` named `name`; nullopt-like:
// `found` tells whether such an element exists.
QString childText(const QDomElement &parent, const QString &name, bool *found = nullptr);

// Whether every character may stand in an XML 1.0 document (as text or
// attribute value, escaped where needed). Control characters other than tab,
// line feed and carriage return, lone surrogates, U+FFFE and U+FFFF may not.
bool isXmlText(QStringView text);
// Index of the first character XML 1.0 cannot hold, or -1.
qsizetype firstNonXmlChar(QStringView text);

// The stream writer leaves carriage returns raw, which a reader turns into
// line feeds; as character references they survive. Our writers emit no
// markup line breaks, so every raw CR in their output belongs to a value.
QByteArray protectCarriageReturns(QByteArray xml);

// Serialises without declaration and without indentation.
QByteArray toCompactXml(const QDomDocument &doc);

} // namespace ru
