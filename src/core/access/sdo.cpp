/*
 * Writes the access map as the sdo XML file and reads such a file back. Reading parses the XML
 * into an AccessFile. Each row keeps every attribute's raw UTF-8 value and pre-parses the first
 * kNumbers of them as integers, while the file holds the parsed document through a shared pointer
 * beside those values. whole() checks the file's shape, and map() turns rows into QString texts
 * only when whole() passes. Writing runs sdoWritable first, which checks each list's row count,
 * cell lengths and characters, then the file size; only then does sdoXml build the text for
 * saveFileWhole.
 */
#include "core/access/sdo.h"

#include "core/version.h"
#include "core/text/inttext.h"
#include "core/xml/xmlread.h"
#include "core/xml/xmltext.h"

#include <cstring>

namespace ru {

namespace {

// Escapes a text for a double-quoted attribute value. The characters & < > and " become entity
// references, and every other character is copied as it is.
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

// An empty list becomes a self-closing element. Otherwise each row is written with every
// attribute, in index order, even when its value is empty.
void appendList(QString &out, QLatin1String name, const QList<AccessRow> &rows)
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
        out += u"<row";
        for (int i = 0; i < AccessFile::AttrCount; ++i) {
            out += u' ';
            out += attributeText(i);
            out += u"=\"";
            appendEscaped(out, r.field(i));
            out += u'"';
        }
        out += u"/>";
    }
    out += u"</";
    out += name;
    out += u'>';
}

// The first fault found is returned. A list with too many rows is reported before any cell is
// checked. Cells are checked row by row and attribute by attribute, length before character. A bad
// character is named as four hex digits, so U+0001 is shown as "0001".
Status listWritable(MapList list, const QList<AccessRow> &rows)
{
    const QString name = listElementText(list);
    if (rows.size() > kAccessListLines)
        return Fault(FaultKind::AccessTooManyRows, {},
                     {name, QString::number(rows.size()), QString::number(kAccessListLines)});
    for (qsizetype i = 0; i < rows.size(); ++i) {
        for (int a = 0; a < AccessFile::AttrCount; ++a) {
            const QString &value = rows[i].field(a);
            if (value.size() > kMaxCellChars)
                return Fault(FaultKind::AccessCellTooLong, {},
                             {attributeText(a), QString::number(i + 1), name, QString::number(value.size()),
                              QString::number(kMaxCellChars)});
            const qsizetype at = firstNonXmlChar(value);
            if (at >= 0)
                return Fault(FaultKind::AccessCellCharacter, {},
                             {attributeText(a), QString::number(i + 1), name,
                              QStringLiteral("%1").arg(value.at(at).unicode(), 4, 16, QLatin1Char('0'))});
        }
    }
    return {};
}

// An integer text read straight from its UTF-8: the common short ASCII
// value needs no QString of its own.
std::optional<qint32> numberOf(const char *utf8)
{
    // Most values are plain decimal digits, short enough not to overflow;
    // read as parseIntText() reads them.
    qint32 plain = 0;
    size_t digits = 0;
    // Up to nine digits always fit a qint32, since 999999999 is below 2^31. So "255" gives 255
    // without building a string. Ten digits, a sign, or any other notation falls through to the
    // slower paths.
    for (; digits < 9 && utf8[digits] >= '0' && utf8[digits] <= '9'; ++digits)
        plain = plain * 10 + (utf8[digits] - '0');
    if (digits > 0 && utf8[digits] == '\0')
        return plain;
    char16_t units[32];
    size_t n = 0;
    // Pure ASCII of at most 32 bytes is widened into a stack buffer. Longer text, or any byte of
    // 0x80 and above, goes through a full QString.
    for (; utf8[n]; ++n) {
        if (n == std::size(units) || uchar(utf8[n]) >= 0x80)
            return parseIntText(xmlString(utf8));
        units[n] = uchar(utf8[n]);
    }
    return parseIntText(QStringView(units, qsizetype(n)));
}

Result<AccessFile> takeAccess(Result<XmlDocument> read, const QString &path)
{
    if (!read)
        return read.fault();
    AccessFile out;
    out.path = path;
    out.exists = true;
    XmlDocument &x = *read;
    const pugi::xml_node root = x.root();
    // A document without a root element still reads. whole() reports it later as a fault.
    out.hasRoot = bool(root);
    const auto &names = SdoNames::kAttributes;
    // A list element that is absent leaves `present` false. whole() turns that into a fault after
    // the row checks.
    for (MapList l : kMapLists) {
        const pugi::xml_node list = childElement(root, listElementName(l));
        if (!list)
            continue;
        AccessFile::List &rows = out.list(l);
        rows.present = true;
        // Room for the rows the file holds, not for a full list: a short map
        // then touches no more memory than it uses.
        size_t elements = 0;
        for (pugi::xml_node e = list.first_child(); e; e = e.next_sibling())
            elements += e.type() == pugi::node_element;
        rows.rows.reserve(elements);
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
                // This is a circular search that starts at `next`. When `tried` reaches AttrCount,
                // the name is unknown and the attribute is skipped. With attributes in file order,
                // finding index 0 sets `next` to 1, so the second attribute matches on its first
                // comparison.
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
    // row.raw holds pointers from a.value(). The parsed document is kept alive with the file, so
    // those pointers still have text behind them.
    out.document = std::make_shared<const XmlDocument>(std::move(x));
    return out;
}

} // namespace

QString AccessFile::Row::text(int k) const
{
    // An absent attribute gives a null QString, while a present but empty one gives an empty
    // QString.
    return raw[size_t(k)] ? xmlString(raw[size_t(k)]) : QString();
}

Result<AccessFile> readAccessFile(const QString &path)
{
    return takeAccess(readXmlFile(path), path);
}

Result<AccessFile> parseAccessFile(const QByteArray &bytes, const QString &path)
{
    return takeAccess(parseXml(bytes, path), path);
}

// Checks run in a fixed order: the root first, then each list's row limit and each row's
// attributes, and missing lists last. The limit is tested on reaching index kAccessListLines, so a
// list one row too long faults at that extra row before its attributes are looked at.
Status AccessFile::whole() const
{
    if (!hasRoot)
        return Fault(FaultKind::AccessNoRootElement, path);
    for (MapList l : kMapLists) {
        const QString name = listElementText(l);
        const std::vector<Row> &rows = list(l).rows;
        for (size_t n = 0; n < rows.size(); ++n) {
            if (n == size_t(kAccessListLines))
                return Fault(FaultKind::AccessListTooLong, path, {name, QString::number(kAccessListLines)});
            for (int a = 0; a < AttrCount; ++a)
                if (!rows[n].present(a))
                    return Fault(FaultKind::AccessRowLacksAttribute, path,
                                 {QString::number(n + 1), name, attributeText(a)});
        }
    }
    for (MapList l : kMapLists)
        if (!list(l).present)
            return Fault(FaultKind::AccessListMissing, path, {listElementText(l)});
    return {};
}

Result<AccessMap> AccessFile::map() const
{
    // Rows are converted only after whole() passes, so every attribute that text() reads is
    // present.
    if (Status w = whole(); !w)
        return w.fault();
    AccessMap map;
    for (MapList l : kMapLists) {
        QList<AccessRow> &rows = map[l];
        rows.reserve(qsizetype(list(l).rows.size()));
        for (const Row &row : list(l).rows)
            rows.append({row.text(0), row.text(1), row.text(2), row.text(3)});
    }
    return map;
}

Result<AccessMap> wholeMap(const Result<AccessFile> &file)
{
    return file ? file->map() : Result<AccessMap>(file.fault());
}

// Keeps the rows before the first one with a blank Address. For example, Addresses "1", "" and "3"
// give one row.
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
    // This is an upper bound on the file's size. It allows 256 bytes for the root, the list
    // elements and the version comment, 96 per row for markup, and six per character, since the
    // longest escape, "&quot;", is six bytes.
    qint64 bytes = 256;
    for (MapList l : kMapLists)
        for (const AccessRow &r : map[l])
            bytes += 96 + 6 * (r.Address.size() + r.Add_DeviceNet_Hi.size() + r.Add_DeviceNet_Lo.size() + r.Mnemonic.size());
    return bytes;
}

Fault sizeFault(qint64 bytes)
{
    return Fault(FaultKind::AccessFileTooLarge, {}, {QString::number(bytes), QString::number(kMaxSdoBytes)});
}

} // namespace

Status sdoWritable(const AccessMap &map)
{
    for (MapList l : kMapLists)
        if (Status s = listWritable(l, map[l]); !s)
            return s;
    // The cheap bound spares building the XML in the common case. The real text is measured only
    // when the bound passes the limit.
    if (sdoBytesBound(map) > kMaxSdoBytes) {
        const qint64 bytes = sdoXml(map).size();
        if (bytes > kMaxSdoBytes)
            return sizeFault(bytes);
    }
    return {};
}

QByteArray sdoXml(const AccessMap &map)
{
    QString out;
    out.reserve(64 + (map[MapList::Read].size() + map[MapList::Write].size()) * 96);
    const QLatin1String root(SdoNames::kRootElement);
    out += u'<';
    out += root;
    out += u'>';
    for (MapList l : kMapLists)
        appendList(out, listElementText(l), map[l]);
    out += u"</";
    out += root;
    // The version comment follows the closing root tag, so readers of the root element never see
    // it.
    out += u"><!--SW_VERSION = ";
    out += QStringView(kOwnVersion);
    out += u"-->\n";
    return out.toUtf8();
}

SaveResult writeSdo(const QString &path, const AccessMap &map)
{
    // A map that cannot be stored becomes a WriteFailed fault for `path`, with the cause attached,
    // and nothing is written.
    if (Status s = sdoWritable(map); !s)
        return Fault(FaultKind::WriteFailed, path).because(s.fault());
    const QByteArray xml = sdoXml(map);
    if (xml.size() > kMaxSdoBytes) // cannot be after the check; kept for the writer's own sake
        return Fault(FaultKind::WriteFailed, path).because(sizeFault(xml.size()));
    return saveFileWhole(path, xml);
}

} // namespace ru
