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
const QColor kSeveralRead(0xF2, 0xB1, 0x3B); // allowed: one input into several registers
const QColor kSeveralWrite(0xE0, 0x4B, 0x3F); // the device keeps only one of the values
const QColor kBeyond(0x6A, 0x3D, 0x9A);

constexpr int kHintNotes = 30;   // notes a hint lists
constexpr int kListedLines = 24; // lines one hint names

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

ByteStrip::ByteStrip(bool writeList, const StringTable &lang, QWidget *parent)
    : QWidget(parent)
    , m_usage(writeList)
    , m_lang(lang)
{
    setMouseTracking(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int ByteStrip::cellCount() const
{
    return m_usage.byteCount() + (m_usage.linesBeyond().isEmpty() ? 0 : 1);
}

ByteStrip::Layout ByteStrip::layout() const
{
    const int n = cellCount();
    const int cols = columns(n);
    return {n, cols, n > 0 ? (n + cols - 1) / cols : 0};
}

int ByteStrip::columns(int n) const
{
    if (n <= 0)
        return 1;
    const double w = qMax(1, width()), h = qMax(1, height());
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
    // Edges by proportion, so the cells fill the widget without gaps adding up.
    const int x0 = c * width() / cols, x1 = (c + 1) * width() / cols;
    const int y0 = r * height() / rows, y1 = (r + 1) * height() / rows;
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

int ByteStrip::cellAt(QPoint pos) const
{
    const Layout l = layout();
    const int n = l.cells, cols = l.columns, rows = l.rows;
    if (n <= 0 || !rect().contains(pos))
        return 0;
    const int c = qMin(cols - 1, pos.x() * cols / qMax(1, width()));
    const int r = qMin(rows - 1, pos.y() * rows / qMax(1, height()));
    const int cell = r * cols + c + 1;
    return cell <= n ? cell : 0;
}

QList<int> ByteStrip::linesOf(int cell) const
{
    if (cell >= 1 && cell <= m_usage.byteCount())
        return m_usage.linesUsing(cell);
    if (cell == m_usage.byteCount() + 1)
        return m_usage.linesBeyond();
    return {};
}

QColor ByteStrip::colour(int cell) const
{
    if (cell > m_usage.byteCount())
        return kBeyond;
    switch (m_usage.byteClass(cell)) {
    case ByteClass::Unused: return kUnused;
    case ByteClass::One: return kOne;
    case ByteClass::Several: return m_usage.isWriteList() ? kSeveralWrite : kSeveralRead;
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
    update();
}

void ByteStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const Layout l = layout();
    for (int cell = 1; cell <= l.cells; ++cell) {
        QRect r = cellRect(cell, l);
        // A gap between cells once they are large enough to spare it.
        if (r.width() >= 4 && r.height() >= 4)
            r.adjust(0, 0, -1, -1);
        p.fillRect(r, colour(cell));
    }
}

void ByteStrip::mousePressEvent(QMouseEvent *e)
{
    const int cell = cellAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && cell > 0) {
        const QList<int> lines = linesOf(cell);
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
        if (cell > 0)
            QToolTip::showText(help->globalPos(), literalRichText(hint(cell)), this, cellRect(cell));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

} // namespace ru
