#pragma once
// The two commands under "lang", each in its own file.
#include "cli/command.h"

namespace ru::cli {

std::unique_ptr<Command> newLangCheckCommand();
std::unique_ptr<Command> newLangTemplateCommand();

} // namespace ru::cli
