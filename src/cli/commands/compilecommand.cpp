// compile DIR...: the bank files of each configuration, as "Update Device"
// writes them.
#include "cli/commands/commands.h"
#include "cli/operandrunner.h"

#include "core/configuration/configurationfolder.h"
#include "core/io/paths.h"
#include "core/image/configimage.h"
#include "core/configuration/folder.h"

#include <QDir>

namespace ru::cli {

namespace {

int run(CommandLine &line)
{
    const QStringList operands = line.operands();
    // No JSON here, and the second name is left empty.
    OperandRunner runner(line.texts(), QStringLiteral("compile"), {}, false, operands.size() > 1);
    runner.configurations(operands, [&runner](const QString &arg, const Reporter &rep, QJsonObject *) {
        // A folder the writable check refuses is reported before anything is compiled; an empty
        // wording means no fault.
        if (const QString why = runner.words(writableConfigurationFault(arg)); !why.isEmpty()) {
            rep.error(why);
            return int(Fault);
        }
        const ConfigurationFolder dir(QDir::cleanPath(arg));
        ConfigImage image;
        // A failed compile is reported and writes no bank file.
        const Status c = image.compile(dir.parGen(), dir.sdo());
        if (!c) {
            rep.error(runner.words(c.fault()));
            return int(Fault);
        }
        // Bank files are saved only after a successful compile.
        if (const SaveResult s = dir.saveBanks(image); !s) {
            rep.error(runner.words(s.fault()));
            return int(Fault);
        }
        // Prints the path and byte length of each of the two banks.
        out(QStringLiteral("%1: %2 bytes\n%3: %4 bytes\n")
                .arg(dir.bank1())
                .arg(image.bank1Length)
                .arg(dir.bank2())
                .arg(image.bank2Length));
        return int(Ok);
    });
    return runner.finish();
}

} // namespace

std::unique_ptr<Command> newCompileCommand()
{
    // No options are declared, so any option-like argument is reported as an unknown option.
    return declare({.name = QStringLiteral("compile"),
                    .forms = {{.synopsis = QStringLiteral("DIR..."),
                               .description = QStringLiteral("compile DIR/ParGen.xml and DIR/sdo.xml, as \"Update Device\" does,\n"
                                                             "into DIR/bin/bank.bin and DIR/bin/bank2.bin"),
                               .operands = {.min = 1, .tooFew = QStringLiteral("compile takes one or more DIR")}}}},
                   run);
}

} // namespace ru::cli
