#include "core/pargen/pargen.h"

#include "core/app/appstate.h"
#include "core/lang/faulttext.h"
#include "core/xml/xmlread.h"
#include "core/xml/xmltext.h"

#include <QDir>
#include <QXmlStreamWriter>

namespace ru {

namespace {

ParGen valuesFrom(const ParGenFile &file)
{
    ParGen v;
    for (const ParGenParameter &p : parGenParameters()) {
        if (const std::optional<QString> t = file.text(QLatin1String(p.element)))
            p.decode(v, *t);
        // else the default stays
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

std::optional<QString> ParGenFile::text(QAnyStringView name) const
{
    for (const auto &[n, t] : elements)
        if (QAnyStringView::equal(n, name))
            return t;
    return std::nullopt;
}

namespace {

QString takeParGen(const Result<XmlDocument> &x, ParGenFile &out)
{
    out.exists = !x.missing();
    if (!x)
        return out.exists ? builtinFaultText(x.fault()) : QString();
    for (pugi::xml_node e = x->root().first_child(); e; e = e.next_sibling())
        if (e.type() == pugi::node_element)
            out.elements.append({QString::fromUtf8(e.name()), xmlText(e)});
    return {};
}

} // namespace

QString readParGenFile(const QString &path, ParGenFile &out)
{
    out = ParGenFile();
    out.path = path;
    return takeParGen(readXmlFile(path), out);
}

QString parseParGenFile(const QByteArray &bytes, const QString &path, ParGenFile &out)
{
    out = ParGenFile();
    out.path = path;
    return takeParGen(parseXml(bytes, path), out);
}

ParGenLoad parGenLoad(const ParGenFile &file, const QString &error)
{
    ParGenLoad r;
    r.exists = file.exists;
    r.ok = file.exists && error.isEmpty();
    r.error = error;
    if (r.ok)
        r.values = valuesFrom(file);
    return r;
}

ParGenLoad parseParGen(const QByteArray &xml, const QString &pathForMessages)
{
    ParGenFile file;
    const QString error = parseParGenFile(xml, pathForMessages, file);
    return parGenLoad(file, error);
}

ParGenLoad readParGen(const QString &path)
{
    ParGenFile file;
    const QString error = readParGenFile(path, file);
    return parGenLoad(file, error);
}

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
    w.writeComment(QStringLiteral("SW_VERSION = ") + QString::fromUtf16(kOwnVersion));
    return protectCarriageReturns(out);
}

SaveResult writeParGen(const QString &path, const ParGen &v)
{
    const QString bad = parGenWriteFault(v);
    if (!bad.isEmpty())
        return Fault(FaultKind::WriteNotXmlText, path, {bad});
    return saveFileWhole(path, parGenXml(v));
}

} // namespace ru
