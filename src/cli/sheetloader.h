#pragma once
// Where ru40517-cli finds its sheet module, and loading it.
//
// Why a module. The commissioning sheet is drawn with QtGui (fonts, the PDF
// painter); every other command needs QtCore alone. Three ways were weighed,
// measured on one machine (median of 30 to 50 runs each, interleaved, a
// small configuration; absolute times varied with the machine's load, the
// ratios did not):
//
//                          --version    check DIR    sheet DIR
//   module (this file)     3.8-9.5 ms   4.0-8.9 ms   52-77 ms
//   QtGui linked in        6.9-17 ms    7.0-17 ms    48-68 ms
//   separate program         as module    as module  56-84 ms (CLI + program)
//
// - Linking QtGui into the CLI makes every command start 1.6 to 1.9 times
//   slower (QtGui and some 27 more libraries loaded and relocated: fonts,
//   shaping, images, GL) to make the one command that draws 5 to 10 ms
//   faster. It would also map all of that into `simulate`, which runs for
//   hours facing network input. Scripts call the CLI once per folder; the
//   start-up is what they pay.
// - A separate `ru40517-sheet` program keeps the other commands as fast and
//   has no shared types, but is the slowest sheet (two programs start), must
//   be found and trusted exactly as the module is (an executable beside the
//   CLI is no safer than a library there), and would repeat the sheet
//   command's folder loop, its -o rules, messages and exit statuses in a
//   second program, or start once per folder.
// - The module costs this loader (the checks below: owner and mode of file
//   and folder, the ELF headers within the file, loaded from a sealed copy
//   of exactly the bytes checked) and a second copy of the core code it
//   uses (about 200 KB), kept to itself by hidden symbols. The two sides
//   share C++ types (SheetData, StringTable), so the module refuses any
//   other program version: a version handshake in the entry point.
//
// So the module stays: the common commands start fastest, and the one
// risk it brings, loading code, is confined to this file and tested
// (tests/cli: a missing, damaged, foreign-owned or writable module, one
// reached through a link, and look-alikes in subfolders).
// Reconsider if QtGui's start-up becomes negligible or the CLI gains
// other QtGui commands.
#include "sheet/sheetprinter.h"

#include <QString>

#include <memory>

namespace ru::cli {

// The module is looked for beside the program file (a build tree), then
// where the package installs it, relative to the program, so an unpacked or
// moved installation finds it too. Returns the printer, or null with
// `error` naming the module and the fault.
std::unique_ptr<SheetPrinter> loadSheetPrinter(QString &error);

} // namespace ru::cli
