// The module the command line loads for its network commands.
#include "cli/networkmodule.h"

#include "cli/commands/commands.h"
#include "core/version.h"

#include <QStringView>

namespace {

class ModuleCommands final : public ru::cli::NetworkCommands {
public:
    ModuleCommands()
    {
        // One line a command.
        m_commands.push_back(ru::cli::newSimulateCommand());
        m_commands.push_back(ru::cli::newPollCommand());
    }
    ru::cli::Command *find(const QString &name) override
    {
        for (const auto &c : m_commands)
            if (c->name() == name)
                return c.get();
        return nullptr;
    }

private:
    ru::cli::CommandList m_commands;
};

} // namespace

extern "C" Q_DECL_EXPORT ru::cli::NetworkCommands *ru40517NewNetworkCommands(const char16_t *version)
{
    // Ties the exported signature to the CLI's pointer type, so a change on either side fails the
    // build.
    static_assert(std::is_same_v<decltype(&ru40517NewNetworkCommands), ru::cli::NewNetworkCommands>);
    // An exact text comparison of the versions; any difference refuses.
    if (QStringView(version) != QStringView(ru::kOwnVersion))
        return nullptr;
    return new ModuleCommands;
}
