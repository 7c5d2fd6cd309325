#pragma once
// What the program's XML writers may put into a file so that it reads back
// exactly.
#include <QByteArray>
#include <QStringView>
#include <QXmlStreamWriter>

namespace ru {

// Whether every character may stand in an XML 1.0 document (as text or
// attribute value, escaped where needed). Control characters other than tab,
// line feed and carriage return, lone surrogates, U+FFFE and U+FFFF may not.
bool isXmlText(QStringView text);
// Index of the first character XML 1.0 cannot hold, or -1.
qsizetype firstNonXmlChar(QStringView text);

// Writes <name>text</name> (<name/> when empty), as earlier versions did.
void writeTextElementExact(QXmlStreamWriter &w, const QString &name, const QString &text);

// The stream writer leaves carriage returns raw, which a reader turns into
// line feeds; as character references they survive. Our writers emit no
// markup line breaks, so every raw CR in their output belongs to a value.
QByteArray protectCarriageReturns(QByteArray xml);

} // namespace ru
