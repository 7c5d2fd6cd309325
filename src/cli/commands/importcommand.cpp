// import DIR FILE: DIR/sdo.xml replaced by the map of a CSV file, after the
// checks of the editor's OK.
#include "cli/commands/commands.h"
#include "cli/commands/maprows.h"
#include "cli/languagechoice.h"
#include "cli/operandrunner.h"

#include "core/access/accesscheck.h"
#include "core/access/mapcsv.h"
#include "core/access/sdo.h"
#include "core/configuration/configurationfolder.h"
#include "core/io/paths.h"
#include "core/io/savefile.h"
#include "core/pargen/pargen.h"

#include <QDir>

namespace ru::cli {

namespace {

class ImportCommand final : public Command {
public:
    QString name() const override { return QStringLiteral("import"); }
    QString usage() const override
    {
        return QStringLiteral(
            "  import DIR FILE       replace DIR/sdo.xml with the access map of the CSV file FILE,\n"
            "                        after the checks of the editor's OK; a file with any bad line\n"
            "                        imports nothing\n");
    }
    // Every argument is an operand, as for export.
    bool readsOptions() const override { return false; }

    int run(const QStringList &args) override
    {
        CommandLine line(*this);
        if (const auto exit = line.parse(args))
            return *exit;
        const QStringList operands = line.operands();
        if (operands.size() != 2)
            return usageError(QStringLiteral("import takes exactly one DIR and one FILE"));
        // The one rule of every writing command, so a mistyped folder ("/",
        // /usr/local) never gets an sdo.xml.
        OperandRunner runner(name(), {}, false, false);
        runner.writableConfiguration(operands[0], [&](const QString &arg, const Reporter &, QJsonObject &) {
            return importMap(QDir::cleanPath(arg), operands[1]);
        });
        return runner.finish();
    }

private:
    static int importMap(const QString &dir, const QString &file)
    {
        // Unreadable: the counts' defaults.
        const Result<ParGenFile> read = readParGenFile(ConfigurationFolder(dir).parGen());
        const ParGenFile parGen = read ? *read : ParGenFile();
        const StringTable lang = chosenLanguageTexts();
        const MapCsvImport csv = readMapCsv(file, MapLists::Both, byteCountFromParGen(parGen, MapList::Read),
                                            byteCountFromParGen(parGen, MapList::Write), lang);
        if (!csv.ok) {
            for (const QString &f : csv.faults)
                err(f);
            return Fault;
        }
        const QString sdoPath = ConfigurationFolder(dir).sdo();
        const SaveResult saved = writeSdo(sdoPath, csv.map);
        if (!saved) {
            err(faultWords(saved.fault()));
            return Fault;
        }
        outBytes(QStringLiteral("%1: %2\n").arg(QDir::toNativeSeparators(sdoPath), rowCounts(csv.map)).toLocal8Bit());
        return Ok;
    }
};

} // namespace

std::unique_ptr<Command> newImportCommand()
{
    return std::make_unique<ImportCommand>();
}

} // namespace ru::cli
