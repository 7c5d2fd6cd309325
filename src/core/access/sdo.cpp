#include "core/access/sdo.h"

#include "core/app/appstate.h"
#include "core/text/inttext.h"
#include "core/xml/xmldoc.h" // the character rule of XML 1.0, the size limits

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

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

// Reads the child elements of the list element the reader stands on, whatever
// their names, up to its end tag. Returns the fault, or an empty text.
QString readList(QXmlStreamReader &xml, const QString &name, QList<AccessRow> &rows)
{
    int n = 0;
    while (xml.readNextStartElement()) {
        ++n;
        if (n > kAccessListLines)
            return QStringLiteral("%1 holds more than %2 rows").arg(name).arg(kAccessListLines);
        const QXmlStreamAttributes attributes = xml.attributes();
        QString values[4];
        for (int a = 0; a < 4; ++a) {
            if (!attributes.hasAttribute(kAttr[a]))
                return QStringLiteral("row %1 of %2 has no attribute %3").arg(n).arg(name, kAttr[a]);
            values[a] = attributes.value(kAttr[a]).toString();
        }
        rows.append({values[0], values[1], values[2], values[3]});
        xml.skipCurrentElement();
    }
    return {};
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

// A stream reader rather than a document: a full map reads several times
// faster, and the editor opens on every showing.
SdoLoad readMap(QXmlStreamReader &xml, const QString &path)
{
    SdoLoad r;
    r.exists = true;
    AccessMap map;
    bool seen[2] = {false, false};
    QString fault;
    int depth = 0; // 1: inside the root
    bool rootFound = false;
    while (fault.isEmpty() && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            if (!rootFound)
                fault = QStringLiteral("its first node is not an element");
            break;
        case QXmlStreamReader::Characters:
            if (!rootFound && !xml.isWhitespace())
                fault = QStringLiteral("its first node is not an element");
            break;
        case QXmlStreamReader::StartElement:
            if (!rootFound) {
                rootFound = true;
                depth = 1;
                break;
            }
            if (depth == 1) {
                const int k = xml.name() == kIn ? 0 : xml.name() == kOut ? 1 : -1;
                if (k < 0 || seen[k]) { // only the first of each name counts
                    xml.skipCurrentElement();
                    break;
                }
                seen[k] = true;
                fault = readList(xml, k == 0 ? kIn : kOut, k == 0 ? map.in : map.out);
                break;
            }
            xml.skipCurrentElement();
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (xml.hasError()) {
        r.error = QStringLiteral("%1 is not well-formed XML: %2 (line %3, column %4)")
                      .arg(QDir::toNativeSeparators(path), xml.errorString())
                      .arg(xml.lineNumber())
                      .arg(xml.columnNumber());
        return r;
    }
    if (fault.isEmpty() && !rootFound)
        fault = QStringLiteral("it holds no element");
    for (int k = 0; k < 2 && fault.isEmpty(); ++k)
        if (!seen[k])
            fault = QStringLiteral("the element %1 is missing").arg(k == 0 ? kIn : kOut);
    if (!fault.isEmpty()) {
        r.error = invalidMap(path, fault);
        return r;
    }
    r.map = std::move(map);
    r.ok = true;
    return r;
}

} // namespace

SdoLoad readSdo(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return {};
    if (!info.isFile()) {
        // A pipe or device would block the reader or never end.
        SdoLoad r;
        r.exists = true;
        r.error = QStringLiteral("Cannot read %1: it is not a regular file").arg(QDir::toNativeSeparators(path));
        return r;
    }
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (file.error() != QFile::NoError) {
        SdoLoad r;
        r.exists = true;
        r.error = QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return r;
    }
    return parseSdo(bytes, path);
}

SdoLoad parseSdo(const QByteArray &xml, const QString &pathForMessages)
{
    // The same limits as every other file, so the editor and the image
    // compiler take the same maps.
    if (QString fault = xmlLimitFault(xml, pathForMessages); !fault.isEmpty()) {
        SdoLoad r;
        r.exists = true;
        r.error = std::move(fault);
        return r;
    }
    QXmlStreamReader reader(xml);
    return readMap(reader, pathForMessages);
}

QList<AccessRow> listUpToBlankAddress(const QList<AccessRow> &lines)
{
    qsizetype n = 0;
    while (n < lines.size() && !isBlankText(lines[n].Address))
        ++n;
    return lines.first(n);
}

QString sdoWriteFault(const AccessMap &map)
{
    QString fault = listWriteFault(kIn, map.in);
    if (fault.isEmpty())
        fault = listWriteFault(kOut, map.out);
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
        return {false, QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), fault)};
    return saveFileWhole(path, sdoXml(map));
}

} // namespace ru
