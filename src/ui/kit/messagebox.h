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
    // A question with buttons of its own, the first listed the default, and
    // when `details` is not empty a long text below it that can be selected
    // and copied. Returns the index of the button pressed, -1 on Esc or the
    // close box. Recorded in test mode as a question (the text, a blank line
    // and the details): a queued choice answers it, else a Yes takes
    // `yesIndex` and a No the default.
    static int choose(QWidget *parent, const QString &text, const QStringList &buttons, int yesIndex,
                      const QString &details = QString(), const QString &detailsLabel = QString());

    // --- test hook ---------------------------------------------------------
    // While enabled, no box is shown: every call is recorded and questions
    // take the queued answers (Yes when the queue is empty).
    static void setTestMode(bool on);
    static bool testMode();
    static void setNextAnswers(const QList<bool> &answers);
    // Indexes that answer the next choose() calls, before any Yes or No.
    static void setNextChoices(const QList<int> &choices);
    static QList<Shown> shown();
    static QStringList shownTexts();
    static void clearShown();
    // Called after a box was recorded in test mode (tests may react to it).
    static void setOnShown(std::function<void(const Shown &)> callback);
};

} // namespace ru
