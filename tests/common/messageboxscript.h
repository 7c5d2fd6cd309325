#pragma once
// Message boxes scripted for the length of a scope: while it lives no box is
// shown, every one is recorded, and questions take the answers given (Yes
// once they are used up). Its end returns to the mode before it; a script
// inside another starts afresh and leaves the outer one with nothing
// recorded and no answers queued.
#include "ui/kit/messagebox.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace ru::test {

class MessageBoxScript {
public:
    explicit MessageBoxScript(const QList<bool> &answers = {})
        : m_wasOn(MessageBox::testMode())
    {
        MessageBox::setTestMode(true);
        MessageBox::setNextAnswers(answers);
    }
    ~MessageBoxScript() { MessageBox::setTestMode(m_wasOn); }
    MessageBoxScript(const MessageBoxScript &) = delete;
    MessageBoxScript &operator=(const MessageBoxScript &) = delete;

    // The answers to the next questions, in place of those still queued.
    void answer(const QList<bool> &answers) const { MessageBox::setNextAnswers(answers); }
    void answer(bool yes) const { MessageBox::setNextAnswers({yes}); }
    // The buttons pressed in the next MessageBox::choose() questions, by index.
    void choose(const QList<int> &choices) const { MessageBox::setNextChoices(choices); }

    QList<MessageBox::Shown> shown() const { return MessageBox::shown(); }
    QStringList texts() const { return MessageBox::shownTexts(); }
    // Forgets what was shown so far.
    void clear() const { MessageBox::clearShown(); }
    // Called after each box is recorded.
    void onShown(std::function<void(const MessageBox::Shown &)> callback) const
    {
        MessageBox::setOnShown(std::move(callback));
    }

private:
    bool m_wasOn;
};

} // namespace ru::test
