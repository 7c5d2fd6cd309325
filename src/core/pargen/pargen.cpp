#include "core/pargen/pargen.h"

#include "core/app/appstate.h"
#include "core/text/inttext.h"
#include "core/lang/faulttext.h"
#include "core/xml/xmlread.h"
#include "core/xml/xmltext.h"

#include <QDir>
#include <QXmlStreamWriter>

#include <array>

namespace ru {

QStringList hardwareTypeItems() { return {QStringLiteral("ZO40517-R1"), QStringLiteral("ZO40517-R2")}; }
QStringList serialBaudItems()
{
    return {QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("4800"),  QStringLiteral("9600"),
            QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")};
}
QStringList parityItems() { return {QStringLiteral("NONE"), QStringLiteral("EVEN"), QStringLiteral("ODD")}; }
QStringList serialInterfaceItems() { return {QStringLiteral("RS232"), QStringLiteral("RS485 / RS422")}; }
QStringList serialProtocolItems()
{
    return {QStringLiteral("Modbus RTU"), QStringLiteral("Modbus ASCII"), QStringLiteral("JBUS"),
            QStringLiteral("Binary"), QStringLiteral("ASCII")};
}
QStringList deviceNetBaudItems() { return {QStringLiteral("125K"), QStringLiteral("250K"), QStringLiteral("500K")}; }

namespace {

struct Field {
    const char *element;
    int ParGen::*index = nullptr;
    QString ParGen::*text = nullptr;
    bool ParGen::*flag = nullptr;
};

constexpr Field idx(const char *e, int ParGen::*m) { return {e, m, nullptr, nullptr}; }
constexpr Field txt(const char *e, QString ParGen::*m) { return {e, nullptr, m, nullptr}; }

const std::array<Field, 23> &fields()
{
    static const std::array<Field, 23> f = {{
        idx("Device_Type", &ParGen::Device_Type),
        idx("Ser_Baud", &ParGen::Ser_Baud),
        idx("Ser_Par", &ParGen::Ser_Par),
        txt("Ser_ID", &ParGen::Ser_ID),
        idx("Ser_Type", &ParGen::Ser_Type),
        idx("Ser_Prot", &ParGen::Ser_Prot),
        txt("DN_ID", &ParGen::DN_ID),
        idx("DN_Baud", &ParGen::DN_Baud),
        txt("DN_NB_IN", &ParGen::DN_NB_IN),
        txt("DN_NB_OUT", &ParGen::DN_NB_OUT),
        txt("Eth_IP1", &ParGen::Eth_IP1),
        txt("Eth_IP2", &ParGen::Eth_IP2),
        txt("Eth_IP3", &ParGen::Eth_IP3),
        txt("Eth_IP4", &ParGen::Eth_IP4),
        txt("Eth_SUB1", &ParGen::Eth_SUB1),
        txt("Eth_SUB2", &ParGen::Eth_SUB2),
        txt("Eth_SUB3", &ParGen::Eth_SUB3),
        txt("Eth_SUB4", &ParGen::Eth_SUB4),
        txt("Eth_GAT1", &ParGen::Eth_GAT1),
        txt("Eth_GAT2", &ParGen::Eth_GAT2),
        txt("Eth_GAT3", &ParGen::Eth_GAT3),
        txt("Eth_GAT4", &ParGen::Eth_GAT4),
        {"Eth_EN_GAT", nullptr, nullptr, &ParGen::Eth_EN_GAT},
    }};
    return f;
}

ParGen valuesFrom(const ParGenFile &file)
{
    ParGen v;
    for (const Field &f : fields()) {
        const std::optional<QString> t = file.text(QLatin1String(f.element));
        if (!t)
            continue; // the default stays
        if (f.index)
            v.*f.index = intTextOr(*t, v.*f.index);
        else if (f.text)
            v.*f.text = *t;
        else
            v.*f.flag = *t == QLatin1String("1");
    }
    return v;
}

} // namespace

QStringList parGenElementNames()
{
    QStringList r;
    for (const Field &f : fields())
        r << QLatin1String(f.element);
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
    for (const Field &f : fields()) {
        if (!f.text)
            continue;
        const QString &t = v.*f.text;
        if (!isXmlText(t))
            return QLatin1String(f.element);
    }
    return {};
}

QByteArray parGenXml(const ParGen &v)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartElement(QString::fromUtf16(kParGenRoot));
    for (const Field &f : fields()) {
        const QString name = QLatin1String(f.element);
        if (f.index) {
            w.writeTextElement(name, QString::number(v.*f.index));
        } else if (f.flag) {
            w.writeTextElement(name, v.*f.flag ? QStringLiteral("1") : QStringLiteral("0"));
        } else {
            writeTextElementExact(w, name, v.*f.text);
        }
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
