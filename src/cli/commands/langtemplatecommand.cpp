// lang template [-o FILE.lng]: the built-in English texts as a language file.
#include "cli/commands/langcommands.h"

#include "core/io/savefile.h"
#include "core/lang/stringtable.h"

namespace ru::cli {

namespace {

class LangTemplateCommand final : public Command {
public:
    QString name() const override { return QStringLiteral("template"); }
    QString fullName() const override { return QStringLiteral("lang template"); }
    QString usage() const override
    {
        return QStringLiteral(
            "  lang template [-o FILE.lng]\n"
            "                        write the built-in English texts as a language file (English.lng)\n");
    }
    QList<CommandOption> options() const override
    {
        return {{{QStringLiteral("-o")}, QStringLiteral("FILE.lng"), QStringLiteral("the file to write")}};
    }
    bool takesDoubleDash() const override { return false; }
    // It takes nothing else, and says so whatever else it is given.
    QString unknownOptionText() const override { return kOnly; }
    QString missingValueText() const override { return kOnly; }

    int run(const QStringList &args) override
    {
        CommandLine line(*this);
        if (const auto exit = line.parse(args))
            return *exit;
        if (!line.operands().isEmpty())
            return usageError(kOnly);
        const QString output = line.value(QStringLiteral("-o"));
        const QByteArray data = englishTemplate();
        if (output.isEmpty()) {
            outBytes(data);
            return Ok;
        }
        if (const SaveResult s = saveFileWhole(output, data); !s) {
            err(faultWords(s.fault()));
            return Fault;
        }
        return Ok;
    }

private:
    const QString kOnly = QStringLiteral("lang template takes only -o FILE.lng");
};

} // namespace

std::unique_ptr<Command> newLangTemplateCommand()
{
    return std::make_unique<LangTemplateCommand>();
}

} // namespace ru::cli
