#pragma once
// The shared look of every window: background, font, title panel, buttons.
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QWidget>

class QVBoxLayout;

namespace ru {

inline const QColor kBackground(248, 247, 237);
inline const QColor kPressed(255, 128, 0);
inline const QColor kTitleGrey(128, 128, 128);
inline const QColor kFocusFrame(0, 84, 166);

// "Verdana" at a pixel size; the font database substitutes DejaVu Sans where
// Verdana is not installed.
QFont verdana(int pixelSize, bool bold = false);
// Point size variant for the windows laid out in points.
QFont verdanaPt(int pointSize, bool bold = false);

// Fixed-size windows with a caption and only the close box.
inline constexpr Qt::WindowFlags kFixedDialogFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint
                                                     | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                                     | Qt::WindowCloseButtonHint;
inline constexpr Qt::WindowFlags kFixedWindowFlags = (kFixedDialogFlags & ~Qt::WindowType_Mask) | Qt::Window;

// Background colour, font, fixed pixel geometry.
void applyWindowLook(QWidget *w, const QFont &font);
// Client area of a fixed-size dialog with only the close box.
void setFixedClientSize(QWidget *w, int width, int height);
void centreOnScreen(QWidget *w);
// A resizable window at `size`, or smaller where the screen is.
void resizeWithinScreen(QWidget *window, QSize size);
// Once shown, when the frame is known: window and frame moved, and shrunk
// where needed, into the screen's free area.
void keepWithinScreen(QWidget *window);
// The layout of a window whose whole content scrolls, so a small screen or
// a long language shrinks the window, never a caption.
QVBoxLayout *newScrollingContent(QWidget *window);

// A label that fits its text, shown as plain text. Where the text is wider
// than the room beside the label (up to the next control on its lines or
// the parent's edge), it is elided with "…" and the whole text becomes the
// label's hint; refitLabel() fits it again once the window has its size.
void setFittedText(QLabel *label, const QString &text);
void refitLabel(QLabel *label);
// The right edge a control may reach in its parent: the parent's edge, or
// the nearest control beside it on the same lines.
int rightLimit(const QWidget *w);
// The whole text of a label or picture button shown elided; empty when the
// text is shown whole.
QString elidedWholeText(const QWidget *w);

// Pictures of our own, drawn in code.
enum class Glyph {
    None,
    Info,
    Options,
    Close,
    NewConfig,
    OpenConfig,
    Communication,
    Access,
    UpdateUdp,
    UpdateSer,
    Ok,
    Cancel,
    DeleteRow,
    InsertRow,
    CopyRow,
    PasteRow,
    Refresh,
    Collapse,
    Expand,
    Flag,
    Compare,
    Sheet
};
void drawGlyph(QPainter &p, Glyph g, const QRectF &r);
// The same, drawn once for each size and placement on the device's pixels
// and then copied from the application's picture cache.
void drawCachedGlyph(QPainter &p, Glyph g, const QRectF &r);

// An image button: a picture, optionally a left-aligned caption ("Encarta"
// style when it has one), its hint on hover, orange while pressed.
class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    PictureButton(Glyph glyph, int pictureSize, QWidget *parent = nullptr);
    void setGlyph(Glyph g);
    Glyph glyph() const { return m_glyph; }
    QSize sizeHint() const override;
    // The caption fits the button; else it is drawn elided.
    bool captionFits() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void changeEvent(QEvent *) override;

private:
    QRectF pictureRect() const;
    QRectF captionRect() const;
    // The shown caption's width, measured once for each text and font.
    int captionWidth() const;

    Glyph m_glyph;
    int m_pictureSize;
    bool m_hover = false;
    mutable QString m_measuredText;
    mutable int m_captionWidth = -1;
};

// Title band: product code in large grey type and a description under it.
class TitlePanel : public QWidget {
    Q_OBJECT
public:
    explicit TitlePanel(QWidget *parent = nullptr, int height = 69);
    QLabel *L_SW_Code;
    QLabel *L_SW_Desc;
};

} // namespace ru
