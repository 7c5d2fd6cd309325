// export DIR [FILE]: the access map of DIR/sdo.xml as CSV.
#include "cli/commands/commands.h"
#include "cli/commands/maprows.h"
#include "cli/operandrunner.h"

#include "core/configuration/configurationfolder.h"
#include "core/access/mapcsv.h"
#include "core/access/sdo.h"
#include "core/io/paths.h"
#include "core/io/savefile.h"
#include "core/configuration/folder.h"

#include <QDir>

#include <optional>

namespace ru::cli {

namespace {

int exportMap(RunTexts &texts, const QString &dir, const std::optional<QString> &fileArg)
{
    const Result<AccessMap> sdo = wholeMap(readAccessFile(ConfigurationFolder(dir).sdo()));
    if (!sdo && !sdo.missing()) {
        err(texts.words(sdo.fault()));
        return Fault;
    }
    const AccessMap map = sdo ? *sdo : AccessMap();
    // "-" is standard output, never a file of that name.
    if (!fileArg || *fileArg == u"-") {
        outBytes(mapCsv(map));
        return Ok;
    }
    const QString &file = *fileArg;
    if (const QString why = texts.words(outputFileFault(file)); !why.isEmpty()) {
        err(why);
        return Fault;
    }
    // A file is mostly opened by a spreadsheet, which takes it for UTF-8
    // only with the mark.
    MapCsvOptions options;
    options.byteOrderMark = true;
    const SaveResult saved = saveFileWhole(file, mapCsv(map, MapLists::Both, options));
    if (!saved) {
        err(texts.words(saved.fault()));
        return Fault;
    }
    outBytes(QStringLiteral("%1: %2\n").arg(QDir::toNativeSeparators(file), rowCounts(map)).toLocal8Bit());
    return Ok;
}

int run(CommandLine &line)
{
    const QStringList operands = line.operands();
    const std::optional<QString> file = operands.size() == 2 ? std::optional(operands[1]) : std::nullopt;
    OperandRunner runner(line.texts(), QStringLiteral("export"), {}, false, false);
    runner.configuration(operands.first(), [&](const QString &arg, const Reporter &, QJsonObject *) {
        return exportMap(line.texts(), QDir::cleanPath(arg), file);
    });
    return runner.finish();
}

} // namespace

std::unique_ptr<Command> newExportCommand()
{
    // Every argument is an operand: "export -x" names a folder "-x".
    return declare({.name = QStringLiteral("export"),
                    .forms = {{.synopsis = QStringLiteral("DIR [FILE]"),
                               .description = QStringLiteral("write the access map of DIR/sdo.xml as CSV to FILE, or to the\n"
                                                             "standard output when FILE is missing or -"),
                               .operands = {.min = 1, .max = 2, .tooFew = QStringLiteral("export takes a DIR and at most one FILE")}}},
                    .readsOptions = false},
                   run);
}

} // namespace ru::cli
