// sheet [-o FILE.pdf] DIR...: the commissioning sheet as a PDF.
#include "cli/commands/commands.h"
#include "cli/operandrunner.h"
#include "cli/sheetloader.h"

#include "core/io/paths.h"
#include "core/io/savefile.h"
#include "core/configuration/folder.h"
#include "core/sheet/sheetdata.h"
#include "words/sheetwords.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace ru::cli {

namespace {

// Writes one PDF for each configuration folder through OperandRunner, which reports each operand
// and combines their results; the printer module is loaded once before any folder is read and
// reused for all.
int run(CommandLine &line)
{
    const QStringList operands = line.operands();
    const QString output = line.value(QStringLiteral("-o"));
    // The locale's paper is the default; --paper overrides it in any case, so "A4" and "Letter"
    // both work.
    SheetPaper paper = localePaper();
    if (const QString asked = line.value(QStringLiteral("--paper")); !asked.isNull()) {
        if (asked.compare(QStringLiteral("a4"), Qt::CaseInsensitive) == 0)
            paper = SheetPaper::A4;
        else if (asked.compare(QStringLiteral("letter"), Qt::CaseInsensitive) == 0)
            paper = SheetPaper::Letter;
        else
            return usageError(QStringLiteral("--paper takes a4 or letter, not %1").arg(asked));
    }
    // With several folders -o names the folder the sheets go to.
    const bool toFolder = operands.size() > 1;
    // "-" is standard output, never a file of that name.
    const bool toStdout = output == u"-";
    if (toFolder && toStdout)
        return usageError(QStringLiteral("with several DIR, -o names an existing folder, not standard output"));
    // With several folders, -o must name an existing directory if given; without -o the sheets go
    // to the current folder.
    if (toFolder && !output.isNull() && !QFileInfo(output).isDir())
        return usageError(QStringLiteral("with several DIR, -o names an existing folder"));

    QString moduleError;
    // Without the printer module no sheet can be made, so the run stops before any folder is read.
    const std::unique_ptr<SheetPrinter> printer = loadSheetPrinter(moduleError);
    if (!printer) {
        err(moduleError);
        return Fault;
    }

    const StringTable &lang = line.texts().table();
    // One timestamp for the whole run, so every sheet of one call carries the same time.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList written;
    OperandRunner runner(line.texts(), QStringLiteral("sheet"), {}, false, toFolder);
    runner.configurations(operands, [&](const QString &arg, const Reporter &rep, QJsonObject *) {
        const Result<SheetData> load = loadSheetData(QDir::cleanPath(arg), lang, now);
        if (!load) {
            rep.error(line.texts().words(load.fault()));
            return int(Fault);
        }
        const QString fileName = load->name + QStringLiteral(".pdf");
        // One folder named Pump gives Pump.pdf, or the -o file if given; several folders with -o
        // sheets give Pump.pdf inside sheets, and so on for each name.
        const QString pdf = toFolder ? joinPath(output.isNull() ? QStringLiteral(".") : output, fileName)
                                     : (output.isNull() ? fileName : output);
        // Two configurations of one name (from different folders) would
        // write one sheet over the other.
        const QString canonical = QFileInfo(pdf).absoluteFilePath();
        // Compared by absolute path, so ./Pump.pdf and Pump.pdf count as one file.
        if (written.contains(canonical)) {
            rep.error(QStringLiteral("%1 is already the sheet of another folder named %2; not written again")
                          .arg(QDir::toNativeSeparators(pdf), load->name));
            return int(Fault);
        }
        int pages = 0;
        // Standard output takes the bytes directly, with no file check and no page line; this path
        // sees only one folder, since several with "-" were refused above.
        if (toStdout) {
            const QByteArray bytes = printer->pdf(*load, lang, paper, &pages);
            if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())
                || std::fflush(stdout) != 0) {
                rep.error(QStringLiteral("Cannot write the sheet to standard output"));
                return int(Fault);
            }
            return int(Ok);
        }
        if (const QString why = line.texts().words(outputFileFault(pdf)); !why.isEmpty()) {
            rep.error(why);
            return int(Fault);
        }
        // The path is recorded before saving, so even a failed save keeps a later folder of the
        // same name from writing there.
        written << canonical;
        if (const SaveResult s = saveFileWhole(pdf, printer->pdf(*load, lang, paper, &pages)); !s) {
            rep.error(line.texts().words(s.fault()));
            return int(Fault);
        }
        out(QStringLiteral("%1: %2 page%3\n")
                .arg(QDir::toNativeSeparators(pdf))
                .arg(pages)
                .arg(pages == 1 ? QString() : QStringLiteral("s")));
        return int(Ok);
    });
    // The combined exit code of all folders.
    return runner.finish();
}

} // namespace

std::unique_ptr<Command> newSheetCommand()
{
    return declare({.name = QStringLiteral("sheet"),
                    .forms = {{.synopsis = QStringLiteral("[-o FILE.pdf] [--paper a4|letter] DIR..."),
                               .description = QStringLiteral("write the commissioning sheet of DIR as a PDF (NAME.pdf in the\n"
                                                             "current folder; with several DIR, -o names the folder for them),\n"
                                                             "on the paper of the locale (LC_PAPER) unless --paper says"),
                               .operands = {.min = 1, .tooFew = QStringLiteral("sheet takes one or more DIR")}}},
                    .options = {{{QStringLiteral("-o"), QStringLiteral("--output")},
                                 QStringLiteral("FILE"),
                                 QStringLiteral("the PDF file (- for standard output); with several DIR, the folder for them"),
                                 true},
                                {{QStringLiteral("--paper")},
                                 QStringLiteral("a4|letter"),
                                 QStringLiteral("the paper size (default: the locale's, LC_PAPER)"),
                                 true}},
                    .missingValueText = QStringLiteral("%1 takes one FILE")},
                   run);
}

} // namespace ru::cli
