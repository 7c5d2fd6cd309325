#include "ui/app/earlierconfigurations.h"

#include "core/app/appstate.h"
#include "core/app/datafolder.h"
#include "ui/kit/messagebox.h"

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
        const EarlierConfigurations found = findEarlierConfigurations(base, state.projectsDir);
        if (found.fresh.isEmpty() || earlierLocationDeclined(state.baseDir, found.projects))
            continue;
        const QString where = QDir::toNativeSeparators(found.projects);
        const QString question = state.text(Text::EarlierFound).arg(where) + QLatin1Char('\n') + nameList(found.fresh)
                                 + QStringLiteral("\n\n") + state.text(Text::EarlierCopyQuestion).arg(state.projectsDir);
        if (!MessageBox::confirm(parent, question)) {
            QString error;
            if (!rememberDeclinedLocation(state.baseDir, found.projects, &error))
                MessageBox::error(parent, error);
            continue;
        }
        const CopyReport report = copyConfigurations(found.projects, found.fresh, state.projectsDir);
        QStringList parts;
        if (!report.copied.isEmpty())
            parts << state.text(Text::EarlierCopied).arg(state.projectsDir, report.copied.join(QStringLiteral(", ")));
        const QStringList present = found.present + report.present;
        if (!present.isEmpty())
            parts << state.text(Text::EarlierAlreadyThere).arg(present.join(QStringLiteral(", ")));
        if (!report.failed.isEmpty())
            parts << state.text(Text::EarlierCopyFailed).arg(report.failed.join(QLatin1Char('\n')));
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
