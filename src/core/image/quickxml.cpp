/*
 * A fast, strict XML reader for a small subset: UTF-8 without a byte order mark, ASCII names
 * without prefixes, and no declaration, DTD, CDATA or processing instruction. It reports start
 * tags with their depth and attributes, and non-blank text, to a QuickXmlHandler, and returns
 * taken false for anything outside the subset so the caller can give the bytes to the full parser
 * instead. The handler sees views into the input, or into `decoded` when references or line ends
 * had to be rewritten. The white space it drops and the limits it refuses follow what the full
 * parser would give, so either path yields the same data.
 */
#include "core/image/quickxml.h"

#include "core/xml/xmldoc.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace ru {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

bool same(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Well-formed UTF-8 whose every character may stand in a document.
bool allXmlChars(QByteArrayView s)
{
    // Validates UTF-8 by hand so that a document the full parser would reject is never accepted
    // here.
    const uchar *p = reinterpret_cast<const uchar *>(s.data());
    const uchar *const end = p + s.size();
    const auto cont = [&](int n) {
        // There must be n bytes after the lead, each of the form 10xxxxxx.
        if (end - p <= n)
            return false;
        for (int i = 1; i <= n; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        return true;
    };
    while (p < end) {
        if (end - p >= 8) {
            // Eight plain printable ASCII characters at once: no byte has
            // its high bit set or lies below 0x20.
            quint64 x;
            std::memcpy(&x, p, 8);
            constexpr quint64 high = 0x8080808080808080ull, blank = 0x2020202020202020ull;
            // The left term catches bytes of 0x80 and above; the right term sets a byte's high bit
            // when subtracting 0x20 borrows from a byte that lacked that bit, which a byte below
            // 0x20 does. A false hit only sends the eight bytes through the checks below; tab, LF
            // and CR go that way too and pass there.
            if (((x & high) | ((x - blank) & ~x & high)) == 0) {
                p += 8;
                continue;
            }
        }
        const uchar c = *p;
        if (c < 0x80) {
            if (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD)
                return false;
            ++p;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (!cont(1))
                return false;
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (!cont(2) || (c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F) // overlong, surrogate
                || (c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE))                       // U+FFFE, U+FFFF
                return false;
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (!cont(3) || (c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F))
                return false;
            p += 4;
        } else {
            return false;
        }
    }
    return true;
}

void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        // For example U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

class Parser {
public:
    // p walks the input, and m_open holds the names of the open elements, so its size is the depth
    // of the next start tag, 0 for the root.
    Parser(QByteArrayView s, std::vector<QByteArray> &decoded, QuickXmlHandler &h)
        : p(s.data()), end(s.data() + s.size()), m_decoded(decoded), m_h(h)
    {
    }

    QuickXmlResult run();

private:
    bool at(const char *lit) const
    {
        // Tests the literal at p without moving p.
        const char *q = p;
        for (; *lit; ++lit, ++q)
            if (q >= end || *q != *lit)
                return false;
        return true;
    }
    bool skipSpace()
    {
        const char *from = p;
        while (p < end && isSpace(*p))
            ++p;
        return p != from;
    }
    // An ASCII name; false when there is none or it leaves the subset.
    bool name(QByteArrayView &out)
    {
        const char *q = p;
        if (q >= end || !isNameStart(*q))
            return false;
        while (q < end && isNameChar(*q))
            ++q;
        // A colon would start a namespace prefix and a non-ASCII byte could still belong to the
        // name, so both decline rather than cut the name short.
        if (q < end && (*q == ':' || uchar(*q) >= 0x80))
            return false;
        out = QByteArrayView(p, q - p);
        p = q;
        return true;
    }
    bool reference(QByteArray &out, bool allowCharRef);
    bool comment();
    bool startTag();
    bool endTag();
    bool text();

    const char *p;
    const char *const end;
    std::vector<QByteArray> &m_decoded;
    QuickXmlHandler &m_h;
    QVarLengthArray<QByteArrayView, 16> m_open;
    bool m_rootSeen = false;
    bool m_rootDone = false;
    bool m_commentBeforeRoot = false;
};

// At '&': appends what the reference stands for.
bool Parser::reference(QByteArray &out, bool allowCharRef)
{
    // A reference may be at most 12 characters before its ';', longer ones decline.
    ++p;
    const char *semi = p;
    while (semi < end && *semi != ';' && semi - p < 12)
        ++semi;
    if (semi >= end || *semi != ';')
        return false;
    const QByteArrayView ref(p, semi - p);
    p = semi + 1;
    if (ref == "amp")
        out += '&';
    else if (ref == "lt")
        out += '<';
    else if (ref == "gt")
        out += '>';
    else if (ref == "quot")
        out += '"';
    else if (ref == "apos")
        out += '\'';
    else if (allowCharRef && ref.size() >= 2 && ref[0] == '#') {
        // Only a lowercase x marks hex: "&#X41;" reads X as a decimal digit and fails.
        const bool hex = ref[1] == 'x';
        const QByteArrayView digits = ref.sliced(hex ? 2 : 1);
        // Eight digits keep v within 32 bits: at most 0xFFFFFFFF in hex or 99999999 in decimal;
        // isXmlChar then rejects anything out of range.
        if (digits.isEmpty() || digits.size() > 8)
            return false;
        char32_t v = 0;
        for (char c : digits) {
            int n;
            if (c >= '0' && c <= '9')
                n = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                n = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                n = c - 'A' + 10;
            else
                return false;
            v = v * (hex ? 16 : 10) + char32_t(n);
        }
        if (!isXmlChar(v))
            return false;
        appendUtf8(out, v);
    } else {
        return false;
    }
    return true;
}

// At "<!--".
bool Parser::comment()
{
    // Skips "<!--"; the loop then stops at the first "--", which must be followed by '>'.
    p += 4;
    for (; p + 1 < end; ++p) {
        if (*p == '-' && p[1] == '-') {
            if (p + 2 < end && p[2] == '>') {
                p += 3;
                return true;
            }
            return false; // "--" inside a comment
        }
    }
    return false;
}

bool Parser::startTag()
{
    if (m_rootDone)
        return false; // a second top-level element
    ++p;
    QByteArrayView tag;
    if (!name(tag))
        return false;
    QuickXmlHandler::Attributes attrs;
    bool selfClosing = false;
    for (;;) {
        // An attribute name must follow white space, so `<a b="1"c="2">` fails.
        const bool spaced = skipSpace();
        if (p >= end)
            return false;
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/') {
            if (p + 1 >= end || p[1] != '>')
                return false;
            p += 2;
            selfClosing = true;
            break;
        }
        QByteArrayView attrName;
        if (!spaced || !name(attrName))
            return false;
        skipSpace();
        if (p >= end || *p != '=')
            return false;
        ++p;
        skipSpace();
        if (p >= end || (*p != '"' && *p != '\''))
            return false;
        const char quote = *p;
        const char *from = ++p;
        bool plain = true;
        while (p < end && *p != quote) {
            const char c = *p;
            if (c == '<')
                return false;
            // A literal tab, LF or CR is rewritten to a blank by attribute-value normalization, so
            // such a value cannot be passed through as a view.
            if (c == '&' || c == '\t' || c == '\n' || c == '\r')
                plain = false;
            ++p;
        }
        if (p >= end)
            return false;
        QByteArrayView value(from, p - from);
        const char *after = p + 1;
        if (!plain) {
            // References resolved, literal whitespace made blanks, CR LF one blank.
            QByteArray v;
            v.reserve(value.size());
            const char *stop = p;
            p = from;
            while (p < stop) {
                const char c = *p;
                if (c == '&') {
                    // p > stop means the ';' lay past the closing quote, so the reference was
                    // never inside the value.
                    if (!reference(v, true) || p > stop)
                        return false;
                    continue;
                }
                // CR LF becomes one blank, and a lone CR one blank as well; for example "a&amp;b"
                // is stored as "a&b".
                if (c == '\r' && p + 1 < stop && p[1] == '\n')
                    ++p;
                v += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
                ++p;
            }
            m_decoded.push_back(std::move(v));
            // value views the text stored in m_decoded; the handler and the caller read it from
            // there.
            value = m_decoded.back();
        }
        p = after;
        if (attrs.size() >= kMaxXmlAttributes)
            return false; // the full parser refuses it, and says why
        for (const auto &a : attrs)
            if (same(a.name, attrName))
                return false; // redefined
        attrs.append({attrName, value});
    }
    // Depth is taken before the push, so the root reports 0 and its children 1.
    const int depth = int(m_open.size());
    if (depth >= kMaxXmlDepth)
        return false; // the full parser refuses it, and says why
    m_h.startElement(depth, tag, attrs);
    m_rootSeen = true;
    if (selfClosing) {
        if (depth == 0)
            m_rootDone = true;
    } else {
        m_open.append(tag);
    }
    return true;
}

bool Parser::endTag()
{
    p += 2;
    QByteArrayView tag;
    // A close tag must name the innermost open element; a stray close with nothing open fails.
    if (m_open.isEmpty() || !name(tag) || !same(tag, m_open.last()))
        return false;
    skipSpace();
    if (p >= end || *p != '>')
        return false;
    ++p;
    m_open.removeLast();
    // The root has closed, so any later start tag or text outside markup fails.
    if (m_open.isEmpty())
        m_rootDone = true;
    return true;
}

// The run of characters up to the next markup.
bool Parser::text()
{
    const char *from = p;
    // onlySpace tracks only the ASCII bytes, so a run of blanks and non-ASCII bytes still counts
    // as onlySpace with ascii false.
    bool onlySpace = true, plain = true, ascii = true; // onlySpace: no ASCII but blanks
    while (p < end && *p != '<') {
        const char c = *p;
        if (uchar(c) >= 0x80)
            ascii = false;
        else if (!isSpace(c))
            onlySpace = false;
        if (c == '&' || c == '\r')
            plain = false;
        if (c == '>' && p - from >= 2 && p[-1] == ']' && p[-2] == ']')
            return false; // "]]>" in content
        ++p;
    }
    // XML blanks alone are skipped everywhere, also before and after the root.
    if (onlySpace && ascii)
        return true; // not a node for the full parser either
    if (m_open.isEmpty())
        return false; // text outside the root element
    // Inside the root the full parser drops white space in Unicode's sense
    // too (no-break spaces, ...), though to XML that is text.
    if (onlySpace) {
        // QString::trimmed() strips Unicode white space such as U+00A0, so a run of only such
        // characters is dropped as the full parser drops it.
        const QString run = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom)(
            QByteArrayView(from, p - from));
        if (run.trimmed().isEmpty())
            return true;
    }
    // Text lies inside the innermost open element, so text directly in the root reports 0 and text
    // in its children reports 1.
    const int depth = int(m_open.size()) - 1;
    const char *stop = p;
    if (plain) {
        m_h.characters(depth, QByteArrayView(from, stop - from));
        return true;
    }
    QByteArray v;
    v.reserve(stop - from);
    p = from;
    while (p < stop) {
        const char c = *p;
        if (c == '&') {
            // A character reference could stand for whitespace, which the
            // full parser may treat as a node of its own: left to it.
            if (!reference(v, false) || p > stop)
                return false;
            continue;
        }
        // XML line-end handling: CR LF and a lone CR each become one LF.
        if (c == '\r') {
            if (p + 1 < stop && p[1] == '\n')
                ++p;
            v += '\n';
        } else {
            v += c;
        }
        ++p;
    }
    m_decoded.push_back(std::move(v));
    m_h.characters(depth, m_decoded.back());
    return true;
}

QuickXmlResult Parser::run()
{
    // A default result, taken false.
    const QuickXmlResult fail;
    while (p < end) {
        if (*p != '<') {
            if (!text())
                return fail;
            continue;
        }
        if (at("<!--")) {
            // Remembered so the caller can tell that the first node of the document is a comment,
            // not the root.
            if (!m_rootSeen)
                m_commentBeforeRoot = true;
            if (!comment())
                return fail;
        } else if (at("</")) {
            if (!endTag())
                return fail;
        } else if (at("<!") || at("<?")) {
            return fail; // declaration, DTD, CDATA, processing instruction
        } else if (!startTag()) {
            return fail;
        }
    }
    // Empty input or an unclosed element ends without a root that has closed, and fails.
    if (!m_rootDone || !m_open.isEmpty())
        return fail;
    return {true, m_commentBeforeRoot};
}

} // namespace

QuickXmlResult quickXmlParse(QByteArrayView utf8, std::vector<QByteArray> &decoded, QuickXmlHandler &handler)
{
    // A byte order mark and any byte sequence that is not well-formed XML characters decline
    // before parsing starts, leaving those cases to the full parser.
    if (utf8.startsWith("\xEF\xBB\xBF") || !allXmlChars(utf8))
        return {};
    return Parser(utf8, decoded, handler).run();
}

} // namespace ru
