#pragma once
// Texts come from the string table, which any language file may override, and
// from names the user chose: they are shown as written, never read as markup
// (a language text "<img src=...>" must not make a label load a file).
#include <QObject>
#include <QString>

class QLabel;
class QWidget;

namespace ru {

// A label that shows its text as written. Every label of the windows is made
// here, except the link labels, whose anchors are built by linkAnchor().
QLabel *newPlainLabel(QWidget *parent, const QString &objectName = QString());

// For a check box, group box or tab: every '&' shown as written instead of
// being taken as a shortcut mark.
QString literalMnemonicText(const QString &text);

// Sets a window's caption as written: "[*]" stays, instead of being taken as
// the place of the unsaved-changes mark.
void setLiteralWindowTitle(QWidget *window, const QString &title);

// The rich-text form of a plain text: escaped, and wrapped in a paragraph so
// that the auto-detection of QToolTip and friends takes it as rich text and
// shows exactly the characters given (an escaped text taken as plain would
// show its entities instead). Blanks and line breaks are kept.
QString literalRichText(const QString &text);

// Shows every tooltip of the application as written: widget hints, item and
// header hints of item views, tab hints. Installed on the application for the
// lifetime of this object; toolTip() keeps the plain text.
class PlainToolTips : public QObject {
    Q_OBJECT
public:
    explicit PlainToolTips(QObject *parent = nullptr);
    ~PlainToolTips() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace ru
