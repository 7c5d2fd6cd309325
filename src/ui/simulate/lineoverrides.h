#pragma once
// The baud rate and parity the try-out and Monitor windows may set over the
// configured ones, "as configured" first in each list.
#include "core/modbus/registerlogic.h"

#include <optional>

class QComboBox;

namespace ru {

class AppState;

// Fills both lists in the language of `state`, keeping what was chosen.
void fillLineOverrides(QComboBox *baud, QComboBox *parity, const AppState &state);
// The chosen rate or parity; none while "as configured" is chosen.
std::optional<int> chosenBaud(const QComboBox *baud);
std::optional<modbus::Parity> chosenParity(const QComboBox *parity);

} // namespace ru
