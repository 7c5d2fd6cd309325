#pragma once
// Shared reading rules for the program's XML files: the root is the
// document's first node whatever its name (an XML declaration is not a node;
// a comment or processing instruction is, and then no element is found), and
// elements are looked up by name among the root's children, first match wins.
#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QXmlStreamWriter>

namespace ru {

struct XmlLoad {
    bool ok = false;
    bool exists = false;
    QDomDocument doc;
    QString error; // names the file, the parser's message, line and column
};

// Deepest element nesting and most attributes of one element a file may
// have; the program's own files nest three deep, with at most four.
inline constexpr int kMaxXmlDepth = 64;
inline constexpr int kMaxXmlAttributes = 64;

// Reads and parses the file. A missing file gives exists == false, ok == false
// and an empty error.
XmlLoad loadXmlFile(const QString &path);
// A file beyond those limits is refused like one that is not well-formed.
XmlLoad parseXml(const QByteArray &data, const QString &pathForMessages);
// The error naming the file and the first element beyond the limits, or
// empty. For readers that do not go through parseXml().
QString xmlLimitFault(const QByteArray &data, const QString &pathForMessages);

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

// Whether a text can be written as element content and read back exactly:
// XML 1.0 characters only, and a text of white space alone (which readers
// drop, so it goes into a CDATA section) must not hold a carriage return.
bool isStorableElementText(QStringView text);
// Writes <name>text</name>, keeping a text of white space alone in CDATA.
void writeTextElementExact(QXmlStreamWriter &w, const QString &name, const QString &text);

// The stream writer leaves carriage returns raw, which a reader turns into
// line feeds; as character references they survive. Our writers emit no
// markup line breaks, so every raw CR in their output belongs to a value.
QByteArray protectCarriageReturns(QByteArray xml);

// Serialises without declaration and without indentation.
QByteArray toCompactXml(const QDomDocument &doc);

} // namespace ru
