// lang template [-o FILE.lng]: the built-in English texts as a language file.
#include "cli/commands/langcommands.h"

#include "core/io/savefile.h"
#include "core/lang/stringtable.h"

namespace ru::cli {

namespace {

int run(CommandLine &line)
{
    const QString output = line.value(QStringLiteral("-o"));
    const QByteArray data = englishTemplate();
    if (output.isEmpty()) {
        outBytes(data);
        return Ok;
    }
    if (const SaveResult s = saveFileWhole(output, data); !s) {
        err(line.texts().words(s.fault()));
        return Fault;
    }
    return Ok;
}

} // namespace

std::unique_ptr<Command> newLangTemplateCommand()
{
    // It takes nothing else, and says so whatever else it is given.
    const QString only = QStringLiteral("lang template takes only -o FILE.lng");
    return declare({.name = QStringLiteral("lang template"),
                    .forms = {{.synopsis = QStringLiteral("[-o FILE.lng]"),
                               .description = QStringLiteral("write the built-in English texts as a language file (English.lng)"),
                               .operands = {.max = 0, .tooFew = only}}},
                    .options = {{{QStringLiteral("-o")}, QStringLiteral("FILE.lng"), QStringLiteral("the file to write")}},
                    .takesDoubleDash = false,
                    .unknownOptionText = only,
                    .missingValueText = only},
                   run);
}

} // namespace ru::cli
