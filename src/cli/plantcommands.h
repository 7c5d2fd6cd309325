#pragma once
// The commands of ru40517-cli that work on configurations and bank files:
// compile, check, diff, sheet and inspect. Each takes the arguments after its
// name, accepts several folders (files for inspect), reports each under its
// name and returns the worst exit status of them.
#include "cli/output.h"

#include <QString>
#include <QStringList>

namespace ru::cli {

int compileCommand(const QStringList &args);
int checkCommand(const QStringList &args);
int diffCommand(const QStringList &args);
int sheetCommand(const QStringList &args);
int inspectCommand(const QStringList &args);

} // namespace ru::cli
