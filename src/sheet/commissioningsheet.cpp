/*
 * Lays out a commissioning sheet and paints it onto a paged paint device, such as the PDF writer
 * below. Layout keeps a y position that moves down the page, and it starts a new page when the
 * next block would cross the footer. layOut calls Layout's steps in a fixed order: the identity
 * table, parameters, the read and write lists with their byte pictures, the poll plan, bank files,
 * faults, signatures, and finally finish. paintCommissioningSheet runs layOut twice. The first
 * pass has no painter and only counts pages, and that count becomes the "of N" in every footer of
 * the painting pass. Both passes measure through the same device, so they break pages in the same
 * places.
 */
#include "sheet/commissioningsheet.h"

#include "core/lang/localeformat.h"
#include "core/lang/stringtable.h"
#include "core/access/byteusage.h"
#include "core/lang/texts.h"
#include "core/pargen/parameters.h"
#include "words/modbuswords.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QSet>
#include <QTextLayout>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <functional>
#include <optional>

namespace ru {

namespace {

// kInk colours all text and heading rules. kRule colours table lines and swatch borders.
// kHeaderFill goes behind table headers. kOnce and kMore fill byte cells named by one row or by
// more than one.
const QColor kInk(0x20, 0x20, 0x20);
const QColor kRule(0xB0, 0xB0, 0xB0);
const QColor kHeaderFill(0xEE, 0xEE, 0xE6);
const QColor kOnce(0xBF, 0xE8, 0xC0);
const QColor kMore(0xF6, 0xB2, 0x6B);
// Cells are wrapped beforehand (Layout::wrapped) and drawn line by line.
constexpr int kCellWrap = 0;

// Lays the sheet out top to bottom and breaks pages. It runs twice: once
// without a painter to count the pages, then painting, so every footer
// can say "Page n of N".
class Layout {
public:
    Layout(QPagedPaintDevice &device, QPainter *painter, const SheetData &data, const StringTable &lang, int total)
        : dev_(device)
        , p_(painter)
        , data_(data)
        , lang_(lang)
        , total_(total)
    {
        // dpi_ drives mm(), which turns millimetres into device units. At the PDF writer's 600
        // dpi, mm(1) = 600 / 25.4 ≈ 23.6 units.
        dpi_ = device.logicalDpiY();
        width_ = device.width();
        height_ = device.height();
        body_ = font(9);
        small_ = font(7.5);
        tiny_ = font(5);
        bold_ = font(9);
        bold_.setBold(true);
        heading_ = font(12);
        heading_.setBold(true);
        title_ = font(18);
        title_.setBold(true);
        // The monospaced font is used only for columns a caller lists in monoColumns, such as the
        // bank table's hash column.
        mono_ = QFont(QStringLiteral("DejaVu Sans Mono"));
        mono_.setStyleHint(QFont::Monospace);
        mono_.setStyleStrategy(QFont::PreferNoShaping);
        mono_.setPointSizeF(7);
        // Two small lines at the top are kept for the page head, and two at the bottom for the
        // footer. Content runs between top_ and bottom_.
        top_ = lineHeight(small_) * 2;              // the page head
        bottom_ = height_ - lineHeight(small_) * 2; // the footer
        y_ = top_;
        pageHead();
    }

    // page_ starts at 1 and grows only in newPage, so after a pass it holds the number of page
    // breaks plus one.
    int pages() const { return page_; }

    // Only the last page's footer is drawn here; every earlier footer is drawn by newPage. A pass
    // that skips finish leaves its last page without a footer.
    void finish() { footer(); }

    void title(const QString &t)
    {
        // The box is 1.4 lines high, so the title gets air below it.
        const double h = lineHeight(title_) * 1.4;
        ensure(h);
        text(QRectF(0, y_, width_, h), title_, t, Qt::AlignLeft | Qt::AlignVCenter);
        y_ += h;
    }

    // keepWith is extra height that must fit together with the heading, so a heading is not left
    // alone at the foot of a page. Callers pass a guess in millimetres for the block that follows.
    void heading(const QString &t, double keepWith = 0)
    {
        const double h = lineHeight(heading_) * 1.8;
        ensure(h + keepWith);
        // The text sits 0.6 of a line down a box 1.8 lines high, and the rule is drawn 0.8 mm
        // above the box's bottom edge.
        text(QRectF(0, y_ + lineHeight(heading_) * 0.6, width_, lineHeight(heading_)), heading_, t,
             Qt::AlignLeft | Qt::AlignVCenter);
        y_ += h;
        rule(y_ - mm(0.8), kInk);
    }

    void gap(double millimetres) { y_ += mm(millimetres); }

    // Texts of the file (names, faults) break anywhere; sentences of the
    // program's own at word boundaries.
    void paragraph(const QString &t, const QFont &f, int wrap = Qt::TextWrapAnywhere)
    {
        // The text is measured with the same wrap flag it is drawn with, so the reserved height
        // matches the drawn lines. A 1 mm gap follows each paragraph.
        const QRectF box = measure(f, t, width_, wrap);
        ensure(box.height());
        text(QRectF(0, y_, width_, box.height()), f, t, Qt::AlignLeft | wrap);
        y_ += box.height() + mm(1);
    }

    // A table whose header repeats on every page it runs onto. Widths are
    // fractions of the line.
    void table(const QList<double> &widths, const QStringList &header, const QList<QStringList> &rows,
               const QList<int> &monoColumns = {})
    {
        // xs holds column edges in device units, one more entry than there are widths. Every cell
        // keeps 1 mm of padding on each side.
        const QList<double> xs = columnEdges(widths);
        const double pad = mm(1);
        // A row is as tall as its tallest cell, never less than one line, plus padding above and
        // below.
        const auto rowHeight = [&](const QStringList &cells, const QFont &f, const QList<int> &mono, int wrap) {
            double h = lineHeight(f);
            for (int c = 0; c < cells.size() && c < widths.size(); ++c) {
                const QFont &cf = mono.contains(c) ? mono_ : f;
                h = std::max(h, measure(cf, cells[c], xs[c + 1] - xs[c] - 2 * pad, wrap).height());
            }
            return h + 2 * pad;
        };
        // Body cells broken into lines at word boundaries first.
        const auto wrapRow = [&](const QStringList &cells) {
            QStringList out;
            for (int c = 0; c < cells.size() && c < widths.size(); ++c)
                out << wrapped(monoColumns.contains(c) ? mono_ : body_, cells[c], xs[c + 1] - xs[c] - 2 * pad);
            return out;
        };
        // Header cells are not pre-wrapped, so they are measured with word wrap. An empty header
        // gets zero height, and drawRow draws nothing for it.
        const double headerH = header.isEmpty() ? 0 : rowHeight(header, bold_, {}, Qt::TextWordWrap);
        const auto drawRow = [&](const QStringList &cells, const QFont &f, double h, bool isHeader) {
            if (cells.isEmpty())
                return;
            if (p_ && isHeader)
                p_->fillRect(QRectF(0, y_, width_, h), kHeaderFill);
            for (int c = 0; c < cells.size() && c < widths.size(); ++c) {
                const QFont &cf = !isHeader && monoColumns.contains(c) ? mono_ : f;
                // Body cells are drawn with kCellWrap (no wrapping) because wrapRow already
                // inserted the line breaks. Header cells wrap at words.
                text(QRectF(xs[c] + pad, y_ + pad, xs[c + 1] - xs[c] - 2 * pad, h - 2 * pad), cf, cells[c],
                     Qt::AlignLeft | Qt::AlignTop | (isHeader ? Qt::TextWordWrap : kCellWrap));
            }
            y_ += h;
            rule(y_, kRule);
        };
        // The header and the first row must fit together, or the table starts on a new page. This
        // keeps a header from sitting alone at the bottom.
        ensure(headerH + (rows.isEmpty() ? 0 : rowHeight(wrapRow(rows.first()), body_, monoColumns, kCellWrap)));
        drawRow(header, bold_, headerH, true);
        for (const QStringList &row : rows) {
            const QStringList r = wrapRow(row);
            const double h = rowHeight(r, body_, monoColumns, kCellWrap);
            // A row that would cross the footer opens a new page, and the header is repeated above
            // it.
            if (y_ + h > bottom_) {
                newPage();
                drawRow(header, bold_, headerH, true);
            }
            drawRow(r, body_, h, false);
        }
    }

    // One cell per DeviceNet byte, coloured by how many rows name it, with
    // a legend; bytes named beyond the count are listed below.
    void bytePicture(const ByteUsage &u)
    {
        // Byte numbers run from 1. For example, 70 bytes take (70 + 31) / 32 = 3 rows, and byte 33
        // (i = 32) is the first cell of the second row.
        constexpr int kPerRow = 32;
        const double cell = width_ / kPerRow;
        const double cellH = cell * 0.7;
        const int lines = (u.byteCount() + kPerRow - 1) / kPerRow;
        const double legendH = lineHeight(small_) * 1.6;
        ensure(lines * cellH + legendH + mm(2));
        for (int b = 1; b <= u.byteCount(); ++b) {
            const int i = b - 1;
            const QRectF r((i % kPerRow) * cell, y_ + (i / kPerRow) * cellH, cell, cellH);
            // The byte's class is passed as a use count to swatch: 0 gives white, 1 gives kOnce,
            // and anything larger gives kMore with hatching.
            swatch(r, int(u.byteClass(b)));
            text(r, tiny_, QString::number(b), Qt::AlignCenter);
        }
        y_ += lines * cellH + mm(1.5);
        // Legend
        double x = 0;
        const double s = lineHeight(small_);
        // Each pair holds a swatch class and the text that explains it. x moves right after every
        // swatch and label.
        const std::pair<int, int> keys[] = {{0, Text::SheetUnused}, {1, Text::SheetUsedOnce}, {2, Text::SheetUsedMore}};
        for (const auto &[uses, message] : keys) {
            swatch(QRectF(x, y_, s * 1.6, s), uses);
            x += s * 2.1;
            const QString t = lang_.text(message);
            const double w = QFontMetricsF(small_, &dev_).horizontalAdvance(t);
            text(QRectF(x, y_, w + s, s), small_, t, Qt::AlignLeft | Qt::AlignVCenter);
            x += w + s * 1.5;
        }
        y_ += legendH;
        // Bytes that rows name beyond byteCount have no cell, so they are listed by number in a
        // paragraph below the picture.
        if (const QList<int> beyond = u.bytesBeyond(); !beyond.isEmpty()) {
            QStringList numbers;
            for (int b : beyond)
                numbers << QString::number(b);
            paragraph(lang_.text(Text::SheetBeyondCount) + numbers.join(QStringLiteral(", ")), small_);
        }
    }

    // Two blocks side by side, each with Name, Date and Signature lines.
    void signatures()
    {
        // Each block has a bold caption and three fields, each 2.6 body lines high. The label sits
        // at the left, and the signing line runs from 30% of the column to its end, 1 mm above the
        // field's bottom.
        const double line = lineHeight(body_) * 2.6;
        const double h = lineHeight(bold_) * 1.6 + 3 * line;
        ensure(h);
        // Two equal columns with a 10 mm gutter between them.
        const double colW = (width_ - mm(10)) / 2;
        const int who[2] = {Text::SheetConfiguredBy, Text::SheetCommissionedBy};
        for (int k = 0; k < 2; ++k) {
            const double x = k * (colW + mm(10));
            double yy = y_;
            text(QRectF(x, yy, colW, lineHeight(bold_) * 1.6), bold_, lang_.text(who[k]),
                 Qt::AlignLeft | Qt::AlignVCenter);
            yy += lineHeight(bold_) * 1.6;
            for (int field : {int(Text::SheetName), int(Text::SheetDate), int(Text::SheetSignature)}) {
                text(QRectF(x, yy + line - lineHeight(small_) * 1.2, colW, lineHeight(small_)), small_,
                     lang_.text(field), Qt::AlignLeft | Qt::AlignBottom);
                if (p_) {
                    p_->setPen(QPen(kInk, mm(0.2)));
                    p_->drawLine(QPointF(x + colW * 0.3, yy + line - mm(1)), QPointF(x + colW, yy + line - mm(1)));
                }
                yy += line;
            }
        }
        y_ += h;
    }

    // Fractions of the line for a table's columns: each column of `fit`
    // as wide as its widest cell needs (its header by its longest word),
    // column `rest` the remainder.
    QList<double> fittedWidths(const QStringList &header, const QList<QStringList> &rows, const QList<int> &fit,
                               int rest) const
    {
        const QFontMetricsF body(body_, &dev_), bold(bold_, &dev_);
        // pad covers both 1 mm cell paddings plus 0.6 mm of slack, so a fitted cell does not wrap
        // from rounding.
        const double pad = mm(1) * 2 + mm(0.6);
        QList<double> widths(header.size(), 0.0);
        double used = 0;
        for (int c : fit) {
            double w = 0;
            // A header is measured only by its longest word, because header cells wrap at word
            // boundaries.
            for (const QString &word : header.value(c).split(u' ', Qt::SkipEmptyParts))
                w = std::max(w, bold.horizontalAdvance(word));
            for (const QStringList &r : rows)
                w = std::max(w, body.horizontalAdvance(r.value(c)));
            // A stray long text must not starve the rest.
            widths[c] = std::min(w + pad, width_ * 0.22) / width_;
            used += widths[c];
        }
        // Column rest takes what the fitted columns leave, but never less than 0.2. For example,
        // fitted 0.10 + 0.10 + 0.15 leaves 0.65. A column in neither fit nor rest stays 0.
        widths[rest] = std::max(0.2, 1.0 - used);
        return widths;
    }

    // A page of its own from here on, unless this one is still empty.
    void pageBreak()
    {
        // A page holding only its head is not broken again, so back-to-back calls cannot make
        // empty pages.
        if (y_ > top_)
            newPage();
    }

    double mm(double v) const { return v * dpi_ / 25.4; }
    const QFont &body() const { return body_; }
    const QFont &small() const { return small_; }

private:
    // Every text font is DejaVu Sans at the given point size. The caller sets bold where it is
    // needed.
    QFont font(double points) const
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setStyleHint(QFont::SansSerif);
        // No ligatures: a sheet's text must read back letter by letter
        // (searched, copied, extracted).
        f.setStyleStrategy(QFont::PreferNoShaping);
        f.setPointSizeF(points);
        return f;
    }

    // `t` with line breaks where it must wrap in `w`: at word boundaries,
    // inside a word only when the word alone is wider than `w`. (A painter
    // asked for both kinds of wrapping breaks anywhere.)
    QString wrapped(const QFont &f, const QString &t, double w) const
    {
        // Newlines become LineSeparator, so QTextLayout keeps explicit breaks inside one
        // paragraph. The text of each laid-out line is taken without its trailing separator, and
        // the lines are joined with '\n' so an unwrapped drawText reproduces them.
        if (t.isEmpty())
            return t;
        QString text = t;
        text.replace(u'\n', QChar::LineSeparator);
        QTextLayout layout(text, f, &dev_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(w);
            QString piece = text.mid(line.textStart(), line.textLength());
            if (piece.endsWith(QChar::LineSeparator))
                piece.chop(1);
            lines << piece;
        }
        layout.endLayout();
        return lines.join(u'\n');
    }

    double lineHeight(const QFont &f) const { return QFontMetricsF(f, &dev_).height(); }

    QRectF measure(const QFont &f, const QString &t, double w, int wrap = Qt::TextWordWrap) const
    {
        // The box is 1e9 units tall, so the height is never clipped and the result gives the full
        // wrapped height.
        return QFontMetricsF(f, &dev_).boundingRect(QRectF(0, 0, w, 1e9), wrap, t);
    }

    QList<double> columnEdges(const QList<double> &widths) const
    {
        QList<double> xs{0};
        for (double w : widths)
            xs << xs.last() + w * width_;
        return xs;
    }

    // Without a painter nothing is drawn. This is how the counting pass moves through the same
    // steps while only measuring.
    void text(const QRectF &r, const QFont &f, const QString &t, int flags)
    {
        if (!p_)
            return;
        p_->setFont(f);
        p_->setPen(kInk);
        p_->drawText(r, flags, t);
    }

    void rule(double y, const QColor &c)
    {
        if (!p_)
            return;
        p_->setPen(QPen(c, mm(0.15)));
        p_->drawLine(QPointF(0, y), QPointF(width_, y));
    }

    void swatch(const QRectF &r, int uses)
    {
        if (!p_)
            return;
        p_->setPen(QPen(kRule, mm(0.1)));
        // The white, kOnce or kMore fill is drawn first. For counts above 1, a hatch is drawn over
        // it.
        p_->setBrush(uses == 0 ? QBrush(Qt::white) : QBrush(uses == 1 ? kOnce : kMore));
        p_->drawRect(r);
        if (uses > 1) {
            // Hatched as well, so a grey print still tells it apart.
            p_->setBrush(QBrush(kInk, Qt::BDiagPattern));
            p_->drawRect(r);
        }
        p_->setBrush(Qt::NoBrush);
    }

    void ensure(double h)
    {
        // The page breaks only if it already holds content below its head. A block taller than a
        // page is drawn on a fresh page rather than forcing another empty one.
        if (y_ + h > bottom_ && y_ > top_)
            newPage();
    }

    void pageHead()
    {
        // The head line joins the product, the sheet title and the configuration name with middle
        // dots.
        text(QRectF(0, 0, width_, lineHeight(small_)), small_,
             data_.product + QStringLiteral(" · ") + lang_.text(Text::SheetTitle) + QStringLiteral(" · ") + data_.name,
             Qt::AlignLeft | Qt::AlignTop);
        rule(lineHeight(small_) * 1.3, kRule);
    }

    void footer()
    {
        // total_ is 0 in the counting pass, so its footers leave out "of N".
        QString t = lang_.text(Text::SheetPage) + QString::number(page_);
        if (total_ > 0)
            t += lang_.text(Text::SheetPageOf) + QString::number(total_);
        text(QRectF(0, height_ - lineHeight(small_), width_, lineHeight(small_)), small_, t,
             Qt::AlignRight | Qt::AlignBottom);
    }

    void newPage()
    {
        // The old page's footer is drawn before the switch. The device gets a new page only when
        // painting, so the counting pass adds no pages to it.
        footer();
        if (p_)
            dev_.newPage();
        ++page_;
        y_ = top_;
        pageHead();
    }

    QPagedPaintDevice &dev_;
    QPainter *p_;
    const SheetData &data_;
    const StringTable &lang_;
    int total_;
    int page_ = 1;
    double dpi_ = 72, width_ = 0, height_ = 0, top_ = 0, bottom_ = 0, y_ = 0;
    QFont body_, small_, tiny_, bold_, heading_, title_, mono_;
};

// Characters of the sheet's texts that neither its own font nor any other
// font of the system can draw (a font that has them, such as one of the CJK
// fonts, is used by itself). Listed by code, since they cannot be printed.
QString unprintableCharacters(const SheetData &d)
{
    // Built once per process: metrics for every installed font family, against which characters
    // missing from DejaVu Sans are checked.
    static const QList<QFontMetricsF> others = [] {
        QList<QFontMetricsF> all;
        for (const QString &family : QFontDatabase::families())
            all.append(QFontMetricsF(QFont(family)));
        return all;
    }();
    const QFontMetricsF own(QFont(QStringLiteral("DejaVu Sans")));
    QSet<char32_t> seen;
    QStringList missing;
    const auto check = [&](const QString &text) {
        for (char32_t c : text.toUcs4()) {
            // Characters below 0x80 are never listed. seen makes sure each character is checked
            // and listed at most once.
            if (c < 0x80 || seen.contains(c))
                continue;
            seen.insert(c);
            const QChar::Category cat = QChar::category(c);
            // Control, format and line or paragraph separator characters are not drawn as glyphs,
            // so they never count as missing.
            if (cat == QChar::Other_Control || cat == QChar::Other_Format || cat == QChar::Separator_Line
                || cat == QChar::Separator_Paragraph || own.inFontUcs4(c))
                continue;
            if (std::none_of(others.begin(), others.end(), [c](const QFontMetricsF &m) { return m.inFontUcs4(c); }))
                missing << QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        }
    };
    check(d.name);
    // Only the configuration name and the four text fields of every row in every map list are
    // checked.
    for (MapList list : kMapLists)
        for (const AccessRow &r : d.map[list])
            for (const QString *t : {&r.Address, &r.Add_DeviceNet_Hi, &r.Add_DeviceNet_Lo, &r.Mnemonic})
                check(*t);
    return missing.join(QStringLiteral(", "));
}

QString milliseconds(double micros)
{
    // The C locale with two decimals, whatever the sheet's language. For example, 1234.5 µs gives
    // "1.23".
    return QLocale::c().toString(micros / 1000.0, 'f', 2);
}

// The master's requests, so that the SCADA is configured from the same
// sheet the converter is commissioned with.
void pollPlan(Layout &l, const SheetData &d, const StringTable &lang)
{
    // The poll plan starts a page of its own, and its heading keeps 30 mm of following content
    // with it.
    l.pageBreak();
    l.heading(lang.text(Text::SheetPollPlan), l.mm(30));
    if (!d.modbus) {
        l.paragraph(lang.text(Text::SheetPollNotModbus), l.body(), Qt::TextWordWrap);
        return;
    }
    const modbus::PollPlan &plan = d.plan;
    const QStringList parity = parityItems();
    // The parity text is looked up by item index. value() gives an empty string for an index
    // outside the list.
    l.paragraph(lang.text(Text::SheetPollLine)
                    .arg(plan.line.baud)
                    .arg(plan.line.dataBits)
                    .arg(parity.value(modbus::parityItem(plan.line.parity)), plan.line.framing == modbus::Framing::Rtu ? QStringLiteral("RTU") : QStringLiteral("ASCII")),
                l.body(), Qt::TextWordWrap);
    if (plan.blocks.empty()) {
        l.paragraph(lang.text(Text::SheetPollNone), l.body(), Qt::TextWordWrap);
        return;
    }
    l.paragraph(lang.text(Text::SheetPollCycle)
                    .arg(milliseconds(plan.cycleMicros()), milliseconds(plan.readMicros), milliseconds(plan.writeMicros)),
                l.body(), Qt::TextWordWrap);
    QList<QStringList> rows;
    for (size_t i = 0; i < plan.blocks.size(); ++i) {
        const modbus::PlanBlock &b = plan.blocks[i];
        const int last = int(b.start) + b.count - 1;
        // A single register shows as its number. A block shows as a range with its count, for
        // example start 100, count 3 gives "100–102 (3)".
        const QString registers = b.count == 1 ? QString::number(b.start) : QStringLiteral("%1–%2 (%3)").arg(b.start).arg(last).arg(b.count);
        const QString references = b.count == 1 ? modbus::conventionalReference(b.start)
                                                : modbus::conventionalReference(b.start) + QStringLiteral("–") + modbus::conventionalReference(quint16(last));
        // The function code is zero-padded to two digits before its name, for example 3 gives "03
        // …". The character column shows request plus answer.
        rows.append({QString::number(i + 1),
                     QStringLiteral("%1 %2").arg(b.function, 2, 10, QLatin1Char('0')).arg(modbus::functionName(b.function, lang)),
                     registers, references,
                     QStringLiteral("%1 + %2").arg(b.requestCharacters).arg(b.answerCharacters),
                     milliseconds(b.lineMicros) + QStringLiteral(" ms")});
    }
    const QStringList header = {lang.text(Text::SheetPollBlock), lang.text(Text::SheetPollFunction),
                                lang.text(Text::SheetPollRegisters), lang.text(Text::SheetPollReferences),
                                lang.text(Text::SheetPollCharacters), lang.text(Text::SheetPollTime)};
    // Every column except the function name is fitted, and the function name takes the rest.
    l.table(l.fittedWidths(header, rows, {0, 2, 3, 4, 5}, 1), header, rows);
}

// Both passes call this same sequence, so the counting pass finds the page count that the painting
// pass will use.
void layOut(Layout &l, const SheetData &d, const StringTable &lang, const QString &unprintable)
{
    l.title(lang.text(Text::SheetTitle));
    l.table({0.3, 0.7}, {lang.text(Text::SheetProduct), d.product},
            {
                {lang.text(Text::SheetConfiguration), d.name},
                {lang.text(Text::SheetFolder), d.folder},
                {lang.text(Text::SheetDate), shownDateTime(lang, d.date)},
                {lang.text(Text::SheetProgramVersion), d.version},
            });
    if (!unprintable.isEmpty())
        l.paragraph(lang.text(Text::SheetMissingGlyphs) + unprintable, l.body());

    l.heading(lang.text(Text::SheetCommunicationParameters), l.mm(20));
    QList<QStringList> params;
    for (const SheetData::Parameter &p : d.parameters)
        params.append({p.group, p.label, p.value});
    l.table({0.3, 0.3, 0.4}, {}, params);

    // rows refers straight into d.map, so no rows are copied. count is the input or output byte
    // count shown in the picture.
    const struct {
        int caption;
        int header;
        const QList<AccessRow> &rows;
        int count;
    } lists[2] = {{Text::ReadList, Text::ReadColumn0, d.map[MapList::Read], d.byteIn},
                  {Text::WriteList, Text::WriteColumn0, d.map[MapList::Write], d.byteOut}};
    for (const auto &list : lists) {
        l.heading(lang.text(list.caption), l.mm(40));
        l.paragraph(lang.text(Text::SheetByteUsage) + QStringLiteral(", ") + lang.text(Text::SheetByteCount)
                        + QString::number(list.count),
                    l.small());
        ByteUsage usage(MapList::Read, list.count);
        usage.setLines(list.rows);
        l.bytePicture(usage);
        l.gap(2);
        if (list.rows.isEmpty()) {
            l.paragraph(lang.text(Text::SheetNoRows), l.body());
            continue;
        }
        QList<QStringList> rows;
        rows.reserve(list.rows.size());
        for (qsizetype i = 0; i < list.rows.size(); ++i) {
            const AccessRow &r = list.rows[i];
            // As typed, and in decimal beside other notations, so that
            // $E77E, 0xd1e4 and 053667 compare at a glance.
            rows.append({QString::number(i + 1), withDecimal(r.Address), withDecimal(r.Add_DeviceNet_Hi),
                         withDecimal(r.Add_DeviceNet_Lo), r.Mnemonic});
        }
        QStringList header;
        // The five column headers are the five Text ids that follow list.header in order.
        for (int c = 0; c < 5; ++c)
            header << lang.text(list.header + c);
        // The number and the three address columns are fitted, and the mnemonic takes the rest.
        l.table(l.fittedWidths(header, rows, {0, 1, 2, 3}, 4), header, rows);
    }

    pollPlan(l, d, lang);

    l.heading(lang.text(Text::SheetBankFiles), l.mm(20));
    QList<QStringList> banks;
    for (const SheetData::Bank &b : d.banks)
        banks.append({b.name, QString::number(b.length) + lang.text(Text::SheetBytes), b.deviceChecksum, b.sha256});
    // The SHA-256 column is drawn in the monospaced font.
    l.table({0.12, 0.14, 0.19, 0.55},
            {lang.text(Text::SheetFile), lang.text(Text::SheetLength), lang.text(Text::SheetDeviceChecksum), lang.text(Text::SheetSha256)}, banks,
            {3});

    if (!d.faults.isEmpty()) {
        l.heading(lang.text(Text::SheetFaults));
        for (const QString &f : d.faults)
            l.paragraph(f, l.body());
    }

    // The signatures heading keeps 45 mm with it, so the signing blocks stay on the same page.
    l.heading(lang.text(Text::SheetSignatures), l.mm(45));
    l.gap(2);
    l.signatures();
    l.finish();
}

} // namespace

int paintCommissioningSheet(const SheetData &data, const StringTable &lang, QPagedPaintDevice &device)
{
    // The paper stays the device's; margins wider than any printer needs.
    device.setPageOrientation(QPageLayout::Portrait);
    // Margins are set before any Layout reads the device's width and height, so both passes see
    // the printable area.
    device.setPageMargins(QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter);
    // Worked out once and passed to both passes, so both lay out the same paragraph.
    const QString unprintable = unprintableCharacters(data);
    Layout counting(device, nullptr, data, lang, 0);
    layOut(counting, data, lang, unprintable);
    // The painter is opened only after the counting pass, which measures through the device alone.
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The counting pass's page count becomes the total shown in every footer.
    Layout painting(device, &painter, data, lang, counting.pages());
    layOut(painting, data, lang, unprintable);
    painter.end();
    // The return value is the page count of the painting pass.
    return painting.pages();
}

QByteArray commissioningSheetPdf(const SheetData &data, const StringTable &lang, SheetPaper paper, int *pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 600 dpi, device units are 1/600 inch, which mm() converts from millimetres.
        writer.setResolution(600);
        writer.setPageSize(QPageSize(paper == SheetPaper::Letter ? QPageSize::Letter : QPageSize::A4));
        writer.setTitle(lang.text(Text::SheetTitle) + QStringLiteral(" ") + data.name);
        writer.setCreator(QStringLiteral("RU40517 configurator ") + data.version);
        const int n = paintCommissioningSheet(data, lang, writer);
        if (pages)
            *pages = n;
    }
    buffer.close();
    return bytes;
}

} // namespace ru
