/*
 * An about box of fixed size that shows a picture, the product's texts and codes and the maker's
 * web address. The constructor lays every label out at fixed positions, mostly empty;
 * retranslate() fills the headings from the string table and runs again on each languageChanged,
 * while load() fills the values each time the program shows the box. A left click on the picture
 * or the web address reaches eventFilter(), which opens the home page.
 */
#include "ui/options/aboutdialog.h"

#include "core/app/appstate.h"
#include "core/app/maker.h"
#include "ui/kit/everywindow.h"
#include "ui/kit/look.h"
#include "ui/kit/plaintext.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QShowEvent>
#include <QUrl>

namespace ru {

namespace {

// Sets the font before the text, so the fitted text is measured with the font it is drawn in.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, int x, int y,
                  const QFont &font)
{
    QLabel *l = newPlainLabel(parent, QLatin1String(name));
    l->setFont(font);
    l->move(x, y);
    setFittedText(l, text);
    return l;
}

// The 3-pixel pen is centred on a rectangle inset by 3, so the border stays inside the 162-pixel
// square; the glyph gets the middle 120 pixels (21 + 120 + 21 = 162).
QPixmap aboutPicture()
{
    QPixmap pm(162, 162);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(160, 160, 150), 3));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(3, 3, 156, 156), 18, 18);
    drawGlyph(p, Glyph::Communication, QRectF(21, 21, 120, 120));
    return pm;
}

} // namespace

AboutDialog::AboutDialog(AppState &state, QWidget *parent)
    : QDialog(parent, kFixedDialogFlags)
    , m_state(state)
{
    setObjectName(QStringLiteral("FAbout"));
    setModal(true);
    const QFont font = verdanaPt(8);
    applyWindowLook(this, font);

    Image2 = newPlainLabel(this, QStringLiteral("Image2"));
    Image2->setGeometry(8, 8, 81, 81);
    // The 162-pixel picture is drawn scaled into the 81-pixel label, half its size.
    Image2->setScaledContents(true);
    Image2->setPixmap(aboutPicture());
    Image2->setCursor(Qt::PointingHandCursor);

    constexpr int textLeft = 104;
    constexpr int valueLeft = 224;
    // Headings in the left column, values at x 224 on the same rows; the empty ones are filled by
    // retranslate() or load().
    Label1 = makeLabel(this, "Label1", QString(), textLeft, 8, verdanaPt(10, true));
    Label2 = makeLabel(this, "Label2", QString(), textLeft, 32, font);
    Label6 = makeLabel(this, "Label6", QString(), textLeft, 56, font);
    Label9 = makeLabel(this, "Label9", QString(), valueLeft, 56, font);
    Label3 = makeLabel(this, "Label3", QString(), textLeft, 74, font);
    Label10 = makeLabel(this, "Label10", QString(), valueLeft, 74, font);
    Label8 = makeLabel(this, "Label8", QString(), textLeft, 92, font);
    Label12 = makeLabel(this, "Label12", QString(), valueLeft, 92, font);

    QFont link = font;
    link.setUnderline(true);
    Label4 = makeLabel(this, "Label4", makerWebAddress(), 0, 0, link);
    QPalette pal = Label4->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
    Label4->setPalette(pal);
    Label4->setCursor(Qt::PointingHandCursor);
    // The text is set before the move, so the size is known: right and bottom edges 8 pixels
    // inside the 425 by 148 client area, e.g. a 120-pixel-wide label lands at x 297.
    Label4->move(425 - 8 - Label4->width(), 148 - 8 - Label4->height());

    // Only these two labels are filtered, and eventFilter() checks both again.
    for (QLabel *l : {Image2, Label4})
        l->installEventFilter(this);

    LbButton1 = new PictureButton(Glyph::Ok, 20, this);
    LbButton1->setObjectName(QStringLiteral("LbButton1"));
    LbButton1->setGeometry(8, 108, 81, 30);
    connect(LbButton1, &QAbstractButton::clicked, this, &QDialog::accept);
    setDefaultButton(this, LbButton1);

    setFixedClientSize(this, 425, 148);
    // Fills the texts once for the current language before following later changes.
    retranslate();
    connect(&m_state, &AppState::languageChanged, this, &AboutDialog::retranslate);
}

void AboutDialog::retranslate()
{
    setLiteralWindowTitle(this, m_state.text(Text::AboutTitle));
    setFittedText(Label1, m_state.text(Text::AboutSoftware));
    setFittedText(Label6, m_state.text(Text::AboutSoftwareCode));
    setFittedText(Label3, m_state.text(Text::AboutVersion));
    setFittedText(Label8, m_state.text(Text::AboutDocumentCode));
    LbButton1->setText(m_state.text(Text::AboutOk));
}

void AboutDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Shows the window system sends (a restore, say) don't reload; only the program's show() does.
    if (!e->spontaneous())
        load();
}

void AboutDialog::load()
{
    setFittedText(Label2, m_state.productDescription);
    setFittedText(Label9, QStringLiteral("RU40517"));
    setFittedText(Label10, QString::fromUtf16(kOwnVersion));
    setFittedText(Label12, QStringLiteral("MN40517"));
    // The size is set again, and the box is centred, after the values are in.
    setFixedClientSize(this, 425, 148);
    centreOnScreen(this);
}

bool AboutDialog::eventFilter(QObject *o, QEvent *e)
{
    // Acts on the release of the left button; the event is consumed so it goes no further.
    if ((o == Image2 || o == Label4) && e->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        openHomePage();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void AboutDialog::openHomePage()
{
    QDesktopServices::openUrl(QUrl(homePageUrl()));
}

} // namespace ru
