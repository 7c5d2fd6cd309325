// check [--json] DIR...: every fault the two OK buttons would refuse.
#include "cli/commands/commands.h"
#include "cli/json.h"
#include "cli/operandrunner.h"

#include "core/configuration/check.h"
#include "core/io/paths.h"
#include "core/lang/faulttext.h"
#include "words/checkwords.h"

#include <QJsonArray>

namespace ru::cli {

namespace {

int run(CommandLine &line)
{
    const QStringList operands = line.operands();
    // The language file is read only once there is something to word.
    RunTexts &texts = line.texts();
    // "folders" is passed as the second name, with JSON mode from --json and several set when more
    // than one operand is given.
    OperandRunner runner(line.texts(), QStringLiteral("check"), QStringLiteral("folders"), line.isSet(QStringLiteral("--json")),
                         operands.size() > 1);
    // Called once for each operand. It returns that operand's exit status, and entry is non-null
    // only in JSON mode.
    runner.configurations(operands, [&](const QString &arg, const Reporter &rep, QJsonObject *entry) {
        const QString dir = cleanPath(arg);
        const QList<CheckFault> faults = checkConfiguration(dir);
        // A missing firmware file is the installation's, not the
        // configuration's: said, but the status stays the files' own.
        QStringList warnings;
        // Warnings are worded at once from the language table, which is read only here, when first
        // needed.
        for (const Phrase &w : firmwareWarnings(dir))
            warnings << phraseText(texts.table(), w);
        if (entry) {
            QJsonArray list;
            for (const CheckFault &c : faults)
                list.append(checkFaultJson(c, texts.table()));
            // In JSON the faults array is always present, empty for a clean folder, while warnings
            // appear only when there are some.
            entry->insert(QStringLiteral("status"), faults.isEmpty() ? QStringLiteral("ok") : QStringLiteral("faults"));
            entry->insert(QStringLiteral("faults"), list);
            if (!warnings.isEmpty())
                entry->insert(QStringLiteral("warnings"), QJsonArray::fromStringList(warnings));
        } else {
            for (const CheckFault &c : faults)
                rep.line(checkFaultText(texts.table(), c));
            for (const QString &w : warnings)
                rep.line(w);
            // A clean folder prints "ok" only when several folders are checked, so the reader can
            // tell which one passed; a single clean folder prints nothing.
            if (faults.isEmpty() && rep.several)
                rep.line(QStringLiteral("ok"));
        }
        return faults.isEmpty() ? int(Ok) : int(Fault);
    });
    // The command's exit status is what finish() returns after every operand.
    return runner.finish();
}

} // namespace

std::unique_ptr<Command> newCheckCommand()
{
    // At least one DIR and no maximum, so any number of folders is accepted.
    return declare({.name = QStringLiteral("check"),
                    .forms = {{.synopsis = QStringLiteral("[--json] DIR..."),
                               .description = QStringLiteral("run the checks of the communication parameters and of the access\n"
                                                             "map on the stored values and print every fault, one a line"),
                               .operands = {.min = 1, .tooFew = QStringLiteral("check takes one or more DIR")}}},
                    .options = {{{QStringLiteral("--json")}, {}, QStringLiteral("print one JSON document instead of the lines")}}},
                   run);
}

} // namespace ru::cli
