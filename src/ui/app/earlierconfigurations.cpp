/*
 * Offers to copy configurations found at earlier data locations into the projects folder. Each
 * earlier base is searched for configurations not yet present there. A location the user declined
 * before is skipped without asking. A refusal is remembered for next time. An acceptance copies
 * the configurations under a progress dialog, then reports in one message what was copied, already
 * present, skipped as links, over the limits or failed. The result is true when at least one
 * configuration was copied.
 */
#include "ui/app/earlierconfigurations.h"

#include "core/app/appstate.h"
#include "core/app/datafolder.h"
#include "ui/kit/messagebox.h"

#include <QDir>
#include <QProgressDialog>

namespace ru {

namespace {

// The most names shown before a list is cut.
constexpr int kShown = 15;

// A long list is cut: the question and the report must fit on the screen.
QString nameList(const QStringList &names)
{
    QStringList lines;
    for (const QString &n : names.mid(0, kShown))
        lines << QStringLiteral("  ") + n;
    // The total follows the cut: 20 names show 15 lines, then "… (20)".
    if (names.size() > kShown)
        lines << QStringLiteral("  … (%1)").arg(names.size());
    return lines.join(QLatin1Char('\n'));
}

// The same on one line, for the report.
QString shortList(const AppState &state, const QStringList &names)
{
    QString text = names.mid(0, kShown).join(QStringLiteral(", "));
    // Here the count is of the names left out: 20 names give 5.
    if (names.size() > kShown)
        text += u' ' + state.text(Text::ListMore).arg(names.size() - kShown);
    return text;
}

} // namespace

bool offerEarlierConfigurations(QWidget *parent, AppState &state, const QStringList &earlierBases)
{
    bool copiedAny = false;
    for (const QString &base : earlierBases) {
        const EarlierConfigurations found = findEarlierConfigurations(base, state.projectsDir);
        // Nothing new here, or the user declined this location before: no question is asked.
        if (found.fresh.isEmpty() || earlierLocationDeclined(state.baseDir, found.projects))
            continue;
        const QString where = QDir::toNativeSeparators(found.projects);
        const QString question = state.text(Text::EarlierFound).arg(where) + QLatin1Char('\n') + nameList(found.fresh)
                                 + QStringLiteral("\n\n") + state.text(Text::EarlierCopyQuestion).arg(state.projectsDir);
        if (!MessageBox::confirm(parent, question)) {
            // The refusal still counts when it cannot be remembered; the error only informs, and
            // the loop goes on.
            if (const Status s = rememberDeclinedLocation(state.baseDir, found.projects); !s)
                MessageBox::error(parent, state.text(s.fault()));
            continue;
        }
        // The empty cancel text gives the dialog no cancel button; its range is one step per
        // configuration.
        QProgressDialog progress(state.text(Text::EarlierCopying).arg(where), QString(), 0, int(found.fresh.size()),
                                 parent);
        progress.setWindowModality(Qt::WindowModal);
        // Copies finishing within half a second show no progress window.
        progress.setMinimumDuration(500);
        const CopyReport report = copyConfigurations(found.projects, found.fresh, state.projectsDir, [&progress](int done, int) {
            progress.setValue(done);
            // Always going on, so the copy is never cut short from here.
            return true;
        });
        progress.close();
        QStringList parts;
        if (!report.copied.isEmpty())
            parts << state.text(Text::EarlierCopied).arg(state.projectsDir, shortList(state, report.copied));
        // Configurations already present before the copy and those found present during it are
        // reported together.
        const QStringList present = found.present + report.present;
        if (!present.isEmpty())
            parts << state.text(Text::EarlierAlreadyThere).arg(shortList(state, present));
        const QStringList links = found.links + report.links;
        if (!links.isEmpty())
            parts << state.text(Text::EarlierLinksSkipped).arg(shortList(state, links));
        if (!report.beyondLimit.isEmpty())
            parts << state.text(Text::EarlierLimit)
                         .arg(kMaxCopiedConfigurations)
                         .arg(kMaxCopiedBytes / (1024 * 1024))
                         .arg(shortList(state, report.beyondLimit));
        if (!report.failed.isEmpty()) {
            QStringList failed;
            for (const Fault &f : report.failed.mid(0, kShown))
                failed << state.text(f);
            if (report.failed.size() > kShown)
                failed << state.text(Text::ListMore).arg(report.failed.size() - kShown);
            parts << state.text(Text::EarlierCopyFailed).arg(failed.join(QLatin1Char('\n')));
        }
        const QString text = parts.join(QStringLiteral("\n\n"));
        // Any failure turns the whole report into an error message.
        if (report.failed.isEmpty())
            MessageBox::information(parent, text);
        else
            MessageBox::error(parent, text);
        copiedAny = copiedAny || !report.copied.isEmpty();
    }
    return copiedAny;
}

} // namespace ru
