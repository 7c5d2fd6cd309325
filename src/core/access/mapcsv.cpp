#include "core/access/mapcsv.h"

#include "core/io/readfile.h"
#include "core/lang/texts.h"
#include "core/text/inttext.h"
#include "core/xml/xmltext.h" // the character rule of XML 1.0

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

namespace ru {

namespace {

const char16_t *const kColumns[5] = {u"List", u"Address", u"DeviceNet High", u"DeviceNet Low", u"Mnemonic"};
constexpr int kColumnCount = 5;

// A sequence cut short by the end of the text is a fault too.
constexpr QStringConverter::Flags kDecoding = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

// A leading character that makes a spreadsheet read the cell as a formula
// (a tab or a carriage return before one is skipped by some of them).
bool formulaStart(QChar c)
{
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

bool guardedStart(const QString &text)
{
    return text.size() >= 2 && text[0] == u'\'' && (formulaStart(text[1]) || text[1] == u'\'');
}

} // namespace

QString spreadsheetGuarded(const QString &text)
{
    if (!text.isEmpty() && (formulaStart(text.front()) || guardedStart(text)))
        return u'\'' + text;
    return text;
}

QString spreadsheetUnguarded(const QString &text)
{
    return guardedStart(text) ? text.sliced(1) : text;
}

namespace {

// Every field is quoted: spreadsheets that import quoted fields as text then
// keep "$77", "007", "1e5" and "12:30" as written.
void appendField(QString &out, const QString &text)
{
    out += u'"';
    for (QChar c : text) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
}

void appendRows(QString &out, const QChar sep, const char16_t *list, const QList<AccessRow> &rows)
{
    for (const AccessRow &r : rows) {
        appendField(out, QString::fromUtf16(list));
        for (const QString *f : {&r.Address, &r.Add_DeviceNet_Hi, &r.Add_DeviceNet_Lo}) {
            out += sep;
            appendField(out, *f);
        }
        out += sep;
        appendField(out, spreadsheetGuarded(r.Mnemonic));
        out += u"\r\n";
    }
}

// One record of the file: its fields and the line it starts on. A fault of
// its quoting is kept with it; a quote left open ends the file.
struct Record {
    int line = 0;
    int record = 0; // as a spreadsheet numbers its rows, the header 1
    QStringList fields;
    int fault = 0; // Text::CsvQuoteNotClosed or Text::CsvTextAfterQuote
};

class RecordReader {
public:
    RecordReader(QStringView text, QChar sep)
        : m_s(text)
        , m_sep(sep)
    {
    }

    bool next(Record &r)
    {
        if (m_i >= m_s.size())
            return false;
        r.line = m_line;
        r.record = ++m_record;
        r.fields.clear();
        r.fault = 0;
        for (;;) {
            QString field;
            if (m_i < m_s.size() && m_s[m_i] == u'"') {
                if (!readQuoted(field)) {
                    r.fault = Text::CsvQuoteNotClosed;
                    r.fields.append(field);
                    return true;
                }
                // Only a separator or the end of the line may follow.
                if (m_i < m_s.size() && !endsField(m_s[m_i])) {
                    r.fault = Text::CsvTextAfterQuote;
                    while (m_i < m_s.size() && !endsField(m_s[m_i]))
                        ++m_i;
                }
            } else {
                const qsizetype start = m_i;
                while (m_i < m_s.size() && !endsField(m_s[m_i]))
                    ++m_i;
                field = m_s.sliced(start, m_i - start).toString();
            }
            r.fields.append(field);
            if (m_i >= m_s.size())
                return true;
            if (m_s[m_i] == m_sep) {
                ++m_i;
                continue;
            }
            skipLineBreak();
            return true;
        }
    }

    int line() const { return m_line; }

private:
    bool endsField(QChar c) const { return c == m_sep || c == u'\r' || c == u'\n'; }

    void skipLineBreak()
    {
        if (m_s[m_i] == u'\r' && m_i + 1 < m_s.size() && m_s[m_i + 1] == u'\n')
            ++m_i;
        ++m_i;
        ++m_line;
    }

    // Stands on the opening quote; false when the text ends before the
    // closing one. Line breaks inside are kept as they are.
    bool readQuoted(QString &field)
    {
        ++m_i;
        while (m_i < m_s.size()) {
            const QChar c = m_s[m_i];
            if (c == u'"') {
                if (m_i + 1 < m_s.size() && m_s[m_i + 1] == u'"') {
                    field += u'"';
                    m_i += 2;
                    continue;
                }
                ++m_i;
                return true;
            }
            field += c;
            ++m_i;
            if (c == u'\n' || (c == u'\r' && (m_i >= m_s.size() || m_s[m_i] != u'\n')))
                ++m_line;
        }
        return false;
    }

    QStringView m_s;
    QChar m_sep;
    qsizetype m_i = 0;
    int m_line = 1;
    int m_record = 0;
};

bool isHeader(const QStringList &fields)
{
    if (fields.size() != kColumnCount)
        return false;
    for (int c = 0; c < kColumnCount; ++c)
        if (trimBlanks(fields[c]).compare(QStringView(kColumns[c]), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// The separator the header uses; a null character when the first line is
// no header.
QChar headerSeparator(QStringView text)
{
    for (QChar sep : {QChar(u','), QChar(u';')}) {
        RecordReader reader(text, sep);
        Record r;
        if (reader.next(r) && r.fault == 0 && isHeader(r.fields))
            return sep;
    }
    return {};
}

bool allEmpty(const QStringList &fields)
{
    for (const QString &f : fields)
        if (!f.isEmpty())
            return false;
    return true;
}

class FaultList {
public:
    explicit FaultList(const QString &fileName) { m_result.fileName = fileName; }

    // `record`: the spreadsheet's row, named beside the line when a quoted
    // line break makes the two differ.
    void add(int line, QList<Phrase> reasons, int record = 0)
    {
        ++m_result.faultCount;
        if (m_result.faults.size() >= kMaxCsvFaultsListed)
            return;
        MapCsvFault f;
        f.line = line;
        f.record = record > 0 && record != line ? record : 0;
        f.reasons = std::move(reasons);
        m_result.faults.append(std::move(f));
    }
    void add(int line, const Phrase &reason, int record = 0) { add(line, QList<Phrase>{reason}, record); }

    void addFile(const Fault &reason)
    {
        ++m_result.faultCount;
        MapCsvFault f;
        f.fault = reason;
        m_result.faults.append(std::move(f));
    }

    int count() const { return m_result.faultCount; }
    // Past the listed faults only the count matters: no reason need be
    // told, which keeps a file of a million bad lines quick.
    bool wantsReason() const { return m_result.faults.size() < kMaxCsvFaultsListed; }

    MapCsvImport finish(AccessMap &&map)
    {
        if (m_result.faultCount == 0) {
            m_result.ok = true;
            m_result.map = std::move(map);
        }
        return std::move(m_result);
    }

private:
    MapCsvImport m_result;
};

// A text of the file as a fault quotes it: a whole cell of a megabyte would
// bury the list and the screen.
QString quoted(const QString &text)
{
    constexpr int kQuoted = 40;
    return text.size() <= kQuoted ? text : text.left(kQuoted) + QStringLiteral("...");
}

// Whether a row cannot be stored, without wording why.
bool rowHasFault(const AccessRow &row, int bound)
{
    const QString *cells[4] = {&row.Address, &row.Add_DeviceNet_Hi, &row.Add_DeviceNet_Lo, &row.Mnemonic};
    for (const QString *c : cells)
        if (c->size() > kMaxCellChars || firstNonXmlChar(*c) >= 0)
            return true;
    if (isBlankText(row.Address))
        return true;
    if (const qint32 a = intTextOr(row.Address, -1); a < 0 || a > 65535)
        return true;
    for (const QString *text : {&row.Add_DeviceNet_Hi, &row.Add_DeviceNet_Lo})
        if (const qint32 v = intTextOr(*text, -1); v < 0 || v > bound)
            return true;
    return false;
}

// The reasons a row cannot be stored, in column order.
QList<Phrase> rowFaults(const AccessRow &row, int bound)
{
    QList<Phrase> reasons;
    const QString *cells[4] = {&row.Address, &row.Add_DeviceNet_Hi, &row.Add_DeviceNet_Lo, &row.Mnemonic};
    for (int c = 0; c < 4; ++c)
        if (cells[c]->size() > kMaxCellChars)
            reasons << Phrase(Text::CsvCellTooLong, {QString(), QString::number(cells[c]->size()),
                                                     QString::number(kMaxCellChars)})
                           .withText(0, Text::ReadAddressHeader + c);
    if (isBlankText(row.Address)) {
        reasons << Phrase(Text::CsvAddressBlank);
    } else if (const qint32 a = intTextOr(row.Address, -1); a < 0 || a > 65535) {
        reasons << Phrase(Text::CsvAddressRange, {quoted(row.Address)});
    }
    const std::pair<const QString *, int> bytes[] = {{&row.Add_DeviceNet_Hi, Text::CsvHighRange},
                                                     {&row.Add_DeviceNet_Lo, Text::CsvLowRange}};
    for (const auto &[text, message] : bytes) {
        const qint32 v = intTextOr(*text, -1);
        if (v < 0 || v > bound)
            reasons << Phrase(message, {quoted(*text), QString::number(bound)});
    }
    for (int c = 0; c < 4; ++c) {
        const qsizetype at = firstNonXmlChar(*cells[c]);
        if (at >= 0)
            reasons << Phrase(Text::CsvCharacter, {QString(), QString::number(cells[c]->at(at).unicode())})
                           .withText(0, Text::ReadAddressHeader + c);
    }
    return reasons;
}

// Lines of `data` (counted from 1) that are not UTF-8. A sequence never
// holds a line-feed byte, so each line can be tried alone.
QList<int> linesNotUtf8(const QByteArray &data)
{
    QList<int> bad;
    int line = 1;
    qsizetype start = 0;
    while (start <= data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        QStringDecoder decoder(QStringConverter::Utf8, kDecoding);
        const QString text = decoder.decode(QByteArrayView(data).sliced(start, end - start));
        if (decoder.hasError())
            bad.append(line);
        ++line;
        start = end + 1;
    }
    return bad;
}

} // namespace

QString mapCsvHeader(QChar separator)
{
    QString h;
    for (int c = 0; c < kColumnCount; ++c) {
        if (c > 0)
            h += separator;
        h += QStringView(kColumns[c]);
    }
    return h;
}

QByteArray mapCsv(const AccessMap &map, MapLists lists, const MapCsvOptions &options)
{
    QString out;
    out.reserve(64 + (map[MapList::Read].size() + map[MapList::Write].size()) * 48);
    for (int c = 0; c < kColumnCount; ++c) {
        if (c > 0)
            out += options.separator;
        appendField(out, QString::fromUtf16(kColumns[c]));
    }
    out += u"\r\n";
    if (includes(lists, MapList::Read))
        appendRows(out, options.separator, u"IN", map[MapList::Read]);
    if (includes(lists, MapList::Write))
        appendRows(out, options.separator, u"OUT", map[MapList::Write]);
    QByteArray bytes = out.toUtf8();
    if (options.byteOrderMark)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

MapCsvImport parseMapCsv(const QByteArray &data, const QString &fileName, MapLists lists, int byteIn, int byteOut)
{
    FaultList faults(fileName);
    const QByteArray body = data.startsWith("\xEF\xBB\xBF") ? data.sliced(3) : data;
    QStringDecoder decoder(QStringConverter::Utf8, kDecoding);
    const QString text = decoder.decode(body);
    if (decoder.hasError()) {
        const QList<int> lines = linesNotUtf8(body);
        for (int line : lines)
            faults.add(line, Phrase(Text::CsvNotUtf8));
        if (lines.isEmpty()) // cannot be: every line was tried
            faults.add(1, Phrase(Text::CsvNotUtf8));
        return faults.finish({});
    }

    const QChar sep = headerSeparator(text);
    if (sep.isNull()) {
        faults.add(1, Phrase(Text::CsvHeaderMissing, {mapCsvHeader()}));
        return faults.finish({});
    }

    AccessMap map;
    RecordReader reader(text, sep);
    Record r;
    reader.next(r); // the header
    while (reader.next(r)) {
        if (r.fault == Text::CsvQuoteNotClosed) {
            faults.add(r.line, Phrase(Text::CsvQuoteNotClosed), r.record);
            break;
        }
        if (r.fault == 0 && allEmpty(r.fields))
            continue;
        if (r.fault != 0) {
            faults.add(r.line, Phrase(r.fault), r.record);
            continue;
        }
        if (r.fields.size() != kColumnCount) {
            faults.add(r.line, Phrase(Text::CsvColumnCount, {QString::number(r.fields.size())}), r.record);
            continue;
        }
        const QString list = trimBlanks(r.fields[0]).toUpper();
        const bool isIn = list == u"IN";
        const MapList listOfRow = isIn ? MapList::Read : MapList::Write;
        if (!isIn && list != u"OUT") {
            faults.add(r.line, Phrase(Text::CsvListUnknown, {quoted(r.fields[0])}), r.record);
            continue;
        }
        if (!includes(lists, listOfRow)) {
            faults.add(r.line, Phrase(Text::CsvOtherList, {quoted(list)}), r.record);
            continue;
        }
        QList<AccessRow> &rows = map[listOfRow];
        const AccessRow row{r.fields[1], r.fields[2], r.fields[3], spreadsheetUnguarded(r.fields[4])};
        const int bound = listOfRow == MapList::Read ? byteIn : byteOut;
        if (!faults.wantsReason()) {
            if (rows.size() >= kAccessListLines || rowHasFault(row, bound))
                faults.add(r.line, QList<Phrase>(), r.record);
        } else {
            QList<Phrase> reasons;
            if (rows.size() >= kAccessListLines)
                reasons << Phrase(Text::CsvListFull, {list, QString::number(kAccessListLines)});
            reasons << rowFaults(row, bound);
            if (!reasons.isEmpty())
                faults.add(r.line, std::move(reasons), r.record);
        }
        // Past the fault limit only the count matters: the rows are not kept.
        if (faults.count() == 0)
            rows.append(row);
        else if (rows.size() < kAccessListLines)
            rows.append(AccessRow{});
    }
    // Each cell fits, but all of them may still make a file its readers refuse.
    if (faults.count() == 0)
        if (const Status writable = sdoWritable(map); !writable)
            faults.addFile(writable.fault());
    return faults.finish(std::move(map));
}

MapCsvImport readMapCsv(const QString &path, MapLists lists, int byteIn, int byteOut)
{
    const Result<QByteArray> file = readRegularFile(path);
    if (!file) {
        MapCsvImport r;
        r.faultCount = 1;
        MapCsvFault f;
        f.fault = file.missing() && QFileInfo(path).isDir() ? Fault(FaultKind::ReadIsFolder, path) : file.fault();
        f.unread = true;
        r.faults << f;
        return r;
    }
    return parseMapCsv(*file, QDir::toNativeSeparators(path), lists, byteIn, byteOut);
}

} // namespace ru
