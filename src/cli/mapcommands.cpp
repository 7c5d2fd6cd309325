/*
 * Implements the export and import commands, which move a configuration's access map between its
 * sdo.xml and a CSV file. runMapCommand checks the argument count and picks the command. Both
 * commands first pass the folder through configFolder, which reports a refusal and returns an
 * empty text; import is held to the stricter writing rule because it replaces sdo.xml. Export
 * reads sdo.xml and writes CSV to standard output or to a file. Import reads the CSV against
 * ParGen.xml's byte counts and writes sdo.xml only when every line passed, and each success prints
 * the written path and its row counts.
 */
#include "cli/mapcommands.h"
#include "cli/langcommands.h"
#include "cli/output.h"
#include "core/pargen/pargen.h"

#include "core/access/accesscheck.h"
#include "core/access/mapcsv.h"
#include "core/access/sdo.h"
#include "core/app/appstate.h"
#include "core/io/savefile.h"
#include "core/lang/stringtable.h"
#include "core/plant/plantfolder.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <optional>

namespace ru::cli {

namespace {

void writeOut(const QByteArray &bytes)
{
    // Raw bytes with no conversion; a failed write is caught later by main's flush and ferror
    // check on stdout.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// The configuration folder, or an empty text after reporting why not: the
// one rule of every writing command, so a mistyped folder ("/", /usr/local)
// never gets an sdo.xml.
QString configFolder(const QString &arg, bool writing)
{
    const FolderKind kind = folderKind(arg);
    // The writing rule also admits a new configuration in a PROJECTS folder; both functions return
    // an empty text when the folder is acceptable.
    const QString why = writing ? writableConfigurationFault(arg) : notAConfigurationReason(arg, kind);
    if (!why.isEmpty()) {
        err(why);
        return {};
    }
    // Cleaned so that "cfg/./" and "cfg" lead to the same sdo.xml path.
    return QDir::cleanPath(arg);
}

QString rowCounts(const AccessMap &map)
{
    return QStringLiteral("%1 rows IN, %2 rows OUT").arg(map.in.size()).arg(map.out.size());
}

int exportMap(const QString &dirArg, const std::optional<QString> &fileArg)
{
    const QString dir = configFolder(dirArg, false);
    if (dir.isEmpty())
        return Fault;
    const Result<AccessMap> sdo = wholeMap(readAccessFile(joinPath(dir, QStringLiteral("sdo.xml"))));
    // A missing sdo.xml is not a fault: the export then writes an empty map.
    if (!sdo && !sdo.missing()) {
        err(faultWords(sdo.fault()));
        return Fault;
    }
    const AccessMap map = sdo ? *sdo : AccessMap();
    // "-" is standard output, never a file of that name.
    if (!fileArg || *fileArg == u"-") {
        // Standard output gets mapCsv's default options; only a file gets the mark set below.
        writeOut(mapCsv(map));
        return Ok;
    }
    const QString &file = *fileArg;
    // Refuses ParGen.xml, sdo.xml and anything in a configuration's bin folder, as the usage text
    // states.
    if (const QString why = outputFileFault(file); !why.isEmpty()) {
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
    // The path uses native separators and the local encoding, as the terminal shows it.
    writeOut(QStringLiteral("%1: %2\n").arg(QDir::toNativeSeparators(file), rowCounts(map)).toLocal8Bit());
    return Ok;
}

int importMap(const QString &dirArg, const QString &file)
{
    const QString dir = configFolder(dirArg, true);
    if (dir.isEmpty())
        return Fault;
    ParGenFile parGen;
    readParGenFile(joinPath(dir, QStringLiteral("ParGen.xml")), parGen); // unreadable: the counts' defaults
    const StringTable lang = chosenLanguageTexts();
    // The two byte counts come from ParGen.xml, or from its defaults when the read above failed.
    const MapCsvImport csv = readMapCsv(file, MapLists::Both, byteCountFromParGen(parGen, "DN_NB_IN"),
                                        byteCountFromParGen(parGen, "DN_NB_OUT"), lang);
    // Every fault of the file is printed and sdo.xml stays untouched, so a single bad line imports
    // nothing.
    if (!csv.ok) {
        for (const QString &f : csv.faults)
            err(f);
        return Fault;
    }
    const QString sdoPath = joinPath(dir, QStringLiteral("sdo.xml"));
    // The whole file is replaced by the imported map.
    const SaveResult saved = writeSdo(sdoPath, csv.map);
    if (!saved) {
        err(faultWords(saved.fault()));
        return Fault;
    }
    writeOut(QStringLiteral("%1: %2\n").arg(QDir::toNativeSeparators(sdoPath), rowCounts(csv.map)).toLocal8Bit());
    return Ok;
}

} // namespace

bool isMapCommand(const QString &command)
{
    // runMapCommand treats any name other than export as import, so callers must check this first.
    return command == QLatin1String("export") || command == QLatin1String("import");
}

int runMapCommand(const QStringList &args)
{
    // Requires a non-empty list whose first item is the command.
    const QString &cmd = args.first();
    if (cmd == QLatin1String("export")) {
        if (args.size() != 2 && args.size() != 3)
            return usageError(QStringLiteral("export takes a DIR and at most one FILE"));
        // "export DIR" writes to standard output; "export DIR FILE" passes the third item as the
        // file.
        return exportMap(args[1], args.size() == 3 ? std::optional<QString>(args[2]) : std::nullopt);
    }
    if (args.size() != 3)
        return usageError(QStringLiteral("import takes exactly one DIR and one FILE"));
    return importMap(args[1], args[2]);
}

} // namespace ru::cli
