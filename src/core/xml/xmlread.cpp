/*
 * Turns raw bytes into a checked XML document in three steps. decode() settles the encoding from a
 * byte order mark or the XML declaration, and yields UTF-8 with LF line ends, refusing any
 * character XML 1.0 forbids. pugixml then parses that buffer in place with its own escape and
 * line-end handling left off. Checker walks the tree for rules the parser lets pass and resolves
 * references inside the same buffer. A fault is kept as a byte offset and turned into a line and
 * column by decoding the input again; XmlDocument keeps both the buffer and the tree whose names
 * and values point into it.
 */
#include "core/xml/xmlread.h"

#include "core/io/readfile.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace ru {

namespace {

// Where a fault lies: a byte offset into the UTF-8 text as parsed (after
// conversion and line-end normalisation), and why: one of the Xml... kinds
// of the reasons, the value it names as its path.
struct Flaw {
    // -1 means no flaw, so the operator lets a call be tested as in `if (Flaw f = check(...))`.
    qsizetype at = -1;
    Fault reason;
    explicit operator bool() const { return at >= 0; }
};

// A refusal of the input before any text could be taken from it.
struct Refusal {
    // Line and column give where the normalised output stood when the input was refused;
    // `encoding` routes the refusal to XmlCannotDecode instead of XmlNotWellFormed in parseXml().
    Fault reason;
    qsizetype line = 1, column = 1;
    bool encoding = false; // an encoding the reader cannot honour exactly
};

// The XML 1.0 Char rule: tab, LF and CR below 0x20, then everything up to U+10FFFF except
// surrogates, U+FFFE and U+FFFF. For example, 0xFFFE fails the middle range and is refused.
bool isXmlChar(char32_t c)
{
    if (c < 0x20)
        return c == 0x9 || c == 0xA || c == 0xD;
    return (c < 0xD800) || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Only the four XML blanks count, not other Unicode or control spaces.
bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Encodes one code point in 1 to 4 bytes and returns the count; `out` needs room for four.
// Example: U+20AC takes the three-byte branch and gives E2 82 AC. No range check is made here;
// callers pass values already accepted.
int writeUtf8(char *out, char32_t c)
{
    char b[4];
    int n = 0;
    if (c < 0x80) {
        b[n++] = char(c);
    } else if (c < 0x800) {
        b[n++] = char(0xC0 | (c >> 6));
        b[n++] = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        b[n++] = char(0xE0 | (c >> 12));
        b[n++] = char(0x80 | ((c >> 6) & 0x3F));
        b[n++] = char(0x80 | (c & 0x3F));
    } else {
        b[n++] = char(0xF0 | (c >> 18));
        b[n++] = char(0x80 | ((c >> 12) & 0x3F));
        b[n++] = char(0x80 | ((c >> 6) & 0x3F));
        b[n++] = char(0x80 | (c & 0x3F));
    }
    std::memcpy(out, b, size_t(n));
    return n;
}

// Line and column (in characters, from 1) of a byte offset.
std::pair<qsizetype, qsizetype> lineColumn(QByteArrayView text, qsizetype at)
{
    // Offsets past either end are clamped, so an offset at the very end still gets a position. The
    // column counts only bytes that are not continuation bytes (10xxxxxx), so each character
    // counts once: in "é" (C3 A9) followed by "x", the "x" at byte 2 is column 2.
    at = std::clamp<qsizetype>(at, 0, text.size());
    qsizetype line = 1, lineStart = 0;
    for (qsizetype i = 0; i < at; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    qsizetype column = 1;
    for (qsizetype i = lineStart; i < at; ++i)
        column += (uchar(text[i]) & 0xC0) != 0x80;
    return {line, column};
}

// ---- encodings ------------------------------------------------------------

// The characters windows-1252 gives bytes 0x80..0x9F; 0 where it gives none.
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Appends `c` as the parser sees it: line ends (CR LF, CR) become LF, as
// XML does before parsing; a character XML 1.0 forbids is refused.
struct Normaliser {
    // `out` is the normalised UTF-8 text. `afterCr` records that the last character put was CR, so
    // that a following LF can be swallowed.
    QByteArray out;
    bool afterCr = false;
    // A CR is written as LF, and an LF right after it is then dropped, so "a\r\nb" and "a\rb" both
    // become "a\nb". A forbidden character appends nothing and returns false.
    bool put(char32_t c)
    {
        if (!isXmlChar(c))
            return false;
        if (c == '\n' && afterCr) {
            afterCr = false;
            return true;
        }
        afterCr = c == '\r';
        char b[4];
        out.append(b, writeUtf8(b, afterCr ? U'\n' : c));
        return true;
    }
    // The position is the end of the text produced so far, which is just where the refused
    // character would have gone.
    Refusal refuse(Fault why) const
    {
        const auto [line, column] = lineColumn(out, out.size());
        return {std::move(why), line, column};
    }
};

// The code point in upper-case hex, padded to at least four digits; 0x1 gives "0001".
Fault forbidden(char32_t c)
{
    return Fault(FaultKind::XmlCharacterNotAllowed, QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'));
}

QString hexByte(uchar b)
{
    return QString::number(b, 16).rightJustified(2, u'0');
}

// Validates the UTF-8 sequences and feeds each character through the Normaliser; it stops at the
// first refusal.
std::optional<Refusal> fromUtf8(QByteArrayView in, Normaliser &n)
{
    const auto *s = reinterpret_cast<const uchar *>(in.data());
    const qsizetype size = in.size();
    n.out.reserve(size);
    for (qsizetype i = 0; i < size;) {
        const uchar b = s[i];
        if (b < 0x80) {
            // Plain ASCII in runs: the common case.
            if (b >= 0x20 && b != '\r' && !n.afterCr) {
                qsizetype j = i + 1;
                // Eight bytes at a time while all lie in 0x20..0x7F: no
                // byte borrows in the subtraction and no top bit is set.
                for (quint64 w; j + 8 <= size; j += 8) {
                    std::memcpy(&w, s + j, 8);
                    // When a byte is in 0x20..0x7F, subtracting 0x20 leaves it below 0x80; a lower
                    // byte borrows, which sets top bits, and a byte of 0x80 or more shows through
                    // `| w`. Any stop here only ends the word step, and the byte loop below
                    // finishes the run exactly.
                    if (((w - 0x2020202020202020ULL) | w) & 0x8080808080808080ULL)
                        break;
                }
                // Takes the last bytes of the run, fewer than eight or from where the word test
                // stopped.
                while (j < size && s[j] >= 0x20 && s[j] < 0x80)
                    ++j;
                n.out.append(in.data() + i, j - i);
                i = j;
                continue;
            }
            if (!n.put(b))
                return n.refuse(forbidden(b));
            ++i;
            continue;
        }
        // The lead byte gives the sequence length, its payload bits and the smallest code point
        // that length may encode. For example, C0 80 decodes to 0, which is below 0x80, so the
        // overlong form is refused at the range check.
        int len = 0;
        char32_t c = 0, min = 0;
        if ((b & 0xE0) == 0xC0) {
            len = 2, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, c = b & 0x07, min = 0x10000;
        } else {
            // A stray continuation byte, or a lead byte from F8 to FF.
            return n.refuse(Fault(FaultKind::XmlByteNotUtf8, hexByte(b)));
        }
        // The sequence would run past the end of the data.
        if (i + len > size)
            return n.refuse(Fault(FaultKind::XmlEndsInUtf8Character, {}));
        for (int k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return n.refuse(Fault(FaultKind::XmlByteNotUtf8, hexByte(b)));
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        // Refuses overlong forms, values above U+10FFFF and surrogates encoded as UTF-8.
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
            return n.refuse(Fault(FaultKind::XmlBytesNotUtf8, {}));
        if (!n.put(c))
            return n.refuse(forbidden(c));
        i += len;
    }
    return std::nullopt;
}

// `in` begins after the byte order mark. An odd size is refused before anything is decoded, so the
// position reported is 1, 1.
std::optional<Refusal> fromUtf16(QByteArrayView in, bool bigEndian, Normaliser &n)
{
    const auto *s = reinterpret_cast<const uchar *>(in.data());
    const auto unit = [&](qsizetype i) -> char32_t {
        return bigEndian ? char32_t(s[i] << 8 | s[i + 1]) : char32_t(s[i + 1] << 8 | s[i]);
    };
    if (in.size() % 2)
        return n.refuse(Fault(FaultKind::XmlEndsInUtf16Character, {}));
    n.out.reserve(in.size() / 2);
    for (qsizetype i = 0; i < in.size(); i += 2) {
        char32_t c = unit(i);
        // A high surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600. A lone surrogate is left as it is, put() rejects it, and it is
        // reported as XmlLoneSurrogate.
        if (c >= 0xD800 && c < 0xDC00 && i + 2 < in.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        }
        if (!n.put(c))
            return n.refuse(c >= 0xD800 && c < 0xE000 ? Fault(FaultKind::XmlLoneSurrogate, {}) : forbidden(c));
    }
    return std::nullopt;
}

// In ISO-8859-1 each byte is its own code point. In windows-1252, bytes 0x80..0x9F are looked up
// in the table, and a byte the table maps to 0 is refused.
std::optional<Refusal> fromSingleByte(QByteArrayView in, bool windows1252, Normaliser &n)
{
    n.out.reserve(in.size() + in.size() / 8);
    for (const char ch : in) {
        const uchar b = uchar(ch);
        char32_t c = b;
        if (windows1252 && b >= 0x80 && b < 0xA0) {
            c = kWindows1252[b - 0x80];
            if (!c)
                return n.refuse(Fault(FaultKind::XmlByteNotWindows1252, hexByte(b)));
        }
        if (!n.put(c))
            return n.refuse(forbidden(c));
    }
    return std::nullopt;
}

// The XML declaration at the very start of `s` (ASCII in every encoding
// taken), or none. Its encoding name goes to `encoding`.
std::optional<Refusal> readDeclaration(QByteArrayView s, bool &present, QByteArray &encoding)
{
    // A declaration is only "<?xml" followed by a blank, so "<?xml-stylesheet" leaves `present`
    // false and the text goes on without one.
    present = false;
    if (!s.startsWith("<?xml") || s.size() < 6 || !isXmlSpace(s[5]))
        return std::nullopt;
    present = true;
    qsizetype i = 5;
    const auto bad = [&](FaultKind why) -> Refusal {
        return {Fault(why, {}), 1, i + 1};
    };
    const auto skipSpace = [&] {
        while (i < s.size() && isXmlSpace(s[i]))
            ++i;
    };
    // version, then optionally encoding, then optionally standalone.
    const QByteArrayView names[] = {"version", "encoding", "standalone"};
    // `next` is the lowest name still allowed, which keeps the order version, encoding, standalone
    // with each at most once. "<?xml encoding='x'?>" finds k = 1 while next is 0 and is refused;
    // "<?xml ?>" ends with next still 0 and gives XmlDeclarationNoVersion.
    int next = 0;
    for (;;) {
        const qsizetype spaceFrom = i;
        skipSpace();
        if (s.sliced(i).startsWith("?>"))
            break;
        // Each pseudo-attribute must follow at least one blank, and data that ends before "?>" is
        // malformed.
        if (i == spaceFrom || i >= s.size())
            return bad(FaultKind::XmlDeclarationMalformed);
        const qsizetype nameFrom = i;
        // Names are taken as lower-case letters only; any other spelling matches none of the
        // three.
        while (i < s.size() && s[i] >= 'a' && s[i] <= 'z')
            ++i;
        const QByteArrayView name = s.sliced(nameFrom, i - nameFrom);
        int k = 0;
        while (k < 3 && name != names[k])
            ++k;
        if (k == 3 || k < next || (next == 0 && k != 0)) {
            i = nameFrom;
            return bad(FaultKind::XmlDeclarationMalformed);
        }
        next = k + 1;
        skipSpace();
        if (i >= s.size() || s[i] != '=')
            return bad(FaultKind::XmlDeclarationMalformed);
        ++i;
        skipSpace();
        if (i >= s.size() || (s[i] != '"' && s[i] != '\''))
            return bad(FaultKind::XmlDeclarationMalformed);
        const char quote = s[i++];
        const qsizetype valueFrom = i;
        // A value ends at its own quote; a '<' or '>' before it, or the end of the data, makes the
        // declaration malformed.
        while (i < s.size() && s[i] != quote && s[i] != '<' && s[i] != '>')
            ++i;
        if (i >= s.size() || s[i] != quote)
            return bad(FaultKind::XmlDeclarationMalformed);
        const QByteArrayView value = s.sliced(valueFrom, i - valueFrom);
        ++i;
        if (k == 0) {
            // The version must be "1." followed by one or more digits: "1.0" and "1.10" pass,
            // while "1." and "2.0" fail.
            bool digits = value.size() > 2 && value.startsWith("1.");
            for (qsizetype d = 2; digits && d < value.size(); ++d)
                digits = value[d] >= '0' && value[d] <= '9';
            if (!digits)
                return bad(FaultKind::XmlDeclarationVersion);
        } else if (k == 1) {
            encoding = value.toByteArray();
            if (encoding.isEmpty())
                return bad(FaultKind::XmlDeclarationNoEncoding);
        } else if (value != "yes" && value != "no") {
            return bad(FaultKind::XmlDeclarationMalformed);
        }
    }
    if (next == 0)
        return bad(FaultKind::XmlDeclarationNoVersion);
    return std::nullopt;
}

// Encoding names are compared without regard to case.
bool sameName(const QByteArray &a, const char *b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The document as UTF-8 with LF line ends, every character one XML allows.
std::optional<Refusal> decode(const QByteArray &bytes, QByteArray &utf8)
{
    // UTF-16 is decoded first and its declaration read from the decoded text. For every other
    // encoding the declaration is read from the raw bytes, because it is ASCII in each encoding
    // taken.
    Normaliser n;
    QByteArrayView body(bytes);
    enum class Bom { None,
                     Utf8,
                     Utf16Le,
                     Utf16Be } bom
        = Bom::None;
    // A UTF-8 byte order mark is dropped here; a UTF-16 mark stays in `body` until it is sliced
    // off when decoding.
    if (body.startsWith("\xEF\xBB\xBF")) {
        bom = Bom::Utf8;
        body = body.sliced(3);
    } else if (body.startsWith("\xFF\xFE")) {
        bom = Bom::Utf16Le;
    } else if (body.startsWith("\xFE\xFF")) {
        bom = Bom::Utf16Be;
    } else if (body.startsWith(QByteArrayView("<\0", 2)) || body.startsWith(QByteArrayView("\0<", 2))) {
        return Refusal{Fault(FaultKind::XmlUtf16WithoutBom, {}), 1, 1, true};
    }

    bool declared = false;
    QByteArray encoding;
    if (bom == Bom::Utf16Le || bom == Bom::Utf16Be) {
        if (auto r = fromUtf16(body.sliced(2), bom == Bom::Utf16Be, n))
            return r;
        if (auto r = readDeclaration(n.out, declared, encoding))
            return r;
        // A declared encoding must be plain UTF-16 or name the byte order the mark shows.
        if (!encoding.isEmpty() && !sameName(encoding, "UTF-16")
            && !sameName(encoding, bom == Bom::Utf16Le ? "UTF-16LE" : "UTF-16BE"))
            return Refusal{Fault(FaultKind::XmlDeclaredButUtf16, QString::fromLatin1(encoding)), 1, 1, true};
        utf8 = std::move(n.out);
        return std::nullopt;
    }

    if (auto r = readDeclaration(body, declared, encoding))
        return r;
    std::optional<Refusal> r;
    // With no declaration, or a declaration without an encoding, the text is taken as UTF-8.
    if (encoding.isEmpty() || sameName(encoding, "UTF-8")) {
        r = fromUtf8(body, n);
    } else if (bom == Bom::Utf8) {
        // A UTF-8 byte order mark contradicts any other declared encoding.
        return Refusal{Fault(FaultKind::XmlDeclaredButUtf8Bom, QString::fromLatin1(encoding)), 1, 1, true};
    } else if (sameName(encoding, "ISO-8859-1") || sameName(encoding, "ISO_8859-1") || sameName(encoding, "latin1")) {
        r = fromSingleByte(body, false, n);
    } else if (sameName(encoding, "windows-1252") || sameName(encoding, "cp1252")) {
        r = fromSingleByte(body, true, n);
    } else {
        // Only the first 40 characters of an unknown name go into the message.
        return Refusal{Fault(FaultKind::XmlEncodingUnsupported, QString::fromLatin1(encoding.left(40))), 1, 1, true};
    }
    if (r)
        return r;
    utf8 = std::move(n.out);
    return std::nullopt;
}

// ---- strictness where pugixml is lenient ----------------------------------

class Checker {
public:
    // `base` is the start of the buffer parsed in place. at() turns node pointers into offsets,
    // which holds because names and values lie inside that buffer; `size` is where a missing root
    // is reported.
    Checker(char *base, qsizetype size)
        : m_base(base)
        , m_size(size) {}

    // Checks the order of the top-level nodes and every element below. `root` becomes the first
    // element, comment or instruction if that node is an element, and stays null otherwise, even
    // when the document passes.
    Flaw document(pugi::xml_node doc, bool declared, pugi::xml_node &root);

private:
    qsizetype at(const char *p) const { return p - m_base; }
    Flaw fault(const char *p, FaultKind reason, QString value = {}) const
    {
        return {at(p), Fault(reason, std::move(value))};
    }
    Flaw element(pugi::xml_node e, int depth);
    Flaw resolve(char *value, bool attribute);
    Flaw comment(pugi::xml_node c);
    Flaw instruction(pugi::xml_node pi);
    Flaw doctype(pugi::xml_node d);

    char *m_base;
    qsizetype m_size;
};

// The element's '<' from its name.
const char *tagStart(pugi::xml_node e)
{
    // Relies on the name following '<' directly in the buffer.
    return e.name() - 1;
}

Flaw Checker::document(pugi::xml_node doc, bool declared, pugi::xml_node &root)
{
    bool seenRoot = false, seenDoctype = false, first = true, rootDecided = false;
    root = pugi::xml_node();
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        const bool wasFirst = std::exchange(first, false);
        switch (n.type()) {
        case pugi::node_declaration:
            // A declaration node passes only as the very first node, when readDeclaration() also
            // found one, and when its name is exactly "xml". `name() - 2` points at its "<?".
            if (!wasFirst || !declared || std::strcmp(n.name(), "xml") != 0)
                return fault(n.name() - 2, FaultKind::XmlDeclarationNotFirst);
            break;
        case pugi::node_doctype:
            if (seenRoot || seenDoctype)
                return fault(n.value(), FaultKind::XmlDoctypeTwice);
            seenDoctype = true;
            if (Flaw f = doctype(n))
                return f;
            break;
        // Whitespace between top-level nodes is kept as text nodes by parse_ws_pcdata and is
        // allowed; any other character is refused where it stands.
        case pugi::node_pcdata:
            for (const char *p = n.value(); *p; ++p)
                if (!isXmlSpace(*p))
                    return fault(p, FaultKind::XmlTextOutsideRoot);
            break;
        case pugi::node_cdata:
            return fault(n.value(), FaultKind::XmlCdataOutsideRoot);
        case pugi::node_element:
            if (seenRoot)
                return fault(tagStart(n), FaultKind::XmlSecondRoot);
            seenRoot = true;
            if (Flaw f = element(n, 1))
                return f;
            break;
        case pugi::node_comment:
            if (Flaw f = comment(n))
                return f;
            break;
        case pugi::node_pi:
            if (Flaw f = instruction(n))
                return f;
            break;
        default:
            break;
        }
        // The first node that counts is the root, or there is none.
        const pugi::xml_node_type t = n.type();
        if (!rootDecided && (t == pugi::node_element || t == pugi::node_comment || t == pugi::node_pi)) {
            rootDecided = true;
            if (t == pugi::node_element)
                root = n;
        }
    }
    // No element at all is reported at the end of the text.
    if (!seenRoot)
        return {m_size, Fault(FaultKind::XmlNoRoot, {})};
    return {};
}

Flaw Checker::element(pugi::xml_node e, int depth)
{
    // The root is depth 1, so a 65th nested level is refused.
    if (depth > kMaxXmlDepth)
        return fault(tagStart(e), FaultKind::XmlNestsTooDeep, QString::number(kMaxXmlDepth));
    // The names seen so far, kept here: each call into the parser's
    // library costs more than the comparison it serves.
    const char *names[kMaxXmlAttributes];
    int count = 0;
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
        // The count is checked before storing, so `names` never holds more than kMaxXmlAttributes
        // entries. Duplicates are found by comparing each pair, at most 64 × 63 / 2 comparisons.
        if (count == kMaxXmlAttributes)
            return fault(tagStart(e), FaultKind::XmlTooManyAttributes, QString::number(kMaxXmlAttributes));
        const char *name = a.name();
        for (int k = 0; k < count; ++k)
            if (std::strcmp(name, names[k]) == 0)
                return fault(name, FaultKind::XmlAttributeTwice, QString::fromUtf8(name));
        names[count++] = name;
        // Values are resolved in place; the const_cast writes into the buffer this parse owns.
        if (Flaw f = resolve(const_cast<char *>(a.value()), true))
            return f;
    }
    for (pugi::xml_node n = e.first_child(); n; n = n.next_sibling()) {
        Flaw f;
        switch (n.type()) {
        case pugi::node_element: f = element(n, depth + 1); break;
        case pugi::node_pcdata: f = resolve(const_cast<char *>(n.value()), false); break;
        case pugi::node_comment: f = comment(n); break;
        case pugi::node_pi: f = instruction(n); break;
        // A declaration or DOCTYPE inside an element is refused.
        case pugi::node_declaration:
            f = fault(n.name() - 2, FaultKind::XmlDeclarationNotFirst);
            break;
        case pugi::node_doctype:
            f = fault(n.value(), FaultKind::XmlDoctypeAfterRoot);
            break;
        default: break;
        }
        if (f)
            return f;
    }
    return {};
}

// The bytes where resolve() has something to do, or the end.
constexpr std::array<bool, 256> stopBytes(std::initializer_list<char> bytes)
{
    // NUL always stops, as it ends every value. Attribute values stop at '&', at '<' (refused),
    // and at tab and LF (turned into spaces); text stops at '&' and at ']' (for "]]>").
    std::array<bool, 256> t{};
    t[0] = true;
    for (char c : bytes)
        t[uchar(c)] = true;
    return t;
}
constexpr std::array<bool, 256> kAttributeStops = stopBytes({'&', '<', '\t', '\n'});
constexpr std::array<bool, 256> kTextStops = stopBytes({'&', ']'});

// Resolves the references of a text or attribute value in place (the result
// is never longer), and in a value turns each tab and line feed into a space.
Flaw Checker::resolve(char *value, bool attribute)
{
    // Most values hold nothing to resolve: nothing is written before the
    // first byte that matters.
    const std::array<bool, 256> &stops = attribute ? kAttributeStops : kTextStops;
    // `r` reads and `w` writes. Each reference is at least as long as what it yields: "&amp;" is 5
    // bytes for 1, and four output bytes need at least "&#65536;", which is 8. So `w` never passes
    // `r`.
    char *r = value;
    while (!stops[uchar(*r)])
        ++r;
    char *w = r;
    while (*r) {
        const char c = *r;
        if (c == '<' && attribute)
            return fault(r, FaultKind::XmlLessThanInAttribute);
        if (c == ']' && !attribute && r[1] == ']' && r[2] == '>')
            return fault(r, FaultKind::XmlCdataEndInText);
        if (c != '&') {
            *w++ = attribute && (c == '\t' || c == '\n') ? ' ' : c;
            ++r;
            continue;
        }
        char *end = r + 1;
        // The ';' must come within 15 bytes after the '&'; otherwise, or at the end of the value,
        // the '&' is refused as lone.
        while (*end && *end != ';' && end - r < 16)
            ++end;
        if (*end != ';')
            return fault(r, FaultKind::XmlLoneAmpersand);
        const QByteArrayView name(r + 1, end - r - 1);
        char32_t ch = 0;
        if (name == "lt")
            ch = '<';
        else if (name == "gt")
            ch = '>';
        else if (name == "amp")
            ch = '&';
        else if (name == "quot")
            ch = '"';
        else if (name == "apos")
            ch = '\'';
        else if (name.startsWith("#")) {
            // Only a lower-case "#x" marks hex, so "&#X41;" reads 'X' as a bad decimal digit and
            // is refused. "&#x41;" gives 'A', while "&#0;" fails isXmlChar.
            const bool hex = name.startsWith("#x");
            const QByteArrayView digits = name.sliced(hex ? 2 : 1);
            // At most eight digits, so the sum cannot overflow char32_t; values above U+10FFFF are
            // then refused by isXmlChar.
            bool ok = !digits.isEmpty() && digits.size() <= 8;
            for (char d : digits) {
                const int v = d >= '0' && d <= '9'          ? d - '0'
                              : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                              : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                            : -1;
                ok = ok && v >= 0;
                // A bad digit adds 0, which keeps the arithmetic defined; `ok` is already false.
                ch = ch * (hex ? 16 : 10) + char32_t(std::max(v, 0));
            }
            if (!ok || !isXmlChar(ch))
                return fault(r, FaultKind::XmlReferenceNotCharacter, QString::fromLatin1(QByteArrayView(r, end - r + 1)));
        } else {
            // Every other named entity is refused, since doctype() refuses any entity declaration.
            return fault(r, FaultKind::XmlEntityNotDeclared, QString::fromUtf8(QByteArrayView(r, end - r + 1)));
        }
        w += writeUtf8(w, ch);
        r = end + 1;
    }
    *w = '\0';
    return {};
}

Flaw Checker::comment(pugi::xml_node c)
{
    // The value is the text between "<!--" and "-->". A "--" anywhere, or a final '-' (as in
    // "--->"), is refused.
    const char *v = c.value();
    const char *dash = std::strstr(v, "--");
    if (dash)
        return fault(dash, FaultKind::XmlDoubleDashInComment);
    const size_t n = std::strlen(v);
    if (n && v[n - 1] == '-')
        return fault(v + n - 1, FaultKind::XmlCommentEndsTripleDash);
    return {};
}

Flaw Checker::instruction(pugi::xml_node pi)
{
    // An instruction whose target is "xml" in any case is refused.
    if (QByteArrayView(pi.name()).compare("xml", Qt::CaseInsensitive) == 0)
        return fault(pi.name(), FaultKind::XmlInstructionNamedXml);
    return {};
}

// A DOCTYPE may name an external subset, which is never read; an internal
// subset may not declare entities, parameter entities or attribute defaults,
// for the reader would not honour them.
Flaw Checker::doctype(pugi::xml_node d)
{
    // Quoted strings, comments and instructions are skipped, so their contents cannot trigger a
    // match. The NUL end of the value keeps strncmp from reading past it.
    const char *v = d.value();
    char quote = 0;
    for (const char *p = v; *p; ++p) {
        if (quote) {
            if (*p == quote)
                quote = 0;
        } else if (*p == '"' || *p == '\'') {
            quote = *p;
        } else if (std::strncmp(p, "<!--", 4) == 0) {
            const char *end = std::strstr(p + 4, "-->");
            if (!end)
                return fault(p, FaultKind::XmlDoctypeCommentOpen);
            // With the loop's ++p, this moves past the whole "-->".
            p = end + 2;
        } else if (std::strncmp(p, "<?", 2) == 0) {
            const char *end = std::strstr(p + 2, "?>");
            if (!end)
                return fault(p, FaultKind::XmlDoctypeInstructionOpen);
            p = end + 1;
        } else if (std::strncmp(p, "<!ENTITY", 8) == 0) {
            return fault(p, FaultKind::XmlDoctypeEntity);
        } else if (std::strncmp(p, "<!ATTLIST", 9) == 0) {
            return fault(p, FaultKind::XmlDoctypeAttributes);
        } else if (*p == '%') {
            return fault(p, FaultKind::XmlDoctypeParameterEntity);
        }
    }
    return {};
}

Fault parserReason(const pugi::xml_parse_result &r)
{
    // Known statuses map to their own fault kinds; any other status carries the parser's
    // description text.
    switch (r.status) {
    case pugi::status_unrecognized_tag: return Fault(FaultKind::XmlUnrecognisedMarkup, {});
    case pugi::status_bad_pi: return Fault(FaultKind::XmlBadInstruction, {});
    case pugi::status_bad_comment: return Fault(FaultKind::XmlBadComment, {});
    case pugi::status_bad_cdata: return Fault(FaultKind::XmlBadCdata, {});
    case pugi::status_bad_doctype: return Fault(FaultKind::XmlBadDoctype, {});
    case pugi::status_bad_pcdata: return Fault(FaultKind::XmlBadText, {});
    case pugi::status_bad_start_element: return Fault(FaultKind::XmlBadStartTag, {});
    case pugi::status_bad_attribute: return Fault(FaultKind::XmlBadAttribute, {});
    case pugi::status_bad_end_element: return Fault(FaultKind::XmlBadEndTag, {});
    case pugi::status_end_element_mismatch: return Fault(FaultKind::XmlEndTagMismatch, {});
    case pugi::status_out_of_memory: return Fault(FaultKind::XmlOutOfMemory, {});
    default: return Fault(FaultKind::XmlParserReason, QString::fromLatin1(r.description()));
    }
}

// The reason fills %2 of the message, before the line and column.
ru::Fault notWellFormed(const QString &path, Fault reason, qsizetype line, qsizetype column)
{
    return ru::Fault(FaultKind::XmlNotWellFormed, path, {QString::number(line), QString::number(column)})
        .because(std::move(reason), 2);
}

} // namespace

XmlDocument::XmlDocument() = default;
XmlDocument::~XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument &&) noexcept = default;
XmlDocument &XmlDocument::operator=(XmlDocument &&) noexcept = default;

Result<XmlDocument> parseXml(const QByteArray &data, const QString &path)
{
    // The size limit is checked before any decoding work.
    if (data.size() > kMaxReadBytes)
        return ru::Fault(FaultKind::ReadTooLarge, path, {QString::number(kMaxReadBytes)});
    QByteArray text;
    // An encoding refusal gets its own message; every other refusal is reported as not
    // well-formed.
    if (const std::optional<Refusal> r = decode(data, text)) {
        if (r->encoding)
            return ru::Fault(FaultKind::XmlCannotDecode, path, {QString::number(r->line), QString::number(r->column)})
                .because(r->reason, 2);
        return notWellFormed(path, r->reason, r->line, r->column);
    }
    // Empty text has no root and is reported at 1, 1.
    if (text.isEmpty())
        return notWellFormed(path, Fault(FaultKind::XmlNoRoot, {}), 1, 1);
    XmlDocument x;
    bool declared = false;
    QByteArray encoding;
    // Read again from the UTF-8 text only to learn whether a declaration is present; decode() has
    // already accepted its content.
    readDeclaration(text, declared, encoding);

    // Parsed in place: the values point into the buffer. A fault's line and
    // column are counted in the text decoded again, as parsing changed it.
    // No escapes, line-end or attribute conversion by the parser: the
    // checker does them, knowing where each byte was.
    const auto position = [&data](qsizetype at) {
        // Runs only when a fault is reported. It decodes the input again because parsing has
        // overwritten the buffer with terminators and resolved values, and offsets match the text
        // as first decoded.
        QByteArray pristine;
        decode(data, pristine);
        return lineColumn(pristine, at);
    };
    x.m_buffer = std::move(text);
    // The detach gives this document its own copy of the bytes, which the parser then writes into.
    x.m_buffer.detach();
    x.m_doc = std::make_unique<pugi::xml_document>();
    // Keeps CDATA, comments, instructions, the declaration, the DOCTYPE and whitespace-only text
    // as nodes so Checker can see them; parse_fragment lets through documents that lack one root
    // element, and Checker refuses those itself.
    constexpr unsigned flags = pugi::parse_cdata | pugi::parse_comments | pugi::parse_pi | pugi::parse_declaration
                               | pugi::parse_doctype | pugi::parse_ws_pcdata | pugi::parse_fragment;
    // The terminating NUL goes in too, so the parser never has to cut the
    // last character off to terminate its text.
    const pugi::xml_parse_result parsed = x.m_doc->load_buffer_inplace(x.m_buffer.data(), size_t(x.m_buffer.size()) + 1, flags, pugi::encoding_utf8);
    if (!parsed) {
        // `parsed.offset` is the byte offset of the parser's error within the buffer.
        const auto [line, column] = position(qsizetype(parsed.offset));
        return notWellFormed(path, parserReason(parsed), line, column);
    }
    Checker check(x.m_buffer.data(), x.m_buffer.size());
    pugi::xml_node root;
    // The check runs only after a successful parse. It validates the tree and also rewrites
    // attribute and text values in the buffer.
    if (const Flaw f = check.document(*x.m_doc, declared, root)) {
        const auto [line, column] = position(f.at);
        return notWellFormed(path, f.reason, line, column);
    }
    // The root is null when the first counting node is a comment or an instruction.
    x.m_root = root;
    return x;
}

Result<XmlDocument> readXmlFile(const QString &path)
{
    const Result<QByteArray> r = readRegularFile(path);
    if (!r)
        return r.fault();
    return parseXml(*r, path);
}

// Looks only at direct children, matches the name exactly and case-sensitively, and returns the
// first match or a null node.
pugi::xml_node childElement(pugi::xml_node parent, const char *name)
{
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0)
            return n;
    return {};
}

QString xmlString(const char *utf8)
{
    // Empty input gives a null QString.
    if (!*utf8)
        return {};
    const qsizetype n = qsizetype(std::strlen(utf8));
    // fromUtf8() would drop a leading U+FEFF as a byte order mark.
    if (n >= 3 && std::memcmp(utf8, "\xEF\xBB\xBF", 3) == 0)
        return QChar(0xFEFF) + QString::fromUtf8(utf8 + 3, n - 3);
    return QString::fromUtf8(utf8, n);
}

namespace {
// Joins the text and CDATA of all descendants in document order; comments and instructions add
// nothing.
void appendText(pugi::xml_node e, QByteArray &out)
{
    for (pugi::xml_node n = e.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            out += n.value();
        else if (n.type() == pugi::node_element)
            appendText(n, out);
    }
}
} // namespace

// "<a>x<!--c-->y</a>" takes the slow path and gives "xy", while "<a>x</a>" is read straight from
// its single text node.
QString xmlText(pugi::xml_node element)
{
    const pugi::xml_node first = element.first_child();
    // The usual case: one text alone.
    if (first && !first.next_sibling() && (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata))
        return xmlString(first.value());
    QByteArray out;
    appendText(element, out);
    return xmlString(out.constData());
}

} // namespace ru
