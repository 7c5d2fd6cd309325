// diff [--json] A B... and diff --bin [--json] DIR...: what differs between
// configurations, or between a configuration and bank files.
#include "cli/commands/commands.h"
#include "cli/json.h"
#include "cli/languagechoice.h"
#include "cli/operandrunner.h"

#include "core/io/paths.h"
#include "core/configuration/compare.h"
#include "core/configuration/folder.h"
#include "core/lang/faulttext.h"

#include <QDir>

namespace ru::cli {

namespace {

class DiffCommand final : public Command {
public:
    QString name() const override { return QStringLiteral("diff"); }
    QString usage() const override
    {
        return QStringLiteral(
            "  diff [--json] A B...  print every difference between configuration A and each further B,\n"
            "                        one a line; a B that is a bin folder (bank.bin, bank2.bin) is\n"
            "                        compared with A compiled, so stale bank files show\n"
            "  diff --bin [--json] DIR...\n"
            "                        compare each configuration with the bank files in its own bin folder\n");
    }
    QList<CommandOption> options() const override
    {
        return {{{QStringLiteral("--json")}, {}, QStringLiteral("print one JSON document instead of the lines")},
                {{QStringLiteral("--bin")}, {}, QStringLiteral("compare each DIR with its own bin folder")}};
    }

    int run(const QStringList &args) override
    {
        CommandLine line(*this);
        if (const auto exit = line.parse(args))
            return *exit;
        const QStringList operands = line.operands();
        const bool ownBin = line.isSet(QStringLiteral("--bin"));
        if (ownBin ? operands.isEmpty() : operands.size() < 2)
            return usageError(ownBin ? QStringLiteral("diff --bin takes one or more DIR")
                                     : QStringLiteral("diff takes two folders, or one and further ones to compare with it"));
        const StringTable lang = chosenLanguageTexts();
        QList<std::pair<QString, QString>> pairs;
        if (ownBin) {
            for (const QString &dir : operands)
                pairs.append({dir, joinPath(QDir::cleanPath(dir), QStringLiteral("bin"))});
        } else {
            for (qsizetype i = 1; i < operands.size(); ++i)
                pairs.append({operands.first(), operands[i]});
        }
        OperandRunner runner(name(), QStringLiteral("comparisons"), line.isSet(QStringLiteral("--json")),
                             pairs.size() > 1);
        for (const auto &[a, b] : pairs) {
            // With --bin, b is a's own bin folder, reported under a.
            const Reporter rep = runner.reporter(reportName(ownBin ? a : b));
            QJsonObject entry{{QStringLiteral("a"), reportName(a)}, {QStringLiteral("b"), reportName(b)}};
            const int status = compare(a, b, ownBin, rep, runner.json(), lang, entry);
            runner.done(status, entry);
        }
        return runner.finish();
    }

private:
    // With `ownBin`, `b` is the bin folder of configuration `a`, whatever it
    // holds (a missing one holds no bank files).
    static int compare(const QString &a, const QString &b, bool ownBin, const Reporter &rep, bool json,
                       const StringTable &lang, QJsonObject &entry)
    {
        const FolderKind ka = folderKind(a);
        const FolderKind kb = ownBin ? FolderKind::BankFiles : folderKind(b);
        const auto comparable = [](FolderKind k) { return k == FolderKind::Configuration || k == FolderKind::BankFiles; };
        QString refusal;
        if (ownBin && ka != FolderKind::Configuration)
            refusal = faultText(lang, notAConfigurationReason(a, ka));
        for (const auto &[path, kind] : {std::pair{a, ka}, std::pair{b, kb}}) {
            if (refusal.isEmpty() && !comparable(kind))
                refusal = kind == FolderKind::NotAFolder
                              ? faultText(lang, notAConfigurationReason(path, kind))
                              : QStringLiteral("%1 is neither a configuration folder nor a folder of bank files")
                                    .arg(QDir::toNativeSeparators(path));
        }
        if (refusal.isEmpty() && ka == FolderKind::BankFiles && kb == FolderKind::BankFiles)
            refusal = QStringLiteral("%1 and %2 both hold bank files only: compare them with inspect or cmp")
                          .arg(QDir::toNativeSeparators(a), QDir::toNativeSeparators(b));
        // A pair that cannot be compared is wrong usage, not a difference.
        if (!refusal.isEmpty()) {
            entry.insert(QStringLiteral("status"), QStringLiteral("skipped"));
            entry.insert(QStringLiteral("reason"), refusal);
            if (!json)
                rep.error(refusal);
            return Usage;
        }

        const ConfigDiff diff = ka == FolderKind::Configuration && kb == FolderKind::Configuration
                                    ? diffConfigurations(QDir::cleanPath(a), QDir::cleanPath(b), lang)
                                : ka == FolderKind::Configuration
                                    ? diffWithBankFiles(QDir::cleanPath(a), QDir::cleanPath(b), false, lang)
                                    : diffWithBankFiles(QDir::cleanPath(b), QDir::cleanPath(a), true, lang);
        const QString summary = diffSummary(diff, lang);
        if (json) {
            addConfigDiffJson(entry, diff, summary, lang);
        } else {
            for (const Difference &d : diff.differences)
                rep.line(differenceLine(d, lang));
            for (const ru::Fault &e : diff.errors)
                rep.error(faultText(lang, e));
            if (!summary.isEmpty())
                rep.line(summary);
        }
        return diff.equal() ? Ok : Fault;
    }
};

} // namespace

std::unique_ptr<Command> newDiffCommand()
{
    return std::make_unique<DiffCommand>();
}

} // namespace ru::cli
