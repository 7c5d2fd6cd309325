#pragma once
// The questions asked before anything is sent to a converter, when its
// configuration is not what its own windows would save: missing files (the
// device would get defaults or empty lists) or files their checks refuse.
// Going on always takes an explicit choice; the default is not to.
#include "core/update/preflight.h"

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

} // namespace ru
