// ru40517-cli: the configuration image and the checks of the configurator,
// without its windows, for scripts and build machines.
#include "cli/langcommands.h"
#include "cli/mapcommands.h"
#include "cli/plantcommands.h"
#include "cli/simulatecommand.h"
#include "core/version.h"
#include "core/app/appstate.h"

#include <QString>
#include <QStringDecoder>
#include <QStringList>

using namespace ru;
using namespace ru::cli;

namespace {

const char kUsage[] =
    "Usage: ru40517-cli COMMAND [OPTION...] ARGUMENT...\n"
    "Compiles, checks, compares and documents RU40517 configurations without the configurator's window.\n"
    "\n"
    "Commands:\n"
    "  compile DIR...        compile DIR/ParGen.xml and DIR/sdo.xml, as \"Update Device\" does,\n"
    "                        into DIR/bin/bank.bin and DIR/bin/bank2.bin\n"
    "  check [--json] DIR... run the checks of the communication parameters and of the access\n"
    "                        map on the stored values and print every fault, one a line\n"
    "  diff [--json] A B...  print every difference between configuration A and each further B,\n"
    "                        one a line; a B that is a bin folder (bank.bin, bank2.bin) is\n"
    "                        compared with A compiled, so stale bank files show\n"
    "  diff --bin [--json] DIR...\n"
    "                        compare each configuration with the bank files in its own bin folder\n"
    "  sheet [-o FILE.pdf] DIR...\n"
    "                        write the commissioning sheet of DIR as a PDF (NAME.pdf in the\n"
    "                        current folder; with several DIR, -o names the folder for them)\n"
    "  inspect [--json] FILE...\n"
    "                        decode a bank.bin or bank2.bin and verify it\n"
    RU_MAP_COMMANDS_USAGE
    RU_LANG_COMMANDS_USAGE
    RU_SIMULATE_USAGE
    "  --help                show this text\n"
    "  --version             show the version\n"
    "\n"
    "Several folders are each reported under their name. A folder that is not a configuration\n"
    "(neither ParGen.xml nor sdo.xml in it) is reported and skipped. compile and import write\n"
    "only into a configuration, or a new one in a PROJECTS folder (nothing in its bin but\n"
    "bank.bin, bank2.bin, update.log). An output file is never ParGen.xml, sdo.xml or in a bin\n"
    "folder of a configuration; - is standard output.\n"
    "--json prints one JSON document on standard output instead of the lines.\n"
    "\n"
    "Exit status, the worst of all folders: 0 done and nothing found (diff: equal),\n"
    "1 a fault or an error (diff: different), 2 wrong usage (diff: a folder that can not be compared).\n";

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        // A name that is not UTF-8 (a folder from a Windows archive) cannot
        // be reached through a decoded text: say so rather than "does not
        // exist".
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString arg = utf8.decode(QByteArrayView(argv[i]));
        if (utf8.hasError()) {
            QString shown;
            for (const char *p = argv[i]; *p; ++p)
                shown += uchar(*p) < 0x80 ? QString(QLatin1Char(*p))
                                          : QStringLiteral("\\x") + QString::number(uchar(*p), 16).toUpper();
            err(QStringLiteral("%1: the name is not valid UTF-8; rename it (for example with convmv) to use it")
                    .arg(shown));
            return cli::Fault;
        }
        args << arg;
    }

    if (args.isEmpty())
        return usageError(QStringLiteral("no command given"));
    const QString cmd = args.takeFirst();
    if (cmd == QLatin1String("--help") || cmd == QLatin1String("-h")) {
        if (!args.isEmpty())
            return usageError(QStringLiteral("%1 takes no argument").arg(cmd));
        out(QString::fromLatin1(kUsage));
        return Ok;
    }
    if (cmd == QLatin1String("--version")) {
        if (!args.isEmpty())
            return usageError(QStringLiteral("%1 takes no argument").arg(cmd));
        out(QString::fromUtf16(kOwnVersion) + u'\n');
        return Ok;
    }
    if (cmd == QLatin1String("compile"))
        return compileCommand(args);
    if (cmd == QLatin1String("check"))
        return checkCommand(args);
    if (cmd == QLatin1String("diff"))
        return diffCommand(args);
    if (cmd == QLatin1String("sheet"))
        return sheetCommand(args);
    if (cmd == QLatin1String("inspect"))
        return inspectCommand(args);
    if (cmd == QLatin1String("lang"))
        return langCommand(args);
    if (cmd == QLatin1String("simulate"))
        return simulateCommand(args);
    if (isMapCommand(cmd))
        return runMapCommand(QStringList{cmd} + args);
    return usageError(QStringLiteral("unknown command '%1'").arg(cmd));
}
