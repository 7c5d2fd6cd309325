// export DIR [FILE]: the access map of DIR/sdo.xml as CSV.
#include "cli/commands/commands.h"
#include "cli/commands/maprows.h"
#include "cli/operandrunner.h"

#include "core/access/mapcsv.h"
#include "core/access/sdo.h"
#include "core/configuration/configurationfolder.h"
#include "core/io/paths.h"
#include "core/io/savefile.h"
#include "core/configuration/folder.h"

#include <QDir>

#include <optional>

namespace ru::cli {

namespace {

class ExportCommand final : public Command {
public:
    QString name() const override { return QStringLiteral("export"); }
    QString usage() const override
    {
        return QStringLiteral(
            "  export DIR [FILE]     write the access map of DIR/sdo.xml as CSV to FILE, or to the\n"
            "                        standard output when FILE is missing or -\n");
    }
    // Every argument is an operand: "export -x" names a folder "-x".
    bool readsOptions() const override { return false; }

    int run(const QStringList &args) override
    {
        CommandLine line(*this);
        if (const auto exit = line.parse(args))
            return *exit;
        const QStringList operands = line.operands();
        if (operands.size() != 1 && operands.size() != 2)
            return usageError(QStringLiteral("export takes a DIR and at most one FILE"));
        const std::optional<QString> file = operands.size() == 2 ? std::optional(operands[1]) : std::nullopt;
        OperandRunner runner(name(), {}, false, false);
        runner.configuration(operands.first(), [&](const QString &arg, const Reporter &, QJsonObject &) {
            return exportMap(QDir::cleanPath(arg), file);
        });
        return runner.finish();
    }

private:
    static int exportMap(const QString &dir, const std::optional<QString> &fileArg)
    {
        const Result<AccessMap> sdo = wholeMap(readAccessFile(ConfigurationFolder(dir).sdo()));
        if (!sdo && !sdo.missing()) {
            err(faultWords(sdo.fault()));
            return Fault;
        }
        const AccessMap map = sdo ? *sdo : AccessMap();
        // "-" is standard output, never a file of that name.
        if (!fileArg || *fileArg == u"-") {
            outBytes(mapCsv(map));
            return Ok;
        }
        const QString &file = *fileArg;
        if (const QString why = faultWords(outputFileFault(file)); !why.isEmpty()) {
            err(why);
            return Fault;
        }
        // A file is mostly opened by a spreadsheet, which takes it for UTF-8
        // only with the mark.
        MapCsvOptions options;
        options.byteOrderMark = true;
        const SaveResult saved = saveFileWhole(file, mapCsv(map, MapLists::Both, options));
        if (!saved) {
            err(faultWords(saved.fault()));
            return Fault;
        }
        outBytes(QStringLiteral("%1: %2\n").arg(QDir::toNativeSeparators(file), rowCounts(map)).toLocal8Bit());
        return Ok;
    }
};

} // namespace

std::unique_ptr<Command> newExportCommand()
{
    return std::make_unique<ExportCommand>();
}

} // namespace ru::cli
