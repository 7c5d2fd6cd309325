#pragma once
// A communication parameter's stored value as the parameters window reads it.
#include "core/lang/phrase.h"
#include "core/pargen/pargen.h"

#include <QString>

namespace ru {

// The list item a stored index names, or an empty phrase when it names none.
Phrase listItem(const ParGenParameter &row, const QString &storedText);

} // namespace ru
