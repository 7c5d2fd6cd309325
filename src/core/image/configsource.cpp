/*
 * Reads ParGen.xml and sdo.xml into ParGenFile and AccessFile. Each file first goes through
 * quickXmlParse with a handler that collects either the depth-1 elements with their text or the
 * rows of the two DeviceNet lists. When the quick parser declines the bytes, whatever the handler
 * gathered is thrown away and parseXml builds a DOM, which is walked from firstNodeRoot to give
 * the same result or the parser's error text. Row values are byte views, so an AccessFile keeps
 * the document bytes and every decoded text it points into inside itself.
 */
#include "core/image/configsource.h"

#include "core/image/quickxml.h"
#include "core/text/inttext.h"
#include "core/xml/xmldoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QVarLengthArray>

namespace ru {

namespace {

// Index l names lists[l]: 0 is DeviceNet_IN, 1 is DeviceNet_OUT.
const QByteArray kListNames[2] = {QByteArrayLiteral("DeviceNet_IN"), QByteArrayLiteral("DeviceNet_OUT")};
// In AccessFile::Attr order, so kAttrNames[k] names value[k], present[k] and number[k] of a row.
const std::array<QByteArray, AccessFile::AttrCount> kAttrNames = {
    QByteArrayLiteral("Address"), QByteArrayLiteral("Add_DeviceNet_Hi"), QByteArrayLiteral("Add_DeviceNet_Lo")};

// Integer text from UTF-8: only ASCII can make a number.
std::optional<qint32> parseIntUtf8(QByteArrayView text)
{
    // Each byte widens to one UTF-16 unit; any byte of 0x80 or above belongs to a multibyte
    // character and gives nullopt before parseIntText is ever called.
    QVarLengthArray<char16_t, 32> wide(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (uchar(text[i]) >= 0x80)
            return std::nullopt;
        wide[i] = char16_t(text[i]);
    }
    return parseIntText(QStringView(wide.data(), wide.size()));
}

// false with an empty error: no such file.
bool readBytes(const QString &path, QByteArray &bytes, QString &error)
{
    // A missing path or a directory returns false and leaves error empty, which the callers hand
    // back as the empty text of a missing file.
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return false;
    // A pipe would block the compile and a device might never end.
    if (!info.isFile()) {
        error = QStringLiteral("Cannot read %1: it is not a regular file").arg(QDir::toNativeSeparators(path));
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    bytes = f.readAll();
    if (f.error() != QFile::NoError) {
        error = QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    return true;
}

// Collects each depth-1 element as a name with an empty text, then appends every text reported at
// depth 1 or deeper to the last one collected, so nested text joins its depth-1 ancestor's text
// the way QDomElement::text() joins descendant text.
class ParGenHandler : public QuickXmlHandler {
public:
    explicit ParGenHandler(ParGenFile &f) : m_f(f) {}
    void startElement(int depth, QByteArrayView name, const Attributes &) override
    {
        if (depth == 1)
            m_f.elements.append({QString::fromLatin1(name), QString()});
    }
    void characters(int depth, QByteArrayView text) override
    {
        // A text may begin with U+FEFF, which fromUtf8() would drop as a
        // byte order mark.
        if (depth >= 1)
            m_f.elements.last().second += QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom)(text);
    }

private:
    ParGenFile &m_f;
};

// At depth 1 m_list points at the first not yet seen list of a matching name, or at nothing; each
// depth-2 element below it becomes one row. A second element of an already seen list name leaves
// m_list null, so its rows are dropped, as firstChildElement() keeps only the first in the DOM
// path.
class AccessHandler : public QuickXmlHandler {
public:
    explicit AccessHandler(AccessFile &f) : m_f(f) {}
    void startElement(int depth, QByteArrayView name, const Attributes &attributes) override
    {
        if (depth == 1) {
            m_list = nullptr;
            for (int l = 0; l < 2; ++l) {
                if (!m_f.lists[l].present && name == QByteArrayView(kListNames[l])) {
                    m_f.lists[l].present = true;
                    m_list = &m_f.lists[l];
                    m_list->rows.reserve(512); // a full table, without regrowing
                }
            }
        } else if (depth == 2 && m_list) {
            AccessFile::Row row;
            for (const Attribute &a : attributes)
                AccessFile::takeAttribute(row, a.name, a.value);
            m_list->rows.push_back(row);
        }
    }
    void characters(int, QByteArrayView) override {}

private:
    AccessFile &m_f;
    AccessFile::List *m_list = nullptr;
};

} // namespace

std::optional<QString> ParGenFile::text(QStringView name) const
{
    for (const auto &[n, t] : elements)
        if (n == name)
            return t;
    return std::nullopt;
}

const std::array<QByteArray, AccessFile::AttrCount> &AccessFile::attrNames()
{
    return kAttrNames;
}

void AccessFile::takeAttribute(Row &row, QByteArrayView name, QByteArrayView value)
{
    // A name matching none of the three leaves the row unchanged.
    for (size_t k = 0; k < AttrCount; ++k) {
        const QByteArray &n = kAttrNames[k];
        // The two byte names differ only in their last letter.
        if (name.size() == n.size() && name.back() == n.back() && std::equal(name.begin(), name.end(), n.begin())) {
            row.value[k] = value;
            row.present[k] = true;
            row.number[k] = parseIntUtf8(value);
            return;
        }
    }
}

QString readParGenFile(const QString &path, ParGenFile &out)
{
    // Reset first, so a missing file leaves exists false and no elements.
    out = ParGenFile();
    out.path = path;
    QByteArray bytes;
    QString error;
    if (!readBytes(path, bytes, error))
        return error;
    return parseParGenFile(bytes, path, out);
}

QString parseParGenFile(const QByteArray &bytes, const QString &path, ParGenFile &out)
{
    out = ParGenFile();
    out.path = path;
    out.exists = true;

    std::vector<QByteArray> decoded;
    ParGenHandler handler(out);
    const QuickXmlResult quick = quickXmlParse(bytes, decoded, handler);
    if (quick.taken) {
        // A comment before the root means the document's first node is not an element, which
        // yields no elements at all.
        if (quick.commentBeforeRoot)
            out.elements.clear();
        return {};
    }
    // The quick parser declined: anything the handler collected before it stopped is discarded and
    // the full parser decides, giving either its error text or the walk below.
    out.elements.clear();
    const XmlLoad x = parseXml(bytes, path);
    if (!x.ok)
        return x.error;
    const QDomElement root = firstNodeRoot(x.doc);
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        out.elements.append({e.tagName(), e.text()});
    return {};
}

QString readAccessFile(const QString &path, AccessFile &out)
{
    out = AccessFile();
    out.path = path;
    QByteArray bytes;
    QString error;
    if (!readBytes(path, bytes, error))
        return error;
    return parseAccessFile(bytes, path, out);
}

QString parseAccessFile(const QByteArray &bytes, const QString &path, AccessFile &out)
{
    out = AccessFile();
    out.path = path;
    out.exists = true;

    // The quick path's row values are views into out.document and out.storage, so both live inside
    // `out` for as long as the rows do.
    out.document = bytes;
    AccessHandler handler(out);
    const QuickXmlResult quick = quickXmlParse(out.document, out.storage, handler);
    if (quick.taken) {
        if (quick.commentBeforeRoot)
            out.lists[0] = out.lists[1] = AccessFile::List();
        return {};
    }
    out.lists[0] = out.lists[1] = AccessFile::List();
    // The DOM path views only storage, so the copied document is dropped.
    out.document.clear();
    out.storage.clear();
    const XmlLoad x = parseXml(bytes, path);
    if (!x.ok)
        return x.error;
    const QDomElement root = firstNodeRoot(x.doc);
    for (int l = 0; l < 2; ++l) {
        // A missing root or list leaves that list not present with no rows.
        const QDomElement list = root.isNull() ? QDomElement() : root.firstChildElement(QString::fromLatin1(kListNames[l]));
        if (list.isNull())
            continue;
        out.lists[l].present = true;
        for (QDomElement e = list.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            AccessFile::Row row;
            for (const QByteArray &name : kAttrNames) {
                const QString n = QString::fromLatin1(name);
                if (e.hasAttribute(n)) {
                    // The attribute text is kept in storage and the row views it there.
                    out.storage.push_back(e.attribute(n).toUtf8());
                    AccessFile::takeAttribute(row, name, out.storage.back());
                }
            }
            out.lists[l].rows.push_back(row);
        }
    }
    return {};
}

} // namespace ru
