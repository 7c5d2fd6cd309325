// inspect [--json] FILE...: a bank file decoded and verified.
#include "cli/commands/commands.h"
#include "cli/json.h"
#include "cli/operandrunner.h"

#include "core/image/bankdecode.h"
#include "core/image/configimage.h"
#include "core/lang/stringtable.h"
#include "core/lang/texts.h"
#include "core/io/readfile.h"
#include "core/configuration/folder.h"

#include <QDir>
#include <QFileInfo>

namespace ru::cli {

namespace {

int inspect(const QString &path, const Reporter &rep, OperandRunner &runner, QJsonObject &entry)
{
    const bool json = runner.json();
    // The longest bank.bin that its 16-bit row counts can describe is
    // under 800 kB; anything longer, and anything but a regular file (a
    // pipe, a device that never ends), is refused before it is read.
    constexpr qint64 kLargestBank = 24 + 6 * 2 * 65535;
    QString refusal;
    const Result<QByteArray> r = readRegularFile(path, kLargestBank);
    BankDescription d;
    if (!r && r.fault().kind == FaultKind::ReadTooLarge) {
        refusal = runner.texts().text(Text::InspectTooLong).arg(QDir::toNativeSeparators(path), QString::number(kLargestBank));
    } else if (!r) {
        refusal = runner.words(r.missing() && QFileInfo(path).isDir() ? ru::Fault(FaultKind::ReadIsFolder, path)
                                                                      : r.fault());
    } else {
        d = describeBank(*r);
        if (d.kind == BankDescription::Kind::Neither)
            refusal = runner.texts().text(Text::InspectNotBank).arg(QDir::toNativeSeparators(path), QString::number(r->size()), QString::number(kBank2Size), notBankReason(d, runner.texts()));
    }
    if (!refusal.isEmpty()) {
        entry.insert(QStringLiteral("error"), refusal);
        if (!json)
            rep.error(refusal);
        return Fault;
    }
    if (json) {
        addBankDescriptionJson(entry, d, r->size());
    } else {
        if (rep.several)
            out(QStringLiteral("== %1\n").arg(rep.name));
        out(d.text);
        for (const QString &fault : d.faults)
            out(QStringLiteral("fault: %1\n").arg(fault));
    }
    return d.faults.isEmpty() ? Ok : Fault;
}

int run(CommandLine &line)
{
    const QStringList operands = line.operands();
    OperandRunner runner(line.texts(), QStringLiteral("inspect"), QStringLiteral("files"), line.isSet(QStringLiteral("--json")), operands.size() > 1);
    for (const QString &path : operands) {
        const Reporter rep = runner.reporter(reportName(path));
        QJsonObject entry{{QStringLiteral("file"), rep.name}};
        const int status = inspect(path, rep, runner, entry);
        runner.done(status, entry);
    }
    return runner.finish();
}

} // namespace

std::unique_ptr<Command> newInspectCommand()
{
    return declare({.name = QStringLiteral("inspect"),
                    .forms = {{.synopsis = QStringLiteral("[--json] FILE..."),
                               .description = QStringLiteral("decode a bank.bin or bank2.bin and verify it"),
                               .operands = {.min = 1, .tooFew = QStringLiteral("inspect takes one or more FILE")}}},
                    .options = {{{QStringLiteral("--json")}, {}, QStringLiteral("print one JSON document instead of the text")}}},
                   run);
}

} // namespace ru::cli
