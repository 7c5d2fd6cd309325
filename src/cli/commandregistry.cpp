#include "cli/commandregistry.h"

#include "cli/commands/commands.h"
#include "cli/networkmodule.h"

namespace ru::cli {

CommandList localCommands()
{
    CommandList list;
    list.push_back(newCompileCommand());
    list.push_back(newCheckCommand());
    list.push_back(newDiffCommand());
    list.push_back(newSheetCommand());
    list.push_back(newInspectCommand());
    list.push_back(newExportCommand());
    list.push_back(newImportCommand());
    list.push_back(newLangCommand());
    list.push_back(newTagsCommand());
    return list;
}

CommandList allCommands()
{
    CommandList list = localCommands();
    // simulate and the other network commands, from their module.
    addNetworkCommands(list);
    return list;
}

Command *findCommand(const CommandList &commands, const QString &name)
{
    for (const auto &c : commands)
        if (c->name() == name)
            return c.get();
    return nullptr;
}

} // namespace ru::cli
