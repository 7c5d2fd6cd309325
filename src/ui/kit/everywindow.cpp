#include "ui/kit/everywindow.h"

#include "ui/kit/look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QWidget>

#include <algorithm>

namespace ru {

namespace {

const char kDefaultButton[] = "ru_defaultButton";
// Where in the shown caption the mnemonic given here lies.
const char kMnemonicAt[] = "ru_mnemonicAt";
// Set on the buttons whose key never changes with what else is shown.
const char kKeepsMnemonic[] = "ru_keepsMnemonic";
// A picture button's width as built, before a long caption widened it.
const char kBoxWidth[] = "ru_boxWidth";

// A lone '&' in front of a character other than '&' marks a mnemonic.
int ownMarker(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        if (text[i + 1].isLetterOrNumber())
            return int(i + 1);
    }
    return -1;
}

QChar mnemonicKey(QChar c)
{
    return c.toLower();
}

bool isMnemonicCandidate(QChar c)
{
    return c.isLetterOrNumber();
}

// The shown text with a marker before position `at` (of the shown text).
QString markedAt(const QString &shown, qsizetype at)
{
    QString r;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (i == at)
            r += u'&';
        r += shown[i];
        if (shown[i] == u'&')
            r += u'&';
    }
    return r;
}

QList<QAbstractButton *> buttonsOf(QWidget *window)
{
    QList<QAbstractButton *> buttons;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (b->window() == window && !b->text().isEmpty())
            buttons << b;
    }
    QAbstractButton *preferred = defaultButton(window);
    // The default button first, then in reading order, so the main action
    // gets its first letter; a hidden one (a closed find bar) only takes
    // what the shown ones leave.
    std::stable_sort(buttons.begin(), buttons.end(), [window, preferred](QAbstractButton *a, QAbstractButton *b) {
        if ((a == preferred) != (b == preferred))
            return a == preferred;
        const bool firstA = a->property(kKeepsMnemonic).toBool(), firstB = b->property(kKeepsMnemonic).toBool();
        if (firstA != firstB)
            return firstA;
        if (a->isVisibleTo(window) != b->isVisibleTo(window))
            return a->isVisibleTo(window);
        const QPoint pa = a->mapTo(window, QPoint(0, 0));
        const QPoint pb = b->mapTo(window, QPoint(0, 0));
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return buttons;
}

bool inLayout(const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(const_cast<QWidget *>(w)) >= 0;
}

} // namespace

void setDefaultButton(QWidget *window, QAbstractButton *button)
{
    window->setProperty(kDefaultButton, QVariant::fromValue<QObject *>(button));
}

void keepMnemonicFirst(QAbstractButton *b)
{
    b->setProperty(kKeepsMnemonic, true);
}

QAbstractButton *defaultButton(const QWidget *window)
{
    return qobject_cast<QAbstractButton *>(window->property(kDefaultButton).value<QObject *>());
}

QString shownCaption(const QString &text)
{
    QString r;
    r.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&&" shows one '&'; a marker before a letter or digit shows
        // nothing; any other '&' is shown as it stands.
        if (text[i] == u'&' && i + 1 < text.size()) {
            if (text[i + 1] == u'&')
                ++i;
            else if (text[i + 1].isLetterOrNumber())
                continue;
        }
        r += text[i];
    }
    return r;
}

void assignMnemonics(QWidget *window)
{
    const QList<QAbstractButton *> buttons = buttonsOf(window);
    QSet<QChar> taken;
    QList<QAbstractButton *> open;
    for (QAbstractButton *b : buttons) {
        const QString text = b->text();
        const int own = ownMarker(text);
        if (own >= 0 && !taken.contains(mnemonicKey(text[own]))) {
            // Qt took the marker as the shortcut when the text was set.
            taken.insert(mnemonicKey(text[own]));
            b->setProperty(kMnemonicAt, QVariant());
        } else {
            open << b;
        }
    }
    for (QAbstractButton *b : open) {
        const QString shown = shownCaption(b->text());
        // A first letter of a word before any other letter, and a letter of
        // plain ASCII before an accented one, which many keyboard layouts
        // cannot type with Alt ("Mise à jour": J, not À).
        qsizetype pick = -1;
        for (int pass = 0; pass < 4 && pick < 0; ++pass) {
            const bool asciiOnly = pass < 2;
            const bool wordStartOnly = pass % 2 == 0;
            for (qsizetype i = 0; i < shown.size() && pick < 0; ++i) {
                const bool wordStart = i == 0 || !shown[i - 1].isLetterOrNumber();
                if ((wordStart || !wordStartOnly) && (!asciiOnly || shown[i].unicode() < 0x80)
                    && isMnemonicCandidate(shown[i]) && !taken.contains(mnemonicKey(shown[i])))
                    pick = i;
            }
        }
        // The text stays exactly as set; the key is the button's shortcut
        // and the picture buttons underline its letter.
        if (pick < 0) {
            b->setProperty(kMnemonicAt, QVariant());
            b->setShortcut(QKeySequence());
            continue;
        }
        taken.insert(mnemonicKey(shown[pick]));
        b->setProperty(kMnemonicAt, int(pick));
        b->setShortcut(QKeySequence::mnemonic(markedAt(shown, pick)));
        b->update();
    }
}

QString markedCaption(const QAbstractButton *b)
{
    const QVariant at = b->property(kMnemonicAt);
    const QString shown = shownCaption(b->text());
    if (!at.isValid() || ownMarker(b->text()) >= 0 || at.toInt() >= shown.size())
        return b->text();
    return markedAt(shown, at.toInt());
}

void fitCaptions(QWidget *window)
{
    for (QLabel *l : window->findChildren<QLabel *>()) {
        if (l->window() == window)
            refitLabel(l);
    }
    for (PictureButton *b : window->findChildren<PictureButton *>()) {
        if (b->window() != window || inLayout(b) || b->text().isEmpty())
            continue;
        if (!b->property(kBoxWidth).isValid())
            b->setProperty(kBoxWidth, b->width());
        const int box = b->property(kBoxWidth).toInt();
        const int needed = b->sizeHint().width();
        // Grown only where the whole caption then fits; else the box as
        // built, the caption elided.
        int width = box;
        if (needed > box && needed <= rightLimit(b) - b->x() + 1)
            width = needed;
        if (width != b->width())
            b->resize(width, b->height());
    }
}

void keepOnScreen(QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    const QSize extra = frame.size() - window->size();
    // A window whose inside fits but whose frame does not is only moved;
    // one larger than the screen shrinks to what the screen shows whole.
    const QSize most(std::max(1, avail.width() - extra.width()), std::max(1, avail.height() - extra.height()));
    if (window->width() > avail.width() || window->height() > avail.height()) {
        const QSize bounded = window->size().boundedTo(most);
        window->setMinimumSize(window->minimumSize().boundedTo(bounded));
        window->setMaximumSize(window->maximumSize().boundedTo(most));
        window->resize(bounded);
    }
    const QSize outer = window->size() + extra;
    int x = frame.x(), y = frame.y();
    x = std::max(avail.left(), std::min(x, avail.right() + 1 - outer.width()));
    y = std::max(avail.top(), std::min(y, avail.bottom() + 1 - outer.height()));
    if (x != frame.x() || y != frame.y())
        window->move(x, y);
}

EveryWindow::EveryWindow(QObject *parent)
    : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

EveryWindow::~EveryWindow()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void EveryWindow::refreshVisibleWindows()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            fitCaptions(w);
            assignMnemonics(w);
        }
    }
}

bool EveryWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::ShowToParent:
        // Sent once the window's own show handling has laid it out.
        if (w->isWindow() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog)) {
            // The size first: captions fit the room the window really has.
            keepOnScreen(w);
            fitCaptions(w);
            assignMnemonics(w);
        }
        break;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Alt) {
            assignMnemonics(w->window());
            break;
        }
        // Enter that no control took, arriving at its window.
        if (!w->isWindow() || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier))
            break;
        // Only in windows built on this kit: Qt's own dialogs keep their
        // default buttons.
        QAbstractButton *target = nullptr;
        auto *focused = qobject_cast<PictureButton *>(QApplication::focusWidget());
        if (focused && focused->window() == w && !focused->isCheckable())
            target = focused;
        else if (QAbstractButton *d = defaultButton(w))
            target = d;
        if (!target || !target->isEnabled() || !target->isVisible())
            break;
        target->click();
        return true;
    }
    default:
        break;
    }
    return false;
}

} // namespace ru
