// diff [--json] A B... and diff --bin [--json] DIR...: what differs between
// configurations, or between a configuration and bank files.
#include "cli/commands/commands.h"
#include "cli/json.h"
#include "cli/operandrunner.h"

#include "core/configuration/configurationfolder.h"
#include "core/io/paths.h"
#include "core/configuration/compare.h"
#include "core/configuration/folder.h"
#include "words/comparewords.h"

#include <QDir>

namespace ru::cli {

namespace {

// With `ownBin`, `b` is the bin folder of configuration `a`, whatever it
// holds (a missing one holds no bank files).
int compare(const QString &a, const QString &b, bool ownBin, const Reporter &rep, bool json, RunTexts &texts,
            QJsonObject &entry)
{
    const StringTable &lang = texts.table();
    const FolderKind ka = folderKind(a);
    // With ownBin the kind of b is not looked at; it counts as bank files even when the folder is
    // missing.
    const FolderKind kb = ownBin ? FolderKind::BankFiles : folderKind(b);
    const auto comparable = [](FolderKind k) { return k == FolderKind::Configuration || k == FolderKind::BankFiles; };
    QString refusal;
    // With ownBin, an a that is not a configuration is refused first, in the core's own words.
    if (ownBin && ka != FolderKind::Configuration)
        refusal = texts.words(notAConfigurationReason(a, ka));
    for (const auto &[path, kind] : {std::pair{a, ka}, std::pair{b, kb}}) {
        // The first of a and b that cannot be compared sets the refusal, unless one is already
        // set: a path that is no folder gets the core's reason, and any other folder gets the
        // plain text.
        if (refusal.isEmpty() && !comparable(kind))
            refusal = kind == FolderKind::NotAFolder
                          ? texts.words(notAConfigurationReason(path, kind))
                          : QStringLiteral("%1 is neither a configuration folder nor a folder of bank files")
                                .arg(QDir::toNativeSeparators(path));
    }
    if (refusal.isEmpty() && ka == FolderKind::BankFiles && kb == FolderKind::BankFiles)
        refusal = QStringLiteral("%1 and %2 both hold bank files only: compare them with inspect or cmp")
                      .arg(QDir::toNativeSeparators(a), QDir::toNativeSeparators(b));
    // A pair that cannot be compared is wrong usage, not a difference.
    if (!refusal.isEmpty()) {
        // The skipped entry is filled in line mode too; only there is the refusal printed as an
        // error.
        entry.insert(QStringLiteral("status"), QStringLiteral("skipped"));
        entry.insert(QStringLiteral("reason"), refusal);
        if (!json)
            rep.error(refusal);
        return Usage;
    }

    // Two configurations are compared directly. When only one side is a configuration, it is
    // passed first, with the flag set when a was the bank files and the order was swapped.
    const ConfigDiff diff = ka == FolderKind::Configuration && kb == FolderKind::Configuration
                                ? diffConfigurations(QDir::cleanPath(a), QDir::cleanPath(b), lang)
                            : ka == FolderKind::Configuration
                                ? diffWithBankFiles(QDir::cleanPath(a), QDir::cleanPath(b), false, lang)
                                : diffWithBankFiles(QDir::cleanPath(b), QDir::cleanPath(a), true, lang);
    const QString summary = diffSummary(diff, lang);
    if (json) {
        addConfigDiffJson(entry, diff, summary, lang);
    } else {
        // Line mode prints every difference, then every error, then the summary when there is one.
        for (const Difference &d : diff.differences)
            rep.line(differenceLine(d, lang));
        for (const ru::Fault &e : diff.errors)
            rep.error(texts.words(e));
        if (!summary.isEmpty())
            rep.line(summary);
    }
    // Ok only when diff.equal(), otherwise Fault.
    return diff.equal() ? Ok : Fault;
}

int run(CommandLine &line)
{
    const QStringList operands = line.operands();
    const bool ownBin = line.isSet(QStringLiteral("--bin"));
    QList<std::pair<QString, QString>> pairs;
    if (ownBin) {
        // With --bin each DIR is paired with its own bin folder.
        for (const QString &dir : operands)
            pairs.append({dir, ConfigurationFolder(QDir::cleanPath(dir)).bin()});
    } else {
        // Otherwise the first operand is paired with each later one: "diff A B C" compares A with
        // B, then A with C.
        for (qsizetype i = 1; i < operands.size(); ++i)
            pairs.append({operands.first(), operands[i]});
    }
    OperandRunner runner(line.texts(), QStringLiteral("diff"), QStringLiteral("comparisons"), line.isSet(QStringLiteral("--json")),
                         pairs.size() > 1);
    for (const auto &[a, b] : pairs) {
        // With --bin, b is a's own bin folder, reported under a.
        const Reporter rep = runner.reporter(reportName(ownBin ? a : b));
        // The JSON entry names both sides as reported, whatever the order of comparison.
        QJsonObject entry{{QStringLiteral("a"), reportName(a)}, {QStringLiteral("b"), reportName(b)}};
        const int status = compare(a, b, ownBin, rep, runner.json(), line.texts(), entry);
        // Each pair's status and entry go to the runner, so one refused pair does not stop the
        // rest.
        runner.done(status, entry);
    }
    return runner.finish();
}

} // namespace

std::unique_ptr<Command> newDiffCommand()
{
    const CommandOption json{{QStringLiteral("--json")}, {}, QStringLiteral("print one JSON document instead of the lines")};
    // The first form has no selector and is the default; giving --bin selects the second. Because
    // the command does not read in order, parse counts the operands against the selected form
    // after the walk.
    return declare({.name = QStringLiteral("diff"),
                    .forms = {{.synopsis = QStringLiteral("[--json] A B..."),
                               .description = QStringLiteral("print every difference between configuration A and each further B,\n"
                                                             "one a line; a B that is a bin folder (bank.bin, bank2.bin) is\n"
                                                             "compared with A compiled, so stale bank files show"),
                               .operands = {.min = 2, .tooFew = QStringLiteral("diff takes two folders, or one and further ones to compare with it")}},
                              {.synopsis = QStringLiteral("--bin [--json] DIR..."),
                               .description = QStringLiteral("compare each configuration with the bank files in its own bin folder"),
                               .selector = QStringLiteral("--bin"),
                               .operands = {.min = 1, .tooFew = QStringLiteral("diff --bin takes one or more DIR")}}},
                    .options = {json, {{QStringLiteral("--bin")}, {}, QStringLiteral("compare each DIR with its own bin folder")}}},
                   run);
}

} // namespace ru::cli
