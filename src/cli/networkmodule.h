#pragma once
// The commands that reach the network or a serial line (simulate, and the
// like), as the command line reaches them: from the module ru40517-net.so,
// loaded only when one of them runs, so that every other command starts
// without QtNetwork and QtSerialPort.
//
// Why a module. Linked into the CLI, the two libraries made `--version` and
// `check DIR` start 1.37 times as long as a QtCore-only program (measured
// with the lead's benchmark, median of alternating runs); the sheet's module
// already carries the loader, its checks and its tests, and a program of its
// own would need the same trust checks plus a second copy of the command
// frame's wiring. bench/cli measures the start-up against a QtCore-only
// program.
//
// Adding a command: its file in commands/ with a newXxxCommand() factory
// (its declaration and run function), one line in the module's list
// (networkmodule.cpp), one name in networkCommandNames()
// (networkcommands.cpp), the file in the module's sources in CMakeLists.txt.
#include "cli/command.h"

namespace ru::cli {

class NetworkCommands {
public:
    virtual ~NetworkCommands() = default;
    // The command named `name`, owned by this; null when there is none.
    virtual Command *find(const QString &name) = 0;
};

// The module's one entry point. It returns null when the module was built
// for another program version than `version`: the types the two share would
// not agree.
using NewNetworkCommands = NetworkCommands *(*)(const char16_t *version);
inline constexpr char kNewNetworkCommandsSymbol[] = "ru40517NewNetworkCommands";
inline constexpr char kNetworkModuleFile[] = "ru40517-net.so";

// The names of the module's commands, in the registry's order.
QStringList networkCommandNames();
// The CLI's stand-ins for the module's commands, in the registry's order.
void addNetworkCommands(CommandList &list);
// The stand-in of one of them.
std::unique_ptr<Command> newNetworkCommand(const QString &name);

} // namespace ru::cli
