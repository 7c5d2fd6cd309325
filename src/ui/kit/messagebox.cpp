/*
 * Shows the application's message dialogs with plain text, or, in test mode, records them instead.
 * Every public call first goes through record(): when the hook is on it stores kind and text in
 * the shared TestHook, takes a queued answer if asked (true once the queue is empty), calls the
 * onShown callback, and the dialog is skipped. Otherwise simple messages use a QMessageBox, while
 * errorWithDetails and choose build their own QDialog sized to the screen. setTestMode resets
 * queues, records and callback, so tests call it before queuing answers or choices.
 */
#include "ui/kit/messagebox.h"

#include "ui/kit/plaintext.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace ru {

namespace {
// Shared by every call through hook(): whether recording is on, answers and choice indexes taken
// front first, every message recorded, and an optional callback run on each one.
struct TestHook {
    bool on = false;
    QList<bool> answers;
    QList<int> choices;
    QList<MessageBox::Shown> shown;
    std::function<void(const MessageBox::Shown &)> onShown;
};
TestHook &hook()
{
    static TestHook h;
    return h;
}

// The application display name, or a fixed fallback caption when none is set.
QString caption()
{
    return QApplication::applicationDisplayName().isEmpty() ? QStringLiteral("RU40517")
                                                            : QApplication::applicationDisplayName();
}

// Outside test mode it returns false and changes nothing. An answer is taken only when the caller
// passes a place for it.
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
    // Turns the clicked button back into its StandardButton value for the caller to compare.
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

void MessageBox::errorWithDetails(QWidget *parent, const QString &text, const QString &details)
{
    // The record joins text and details with a newline, so tests can match either.
    if (record(Error, text + u'\n' + details, nullptr))
        return;
    QDialog box(parent);
    box.setObjectName(QStringLiteral("MessageDetails"));
    box.setWindowTitle(caption());
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel(&box);
    const int iconSize = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    icon->setPixmap(box.style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, &box).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop);
    auto *message = new QLabel(text, &box);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    top->addWidget(icon);
    top->addWidget(message, 1);
    auto *list = new QPlainTextEdit(&box);
    list->setObjectName(QStringLiteral("Details"));
    list->setReadOnly(true);
    list->setTabChangesFocus(true); // keyboard users reach OK again
    list->setPlainText(details);
    list->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    auto *layout = new QVBoxLayout(&box);
    layout->addLayout(top);
    layout->addWidget(list, 1);
    layout->addWidget(buttons);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Ok)->setFocus();

    // As wide as a reading line, as tall as the details need, never taller
    // than the screen leaves free: the list scrolls instead.
    const QFontMetrics fm(list->font());
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // As wide as 90 average characters, but at most 90% of the free width. Example: 1920 free and
    // 7 px characters give min(1728, 630)=630.
    const int width = std::min(free.width() * 9 / 10, fm.averageCharWidth() * 90);
    box.resize(width, 10);
    // Lines as the list will wrap them, so a short list needs no scrolling.
    const int textWidth = std::max(100, width - 80);
    qsizetype lines = 0;
    for (QStringView line : QStringView(details).split(u'\n'))
        lines += std::max<qsizetype>(1, (fm.horizontalAdvance(line.toString()) + textWidth - 1) / textWidth);
    // Rows are capped at 10000 before multiplying, keeping the product within int.
    const int wanted = int(std::min<qsizetype>(lines, 10000)) * fm.lineSpacing() + 2 * list->frameWidth() + 12;
    list->setMinimumHeight(std::min(wanted, fm.lineSpacing() * 4));
    const int frame = 40; // the title bar the window manager adds
    // Height of everything but the list, so the list's wanted height can be added to it.
    const int others = box.sizeHint().height() - list->sizeHint().height();
    const int height = std::min(free.height() - frame, others + std::max(wanted, list->minimumHeight()));
    // Also the maximum, so the box cannot later grow past what the screen leaves free.
    box.setMaximumHeight(free.height() - frame);
    box.resize(width, std::max(height, box.minimumSizeHint().height()));
    box.exec();
}

bool MessageBox::confirm(QWidget *parent, const QString &text)
{
    bool answer = false;
    if (record(Question, text, &answer))
        return answer;
    // No is the default, so Enter alone does not confirm.
    return show(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

// Returns the clicked button's index, or -1 when the dialog is closed without a button. In test
// mode a queued choice wins; without one, a true answer gives yesIndex and false gives 0.
int MessageBox::choose(QWidget *parent, const QString &text, const QStringList &buttons, int yesIndex,
                       const QString &details, const QString &detailsLabel)
{
    bool yes = false;
    if (record(Question, details.isEmpty() ? text : text + QStringLiteral("\n\n") + details, &yes)) {
        if (!hook().choices.isEmpty())
            return hook().choices.takeFirst();
        return yes ? yesIndex : 0;
    }
    QDialog box(parent);
    box.setObjectName(QStringLiteral("MessageChoice"));
    box.setWindowTitle(caption());
    auto *layout = new QVBoxLayout(&box);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel(&box);
    icon->setPixmap(box.style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon);
    QLabel *message = newPlainLabel(&box, QStringLiteral("L_Question"));
    message->setText(text);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    message->setMinimumWidth(420);
    row->addWidget(message, 1);
    layout->addLayout(row);
    if (!details.isEmpty()) {
        QLabel *label = newPlainLabel(&box, QStringLiteral("L_Details"));
        label->setText(detailsLabel);
        layout->addWidget(label);
        auto *list = new QPlainTextEdit(&box);
        list->setObjectName(QStringLiteral("T_Details"));
        list->setReadOnly(true);
        list->setLineWrapMode(QPlainTextEdit::NoWrap);
        list->setPlainText(details);
        list->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        list->setMinimumHeight(160);
        label->setBuddy(list);
        layout->addWidget(list, 1);
    }
    int choice = -1;
    auto *buttonBox = new QDialogButtonBox(&box);
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton *b = buttonBox->addButton(buttons[i], QDialogButtonBox::ActionRole);
        b->setObjectName(QStringLiteral("Btn_Choice%1").arg(i));
        // Auto-default off, so focusing another button does not make it the Enter button; the
        // first stays default.
        b->setAutoDefault(false);
        if (i == 0) {
            b->setDefault(true);
            b->setFocus();
        }
        // Captures box and choice by reference, which stay alive because exec() blocks in this
        // frame.
        QObject::connect(b, &QPushButton::clicked, &box, [&box, &choice, i] {
            choice = i;
            box.accept();
        });
    }
    layout->addWidget(buttonBox);
    // Never taller or wider than the screen; the list scrolls inside.
    if (QScreen *s = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect avail = s->availableGeometry();
        // At most the available size less 16x48 for the frame, and at most 640 wide at first.
        box.setMaximumSize(avail.size() - QSize(16, 48));
        box.resize(std::min(avail.width() - 16, 640), std::min(avail.height() - 48, box.sizeHint().height()));
    }
    box.exec();
    return choice;
}

void MessageBox::setTestMode(bool on)
{
    // Replaces the whole hook: queues, records and callback are cleared, then on is set.
    hook() = TestHook();
    hook().on = on;
}
bool MessageBox::testMode() { return hook().on; }
void MessageBox::setNextAnswers(const QList<bool> &answers) { hook().answers = answers; }
void MessageBox::setNextChoices(const QList<int> &choices) { hook().choices = choices; }
// Returns a copy; later messages do not change it.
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
