// import DIR FILE: DIR/sdo.xml replaced by the map of a CSV file, after the
// checks of the editor's OK.
#include "cli/commands/commands.h"
#include "cli/commands/maprows.h"
#include "cli/operandrunner.h"

#include "core/configuration/configurationfolder.h"
#include "core/access/accesscheck.h"
#include "core/access/mapcsv.h"
#include "core/access/sdo.h"
#include "core/io/paths.h"
#include "core/io/savefile.h"
#include "core/pargen/pargen.h"
#include "words/mapcsvwords.h"

#include <QDir>

namespace ru::cli {

namespace {

int importMap(RunTexts &texts, const QString &dir, const QString &file)
{
    // Unreadable: the counts' defaults.
    const Result<ParGenFile> read = readParGenFile(ConfigurationFolder(dir).parGen());
    const ParGenFile parGen = read ? *read : ParGenFile();
    const StringTable &lang = texts.table();
    const MapCsvImport csv = readMapCsv(file, MapLists::Both, byteCountFromParGen(parGen, MapList::Read),
                                        byteCountFromParGen(parGen, MapList::Write));
    if (!csv.ok) {
        for (const QString &f : mapCsvFaultLines(csv, lang))
            err(f);
        return Fault;
    }
    const QString sdoPath = ConfigurationFolder(dir).sdo();
    const SaveResult saved = writeSdo(sdoPath, csv.map);
    if (!saved) {
        err(texts.words(saved.fault()));
        return Fault;
    }
    outBytes(QStringLiteral("%1: %2\n").arg(QDir::toNativeSeparators(sdoPath), rowCounts(csv.map)).toLocal8Bit());
    return Ok;
}

int run(CommandLine &line)
{
    const QStringList operands = line.operands();
    // The one rule of every writing command, so a mistyped folder ("/",
    // /usr/local) never gets an sdo.xml.
    OperandRunner runner(line.texts(), QStringLiteral("import"), {}, false, false);
    runner.writableConfiguration(operands[0], [&](const QString &arg, const Reporter &, QJsonObject *) {
        return importMap(line.texts(), QDir::cleanPath(arg), operands[1]);
    });
    return runner.finish();
}

} // namespace

std::unique_ptr<Command> newImportCommand()
{
    // Every argument is an operand, as for export.
    return declare({.name = QStringLiteral("import"),
                    .forms = {{.synopsis = QStringLiteral("DIR FILE"),
                               .description = QStringLiteral("replace DIR/sdo.xml with the access map of the CSV file FILE,\n"
                                                             "after the checks of the editor's OK; a file with any bad line\n"
                                                             "imports nothing"),
                               .operands = {.min = 2, .max = 2, .tooFew = QStringLiteral("import takes exactly one DIR and one FILE")}}},
                    .readsOptions = false},
                   run);
}

} // namespace ru::cli
