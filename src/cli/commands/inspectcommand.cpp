// inspect [--json] FILE...: a bank file decoded and verified.
#include "cli/commands/commands.h"
#include "cli/json.h"
#include "cli/operandrunner.h"

#include "core/image/bankdecode.h"
#include "core/image/configimage.h"
#include "core/lang/faulttext.h"
#include "core/lang/stringtable.h"
#include "core/lang/texts.h"
#include "core/io/readfile.h"
#include "core/configuration/folder.h"

#include <QDir>
#include <QFileInfo>

namespace ru::cli {

namespace {

// The decoded file as text, one value a line, in the words of `lang`.
// Written piece by piece: a table has up to 910 rows, and a chain of arg()
// makes a whole new line for each value.
QString bankText(const BankDescription &d, const StringTable &lang)
{
    // Labels placed between the three values of a Row line; a row takes the fields at line.field,
    // line.field + 1 and line.field + 2, in that order.
    static const QLatin1String rowNames[3] = {QLatin1String(": Address "), QLatin1String(", Add_DeviceNet_Hi "),
                                              QLatin1String(", Add_DeviceNet_Lo ")};
    QString t;
    for (const BankLine &line : d.lines) {
        switch (line.kind) {
        case BankLine::Kind::Heading: t += phraseText(lang, line.heading); break;
        case BankLine::Kind::Field: {
            const BankField &f = d.fields[line.field];
            // A field width of -22 pads the label on the right to 22 characters, so values line
            // up; a field with no label shows its raw name instead.
            t += QStringLiteral("  %1 %2").arg(f.label ? lang.text(f.label) : f.name, -22).arg(f.value);
            if (!f.meaning.isEmpty())
                t += QStringLiteral("  ") + phraseText(lang, f.meaning);
            break;
        }
        case BankLine::Kind::Row: {
            const QString number = QString::number(line.row);
            t += u"    ";
            // Pads the row number to three characters after four blanks, so row 7 becomes "
            // 7" and row 910 becomes "    910".
            for (qsizetype width = number.size(); width < 3; ++width)
                t += u' ';
            t += number;
            for (int k = 0; k < 3; ++k) {
                t += rowNames[k];
                t += d.fields[line.field + k].value;
            }
            break;
        }
        }
        t += u'\n';
    }
    return t;
}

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
    // Only a file over the ceiling gets its own text, which names the limit; every other read
    // fault goes through the shared fault words.
    if (!r && r.fault().kind == FaultKind::ReadTooLarge) {
        refusal = runner.texts().text(Text::InspectTooLong).arg(QDir::toNativeSeparators(path), QString::number(kLargestBank));
    } else if (!r) {
        // A path that fails to read and is a folder is reported as a folder, not as a missing
        // file.
        refusal = runner.words(r.missing() && QFileInfo(path).isDir() ? ru::Fault(FaultKind::ReadIsFolder, path)
                                                                      : r.fault());
    } else {
        d = describeBank(*r);
        // Bytes that are neither kind of bank fill the placeholders with the path, two details and
        // the cause; value() yields an empty string for a detail that is absent.
        if (d.kind == BankDescription::Kind::Neither)
            refusal = fillPlaceholders(runner.texts().text(Text::InspectNotBank),
                                       {QDir::toNativeSeparators(path), d.notBank.details.value(0),
                                        d.notBank.details.value(1), runner.words(*d.notBank.cause)});
    }
    // The refusal always goes into the JSON entry, but is printed through the reporter only in
    // text mode.
    if (!refusal.isEmpty()) {
        entry.insert(QStringLiteral("error"), refusal);
        if (!json)
            rep.error(refusal);
        return Fault;
    }
    if (json) {
        // Safe to dereference here: an empty refusal means the read succeeded.
        addBankDescriptionJson(entry, d, r->size());
    } else {
        // The "== name" heading separates the outputs only when several files were given.
        if (rep.several)
            out(QStringLiteral("== %1\n").arg(rep.name));
        const StringTable &lang = runner.texts();
        out(bankText(d, lang));
        for (const ru::Fault &fault : d.faults)
            out(fillPlaceholders(lang.text(Text::InspectFaultLine), {runner.words(fault)}) + u'\n');
    }
    // A bank that decodes but has faults is still printed, yet counts as a failure.
    return d.faults.isEmpty() ? Ok : Fault;
}

int run(CommandLine &line)
{
    const QStringList operands = line.operands();
    // Several files are only assumed when there is more than one operand, which decides whether
    // headings are written.
    OperandRunner runner(line.texts(), QStringLiteral("inspect"), QStringLiteral("files"), line.isSet(QStringLiteral("--json")), operands.size() > 1);
    for (const QString &path : operands) {
        const Reporter rep = runner.reporter(reportName(path));
        QJsonObject entry{{QStringLiteral("file"), rep.name}};
        const int status = inspect(path, rep, runner, entry);
        // Each file's status and entry go to the runner, and finish() returns the result for all
        // of them.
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
