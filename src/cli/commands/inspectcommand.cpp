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

class InspectCommand final : public Command {
public:
    QString name() const override { return QStringLiteral("inspect"); }
    QString usage() const override
    {
        return QStringLiteral(
            "  inspect [--json] FILE...\n"
            "                        decode a bank.bin or bank2.bin and verify it\n");
    }
    QList<CommandOption> options() const override
    {
        return {{{QStringLiteral("--json")}, {}, QStringLiteral("print one JSON document instead of the text")}};
    }

    int run(const QStringList &args) override
    {
        CommandLine line(*this);
        if (const auto exit = line.parseWithOperands(args, QStringLiteral("FILE")))
            return *exit;
        const QStringList operands = line.operands();
        OperandRunner runner(name(), QStringLiteral("files"), line.isSet(QStringLiteral("--json")), operands.size() > 1);
        for (const QString &path : operands) {
            const Reporter rep = runner.reporter(reportName(path));
            QJsonObject entry{{QStringLiteral("file"), rep.name}};
            const int status = inspect(path, rep, runner, entry);
            runner.done(status, entry);
        }
        return runner.finish();
    }

private:
    static int inspect(const QString &path, const Reporter &rep, OperandRunner &runner, QJsonObject &entry)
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
};

} // namespace

std::unique_ptr<Command> newInspectCommand()
{
    return std::make_unique<InspectCommand>();
}

} // namespace ru::cli
