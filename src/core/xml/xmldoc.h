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

// Serialises without declaration and without indentation.
QByteArray toCompactXml(const QDomDocument &doc);

} // namespace ru
