#pragma once
// What every top-level window gets when it is shown, whoever built it: an
// Alt mnemonic on each button and check box, Enter for its default button,
// captions fitted to the room they have, and a size and place within the
// screen's available area.
#include <QObject>
#include <QString>

class QAbstractButton;
class QWidget;

namespace ru {

// The button Enter presses in `window` when the focused control gives Enter
// no meaning of its own; a focused picture button is pressed instead.
void setDefaultButton(QWidget *window, QAbstractButton *button);
QAbstractButton *defaultButton(const QWidget *window);

// Gives every button and check box of `window` (not of windows it owns) an
// Alt mnemonic unique in the window: a text that carries its own "&" keeps
// it, the others take the first free letter of a word, else any free letter,
// as their shortcut. The text itself stays exactly as set.
void assignMnemonics(QWidget *window);
// `b` (a window's OK or Cancel) picks its Alt key before every other button
// but the default one, so controls shown later never take it away.
void keepMnemonicFirst(QAbstractButton *b);
// The caption with the marker of its mnemonic, for drawing it underlined.
QString markedCaption(const QAbstractButton *b);
// The caption as shown: the single "&" markers removed, "&&" as "&".
QString shownCaption(const QString &text);

// Refits every fitted label and grows each picture button whose caption is
// wider than its box into the free room beside it (back to the box when the
// caption fits again).
void fitCaptions(QWidget *window);

// Keeps a top-level window within the available area of its screen: never
// larger, moved inside when it sticks out.
void keepOnScreen(QWidget *window);

// Installed on the application while it lives: applies all of the above
// whenever a top-level window is shown, and again before Alt reaches a
// window whose texts may have changed meanwhile.
class EveryWindow : public QObject {
    Q_OBJECT
public:
    explicit EveryWindow(QObject *parent = nullptr);
    ~EveryWindow() override;

    // After a language change: every visible window once more.
    void refreshVisibleWindows();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace ru
