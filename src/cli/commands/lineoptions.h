#pragma once
// What simulate and poll share on their command lines: the options that set
// the serial line, and the reading of their numbers.
#include "cli/command.h"
#include "core/modbus/registerlogic.h"

#include <optional>

namespace ru::cli {

// A decimal or 0x number, blanks around it allowed.
std::optional<int> numberOf(const QString &text);
// none, even or odd, in any case.
std::optional<modbus::Parity> parityOf(const QString &text);
// A serial rate in bit/s.
std::optional<int> baudOf(const QString &text);

// --baud RATE and --parity none|even|odd.
CommandOption baudOption();
CommandOption parityOption();

} // namespace ru::cli
