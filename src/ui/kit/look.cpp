/*
 * Gives every window the same fonts, background, screen-bound size and place, scrolling content
 * and code-drawn pictures. setFittedText keeps a label's whole text in a dynamic property, and
 * refitLabel rebuilds the shown text from it, measuring the room with rightLimit. elidedWholeText
 * reads those properties, or asks a PictureButton, to tell whether a text is shown cut. drawGlyph
 * paints each picture inside a square centred in its rectangle, and drawCachedGlyph draws it once
 * for each size and pixel offset into the application's pixmap cache. PictureButton paints its
 * background, focus frame, cached glyph and possibly elided caption from its own geometry.
 */
#include "ui/kit/look.h"
#include "ui/kit/everywindow.h"
#include "ui/kit/plaintext.h"

#include <QEnterEvent>

#include <algorithm>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace ru {

// Only the family is named; the SansSerif style hint steers the font database's choice where
// Verdana is missing.
QFont verdana(int pixelSize, bool bold)
{
    QFont f(QStringLiteral("Verdana"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QFont verdanaPt(int pointSize, bool bold)
{
    QFont f(QStringLiteral("Verdana"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

// autoFillBackground makes the palette's Window colour actually painted behind a plain widget;
// without it the colour set here would not show.
void applyWindowLook(QWidget *w, const QFont &font)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, kBackground);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    w->setFont(font);
}

// Minimum and maximum become the same size, so neither layouts nor the user can resize the widget;
// the size is the widget's own, without the window frame.
void setFixedClientSize(QWidget *w, int width, int height)
{
    w->setFixedSize(width, height);
}

// Centres the frame, not the client area, in the available geometry. Example: available 0,0
// 1920x1040 and frame 800x600 gives move(560, 220). Before the window has a screen the primary one
// is used; with no screen at all nothing moves.
void centreOnScreen(QWidget *w)
{
    QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    const QSize frame = w->frameGeometry().size();
    w->move(avail.x() + (avail.width() - frame.width()) / 2,
            avail.y() + (avail.height() - frame.height()) / 2);
}

// Caps only the size, and against the primary screen whichever screen the window later uses; the
// position is left alone. Example: 1600x1200 on a 1920x1040 area becomes 1600x1040.
void resizeWithinScreen(QWidget *window, QSize size)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    window->resize(size);
}

void keepWithinScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // The decoration's thickness (title bar and borders), the difference between outer and client
    // size; it is only known once the window is shown.
    const QSize frame = window->frameGeometry().size() - window->size();
    const QSize fits = window->size().boundedTo(room.size() - frame);
    if (fits != window->size())
        window->resize(fits);
    QRect outer = window->frameGeometry();
    // The upper bound is the last left edge that keeps the right edge inside; +1 because
    // QRect::right() is left+width-1. Example: room 0..1919, outer width 800 at left 1500: bound
    // 1919-800+1=1120, so it moves to 1120. qMax keeps a window wider than the room at the room's
    // left edge.
    outer.moveLeft(qBound(room.left(), outer.left(), qMax(room.left(), room.right() - outer.width() + 1)));
    outer.moveTop(qBound(room.top(), outer.top(), qMax(room.top(), room.bottom() - outer.height() + 1)));
    if (outer.topLeft() != window->frameGeometry().topLeft())
        window->move(outer.topLeft());
}

// Builds window, zero-margin layout, frameless QScrollArea and content widget; callers add
// controls to the returned layout, which belongs to the content widget, since the window now has
// its layout. widgetResizable stretches the content to the viewport, so it scrolls only when its
// minimum size exceeds the window.
QVBoxLayout *newScrollingContent(QWidget *window)
{
    auto *outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("SA_Content"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return new QVBoxLayout(content);
}

namespace {

// Dynamic property names: kWholeText holds the full text given to setFittedText, kElided whether
// refitLabel last shortened it. Labels without kWholeText are left alone by refitLabel.
const char kWholeText[] = "ru_wholeText";
const char kElided[] = "ru_elided";

} // namespace

// w must have a parent widget. The limit starts 3 px inside the parent's contents rect; every
// visible, non-window sibling that starts right of w's left edge and overlaps w's rows pulls it to
// 5 px before that sibling. Example: contents right 499 and a button at x=300 beside the label
// give min(496, 295)=295.
int rightLimit(const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    int right = parent->contentsRect().right() - 3;
    const QRect g = w->geometry();
    for (const QObject *o : parent->children()) {
        const auto *s = qobject_cast<const QWidget *>(o);
        if (!s || s == w || s->isWindow() || !s->isVisibleTo(parent))
            continue;
        const QRect sg = s->geometry();
        if (sg.left() > g.left() && sg.top() < g.bottom() && sg.bottom() > g.top())
            right = std::min(right, sg.left() - 5);
    }
    return right;
}

void setFittedText(QLabel *label, const QString &text)
{
    // Names and translations are shown as typed, never read as markup.
    label->setTextFormat(Qt::PlainText);
    // Kept whole so every later refit, after a resize or language change, starts from the full
    // text and not from an already elided one.
    label->setProperty(kWholeText, text);
    refitLabel(label);
}

// Always restores the whole text, natural size and kElided=false first, so a label given more room
// shows its text whole again. Only a non-wrapping label in a visible window that is wider than its
// room is then elided and set exactly as wide as the room. A room of zero or less leaves the text
// whole.
void refitLabel(QLabel *label)
{
    const QVariant whole = label->property(kWholeText);
    if (!whole.isValid())
        return;
    const QString text = whole.toString();
    label->setText(text);
    label->adjustSize();
    label->setProperty(kElided, false);
    QWidget *parent = label->parentWidget();
    // Before its window is shown a label may not have its place yet; the
    // window's showing fits it again.
    if (!parent || label->wordWrap() || !label->window()->isVisible())
        return;
    // +1 because rightLimit is an inclusive pixel coordinate. Example: label at x=20 with limit
    // 295 has room 276, so a 350 px wide label is elided.
    const int room = rightLimit(label) - label->x() + 1;
    if (label->width() <= room || room <= 0)
        return;
    const QMargins m = label->contentsMargins();
    const int textRoom = room - m.left() - m.right() - 2 * label->margin();
    // Each line is elided on its own, so multi-line texts keep their breaks.
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = label->fontMetrics().elidedText(line, Qt::ElideRight, textRoom);
    label->setText(lines.join(u'\n'));
    label->resize(room, label->height());
    label->setProperty(kElided, true);
}

// Picture buttons answer through captionFits, with mnemonic markers removed from the returned
// caption; labels through the kElided flag refitLabel sets. Any other widget, or a label never
// fitted, gives an empty string.
QString elidedWholeText(const QWidget *w)
{
    if (auto *b = qobject_cast<const PictureButton *>(w))
        return b->captionFits() ? QString() : shownCaption(b->text());
    if (w->property(kElided).toBool())
        return w->property(kWholeText).toString();
    return {};
}

// Every glyph is drawn in the largest square centred in r, with lengths as fractions of its side
// s, so it scales and keeps its shape in a non-square rect. The painter state is saved and
// restored, so pens, brushes and antialiasing never leak to the caller. Stroke width w is s/12 but
// at least 1.5: s=24 gives 2, s=16 gives 1.5.
void drawGlyph(QPainter &p, Glyph g, const QRectF &r)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = qMin(r.width(), r.height());
    const QRectF b(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
    const qreal w = qMax<qreal>(1.5, s / 12);
    auto pen = [&](const QColor &c) { p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)); };
    // Shrinks the square by f*s on each side; inset(0.08) at s=24 trims 1.92 px per side.
    auto inset = [&](qreal f) { return b.adjusted(s * f, s * f, -s * f, -s * f); };
    const QColor blue(33, 101, 170), green(46, 139, 87), red(190, 40, 40), grey(90, 90, 90), amber(230, 150, 20);
    switch (g) {
    case Glyph::None:
        break;
    case Glyph::Info: {
        p.setBrush(blue);
        p.setPen(Qt::NoPen);
        p.drawEllipse(inset(0.08));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(b.center().x(), b.top() + s * 0.3), s * 0.06, s * 0.06);
        p.drawRoundedRect(QRectF(b.center().x() - s * 0.055, b.top() + s * 0.42, s * 0.11, s * 0.34), s * 0.03, s * 0.03);
        break;
    }
    case Glyph::Options: {
        p.setBrush(grey);
        p.setPen(Qt::NoPen);
        QPainterPath gear;
        const QPointF c = b.center();
        // Eight teeth, one every 45°, each a rectangle drawn in a frame rotated about the centre;
        // save/restore stops the rotations from adding up.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(c);
            p.rotate(i * 45);
            p.drawRect(QRectF(-s * 0.07, -s * 0.42, s * 0.14, s * 0.2));
            p.restore();
        }
        p.drawEllipse(c, s * 0.3, s * 0.3);
        p.setBrush(Qt::white);
        p.drawEllipse(c, s * 0.12, s * 0.12);
        break;
    }
    case Glyph::Close: {
        p.setBrush(red);
        p.setPen(Qt::NoPen);
        p.drawEllipse(inset(0.08));
        pen(Qt::white);
        p.setPen(QPen(Qt::white, s * 0.1, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(inset(0.32).topLeft(), inset(0.32).bottomRight());
        p.drawLine(inset(0.32).topRight(), inset(0.32).bottomLeft());
        break;
    }
    case Glyph::NewConfig:
    case Glyph::OpenConfig: {
        p.setPen(QPen(amber.darker(130), w));
        p.setBrush(amber);
        QRectF f = inset(0.12);
        p.drawRect(QRectF(f.left(), f.top() + s * 0.12, f.width(), f.height() - s * 0.12));
        p.drawRect(QRectF(f.left(), f.top() + s * 0.04, f.width() * 0.4, s * 0.1));
        if (g == Glyph::NewConfig) {
            p.setPen(QPen(Qt::white, s * 0.09, Qt::SolidLine, Qt::RoundCap));
            const QPointF c = f.center() + QPointF(0, s * 0.06);
            p.drawLine(c - QPointF(s * 0.16, 0), c + QPointF(s * 0.16, 0));
            p.drawLine(c - QPointF(0, s * 0.16), c + QPointF(0, s * 0.16));
        } else {
            p.setPen(QPen(Qt::white, s * 0.08, Qt::SolidLine, Qt::RoundCap));
            const QPointF c = f.center() + QPointF(0, s * 0.06);
            p.drawLine(c - QPointF(s * 0.16, 0), c + QPointF(s * 0.16, 0));
            p.drawLine(c + QPointF(s * 0.16, 0), c + QPointF(s * 0.04, -s * 0.1));
            p.drawLine(c + QPointF(s * 0.16, 0), c + QPointF(s * 0.04, s * 0.1));
        }
        break;
    }
    case Glyph::Communication: {
        pen(blue);
        p.setBrush(Qt::NoBrush);
        QRectF f = inset(0.15);
        for (int i = 0; i < 3; ++i) {
            const qreal y = f.top() + f.height() * (0.2 + 0.3 * i);
            p.drawLine(QPointF(f.left(), y), QPointF(f.right(), y));
            p.setBrush(blue);
            p.drawEllipse(QPointF(f.left() + f.width() * (0.25 + 0.25 * i), y), s * 0.07, s * 0.07);
            p.setBrush(Qt::NoBrush);
        }
        break;
    }
    case Glyph::Compare: {
        // Two sheets side by side, one line on them told apart.
        p.setPen(QPen(grey, w / 2));
        p.setBrush(Qt::white);
        const QRectF f = inset(0.1);
        const QRectF left(f.left(), f.top(), f.width() * 0.46, f.height());
        const QRectF right(f.right() - f.width() * 0.46, f.top(), f.width() * 0.46, f.height());
        for (const QRectF &page : {left, right}) {
            p.drawRect(page);
            for (int i = 1; i < 5; ++i) {
                const qreal y = page.top() + page.height() * i / 5;
                p.setPen(QPen(i == 3 ? amber : grey, i == 3 ? w : w / 2));
                p.drawLine(QPointF(page.left() + s * 0.04, y), QPointF(page.right() - s * 0.04, y));
            }
            p.setPen(QPen(grey, w / 2));
        }
        break;
    }
    case Glyph::Sheet: {
        // A page with lines and a signature stroke.
        p.setPen(QPen(grey, w / 2));
        p.setBrush(Qt::white);
        const QRectF f = inset(0.1).adjusted(s * 0.1, 0, -s * 0.1, 0);
        p.drawRect(f);
        for (int i = 1; i < 4; ++i) {
            const qreal y = f.top() + f.height() * i / 6;
            p.drawLine(QPointF(f.left() + s * 0.06, y), QPointF(f.right() - s * 0.06, y));
        }
        pen(blue);
        QPainterPath sign;
        const qreal y = f.bottom() - f.height() * 0.22;
        sign.moveTo(f.left() + s * 0.08, y);
        sign.cubicTo(f.left() + s * 0.2, y - s * 0.12, f.left() + s * 0.25, y + s * 0.1, f.right() - s * 0.08, y - s * 0.04);
        p.setBrush(Qt::NoBrush);
        p.drawPath(sign);
        break;
    }
    case Glyph::Access: {
        QRectF f = inset(0.12);
        p.setPen(QPen(grey, w / 2));
        p.setBrush(Qt::white);
        p.drawRect(f);
        for (int i = 1; i < 4; ++i) {
            const qreal y = f.top() + f.height() * i / 4;
            p.drawLine(QPointF(f.left(), y), QPointF(f.right(), y));
        }
        p.drawLine(QPointF(f.left() + f.width() / 3, f.top()), QPointF(f.left() + f.width() / 3, f.bottom()));
        // Filled after the grid, so the tint covers the lines and border in the top quarter,
        // marking a header row.
        p.fillRect(QRectF(f.left(), f.top(), f.width(), f.height() / 4), QColor(0xE0, 0xFA, 0xFE));
        break;
    }
    case Glyph::UpdateUdp:
    case Glyph::UpdateSer: {
        p.setPen(QPen(green.darker(120), w));
        p.setBrush(green);
        QRectF f = inset(0.12);
        QPainterPath arrow;
        arrow.moveTo(f.center().x(), f.bottom());
        arrow.lineTo(f.center().x(), f.top() + s * 0.15);
        p.setPen(QPen(green, s * 0.12, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(arrow);
        p.drawLine(QPointF(f.center().x(), f.top() + s * 0.1), QPointF(f.left() + s * 0.1, f.top() + s * 0.38));
        p.drawLine(QPointF(f.center().x(), f.top() + s * 0.1), QPointF(f.right() - s * 0.1, f.top() + s * 0.38));
        // The two update glyphs share the arrow and differ only by a blue circle or a grey
        // rectangle at the bottom left.
        p.setPen(QPen(g == Glyph::UpdateUdp ? blue : grey, w));
        p.setBrush(Qt::NoBrush);
        if (g == Glyph::UpdateUdp)
            p.drawEllipse(QRectF(f.left(), f.bottom() - s * 0.2, s * 0.2, s * 0.2));
        else
            p.drawRect(QRectF(f.left(), f.bottom() - s * 0.2, s * 0.25, s * 0.16));
        break;
    }
    case Glyph::Ok: {
        p.setPen(QPen(green, s * 0.14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath path;
        path.moveTo(b.left() + s * 0.18, b.top() + s * 0.55);
        path.lineTo(b.left() + s * 0.42, b.top() + s * 0.78);
        path.lineTo(b.left() + s * 0.84, b.top() + s * 0.25);
        p.drawPath(path);
        break;
    }
    case Glyph::Cancel: {
        p.setPen(QPen(red, s * 0.14, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(inset(0.22).topLeft(), inset(0.22).bottomRight());
        p.drawLine(inset(0.22).topRight(), inset(0.22).bottomLeft());
        break;
    }
    case Glyph::DeleteRow:
    case Glyph::InsertRow:
    case Glyph::CopyRow:
    case Glyph::PasteRow: {
        QRectF f = inset(0.15);
        p.setPen(QPen(grey, w / 2));
        p.setBrush(Qt::white);
        p.drawRect(f);
        const QRectF row(f.left(), f.center().y() - s * 0.1, f.width(), s * 0.2);
        // Delete is red, insert green, copy and paste blue; copy and paste both add an offset
        // outline of a second sheet.
        const QColor c = g == Glyph::DeleteRow ? red : g == Glyph::InsertRow ? green
                                                                             : blue;
        p.fillRect(row, c);
        if (g == Glyph::PasteRow || g == Glyph::CopyRow) {
            p.setPen(QPen(c.darker(130), w / 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(f.translated(s * 0.08, -s * 0.08));
        }
        break;
    }
    case Glyph::Refresh: {
        p.setPen(QPen(blue, s * 0.1, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree: from 30° sweeping 290° counter-clockwise,
        // leaving a 70° gap beside the arrow tip.
        p.drawArc(inset(0.2), 30 * 16, 290 * 16);
        const QPointF tip(inset(0.2).right() - s * 0.02, inset(0.2).center().y() - s * 0.18);
        p.drawLine(tip, tip + QPointF(-s * 0.18, 0));
        p.drawLine(tip, tip + QPointF(0, s * 0.18));
        break;
    }
    case Glyph::Collapse:
    case Glyph::Expand: {
        p.setPen(Qt::NoPen);
        p.setBrush(grey);
        QPainterPath tri;
        const QRectF f = inset(0.25);
        if (g == Glyph::Collapse) {
            tri.moveTo(f.left(), f.bottom());
            tri.lineTo(f.right(), f.bottom());
            tri.lineTo(f.center().x(), f.top());
        } else {
            tri.moveTo(f.left(), f.top());
            tri.lineTo(f.right(), f.top());
            tri.lineTo(f.center().x(), f.bottom());
        }
        tri.closeSubpath();
        p.drawPath(tri);
        break;
    }
    case Glyph::Flag: {
        p.setPen(QPen(grey, w / 2));
        p.setBrush(Qt::white);
        p.drawRect(inset(0.15));
        break;
    }
    }
    p.restore();
}

void drawCachedGlyph(QPainter &p, Glyph g, const QRectF &r)
{
    // Nothing is drawn for Glyph::None or an empty rectangle.
    if (g == Glyph::None || r.isEmpty())
        return;
    const QTransform t = p.deviceTransform();
    // Rotated or sheared painters (none of ours) draw directly.
    if (t.type() > QTransform::TxScale) {
        drawGlyph(p, g, r);
        return;
    }
    // Drawn in device pixels with the same offset from the pixel grid, so
    // the copy matches what drawing in place would give.
    const QRectF onDevice = t.mapRect(r);
    const QPointF origin(std::floor(onDevice.x()), std::floor(onDevice.y()));
    const QPointF offset = onDevice.topLeft() - origin;
    // The key holds glyph, logical size, sub-pixel offset to three decimals and the painter's x
    // and y scale, so another device pixel ratio or fractional position gets its own picture.
    // Example: a 24x24 rect at device (10.5, 4.0), scale 1: origin (10,4), offset (0.5,0).
    const QString key = QStringLiteral("ru_glyph/%1/%2x%3/%4,%5/%6,%7")
                            .arg(int(g))
                            .arg(r.width())
                            .arg(r.height())
                            .arg(offset.x(), 0, 'f', 3)
                            .arg(offset.y(), 0, 'f', 3)
                            .arg(t.m11())
                            .arg(t.m22());
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        // Covers the glyph from the whole-pixel origin: the example gives ceil(34.5-10)=25 by
        // ceil(28-4)=24 pixels. Translating by the offset and then scaling puts the glyph where
        // drawing in place would.
        const QSize size(int(std::ceil(onDevice.right() - origin.x())), int(std::ceil(onDevice.bottom() - origin.y())));
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter q(&image);
        q.translate(offset);
        q.scale(t.m11(), t.m22());
        drawGlyph(q, g, QRectF(QPointF(0, 0), r.size()));
        q.end();
        picture = QPixmap::fromImage(std::move(image));
        QPixmapCache::insert(key, picture);
    }
    // Back to the painter's own coordinates: the copy lands on whole
    // device pixels, one for one.
    const QRectF target = t.inverted().mapRect(QRectF(origin, QSizeF(picture.size())));
    p.drawPixmap(target, picture, QRectF(picture.rect()));
}

// StrongFocus lets Tab and clicks focus the button, which paintEvent shows with a frame; WA_Hover
// asks for hover handling, and enter and leave events set m_hover.
PictureButton::PictureButton(Glyph glyph, int pictureSize, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
    , m_pictureSize(pictureSize)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void PictureButton::setGlyph(Glyph g)
{
    m_glyph = g;
    update();
}

// Mutable members let const callers such as sizeHint and captionFits reuse the measure; it is
// measured again when the text differs from the one measured or after changeEvent set -1 on a font
// or style change. The shown caption is measured, so "&" markers add no width.
int PictureButton::captionWidth() const
{
    if (m_captionWidth < 0 || m_measuredText != text()) {
        m_measuredText = text();
        m_captionWidth = fontMetrics().horizontalAdvance(shownCaption(m_measuredText));
    }
    return m_captionWidth;
}

void PictureButton::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        m_captionWidth = -1;
    QAbstractButton::changeEvent(e);
}

QSize PictureButton::sizeHint() const
{
    // The picture plus 4 px each side, and with text the caption plus 12 px of gaps; height is
    // picture plus 6. Example: picture 24 and a 60 px caption give 104x30.
    const int textWidth = text().isEmpty() ? 0 : captionWidth() + 12;
    return QSize(m_pictureSize + 8 + textWidth, m_pictureSize + 6);
}

QRectF PictureButton::pictureRect() const
{
    // The picture shrinks to keep 2 px above and below on a button lower than picture+4. Without
    // text it is centred; with text it sits 4 px from the left, centred vertically.
    const int pic = qMin(m_pictureSize, height() - 4);
    return text().isEmpty() ? QRectF((width() - pic) / 2.0, (height() - pic) / 2.0, pic, pic)
                            : QRectF(4, (height() - pic) / 2.0, pic, pic);
}

QRectF PictureButton::captionRect() const
{
    const QRectF pic = pictureRect();
    // Starts 6 px right of the picture and ends 2 px before the button's edge. Example: width 104,
    // picture right at 28: x=34, width 104-28-8=68, so a 60 px caption fits.
    return QRectF(pic.right() + 6, 0, width() - pic.right() - 8, height());
}

bool PictureButton::captionFits() const
{
    // An empty caption always fits.
    return text().isEmpty() || captionWidth() <= captionRect().width();
}

void PictureButton::enterEvent(QEnterEvent *e)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(e);
}

void PictureButton::leaveEvent(QEvent *e)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool pressed = isDown();
    // Pressed fills orange and skips the focus frame; hover draws only a faint outline on a
    // translucent white fill; the focus frame is drawn over the hover look.
    if (pressed) {
        p.setPen(Qt::NoPen);
        p.setBrush(kPressed);
        p.drawRoundedRect(area, 3, 3);
    } else if (m_hover) {
        p.setPen(QPen(QColor(180, 180, 170)));
        p.setBrush(QColor(255, 255, 255, 140));
        p.drawRoundedRect(area, 3, 3);
    }
    // The keyboard's place: a strong blue frame, unlike the hover's faint one.
    if (hasFocus() && !pressed) {
        p.setPen(QPen(kFocusFrame, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    }
    // Set after the background, so a disabled button dims only its glyph and caption.
    if (!isEnabled())
        p.setOpacity(0.4);
    drawCachedGlyph(p, m_glyph, pictureRect());
    if (!text().isEmpty()) {
        // White text stands out on the orange pressed fill.
        p.setPen(pressed ? Qt::white : palette().color(QPalette::ButtonText));
        p.setFont(font());
        const QRectF textRect = captionRect();
        // Too long for the box: elided, never cut mid-letter; the hint then
        // carries the whole caption.
        const int flags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine | Qt::TextShowMnemonic;
        const QString marked = markedCaption(this);
        // TextShowMnemonic makes elision skip the "&" marker, so the mnemonic letter stays
        // underlined and the marker is not counted.
        const QString caption = captionFits()
                                    ? marked
                                    : fontMetrics().elidedText(marked, Qt::ElideRight, int(textRect.width()),
                                                               Qt::TextShowMnemonic);
        p.drawText(textRect, flags, caption);
    }
}

// Fixed height and hand-placed labels with no layout: the large code at (16,8), the description
// under it at (16,42), both in the title grey.
TitlePanel::TitlePanel(QWidget *parent, int height)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("P_Title"));
    setFixedHeight(height);
    L_SW_Code = newPlainLabel(this, QStringLiteral("L_SW_Code"));
    L_SW_Code->setFont(verdana(32));
    L_SW_Desc = newPlainLabel(this, QStringLiteral("L_SW_Desc"));
    L_SW_Desc->setFont(verdana(11, true));
    for (QLabel *l : {L_SW_Code, L_SW_Desc}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, kTitleGrey);
        l->setPalette(pal);
    }
    L_SW_Code->move(16, 8);
    L_SW_Desc->move(16, 42);
}

} // namespace ru
