/*
 * Reads ParGen.xml into an ordered list of element name and text pairs, turns that list into
 * ParGen values through the parameter table, and writes values back as XML in table order. Reading
 * runs readXmlFile or parseXml, then takeParGen, then parGenLoad with valuesFrom; a missing file
 * gives exists false and the defaults. Writing checks the texts with parGenWriteFault before any
 * bytes are produced.
 */
#include "core/pargen/pargen.h"

#include "core/version.h"
#include "core/text/inttext.h"
#include "core/xml/xmlread.h"
#include "core/xml/xmltext.h"

#include <QVarLengthArray>
#include <QXmlStreamWriter>

namespace ru {

namespace {

// Each parameter from the first element of its name; a parameter without
// one keeps its default. One pass: the search for an element's parameter
// starts after the one before, so a file in the table's order, as the
// program writes it, costs one comparison an element.
ParGen valuesFrom(const ParGenFile &file)
{
    ParGen v;
    const std::span<const ParGenParameter> parameters = parGenParameters();
    const qsizetype count = qsizetype(parameters.size());
    // taken keeps a repeated element from overwriting the first one; 23 rows fit the 32 inline
    // slots.
    QVarLengthArray<bool, 32> taken(count, false);
    qsizetype next = 0;
    for (const auto &[name, text] : file.elements) {
        for (qsizetype k = 0; k < count; ++k) {
            // Example: after Ser_Baud (index 1), next is 2, so a Ser_Par that follows matches on
            // the first comparison; an unknown name walks all 23 rows and leaves next unchanged.
            const qsizetype i = (next + k) % count;
            if (name != QLatin1String(parameters[i].element))
                continue;
            if (!taken[i]) {
                taken[i] = true;
                parameters[i].decode(v, text);
            }
            // Set for a duplicate too, so the next search resumes after the matched row.
            next = i + 1;
            break;
        }
    }
    return v;
}

} // namespace

QStringList parGenElementNames()
{
    QStringList r;
    for (const ParGenParameter &p : parGenParameters())
        r << QLatin1String(p.element);
    return r;
}

// First match in document order, nullopt when absent, so an element present with an empty text
// stays apart from a missing one.
std::optional<QString> ParGenFile::text(QAnyStringView name) const
{
    for (const auto &[n, t] : elements)
        if (QAnyStringView::equal(n, name))
            return t;
    return std::nullopt;
}

namespace {

Result<ParGenFile> takeParGen(const Result<XmlDocument> &x, const QString &path)
{
    ParGenFile out;
    out.path = path;
    if (x.missing())
        return out;
    if (!x)
        return x.fault();
    out.exists = true;
    // Elements are counted first so the list is allocated once; nodes of other types are skipped
    // in both passes.
    qsizetype count = 0;
    for (pugi::xml_node e = x->root().first_child(); e; e = e.next_sibling())
        count += e.type() == pugi::node_element;
    out.elements.reserve(count);
    for (pugi::xml_node e = x->root().first_child(); e; e = e.next_sibling())
        if (e.type() == pugi::node_element)
            out.elements.append({QString::fromUtf8(e.name()), xmlText(e)});
    return out;
}

} // namespace

Result<ParGenFile> readParGenFile(const QString &path)
{
    return takeParGen(readXmlFile(path), path);
}

Result<ParGenFile> parseParGenFile(const QByteArray &bytes, const QString &path)
{
    return takeParGen(parseXml(bytes, path), path);
}

Result<ParGenLoad> parGenLoad(const Result<ParGenFile> &file)
{
    if (!file)
        return file.fault();
    ParGenLoad r;
    r.exists = file->exists;
    if (r.exists)
        r.values = valuesFrom(*file);
    return r;
}

Result<ParGenLoad> parseParGen(const QByteArray &xml, const QString &pathForMessages)
{
    return parGenLoad(parseParGenFile(xml, pathForMessages));
}

Result<ParGenLoad> readParGen(const QString &path)
{
    return parGenLoad(readParGenFile(path));
}

// Only Text rows are tested, since list positions and flags are written as digits.
QString parGenWriteFault(const ParGen &v)
{
    for (const ParGenParameter &p : parGenParameters()) {
        if (p.kind == ParameterKind::Text && !isXmlText(v.*p.text))
            return QLatin1String(p.element);
    }
    return {};
}

QByteArray parGenXml(const ParGen &v)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartElement(QString::fromUtf16(kParGenRoot));
    for (const ParGenParameter &p : parGenParameters()) {
        const QString name = QLatin1String(p.element);
        if (p.kind == ParameterKind::Text)
            writeTextElementExact(w, name, v.*p.text);
        else
            w.writeTextElement(name, p.encoded(v));
    }
    w.writeEndElement();
    // The version comment comes after the root's end element, outside the root.
    w.writeComment(QStringLiteral("SW_VERSION = ") + QString::fromUtf16(kOwnVersion));
    return protectCarriageReturns(out);
}

Status writeParGen(const QString &path, const ParGen &v)
{
    const QString bad = parGenWriteFault(v);
    if (!bad.isEmpty())
        return Fault(FaultKind::WriteNotXmlText, path, {bad});
    return saveFileWhole(path, parGenXml(v));
}

} // namespace ru
