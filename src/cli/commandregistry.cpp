#include "cli/commandregistry.h"

#include "cli/commands/commands.h"
#include "cli/networkmodule.h"

namespace ru::cli {

namespace {

// Built only when named, so a run touches the code of its own command alone.
struct LocalCommand {
    QLatin1StringView name;
    std::unique_ptr<Command> (*make)();
};
constexpr LocalCommand kLocalCommands[] = {
    {QLatin1StringView("compile"), newCompileCommand},
    {QLatin1StringView("check"), newCheckCommand},
    {QLatin1StringView("diff"), newDiffCommand},
    {QLatin1StringView("sheet"), newSheetCommand},
    {QLatin1StringView("inspect"), newInspectCommand},
    {QLatin1StringView("export"), newExportCommand},
    {QLatin1StringView("import"), newImportCommand},
    {QLatin1StringView("lang"), newLangCommand},
    {QLatin1StringView("tags"), newTagsCommand},
};

} // namespace

CommandList localCommands()
{
    CommandList list;
    for (const LocalCommand &c : kLocalCommands)
        list.push_back(c.make());
    return list;
}

CommandList allCommands()
{
    CommandList list = localCommands();
    // simulate and the other network commands, from their module.
    addNetworkCommands(list);
    return list;
}

std::unique_ptr<Command> commandNamed(const QString &name)
{
    for (const LocalCommand &c : kLocalCommands)
        if (name == c.name)
            return c.make();
    if (networkCommandNames().contains(name))
        return newNetworkCommand(name);
    return nullptr;
}

} // namespace ru::cli
