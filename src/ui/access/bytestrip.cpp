/*
 * Draws one list's bytes as a grid of coloured cells from a ByteUsage, with one extra cell after
 * the last byte while any line names a byte past the count. layout() decides everything spatial:
 * the cell area above an optional legend, the number of columns, and whether each cell shows its
 * number or rows get a numbered gutter instead. cellRect and cellAt both work from that same
 * Layout, so painting and hit testing agree. colour, hint and linesOf read the usage per cell. The
 * owner changes usage() first and then calls changed(), which only schedules a repaint.
 */
#include "ui/access/bytestrip.h"

#include "core/lang/stringtable.h"
#include "core/lang/texts.h"
#include "ui/kit/plaintext.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

namespace ru {

namespace {

const QColor kUnused(0xE4, 0xE4, 0xE4);
const QColor kOne(0x6D, 0xBE, 0x72);
const QColor kSeveralRead(0xF2, 0xB1, 0x3B);  // allowed: one input into several registers
const QColor kSeveralWrite(0xE0, 0x4B, 0x3F); // the device keeps only one of the values
const QColor kBeyond(0x6A, 0x3D, 0x9A);

// Caps that keep a tooltip readable however many notes or lines there are.
constexpr int kHintNotes = 30;   // notes a hint lists
constexpr int kListedLines = 24; // lines one hint names

// Joins at most kListedLines numbers; for example, 30 lines give the first 24 followed by "...".
QString lineList(const QList<int> &lines)
{
    QStringList parts;
    for (int i = 0; i < lines.size() && i < kListedLines; ++i)
        parts << QString::number(lines[i]);
    if (lines.size() > kListedLines)
        parts << QStringLiteral("...");
    return parts.join(QStringLiteral(", "));
}

} // namespace

ByteStrip::ByteStrip(MapList list, const StringTable &lang, QWidget *parent)
    : QWidget(parent)
    , m_usage(list)
    , m_lang(lang)
{
    setMouseTracking(false);
    // paintEvent fills the whole rectangle itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int ByteStrip::cellCount() const
{
    // For example, a byte count of 455 with two lines past it gives 456 cells; with no such lines
    // it gives 455.
    return m_usage.byteCount() + (m_usage.linesBeyond().isEmpty() ? 0 : 1);
}

QRect ByteStrip::legendRect() const
{
    const QFontMetrics fm(font());
    const int lineHeight = fm.height() + 2;
    // Four entries, one a line, when they fit beside their swatches and
    // leave the cells most of the height.
    const int textWidth = qMax(qMax(fm.horizontalAdvance(m_lang.text(Text::LegendUnused)),
                                    fm.horizontalAdvance(m_lang.text(Text::LegendOne))),
                               qMax(fm.horizontalAdvance(m_lang.text(Text::LegendSeveral)),
                                    fm.horizontalAdvance(m_lang.text(Text::LegendBeyond))));
    // The legend needs a swatch, 4 pixels and its widest text. Its four lines must also take at
    // most half the height, or it is left out and a null rectangle is returned.
    if (width() < lineHeight + 4 + textWidth || height() < 8 * lineHeight)
        return {};
    return QRect(0, height() - 4 * lineHeight, width(), 4 * lineHeight);
}

ByteStrip::Layout ByteStrip::layout() const
{
    const int n = cellCount();
    const QFontMetrics fm(font());
    const QRect legend = legendRect();
    QRect area = rect();
    // The cells stop 3 pixels above the legend.
    if (!legend.isNull())
        area.setBottom(legend.top() - 3);
    // The fields are cells, columns, rows, area, numbered, gutter and labelEvery. With no cells,
    // rows stays 0, so painting and hit testing find nothing.
    Layout l{n, 1, 0, area, false, 0, 1};
    if (n <= 0)
        return l;
    // qMax(n, 10) makes every cell at least two digits wide.
    const int numberWidth = fm.horizontalAdvance(QString::number(qMax(n, 10))) + 2;
    l.columns = columns(n, area.size());
    l.rows = (n + l.columns - 1) / l.columns;
    if (area.width() / l.columns >= numberWidth && area.height() / l.rows >= fm.height()) {
        l.numbered = true;
        return l;
    }
    // Too small for a number in each cell: rows of ten (or tens), each
    // row's first byte in a gutter, as often as the rows' height allows.
    const int gutter = numberWidth + 2;
    // The gutter is used only when a row of ten cells still gets 4 pixels each. Otherwise the
    // square-cell columns stand, without numbers or gutter.
    if (area.width() - gutter >= 10 * 4) {
        QRect cells = area.adjusted(gutter, 0, 0, 0);
        int cols = 10;
        // Doubles the columns while the doubled cells would still be at least as wide as tall. For
        // example, n = 455 with cells 800 wide and 100 high gives 10 → 20 → 40; 80 fails because
        // 10 < 17.6. That leaves 40 columns and 12 rows.
        while (cols * 2 <= n && double(cells.width()) / (cols * 2) >= double(cells.height()) * (cols * 2) / n)
            cols *= 2; // wide pictures: fewer, longer rows
        l.columns = cols;
        l.rows = (n + cols - 1) / cols;
        l.area = cells;
        l.gutter = gutter;
        const int rowHeight = qMax(1, cells.height() / qMax(1, l.rows));
        // Rounds up so that gutter labels never overlap. For example, rows 8 pixels high with a
        // 16-pixel font label every 2nd row.
        l.labelEvery = qMax(1, (fm.height() + rowHeight - 1) / rowHeight);
    }
    return l;
}

int ByteStrip::columns(int n, QSize area)
{
    if (n <= 0)
        return 1;
    // Tries every column count and keeps the first that gives the largest side. For example, 10
    // cells in 100×20 give 5 columns, a side of 10. The 10-column layout ties with it and loses
    // because the comparison is strict.
    const double w = qMax(1, area.width()), h = qMax(1, area.height());
    int best = 1;
    double bestSide = 0;
    for (int c = 1; c <= n; ++c) {
        const int rows = (n + c - 1) / c;
        const double side = std::min(w / c, h / rows);
        if (side > bestSide) {
            bestSide = side;
            best = c;
        }
    }
    return best;
}

QRect ByteStrip::cellRect(int cell) const
{
    return cellRect(cell, layout());
}

QRect ByteStrip::cellRect(int cell, const Layout &l) const
{
    if (cell < 1 || cell > l.cells)
        return {};
    const int cols = l.columns, rows = l.rows;
    const int i = cell - 1;
    const int c = i % cols, r = i / cols;
    const QRect &a = l.area;
    // Edges by proportion, so the cells fill the area without gaps adding up.
    const int x0 = a.x() + c * a.width() / cols, x1 = a.x() + (c + 1) * a.width() / cols;
    const int y0 = a.y() + r * a.height() / rows, y1 = a.y() + (r + 1) * a.height() / rows;
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

int ByteStrip::cellAt(QPoint pos) const
{
    const Layout l = layout();
    const int n = l.cells, cols = l.columns, rows = l.rows;
    if (n <= 0 || !l.area.contains(pos))
        return 0;
    // The inverse of cellRect's proportions. qMin keeps the last pixel of the area in the last
    // column or row. Positions in the gutter or legend are outside l.area and give 0.
    const int c = qMin(cols - 1, (pos.x() - l.area.x()) * cols / qMax(1, l.area.width()));
    const int r = qMin(rows - 1, (pos.y() - l.area.y()) * rows / qMax(1, l.area.height()));
    const int cell = r * cols + c + 1;
    // Empty places in the last row, past n, are no cell.
    return cell <= n ? cell : 0;
}

QList<int> ByteStrip::linesOf(int cell) const
{
    if (cell >= 1 && cell <= m_usage.byteCount())
        return m_usage.linesUsing(cell);
    // The cell after the last byte; cellCount only includes it while linesBeyond is non-empty.
    if (cell == m_usage.byteCount() + 1)
        return m_usage.linesBeyond();
    return {};
}

QColor ByteStrip::colour(int cell) const
{
    // Any cell past the byte count takes the beyond colour.
    if (cell > m_usage.byteCount())
        return kBeyond;
    switch (m_usage.byteClass(cell)) {
    case ByteClass::Unused: return kUnused;
    case ByteClass::One: return kOne;
    // Several lines on one byte has its own colour in each list, so it reads differently for the
    // write list.
    case ByteClass::Several: return m_usage.list() == MapList::Write ? kSeveralWrite : kSeveralRead;
    }
    return kUnused;
}

QString ByteStrip::hint(int cell) const
{
    if (cell < 1 || cell > cellCount())
        return {};
    if (cell > m_usage.byteCount())
        return m_lang.text(Text::BeyondRows).arg(m_usage.byteCount()).arg(lineList(m_usage.linesBeyond()));
    const QList<int> lines = m_usage.linesUsing(cell);
    if (lines.isEmpty())
        return m_lang.text(Text::ByteUnused).arg(cell);
    return m_lang.text(Text::ByteRows).arg(cell).arg(lineList(lines));
}

QString ByteStrip::noteText(const ByteNote &n) const
{
    switch (n.kind) {
    case ByteNote::Kind::ByteWrittenTwice: return m_lang.text(Text::NoteWrittenTwice).arg(n.value).arg(lineList(n.lines));
    case ByteNote::Kind::SameAddress: return m_lang.text(Text::NoteSameAddress).arg(n.value).arg(lineList(n.lines));
    // NoByte notes carry only a value, with no lines.
    case ByteNote::Kind::NoByte: return m_lang.text(Text::NoteNoByte).arg(n.value);
    }
    return {};
}

QString ByteStrip::notesLine(const QList<ByteNote> &notes) const
{
    QStringList parts;
    // The label shows a line's worth; the hint has the rest.
    for (int i = 0; i < notes.size() && i < 6; ++i)
        parts << noteText(notes[i]);
    if (notes.size() > 6)
        parts << m_lang.text(Text::MoreNotes).arg(notes.size() - 6);
    return parts.join(QStringLiteral("; "));
}

QString ByteStrip::notesHint(const QList<ByteNote> &notes) const
{
    QStringList lines;
    for (int i = 0; i < notes.size() && i < kHintNotes; ++i)
        lines << noteText(notes[i]);
    if (notes.size() > kHintNotes)
        lines << m_lang.text(Text::MoreNotes).arg(notes.size() - kHintNotes);
    return lines.join(u'\n');
}

void ByteStrip::changed()
{
    // update() merges repeated calls into one paint.
    update();
}

void ByteStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    // One Layout is passed to every cellRect call below instead of being computed once per cell.
    const Layout l = layout();
    const QColor ink(0x20, 0x20, 0x20);
    for (int cell = 1; cell <= l.cells; ++cell) {
        QRect r = cellRect(cell, l);
        // A gap between cells once they are large enough to spare it.
        if (r.width() >= 4 && r.height() >= 4)
            r.adjust(0, 0, -1, -1);
        const QColor c = colour(cell);
        p.fillRect(r, c);
        if (cell > m_usage.byteCount()) {
            // Rows beyond the count: a frame no one overlooks.
            p.setPen(QPen(QColor(0xE0, 0x00, 0x00), 2));
            p.drawRect(r.adjusted(1, 1, -1, -1));
        }
        if (l.numbered) {
            // Light text on dark cells (lightness below 110) and dark text on the rest.
            p.setPen(c.lightness() < 110 ? QColor(Qt::white) : ink);
            p.drawText(r, Qt::AlignCenter, cell > m_usage.byteCount() ? QStringLiteral("!") : QString::number(cell));
        }
    }
    if (l.gutter > 0) {
        p.setPen(ink);
        // Each label is the first byte of its row. For example, with 40 columns and labelEvery 2
        // the labels are 1, 81, 161 and so on.
        for (int row = 0; row < l.rows; row += l.labelEvery) {
            const QRect first = cellRect(row * l.columns + 1, l);
            // A label is at least a font line high, so it may run past a short row.
            const QRect label(0, first.top(), l.gutter - 3, qMax(first.height(), fontMetrics().height()));
            p.drawText(label, Qt::AlignRight | Qt::AlignTop, QString::number(row * l.columns + 1));
        }
    }
    const QRect legend = legendRect();
    if (!legend.isNull()) {
        const QFontMetrics fm(font());
        const int lineHeight = fm.height() + 2;
        // The same four colours as colour(), with the Several swatch following the list.
        const std::pair<QColor, int> entries[] = {
            {kUnused, Text::LegendUnused},
            {kOne, Text::LegendOne},
            {m_usage.list() == MapList::Write ? kSeveralWrite : kSeveralRead, Text::LegendSeveral},
            {kBeyond, Text::LegendBeyond}};
        int y = legend.top();
        for (const auto &[colour, text] : entries) {
            const QRect swatch(2, y + 2, lineHeight - 4, lineHeight - 4);
            p.fillRect(swatch, colour);
            p.setPen(ink);
            p.drawText(QRect(lineHeight + 2, y, legend.width() - lineHeight - 2, lineHeight), Qt::AlignVCenter,
                       fm.elidedText(m_lang.text(text), Qt::ElideRight, legend.width() - lineHeight - 2));
            y += lineHeight;
        }
    }
}

void ByteStrip::mousePressEvent(QMouseEvent *e)
{
    const int cell = cellAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && cell > 0) {
        const QList<int> lines = linesOf(cell);
        // A left click on a cell without lines is still taken, but picks nothing.
        if (!lines.isEmpty())
            Q_EMIT linesPicked(lines);
        e->accept();
        return;
    }
    QWidget::mousePressEvent(e);
}

bool ByteStrip::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        const int cell = cellAt(help->pos());
        if (cell > 0) {
            // Passing cellRect makes Qt hide the tip once the pointer leaves that cell.
            QToolTip::showText(help->globalPos(), literalRichText(hint(cell)), this, cellRect(cell));
        } else {
            // Outside the cells (a narrow picture has no room for its
            // legend): what the colours mean.
            const QString legend = QStringList{m_lang.text(Text::LegendUnused), m_lang.text(Text::LegendOne),
                                               m_lang.text(Text::LegendSeveral), m_lang.text(Text::LegendBeyond)}
                                       .join(QStringLiteral(" / "));
            QToolTip::showText(help->globalPos(), literalRichText(legend), this);
        }
        // The tip is always handled here, so QWidget shows no tooltip of its own.
        return true;
    }
    return QWidget::event(e);
}

} // namespace ru
