#pragma once
// A fast reader for the plain XML the program writes itself. The full
// parser costs about ten times the rest of a compile on a full access map;
// this one takes a strict subset of XML and declines everything else, so
// the caller falls back on the full parser, which also words every error.
//
// Taken: UTF-8 without byte order mark; no XML declaration, DTD, processing
// instruction or CDATA section; ASCII names without colons; the five
// predefined entities; character references in attribute values only;
// no more nesting or attributes than the full reader allows. What
// it accepts reads exactly as the full parser reads it: whitespace-only text
// is dropped (inside the root, Unicode's white space too), line ends and
// attribute whitespace are normalised.
#include <QByteArray>
#include <QByteArrayView>
#include <QVarLengthArray>
#include <vector>

namespace ru {

class QuickXmlHandler {
public:
    // Names and values in UTF-8.
    struct Attribute {
        QByteArrayView name;
        QByteArrayView value;
    };
    using Attributes = QVarLengthArray<Attribute, 8>;

    virtual ~QuickXmlHandler() = default;
    // depth 0 is the root element.
    virtual void startElement(int depth, QByteArrayView name, const Attributes &attributes) = 0;
    // Text directly inside the element at `depth`, references resolved.
    virtual void characters(int depth, QByteArrayView text) = 0;
};

struct QuickXmlResult {
    bool taken = false;             // false: outside the subset or not well-formed
    bool commentBeforeRoot = false; // the first node is not the root element
};

// The views passed to the handler point into `utf8` or into `decoded`; both
// must outlive their use. A declined document may have been partly passed to
// the handler already.
QuickXmlResult quickXmlParse(QByteArrayView utf8, std::vector<QByteArray> &decoded, QuickXmlHandler &handler);

} // namespace ru
