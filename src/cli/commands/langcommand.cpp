// lang check | template: the language files' commands.
#include "cli/commands/commands.h"
#include "cli/commands/langcommands.h"

namespace ru::cli {

std::unique_ptr<Command> newLangCommand()
{
    CommandList commands;
    commands.push_back(newLangCheckCommand());
    commands.push_back(newLangTemplateCommand());
    return std::make_unique<CommandGroup>(QStringLiteral("lang"), std::move(commands));
}

} // namespace ru::cli
