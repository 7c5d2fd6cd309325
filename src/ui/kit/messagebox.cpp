#include "ui/kit/messagebox.h"

#include <QApplication>

namespace ru {

namespace {
struct TestHook {
    bool on = false;
    QList<bool> answers;
    QList<MessageBox::Shown> shown;
    std::function<void(const MessageBox::Shown &)> onShown;
};
TestHook &hook()
{
    static TestHook h;
    return h;
}

QString caption()
{
    return QApplication::applicationDisplayName().isEmpty() ? QStringLiteral("RU40517")
                                                            : QApplication::applicationDisplayName();
}

bool record(MessageBox::Kind kind, const QString &text, bool *answer)
{
    TestHook &h = hook();
    if (!h.on)
        return false;
    h.shown.append({kind, text});
    if (answer)
        *answer = h.answers.isEmpty() ? true : h.answers.takeFirst();
    if (h.onShown)
        h.onShown(h.shown.last());
    return true;
}

// Texts, paths and names are shown as written: QMessageBox would otherwise
// guess and render anything that looks like markup.
int show(QWidget *parent, QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons buttons,
         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    QMessageBox box(icon, caption(), text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    box.exec();
    return box.standardButton(box.clickedButton());
}
} // namespace

void MessageBox::error(QWidget *parent, const QString &text)
{
    if (record(Error, text, nullptr))
        return;
    show(parent, QMessageBox::Critical, text, QMessageBox::Ok);
}

void MessageBox::warning(QWidget *parent, const QString &text)
{
    if (record(Warning, text, nullptr))
        return;
    show(parent, QMessageBox::Warning, text, QMessageBox::Ok);
}

void MessageBox::information(QWidget *parent, const QString &text)
{
    if (record(Information, text, nullptr))
        return;
    show(parent, QMessageBox::Information, text, QMessageBox::Ok);
}

bool MessageBox::confirm(QWidget *parent, const QString &text)
{
    bool answer = false;
    if (record(Question, text, &answer))
        return answer;
    return show(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void MessageBox::setTestMode(bool on)
{
    hook() = TestHook();
    hook().on = on;
}
bool MessageBox::testMode() { return hook().on; }
void MessageBox::setNextAnswers(const QList<bool> &answers) { hook().answers = answers; }
QList<MessageBox::Shown> MessageBox::shown() { return hook().shown; }
QStringList MessageBox::shownTexts()
{
    QStringList r;
    for (const Shown &s : hook().shown)
        r << s.text;
    return r;
}
void MessageBox::clearShown() { hook().shown.clear(); }
void MessageBox::setOnShown(std::function<void(const Shown &)> cb) { hook().onShown = std::move(cb); }

} // namespace ru
