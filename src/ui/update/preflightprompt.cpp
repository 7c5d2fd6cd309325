#include "ui/update/preflightprompt.h"

#include "core/app/appstate.h"
#include "ui/kit/look.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/plaintext.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace ru {

namespace {

QList<int> &nextChoices()
{
    static QList<int> choices;
    return choices;
}

// Every fault with its place, one a line: what the engineer copies out.
QString faultList(const QList<CheckFault> &faults, const AppState &state)
{
    QStringList lines;
    lines.reserve(faults.size());
    for (const CheckFault &f : faults)
        lines << describeFault(f, state.texts);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void ChoiceDialog::setNextChoices(const QList<int> &choices) { nextChoices() = choices; }

ChoiceDialog::ChoiceDialog(QWidget *parent, const QString &text, const QString &details,
                           const QString &detailsLabel, const QStringList &buttons)
    : QDialog(parent)
    , m_choice(-1)
{
    setObjectName(QStringLiteral("PreflightQuestion"));
    setWindowTitle(QApplication::applicationDisplayName().isEmpty() ? QStringLiteral("RU40517")
                                                                    : QApplication::applicationDisplayName());
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon);
    QLabel *message = newPlainLabel(this, QStringLiteral("L_Question"));
    message->setText(text);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    message->setMinimumWidth(420);
    row->addWidget(message, 1);
    layout->addLayout(row);
    if (!details.isEmpty()) {
        QLabel *label = newPlainLabel(this, QStringLiteral("L_Details"));
        label->setText(detailsLabel);
        layout->addWidget(label);
        auto *list = new QPlainTextEdit(this);
        list->setObjectName(QStringLiteral("T_Details"));
        list->setReadOnly(true);
        list->setLineWrapMode(QPlainTextEdit::NoWrap);
        list->setPlainText(details);
        list->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        list->setMinimumHeight(160);
        label->setBuddy(list);
        layout->addWidget(list, 1);
    }
    auto *box = new QDialogButtonBox(this);
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton *b = box->addButton(buttons[i], QDialogButtonBox::ActionRole);
        b->setObjectName(QStringLiteral("Btn_Choice%1").arg(i));
        b->setAutoDefault(false);
        if (i == 0) {
            b->setDefault(true);
            b->setFocus();
        }
        connect(b, &QPushButton::clicked, this, [this, i] {
            m_choice = i;
            accept();
        });
    }
    layout->addWidget(box);
    // Never taller or wider than the screen; the list scrolls inside.
    if (QScreen *s = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect avail = s->availableGeometry();
        setMaximumSize(avail.size() - QSize(16, 48));
        resize(std::min(avail.width() - 16, 640), std::min(avail.height() - 48, sizeHint().height()));
    }
}

int ChoiceDialog::ask(QWidget *parent, const QString &text, const QString &details, const QString &detailsLabel,
                      const QStringList &buttons, int yesIndex)
{
    if (MessageBox::testMode()) {
        const bool yes = MessageBox::confirm(parent, details.isEmpty() ? text : text + QStringLiteral("\n\n") + details);
        if (!nextChoices().isEmpty())
            return nextChoices().takeFirst();
        return yes ? yesIndex : 0;
    }
    ChoiceDialog d(parent, text, details, detailsLabel, buttons);
    d.exec();
    return d.m_choice;
}

PreflightAnswer askAboutConfiguration(QWidget *parent, const AppState &s, const ConfigurationPreflight &check,
                                      PreflightConsent &consent)
{
    const QString name = s.activeProject;
    if ((check.parGenMissing || check.accessMissing) && !consent.missingFiles) {
        if (check.parGenMissing) {
            QString text = s.text(Text::PreflightNoParGen).arg(name);
            if (check.accessMissing)
                text += QLatin1Char(' ') + s.text(Text::PreflightNoAccessMap);
            // The first button, the default, is the safe one.
            const int choice = ChoiceDialog::ask(
                parent, text, QString(), QString(),
                {s.text(Text::PreflightOpenStep2), s.text(Text::PreflightUseDefaults), s.text(Text::UpdateCancel)}, 1);
            if (choice == 0)
                return PreflightAnswer::OpenCommunication;
            if (choice != 1)
                return PreflightAnswer::Cancel;
        } else if (ChoiceDialog::ask(parent,
                                     s.text(Text::PreflightNoAccessMapOnly).arg(name) + QLatin1Char('\n')
                                         + s.text(Text::PreflightGoOnEmpty),
                                     QString(), QString(),
                                     {s.text(Text::UpdateCancel), s.text(Text::PreflightUpdateAnyway)}, 1)
                   != 1) {
            return PreflightAnswer::Cancel;
        }
        consent.missingFiles = true;
    }
    if (check.faults.isEmpty())
        return PreflightAnswer::GoOn;
    const QString list = faultList(check.faults, s);
    if (consent.faults == list)
        return PreflightAnswer::GoOn;
    const int n = int(check.faults.size());
    const QString text = (n == 1 ? s.text(Text::PreflightOneFault).arg(name)
                                 : s.text(Text::PreflightFaults).arg(name, QString::number(n)))
                         + QStringLiteral("\n\n") + s.text(Text::PreflightFirstFault)
                         + describeFault(check.faults.first(), s.texts) + QStringLiteral("\n\n")
                         + s.text(Text::PreflightGoOnQuestion);
    const int choice = ChoiceDialog::ask(parent, text, list, s.text(Text::PreflightFaultList),
                                         {s.text(Text::UpdateCancel), s.text(Text::PreflightUpdateAnyway)}, 1);
    if (choice != 1)
        return PreflightAnswer::Cancel;
    consent.faults = list;
    return PreflightAnswer::GoOn;
}

} // namespace ru
