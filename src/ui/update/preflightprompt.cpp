/*
 * Asks the engineer, through message boxes, whether to go on with a configuration whose preflight
 * found missing files or check faults, and records each agreement in a PreflightConsent. Missing
 * files are asked about first, then the faults. A later call with the same findings returns GoOn
 * without asking. The faults are compared as their joined text, so any change in the list or its
 * wording asks again.
 */
#include "ui/update/preflightprompt.h"

#include "core/app/appstate.h"
#include "ui/kit/messagebox.h"
#include "words/checkwords.h"

#include <QStringList>

namespace ru {

namespace {

// Every fault with its place, one a line: what the engineer copies out.
QString faultList(const QList<CheckFault> &faults, const AppState &state)
{
    QStringList lines;
    lines.reserve(faults.size());
    for (const CheckFault &f : faults)
        lines << describeFault(f, state.texts);
    // One fault per line with no trailing newline; the only caller here returns before this when
    // the list is empty.
    return lines.join(QLatin1Char('\n'));
}

} // namespace

PreflightAnswer askAboutConfiguration(QWidget *parent, const AppState &s, const ConfigurationPreflight &check,
                                      PreflightConsent &consent)
{
    const QString name = s.activeProject;
    // Once consent.missingFiles is set, the file question is skipped and only the faults remain to
    // be asked about.
    if ((check.parGenMissing || check.accessMissing) && !consent.missingFiles) {
        if (check.parGenMissing) {
            // When both files are missing, one question covers both: the access-map sentence is
            // appended to the parameter-file text.
            QString text = s.text(Text::PreflightNoParGen).arg(name);
            if (check.accessMissing)
                text += QLatin1Char(' ') + s.text(Text::PreflightNoAccessMap);
            // The first button, the default, is the safe one.
            const int choice = MessageBox::choose(
                parent, text,
                {s.text(Text::PreflightOpenStep2), s.text(Text::PreflightUseDefaults), s.text(Text::UpdateCancel)}, 1);
            // Index 0 opens the communication step and records nothing; index 1 (use defaults)
            // falls through to record consent; any other index cancels.
            if (choice == 0)
                return PreflightAnswer::OpenCommunication;
            if (choice != 1)
                return PreflightAnswer::Cancel;
        } else if (MessageBox::choose(parent,
                                      s.text(Text::PreflightNoAccessMapOnly).arg(name) + QLatin1Char('\n')
                                          + s.text(Text::PreflightGoOnEmpty),
                                      {s.text(Text::UpdateCancel), s.text(Text::PreflightUpdateAnyway)}, 1)
                   != 1) {
            return PreflightAnswer::Cancel;
        }
        // Reached only after an agreeing answer on either branch, so a cancel never sets it.
        consent.missingFiles = true;
    }
    if (check.faults.isEmpty())
        return PreflightAnswer::GoOn;
    const QString list = faultList(check.faults, s);
    // The same list text as the one agreed to last time: no question.
    if (consent.faults == list)
        return PreflightAnswer::GoOn;
    const int n = int(check.faults.size());
    // Singular and plural texts; the message shows only the first fault, while the full list goes
    // to the box along with the PreflightFaultList heading.
    const QString text = (n == 1 ? s.text(Text::PreflightOneFault).arg(name)
                                 : s.text(Text::PreflightFaults).arg(name, QString::number(n)))
                         + QStringLiteral("\n\n") + s.text(Text::PreflightFirstFault)
                         + describeFault(check.faults.first(), s.texts) + QStringLiteral("\n\n")
                         + s.text(Text::PreflightGoOnQuestion);
    const int choice = MessageBox::choose(parent, text, {s.text(Text::UpdateCancel), s.text(Text::PreflightUpdateAnyway)},
                                          1, list, s.text(Text::PreflightFaultList));
    if (choice != 1)
        return PreflightAnswer::Cancel;
    // Stored only on agreement, so a cancel keeps the earlier consent as it was.
    consent.faults = list;
    return PreflightAnswer::GoOn;
}

} // namespace ru
