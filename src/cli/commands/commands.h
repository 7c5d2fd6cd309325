#pragma once
// The commands of ru40517-cli, one file each; the registry lists them.
#include "cli/command.h"

namespace ru::cli {

std::unique_ptr<Command> newCompileCommand();
std::unique_ptr<Command> newCheckCommand();
std::unique_ptr<Command> newDiffCommand();
std::unique_ptr<Command> newSheetCommand();
std::unique_ptr<Command> newInspectCommand();
std::unique_ptr<Command> newExportCommand();
std::unique_ptr<Command> newImportCommand();
std::unique_ptr<Command> newLangCommand();
std::unique_ptr<Command> newSimulateCommand();
std::unique_ptr<Command> newTagsCommand();
std::unique_ptr<Command> newPollCommand();

} // namespace ru::cli
