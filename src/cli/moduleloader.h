#pragma once
// Loading one of the CLI's modules: code that only some commands need (the
// sheet's QtGui, the network commands' QtNetwork and QtSerialPort), so that
// the others start without those libraries. Every module is trusted the same
// way: who owns and may change the file and its folder, its ELF headers
// within the file, loaded from a sealed copy of exactly the bytes checked.
// Each module's entry point refuses another program version, as the two
// sides share C++ types.
#include <QString>

namespace ru {
class StringTable;
}

namespace ru::cli {

struct ModuleKind {
    const char *file;  // "ru40517-sheet.so", looked for beside the program, then where the package puts it
    const char *entry; // the one exported symbol
    QString user;      // who needs it, for messages: "The commissioning sheet"
    QString name;      // what it is called in messages: "sheet module"
    // The language of the messages; null: the built-in English.
    const StringTable *lang = nullptr;
};

// The module's entry point, or null with `error` naming the module and the
// fault. `where`, when given, receives the module's path once it is found.
void *loadModuleEntry(const ModuleKind &kind, QString &error, QString *where = nullptr);

} // namespace ru::cli
