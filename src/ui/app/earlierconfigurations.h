#pragma once
// At start: configurations left at an earlier place (a build tree, the
// executable's folder) are offered for copying into the data folder.
#include <QStringList>

class QWidget;

namespace ru {

class AppState;

// Asks once per earlier folder that holds configurations the current
// PROJECTS folder lacks; copies them on Yes and says what was done, remembers
// a No. Returns whether anything was copied.
bool offerEarlierConfigurations(QWidget *parent, AppState &state, const QStringList &earlierBases);

} // namespace ru
