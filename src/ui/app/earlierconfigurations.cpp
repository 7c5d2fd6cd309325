#include "app/earlierconfigurations.h"

#include "app/appstate.h"
#include "app/datafolder.h"
#include "kit/messagebox.h"

#include <QDir>

namespace ru {

namespace {

// A long list is cut: the question must still fit on the screen.
QString nameList(const QStringList &names)
{
    constexpr int kShown = 15;
    QStringList lines;
    for (const QString &n : names.mid(0, kShown))
        lines << QStringLiteral("  ") + n;
    if (names.size() > kShown)
        lines << QStringLiteral("  … (%1)").arg(names.size());
    return lines.join(QLatin1Char('\n'));
}

} // namespace

bool offerEarlierConfigurations(QWidget *parent, AppState &state, const QStringList &earlierBases)
{
    bool copiedAny = false;
    for (const QString &base : earlierBases) {
        const EarlierConfigurations found = findEarlierConfigurations(base, state.Path_Projects);
        if (found.fresh.isEmpty() || earlierLocationDeclined(state.Path_Exe, found.projects))
            continue;
        const QString where = QDir::toNativeSeparators(found.projects);
        const QString question = state.text(50).arg(where) + QLatin1Char('\n') + nameList(found.fresh)
                                 + QStringLiteral("\n\n") + state.text(51).arg(state.Path_Projects);
        if (!MessageBox::confirm(parent, question)) {
            QString error;
            if (!rememberDeclinedLocation(state.Path_Exe, found.projects, &error))
                MessageBox::error(parent, error);
            continue;
        }
        const CopyReport report = copyConfigurations(found.projects, found.fresh, state.Path_Projects);
        QStringList parts;
        if (!report.copied.isEmpty())
            parts << state.text(52).arg(state.Path_Projects, report.copied.join(QStringLiteral(", ")));
        const QStringList present = found.present + report.present;
        if (!present.isEmpty())
            parts << state.text(53).arg(present.join(QStringLiteral(", ")));
        if (!report.failed.isEmpty())
            parts << state.text(54).arg(report.failed.join(QLatin1Char('\n')));
        const QString text = parts.join(QStringLiteral("\n\n"));
        if (report.failed.isEmpty())
            MessageBox::information(parent, text);
        else
            MessageBox::error(parent, text);
        copiedAny = copiedAny || !report.copied.isEmpty();
    }
    return copiedAny;
}

} // namespace ru
