#pragma once
// The access map as CSV on the command line: export and import.
#include <QStringList>

// The lines of the usage text for these commands, joined to the others.
#define RU_MAP_COMMANDS_USAGE \
    "  export DIR [FILE]     write the access map of DIR/sdo.xml as CSV to FILE, or to the\n" \
    "                        standard output when FILE is missing or -\n" \
    "  import DIR FILE       replace DIR/sdo.xml with the access map of the CSV file FILE,\n" \
    "                        after the checks of the editor's OK; a file with any bad line\n" \
    "                        imports nothing\n"

namespace ru::cli {

bool isMapCommand(const QString &command);
// `args` starts with the command; returns the exit status (0 done, 1 a
// fault, 2 wrong usage).
int runMapCommand(const QStringList &args);

} // namespace ru::cli
