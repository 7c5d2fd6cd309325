// The CLI's side of the network module: a stand-in per command that loads
// the module when the command is run or its help is asked for.
#include "cli/moduleloader.h"
#include "cli/networkmodule.h"
#include "core/version.h"

#include <memory>

namespace ru::cli {

namespace {

// Loaded at most once a run, by whichever stand-in needs it first.
class NetworkModule {
public:
    // The first call loads the module; m_tried makes the outcome stick, so a failed load is not
    // retried and every later call returns the same error. The message names whichever command
    // asked first: if help for simulate triggers the load, a later poll still shows "The command
    // simulate".
    Command *command(const QString &name, QString &error)
    {
        if (!m_tried) {
            m_tried = true;
            const ModuleKind kind{kNetworkModuleFile, kNewNetworkCommandsSymbol,
                                  QStringLiteral("The command %1").arg(name), QStringLiteral("network module")};
            QString shown;
            if (const auto create = reinterpret_cast<NewNetworkCommands>(loadModuleEntry(kind, m_error, &shown))) {
                // The entry returns null for another program version; reset takes ownership of
                // what it creates.
                m_commands.reset(create(kOwnVersion));
                if (!m_commands)
                    m_error = QStringLiteral("%1 belongs to another version than this ru40517-cli %2; install both again")
                                  .arg(shown, QString::fromUtf16(kOwnVersion));
            }
        }
        // A module that loaded but lacks this name gets its own message, naming the command asked
        // for now.
        Command *c = m_commands ? m_commands->find(name) : nullptr;
        if (m_commands && !c)
            m_error = QStringLiteral("The network module has no command %1; install ru40517-cli again").arg(name);
        // The error is copied out on every call, so callers always see the current text.
        error = m_error;
        return c;
    }

private:
    bool m_tried = false;
    QString m_error;
    std::unique_ptr<NetworkCommands> m_commands;
};

class NetworkCommand final : public Command {
public:
    NetworkCommand(std::shared_ptr<NetworkModule> module, QString name)
        : m_module(std::move(module))
        , m_name(std::move(name))
    {
    }
    QString name() const override { return m_name; }
    QString usage() const override
    {
        QString why;
        if (Command *c = m_module->command(m_name, why))
            return c->usage();
        // A failed load still gives a usage line carrying the reason, so the rest of the help text
        // is printed.
        return QStringLiteral("  %1  (not available: %2)\n").arg(m_name, why);
    }
    int start(const QStringList &args) override
    {
        QString why;
        Command *c = m_module->command(m_name, why);
        if (!c) {
            err(why);
            return Fault;
        }
        // The arguments are passed on unchanged, and the module's status becomes the command's.
        return c->start(args);
    }

private:
    std::shared_ptr<NetworkModule> m_module;
    QString m_name;
};

} // namespace

QStringList networkCommandNames()
{
    // In the order the usage text lists them.
    return {QStringLiteral("simulate"), QStringLiteral("poll")};
}

void addNetworkCommands(CommandList &list)
{
    auto module = std::make_shared<NetworkModule>();
    for (const QString &name : networkCommandNames())
        list.push_back(std::make_unique<NetworkCommand>(module, name));
}

std::unique_ptr<Command> newNetworkCommand(const QString &name)
{
    return std::make_unique<NetworkCommand>(std::make_shared<NetworkModule>(), name);
}

} // namespace ru::cli
