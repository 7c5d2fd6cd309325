#pragma once
// Every command of ru40517-cli, in the order the usage text lists them.
#include "cli/command.h"

namespace ru::cli {

CommandList allCommands();
// The same without the network module's commands.
CommandList localCommands();

// The command named `name`, or null; the others are not built.
std::unique_ptr<Command> commandNamed(const QString &name);

} // namespace ru::cli
