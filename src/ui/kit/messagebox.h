#pragma once
// Every error, warning and question the program shows passes through here,
// its text shown as written (never as markup).
// Tests script the answers and read what was shown.
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace ru {

class MessageBox {
public:
    enum Kind { Error,
                Warning,
                Question,
                Information };

    struct Shown {
        Kind kind;
        QString text;
    };

    static void error(QWidget *parent, const QString &text);
    static void warning(QWidget *parent, const QString &text);
    static void information(QWidget *parent, const QString &text);
    // An error whose `details` (a list of faults, say) may be long: they
    // scroll in a box of their own, so the box fits the screen with OK in
    // view. Recorded in test mode as the text, a line break and the details.
    static void errorWithDetails(QWidget *parent, const QString &text, const QString &details);
    // Yes/No question; true for Yes.
    static bool confirm(QWidget *parent, const QString &text);

    // --- test hook ---------------------------------------------------------
    // While enabled, no box is shown: every call is recorded and questions
    // take the queued answers (Yes when the queue is empty).
    static void setTestMode(bool on);
    static bool testMode();
    static void setNextAnswers(const QList<bool> &answers);
    static QList<Shown> shown();
    static QStringList shownTexts();
    static void clearShown();
    // Called after a box was recorded in test mode (tests may react to it).
    static void setOnShown(std::function<void(const Shown &)> callback);
};

} // namespace ru
