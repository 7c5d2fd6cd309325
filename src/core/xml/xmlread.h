#pragma once
// The one way the program reads its XML files (settings, ParGen.xml,
// sdo.xml). The parser is pugixml; around it this layer bounds the input,
// takes only encodings it can honour exactly, refuses entity declarations
// and deep nesting, and refuses what XML 1.0 forbids where pugixml is
// lenient (an attribute given twice, an undeclared entity, a forbidden
// character, ...). Every refusal names the file, line, column and reason.
//
// What a caller sees once a file is taken: texts and attribute values with
// references resolved, line ends normalised to LF, attribute white space
// normalised as XML 1.0 does for CDATA attributes, a text of white space
// alone kept; all in UTF-8.
#include "core/io/result.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <pugixml.hpp>

namespace ru {

// Deepest element nesting and most attributes of one element a file may
// have; the program's own files nest three deep, with at most four.
inline constexpr int kMaxXmlDepth = 64;
inline constexpr int kMaxXmlAttributes = 64;

// A document taken whole; a refused one is a Fault naming the file, the
// reason, line and column (FaultKind::XmlNotWellFormed, XmlCannotDecode).
class XmlDocument {
public:
    // The document's first node (a declaration, a DOCTYPE and white space
    // are not nodes) when it is an element; null when it is a comment or a
    // processing instruction, so that nothing is found below it.
    pugi::xml_node root() const { return m_root; }

    XmlDocument();
    ~XmlDocument();
    XmlDocument(XmlDocument &&) noexcept;
    XmlDocument &operator=(XmlDocument &&) noexcept;

private:
    friend Result<XmlDocument> parseXml(const QByteArray &, const QString &);
    QByteArray m_buffer; // the parsed values point into it
    std::unique_ptr<pugi::xml_document> m_doc;
    pugi::xml_node m_root;
};

// Through readRegularFile: a missing file is FaultKind::FileMissing; a
// special file, or one larger than kMaxReadBytes, is refused.
Result<XmlDocument> readXmlFile(const QString &path);
Result<XmlDocument> parseXml(const QByteArray &data, const QString &pathForMessages);

// The first child element of that name, or null. (pugixml's child() also
// matches processing instructions by their target.)
pugi::xml_node childElement(pugi::xml_node parent, const char *name);
// A value as stored; a leading U+FEFF is content, not a byte order mark.
QString xmlString(const char *utf8);
// The element's text: every text and CDATA section inside it, nested
// elements' included, in document order.
QString xmlText(pugi::xml_node element);

} // namespace ru
