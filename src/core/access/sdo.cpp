#include "core/access/sdo.h"

#include "core/app/appstate.h"
#include "core/text/inttext.h"
#include "core/lang/faulttext.h"
#include "core/xml/xmlread.h"
#include "core/xml/xmltext.h"

#include <QDir>

#include <cstring>

namespace ru {

namespace {

const QString kRoot = QStringLiteral("Serial_to_DeviceNet");
const QString kIn = QStringLiteral("DeviceNet_IN");
const QString kOut = QStringLiteral("DeviceNet_OUT");
const QString kRow = QStringLiteral("row");
const QString kAttr[4] = {QStringLiteral("Address"), QStringLiteral("Add_DeviceNet_Hi"),
                          QStringLiteral("Add_DeviceNet_Lo"), QStringLiteral("Mnemonic")};

QString invalidMap(const QString &path, const QString &fault)
{
    return QStringLiteral("%1 is not a valid access map: %2").arg(QDir::toNativeSeparators(path), fault);
}

void appendEscaped(QString &out, const QString &text)
{
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        // As references, tabs and line breaks are kept; raw, a reader would
        // turn them into spaces.
        case u'\t': out += u"&#9;"; break;
        case u'\n': out += u"&#10;"; break;
        case u'\r': out += u"&#13;"; break;
        default: out += c;
        }
    }
}

void appendList(QString &out, const QString &name, const QList<AccessRow> &rows)
{
    if (rows.isEmpty()) {
        out += u'<';
        out += name;
        out += u"/>";
        return;
    }
    out += u'<';
    out += name;
    out += u'>';
    for (const AccessRow &r : rows) {
        const QString *values[4] = {&r.Address, &r.Add_DeviceNet_Hi, &r.Add_DeviceNet_Lo, &r.Mnemonic};
        out += u"<row";
        for (int i = 0; i < 4; ++i) {
            out += u' ';
            out += kAttr[i];
            out += u"=\"";
            appendEscaped(out, *values[i]);
            out += u'"';
        }
        out += u"/>";
    }
    out += u"</";
    out += name;
    out += u'>';
}

QString listWriteFault(const QString &name, const QList<AccessRow> &rows)
{
    if (rows.size() > kAccessListLines)
        return QStringLiteral("%1 has %2 rows; at most %3 fit").arg(name).arg(rows.size()).arg(kAccessListLines);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const AccessRow &r = rows[i];
        const QString *values[4] = {&r.Address, &r.Add_DeviceNet_Hi, &r.Add_DeviceNet_Lo, &r.Mnemonic};
        for (int a = 0; a < 4; ++a) {
            if (values[a]->size() > kMaxCellChars)
                return QStringLiteral("%1 of row %2 of %3 holds %4 characters; a cell holds at most %5")
                    .arg(kAttr[a])
                    .arg(i + 1)
                    .arg(name)
                    .arg(values[a]->size())
                    .arg(kMaxCellChars);
            const qsizetype at = firstNonXmlChar(*values[a]);
            if (at >= 0)
                return QStringLiteral("%1 of row %2 of %3 holds the character U+%4, which the file cannot hold")
                    .arg(kAttr[a])
                    .arg(i + 1)
                    .arg(name)
                    .arg(values[a]->at(at).unicode(), 4, 16, QLatin1Char('0'));
        }
    }
    return {};
}

const char *const kListNames[2] = {"DeviceNet_IN", "DeviceNet_OUT"};

// An integer text read straight from its UTF-8: the common short ASCII
// value needs no QString of its own.
std::optional<qint32> numberOf(const char *utf8)
{
    // Most values are plain decimal digits, short enough not to overflow;
    // read as parseIntText() reads them.
    qint32 plain = 0;
    size_t digits = 0;
    for (; digits < 9 && utf8[digits] >= '0' && utf8[digits] <= '9'; ++digits)
        plain = plain * 10 + (utf8[digits] - '0');
    if (digits > 0 && utf8[digits] == '\0')
        return plain;
    char16_t units[32];
    size_t n = 0;
    for (; utf8[n]; ++n) {
        if (n == std::size(units) || uchar(utf8[n]) >= 0x80)
            return parseIntText(xmlString(utf8));
        units[n] = uchar(utf8[n]);
    }
    return parseIntText(QStringView(units, qsizetype(n)));
}

QString takeAccess(Result<XmlDocument> read, AccessFile &out)
{
    out.exists = !read.missing();
    if (!read)
        return out.exists ? builtinFaultText(read.fault()) : QString();
    XmlDocument &x = *read;
    const pugi::xml_node root = x.root();
    out.hasRoot = bool(root);
    const auto &names = AccessFile::attrNames();
    for (int l = 0; l < 2; ++l) {
        const pugi::xml_node list = childElement(root, kListNames[l]);
        if (!list)
            continue;
        AccessFile::List &rows = out.lists[l];
        rows.present = true;
        rows.rows.reserve(kAccessListLines);
        for (pugi::xml_node e = list.first_child(); e; e = e.next_sibling()) {
            if (e.type() != pugi::node_element)
                continue;
            AccessFile::Row &row = rows.rows.emplace_back();
            // One pass over the row's attributes (each name occurs once);
            // the name after the last one found is tried first, as files
            // keep them in order.
            size_t next = 0;
            for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
                const char *name = a.name();
                size_t k = next, tried = 0;
                while (tried < AccessFile::AttrCount && std::strcmp(name, names[k]) != 0) {
                    k = (k + 1) % AccessFile::AttrCount;
                    ++tried;
                }
                if (tried == AccessFile::AttrCount)
                    continue;
                next = (k + 1) % AccessFile::AttrCount;
                row.raw[k] = a.value();
                if (k < AccessFile::kNumbers)
                    row.number[k] = numberOf(row.raw[k]);
            }
        }
    }
    out.document = std::make_shared<const XmlDocument>(std::move(x));
    return {};
}

} // namespace

QString AccessFile::Row::text(int k) const
{
    return raw[size_t(k)] ? xmlString(raw[size_t(k)]) : QString();
}

const std::array<const char *, AccessFile::AttrCount> &AccessFile::attrNames()
{
    static const std::array<const char *, AttrCount> names = {"Address", "Add_DeviceNet_Hi", "Add_DeviceNet_Lo",
                                                              "Mnemonic"};
    return names;
}

QString readAccessFile(const QString &path, AccessFile &out)
{
    out = AccessFile();
    out.path = path;
    return takeAccess(readXmlFile(path), out);
}

QString parseAccessFile(const QByteArray &bytes, const QString &path, AccessFile &out)
{
    out = AccessFile();
    out.path = path;
    return takeAccess(parseXml(bytes, path), out);
}

QString accessFileFault(const AccessFile &file, const QString &error)
{
    if (!file.exists || !error.isEmpty())
        return error;
    const auto refuse = [&](const QString &fault) { return invalidMap(file.path, fault); };
    if (!file.hasRoot)
        return refuse(QStringLiteral("its first node is not an element"));
    for (int l = 0; l < 2; ++l) {
        const QString name = QLatin1String(kListNames[l]);
        const std::vector<AccessFile::Row> &rows = file.lists[l].rows;
        for (size_t n = 0; n < rows.size(); ++n) {
            if (n == size_t(kAccessListLines))
                return refuse(QStringLiteral("%1 holds more than %2 rows").arg(name).arg(kAccessListLines));
            for (int a = 0; a < AccessFile::AttrCount; ++a)
                if (!rows[n].present(a))
                    return refuse(
                        QStringLiteral("row %1 of %2 has no attribute %3").arg(n + 1).arg(name, kAttr[a]));
        }
    }
    for (int l = 0; l < 2; ++l)
        if (!file.lists[l].present)
            return refuse(QStringLiteral("the element %1 is missing").arg(QLatin1String(kListNames[l])));
    return {};
}

SdoLoad sdoLoad(const AccessFile &file, const QString &error)
{
    // A map is taken whole or not at all, so no caller can store part of it.
    SdoLoad r;
    r.exists = file.exists;
    r.error = accessFileFault(file, error);
    if (!file.exists || !r.error.isEmpty())
        return r;
    for (int l = 0; l < 2; ++l) {
        QList<AccessRow> &rows = l == 0 ? r.map.in : r.map.out;
        rows.reserve(qsizetype(file.lists[l].rows.size()));
        for (const AccessFile::Row &row : file.lists[l].rows)
            rows.append({row.text(0), row.text(1), row.text(2), row.text(3)});
    }
    r.ok = true;
    return r;
}

SdoLoad readSdo(const QString &path)
{
    AccessFile file;
    const QString error = readAccessFile(path, file);
    return sdoLoad(file, error);
}

SdoLoad parseSdo(const QByteArray &xml, const QString &pathForMessages)
{
    AccessFile file;
    const QString error = parseAccessFile(xml, pathForMessages, file);
    return sdoLoad(file, error);
}

QList<AccessRow> listUpToBlankAddress(const QList<AccessRow> &lines)
{
    qsizetype n = 0;
    while (n < lines.size() && !isBlankText(lines[n].Address))
        ++n;
    return lines.first(n);
}

namespace {

// Bytes of the file at most: each character escaped takes at most six.
qint64 sdoBytesBound(const AccessMap &map)
{
    qint64 bytes = 256;
    for (const QList<AccessRow> *rows : {&map.in, &map.out})
        for (const AccessRow &r : *rows)
            bytes += 96 + 6 * (r.Address.size() + r.Add_DeviceNet_Hi.size() + r.Add_DeviceNet_Lo.size() + r.Mnemonic.size());
    return bytes;
}

QString sizeFault(qint64 bytes)
{
    return QStringLiteral("the file would be %1 bytes long; it may be at most %2 bytes").arg(bytes).arg(kMaxSdoBytes);
}

} // namespace

QString sdoWriteFault(const AccessMap &map)
{
    QString fault = listWriteFault(kIn, map.in);
    if (fault.isEmpty())
        fault = listWriteFault(kOut, map.out);
    if (fault.isEmpty() && sdoBytesBound(map) > kMaxSdoBytes) {
        const qint64 bytes = sdoXml(map).size();
        if (bytes > kMaxSdoBytes)
            fault = sizeFault(bytes);
    }
    return fault;
}

QByteArray sdoXml(const AccessMap &map)
{
    QString out;
    out.reserve(64 + (map.in.size() + map.out.size()) * 96);
    out += u'<';
    out += kRoot;
    out += u'>';
    appendList(out, kIn, map.in);
    appendList(out, kOut, map.out);
    out += u"</";
    out += kRoot;
    out += u"><!--SW_VERSION = ";
    out += QStringView(kOwnVersion);
    out += u"-->\n";
    return out.toUtf8();
}

SaveResult writeSdo(const QString &path, const AccessMap &map)
{
    const QString fault = sdoWriteFault(map);
    if (!fault.isEmpty())
        return Fault(FaultKind::WriteFailed, path, {fault});
    const QByteArray xml = sdoXml(map);
    if (xml.size() > kMaxSdoBytes) // cannot be after the check; kept for the writer's own sake
        return Fault(FaultKind::WriteFailed, path, {sizeFault(xml.size())});
    return saveFileWhole(path, xml);
}

} // namespace ru
