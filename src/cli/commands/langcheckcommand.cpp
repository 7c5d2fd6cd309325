// lang check [--json] FILE.lng...: what a language file lacks or gets wrong
// against the built-in texts.
#include "cli/commands/langcommands.h"
#include "cli/json.h"

#include "core/io/readfile.h"
#include "core/lang/faulttext.h"
#include "core/lang/stringtable.h"
#include "core/lang/texts.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <optional>

namespace ru::cli {

namespace {

// The texts each window shows at once: an Alt mnemonic ("&" before a
// letter) must be unique within one of these. Numbers of a new window or
// of a window's new texts go here too.
struct WindowTexts {
    // Ranges with the same window name are merged into one group before mnemonics are compared.
    const char *window;
    // first and last are inclusive text numbers.
    int first;
    int last;
};
// A number may sit in ranges of two different windows and is then checked in both: 103 is in "new
// configuration" (100..199) and in "configuration name" (103..104), and 1019 is in both "update"
// and "update checks".
constexpr WindowTexts kWindows[] = {
    {"main window", 0, 99},
    {"main window", 1430, 1433},
    {"main window", 520, 520},
    {"main window", 630, 631},
    {"main window", 839, 840},
    {"new configuration", 100, 199},
    {"open configuration", 200, 299},
    {"open configuration", 528, 535},
    {"open configuration", 1508, 1509},
    {"configuration name", 103, 104},
    {"configuration name", 536, 538},
    {"about", 522, 527},
    {"options", 300, 399},
    {"communication parameters", 400, 499},
    {"communication parameters", 1200, 1299},
    {"communication parameters", 1597, 1599},
    {"update", 1000, 1099},
    {"update", 1573, 1596},
    {"update", 1604, 1604},
    {"update", 1607, 1608},
    {"update checks", 1019, 1019},
    {"update checks", 1560, 1569},
    {"update checks", 1605, 1606},
    {"access map editor", 1100, 1199},
    {"access map editor", 1300, 1399},
    {"access map editor", 1506, 1506},
    {"access map editor", 1640, 1675},
    {"access map editor", 1679, 1687},
    {"compare", 1434, 1456},
    {"compare", 550, 552},
    {"compare", 559, 559},
    {"compare picker", 553, 558},
    {"compare picker", 560, 561},
    {"try the map", 632, 696},
    {"try the map", 700, 727},
    {"try the map", 780, 788},
    {"try the map", 955, 965},
    {"monitor", 841, 878},
    {"monitor", 645, 646},
    {"monitor", 636, 636},
    {"monitor", 641, 642},
    {"monitor", 655, 655},
    {"monitor", 660, 667},
    {"monitor", 694, 694},
};

struct Finding {
    QString kind;
    // number is -1 when the finding is not tied to a text number.
    int line = 0; // 0: not tied to a line
    qlonglong number = -1;
    QString message;
};

// %1 .. %99 (Qt) and the printf kinds; "%%" is a literal percent sign.
QStringList placeholdersOf(const QString &text)
{
    // No blank flag: "100 % des octets" is prose, not "% d".
    static const QRegularExpression re(QStringLiteral("%(%|L?[0-9]{1,2}|[-+#0]*[0-9]*(?:\\.[0-9]+)?(?:l|ll|h|z)?[sdiucxXfgeEpn])"));
    // "%%" matches as a whole and is dropped, so "50%% of %1" yields only "%1".
    QStringList found;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QString p = it.next().captured(0);
        if (p != QLatin1String("%%"))
            found << p;
    }
    // Sorting makes the comparison ignore order, so a translation may reorder placeholders: "%1 of
    // %2" and "%2 sur %1" give the same list.
    std::sort(found.begin(), found.end());
    return found;
}

// The letter after a single "&"; a null QChar when there is none.
QChar mnemonicOf(const QString &text)
{
    // Stops one short of the end, so a trailing "&" is never a mnemonic; "&&" is a literal
    // ampersand and is skipped with its second character.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        // The letter is case-folded, so "&F" and "&f" in one window clash; an "&" before a blank
        // or punctuation does not count, and the scan goes on.
        if (text[i + 1].isLetterOrNumber())
            return text[i + 1].toCaseFolded();
    }
    return {};
}

QString blanksAt(const QString &text, bool front)
{
    qsizetype n = 0;
    // Counts characters at or below U+0020 from the chosen end; for a text made only of blanks,
    // both ends return the whole text.
    while (n < text.size() && text[front ? n : text.size() - 1 - n].unicode() <= 0x20)
        ++n;
    return front ? text.left(n) : text.right(n);
}

QString shown(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Lines of a UTF-8 file (one with its byte-order mark) that are not
// UTF-8, and lines of any file holding a control character other than tab:
// an ESC or BEL would reach every window and terminal showing the text.
QList<Finding> encodingFaults(const QByteArray &data)
{
    QList<Finding> faults;
    // Only a UTF-8 byte-order mark triggers the per-line check; for any other file, rawLines is
    // empty and the first loop does nothing.
    const bool utf8 = data.startsWith("\xEF\xBB\xBF");
    const QString text = decodeLanguageFile(data);
    const QList<QByteArray> rawLines = utf8 ? data.split('\n') : QList<QByteArray>{};
    int line = 0;
    for (const QByteArray &raw : rawLines) {
        ++line;
        // A fresh decoder for each raw line ties each error to its own line; line numbers count
        // the raw '\n' bytes.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        [[maybe_unused]] const QString decoded = decoder(raw);
        if (decoder.hasError())
            faults.append({QStringLiteral("encoding"), line, -1,
                           QStringLiteral("line %1 is not valid UTF-8, which the byte-order mark says the file is")
                               .arg(line)});
    }
    // The second pass runs over the decoded text, so it also covers files read as UTF-16 or
    // Windows-1252.
    line = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n') {
            ++line;
            continue;
        }
        // A CR is allowed only just before LF or at the very end, so CRLF files pass, but a lone
        // CR inside a line is reported.
        const bool lineEnd = c == u'\r' && (i + 1 == text.size() || text[i + 1] == u'\n');
        // This flags C0 controls except tab, DEL and the C1 range; an ESC (U+001B) is reported as
        // "U+001B", through "1b" made upper case and padded to four digits.
        if ((c < 0x20 && c != u'\t' && !lineEnd) || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
            faults.append({QStringLiteral("control"), line, -1,
                           QStringLiteral("line %1 holds the control character U+%2, which no text may hold")
                               .arg(line)
                               .arg(QString::number(c, 16).toUpper().rightJustified(4, u'0'))});
            // One finding a line is enough to find it.
            while (i + 1 < text.size() && text[i + 1] != u'\n')
                ++i;
        }
    }
    return faults;
}

// A term of the glossary that one file must translate one way.
struct GlossaryTerm {
    QString english;
    QRegularExpression uses; // the term in a built-in text
    QList<QString> excluded; // phrases that leave a text out
    QStringList forms;       // what the language writes for it
};

// The "check:" lines of glossary.txt for the column `language` (the file's
// base name); none when the glossary or the column is missing.
QList<GlossaryTerm> readGlossary(const QString &glossaryFile, const QString &language)
{
    // Reads at most 1 MiB; an unreadable or missing glossary simply gives no terms.
    const Result<QByteArray> r = readRegularFile(glossaryFile, 1 << 20);
    if (!r)
        return {};
    const QStringList lines = QString::fromUtf8(*r).split(u'\n');
    qsizetype column = -1;
    QList<GlossaryTerm> terms;
    for (const QString &line : lines) {
        const QStringList cells = line.split(u'|');
        // The first row whose first cell is "English" is the header; if several columns match the
        // language, the last wins, and a header without the language disables the whole glossary.
        if (column < 0 && cells.size() > 1 && cells.constFirst().trimmed() == QLatin1String("English")) {
            for (qsizetype i = 1; i < cells.size(); ++i)
                if (cells[i].trimmed() == language)
                    column = i;
            if (column < 0)
                return {};
            continue;
        }
        // Lines before the header, lines not starting with "check:", and rows too short for the
        // column are skipped.
        if (column < 0 || !line.startsWith(QLatin1String("check:")) || cells.size() <= column)
            continue;
        GlossaryTerm t;
        // mid(6) drops "check:"; the cell splits on '!' into the term and its excluded phrases, so
        // "check: update ! update.log" gives the term "update", excluding texts that contain
        // "update.log".
        QStringList english = cells.constFirst().mid(6).split(u'!');
        t.english = english.takeFirst().trimmed();
        for (const QString &e : english)
            t.excluded << e.trimmed();
        // The word itself or with a plain ending; "update.log" is a file name.
        t.uses = QRegularExpression(QStringLiteral("(?<![\\w./-])%1(s|d|es|ed)?(?![\\w-])")
                                        .arg(QRegularExpression::escape(t.english)),
                                    QRegularExpression::CaseInsensitiveOption);
        // Forms are comma-separated with blanks trimmed; a term is kept only with a non-empty
        // English word and at least one form.
        for (const QString &f : cells[column].split(u','))
            if (!f.trimmed().isEmpty())
                t.forms << f.trimmed();
        if (!t.english.isEmpty() && !t.forms.isEmpty())
            terms << t;
    }
    return terms;
}

// Texts whose English uses a term but whose translation holds none of its
// forms, while another text of the file does: the term is translated two
// ways.
void checkGlossary(const QList<GlossaryTerm> &terms, const QMap<int, LanguageLine> &entries, QList<Finding> &faults)
{
    // Splits the texts the file sets into those whose translation contains some form of the term
    // (a case-insensitive substring) and those that do not.
    for (const GlossaryTerm &t : terms) {
        QList<int> one;
        QList<int> other;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            // Whether a text uses the term is judged by its built-in English, not by the file's
            // own text.
            const QString english = builtinText(it.key());
            if (!t.uses.match(english).hasMatch())
                continue;
            if (std::any_of(t.excluded.cbegin(), t.excluded.cend(),
                            [&](const QString &e) { return english.contains(e, Qt::CaseInsensitive); }))
                continue;
            const bool has = std::any_of(t.forms.cbegin(), t.forms.cend(), [&](const QString &f) {
                return it->text.contains(f, Qt::CaseInsensitive);
            });
            (has ? one : other) << it.key();
        }
        // If no text follows the glossary, nothing is reported, so a file that uses one other word
        // throughout passes.
        if (one.isEmpty())
            continue;
        for (int n : other)
            faults.append({QStringLiteral("glossary"), entries.value(n).line, n,
                           QStringLiteral("STR%1 translates \"%2\" otherwise than the glossary (%3), which STR%4 follows")
                               .arg(n)
                               .arg(t.english, t.forms.join(QStringLiteral(", ")))
                               .arg(one.constFirst())});
    }
}

QList<Finding> checkLanguageFile(const QByteArray &data, const QList<GlossaryTerm> &glossary)
{
    QList<Finding> faults;
    // After reset(), maxIndex bounds the valid numbers to 0 .. maxIndex - 1, as the "unused"
    // message states.
    StringTable table;
    table.reset();
    const int maxIndex = table.maxIndex;

    // Any byte-order mark (UTF-8, UTF-16 LE or BE) skips this check. Pure ASCII decodes the same
    // either way, so only valid UTF-8 with a byte of 0x80 or above is flagged, once, for the whole
    // file.
    const bool bom = data.startsWith("\xEF\xBB\xBF") || data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF");
    if (!bom) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString asUtf8 = utf8(data);
        const bool nonAscii = std::any_of(data.begin(), data.end(), [](char c) { return c & 0x80; });
        if (!utf8.hasError() && nonAscii)
            faults.append({QStringLiteral("encoding"), 0, -1,
                           QStringLiteral("UTF-8 text without a byte-order mark is read as Windows-1252: "
                                          "save it as UTF-8 with a byte-order mark")});
    }

    faults << encodingFaults(data);

    // Parsed through the same decoding as the encoding pass, so line numbers agree.
    const QList<LanguageLine> lines = parseLanguageLines(decodeLanguageFile(data), maxIndex);
    QMap<int, LanguageLine> entries; // the line that wins, by number
    for (const LanguageLine &l : lines) {
        // Out-of-range and unknown numbers are reported and kept out of entries, so they take no
        // part in the later checks.
        if (!l.inRange) {
            faults.append({QStringLiteral("unused"), l.line, l.number,
                           QStringLiteral("STR%1 is outside 0 to %2 and has no effect").arg(l.number).arg(maxIndex - 1)});
            continue;
        }
        const int n = int(l.number);
        if (builtinText(n).isNull()) {
            faults.append({QStringLiteral("unused"), l.line, n,
                           QStringLiteral("STR%1 is not a text the program uses").arg(n)});
            continue;
        }
        // Each repeat replaces the stored line, so the last occurrence is the one checked.
        if (const auto it = entries.constFind(n); it != entries.cend())
            faults.append({QStringLiteral("duplicate"), l.line, n,
                           QStringLiteral("STR%1 is set again (first on line %2); this line wins").arg(n).arg(it->line)});
        entries.insert(n, l);
    }

    // Built-in numbers in range, sorted and de-duplicated, so each text is checked once and in
    // ascending order.
    QList<int> numbers;
    for (const BuiltinText &t : builtinTexts())
        if (t.number >= 0 && t.number < maxIndex)
            numbers << t.number;
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    for (int n : numbers) {
        const QString english = builtinText(n);
        const auto it = entries.constFind(n);
        if (it == entries.cend()) {
            faults.append({QStringLiteral("missing"), 0, n, QStringLiteral("STR%1 is missing: %2").arg(n).arg(shown(english))});
            continue;
        }
        const QString &text = it->text;
        const QStringList want = placeholdersOf(english);
        const QStringList have = placeholdersOf(text);
        if (want != have)
            faults.append({QStringLiteral("placeholders"), it->line, n,
                           QStringLiteral("STR%1 has the placeholders [%2], the built-in text [%3]")
                               .arg(n)
                               .arg(have.join(QLatin1Char(' ')), want.join(QLatin1Char(' ')))});
        // The blanks at each end must match exactly, character for character, not just in count.
        if (blanksAt(text, true) != blanksAt(english, true) || blanksAt(text, false) != blanksAt(english, false))
            faults.append({QStringLiteral("blanks"), it->line, n,
                           QStringLiteral("STR%1 reads %2, with other blanks at its ends than the built-in %3 "
                                          "(a text between pilcrows keeps its blanks)")
                               .arg(n)
                               .arg(shown(text), shown(english))});
    }

    // Mnemonics per window, over the texts the window shows with this file.
    QMap<QString, QList<int>> windows;
    // Gathers, for each window name, every number its ranges cover.
    for (int n : numbers)
        for (const WindowTexts &w : kWindows)
            if (n >= w.first && n <= w.last)
                windows[QLatin1String(w.window)] << n;
    for (auto w = windows.cbegin(); w != windows.cend(); ++w) {
        QMap<QChar, QList<int>> byLetter;
        for (int n : w.value()) {
            const auto it = entries.constFind(n);
            // A window shows the file's text where there is one and the built-in text otherwise,
            // so a clash with an untranslated text is still found.
            const QChar m = mnemonicOf(it == entries.cend() ? builtinText(n) : it->text);
            if (!m.isNull())
                byLetter[m] << n;
        }
        for (auto b = byLetter.cbegin(); b != byLetter.cend(); ++b) {
            // A letter used by only one text is fine.
            if (b.value().size() < 2)
                continue;
            QStringList which;
            for (int n : b.value())
                which << QStringLiteral("STR%1").arg(n);
            // The finding sits on the line of the lowest-numbered clashing text if the file sets
            // it, and at the end otherwise.
            const auto first = entries.constFind(b.value().constFirst());
            faults.append({QStringLiteral("mnemonic"), first == entries.cend() ? 0 : first->line,
                           b.value().constFirst(),
                           QStringLiteral("the %1 has \"&%2\" more than once: %3")
                               .arg(w.key(), QString(b.key()), which.join(QStringLiteral(", ")))});
        }
    }
    checkGlossary(glossary, entries, faults);
    // Findings on a line in file order, then those of the whole file.
    const auto order = [](const Finding &f) { return f.line > 0 ? f.line : INT_MAX; };
    std::stable_sort(faults.begin(), faults.end(),
                     [&order](const Finding &a, const Finding &b) { return order(a) < order(b); });
    return faults;
}

int run(CommandLine &line)
{
    const QStringList files = line.operands();
    const bool json = line.isSet(QStringLiteral("--json"));

    int worst = Ok;
    QJsonArray reports;
    // Read at the first file that needs them.
    const auto texts = [&line]() -> const StringTable & { return line.texts().table(); };
    for (const QString &file : files) {
        const QString name = QDir::toNativeSeparators(file);
        const Result<QByteArray> r = readRegularFile(file);
        QList<Finding> faults;
        if (!r) {
            // An unreadable file gets a single finding, and its glossary is not read.
            faults.append({QStringLiteral("unreadable"), 0, -1, line.texts().words(r.fault())});
        } else
            faults = checkLanguageFile(*r, readGlossary(QFileInfo(file).dir().filePath(QStringLiteral("glossary.txt")),
                                                        QFileInfo(file).completeBaseName()));
        // Any finding in any file makes the exit status Fault.
        if (!faults.isEmpty())
            worst = Fault;
        if (json) {
            QJsonArray list;
            for (const Finding &f : faults) {
                QJsonObject o{{QStringLiteral("kind"), f.kind}, {QStringLiteral("message"), f.message}};
                // In JSON, a line of 0 or a number of -1 becomes null.
                o.insert(QStringLiteral("line"), f.line > 0 ? QJsonValue(f.line) : QJsonValue());
                o.insert(QStringLiteral("number"), f.number >= 0 ? QJsonValue(f.number) : QJsonValue());
                list.append(o);
            }
            reports.append(QJsonObject{{QStringLiteral("file"), name},
                                       {QStringLiteral("ok"), faults.isEmpty()},
                                       {QStringLiteral("faults"), list}});
            continue;
        }
        for (const Finding &f : faults)
            out(f.line > 0 ? QStringLiteral("%1:%2: %3\n").arg(name).arg(f.line).arg(f.message)
                           : QStringLiteral("%1: %2\n").arg(name, f.message));
        // The summary wording is chosen by count: none, one, or several with the number.
        const QString summary = faults.isEmpty()     ? texts().text(Text::LangCheckComplete).arg(name)
                                : faults.size() == 1 ? texts().text(Text::LangCheckOneFinding).arg(name)
                                                     : texts().text(Text::LangCheckFindings).arg(name).arg(faults.size());
        out(summary + u'\n');
    }
    // One JSON document for all files is printed after the loop.
    if (json)
        printJson({{QStringLiteral("command"), QStringLiteral("lang check")}, {QStringLiteral("files"), reports}});
    return worst;
}

} // namespace

std::unique_ptr<Command> newLangCheckCommand()
{
    return declare({.name = QStringLiteral("lang check"),
                    .forms = {{.synopsis = QStringLiteral("[--json] FILE.lng..."),
                               .description = QStringLiteral("list what a language file lacks or gets wrong against the built-in\n"
                                                             "texts: missing and unused numbers, placeholders, blanks at the ends,\n"
                                                             "Alt mnemonics shared within one window, terms of glossary.txt\n"
                                                             "beside the file translated two ways, lines that are not UTF-8\n"
                                                             "after a byte-order mark, control characters"),
                               .operands = {.min = 1, .tooFew = QStringLiteral("lang check needs at least one language file")}}},
                    .options = {{{QStringLiteral("--json")}, {}, QStringLiteral("print one JSON document instead of the lines")}},
                    // "--" was never an end of the options here, and stays wrong usage.
                    .takesDoubleDash = false},
                   run);
}

} // namespace ru::cli
