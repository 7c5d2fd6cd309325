#pragma once
// The questions asked before anything is sent to a converter, when its
// configuration is not what its own windows would save: missing files (the
// device would get defaults or empty lists) or files their checks refuse.
// Going on always takes an explicit choice; the default is not to.
#include "core/update/preflight.h"

#include <QDialog>
#include <QList>
#include <QString>

class QWidget;

namespace ru {

class AppState;

// What the engineer already agreed to for this configuration, so the same
// question is not asked again at every Execute while nothing changed.
struct PreflightConsent {
    bool missingFiles = false;
    QString faults; // the fault list agreed to
    void clear() { *this = {}; }
};

enum class PreflightAnswer { GoOn,
                             OpenCommunication,
                             Cancel };

// Asks what `check` calls for (nothing when the files are sound or were
// agreed to already) and records what was agreed to in `consent`.
PreflightAnswer askAboutConfiguration(QWidget *parent, const AppState &state, const ConfigurationPreflight &check,
                                      PreflightConsent &consent);

// A question with a long text below it that can be selected and copied, and
// buttons of its own; the first button listed is the default. Returns the
// index of the button pressed, -1 on Esc or the close box.
// Under MessageBox's test mode it is recorded as a question: its scripted
// Yes takes `yesIndex`, No the default; setNextChoices() overrides both.
class ChoiceDialog : public QDialog {
    Q_OBJECT
public:
    static int ask(QWidget *parent, const QString &text, const QString &details, const QString &detailsLabel,
                   const QStringList &buttons, int yesIndex);
    static void setNextChoices(const QList<int> &choices);

private:
    ChoiceDialog(QWidget *parent, const QString &text, const QString &details, const QString &detailsLabel,
                 const QStringList &buttons);
    int m_choice;
};

} // namespace ru
