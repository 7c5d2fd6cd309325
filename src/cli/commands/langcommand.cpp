// lang check | template: the language files' commands.
#include "cli/commands/commands.h"
#include "cli/commands/langcommands.h"

namespace ru::cli {

namespace {

class LangCommand final : public Command {
public:
    LangCommand()
    {
        m_commands.push_back(newLangCheckCommand());
        m_commands.push_back(newLangTemplateCommand());
    }

    QString name() const override { return QStringLiteral("lang"); }
    QString usage() const override
    {
        QString text;
        for (const auto &c : m_commands)
            text += c->usage();
        return text;
    }

    int run(const QStringList &args) override
    {
        if (args.isEmpty())
            return usageError(QStringLiteral("lang needs check or template"));
        const QString &sub = args.first();
        if (args.size() == 1 && (sub == u"--help" || sub == u"-h")) {
            out(helpText());
            return Ok;
        }
        for (const auto &c : m_commands)
            if (c->name() == sub)
                return c->run(args.mid(1));
        return usageError(QStringLiteral("unknown lang command '%1'").arg(sub));
    }

private:
    CommandList m_commands;
};

} // namespace

std::unique_ptr<Command> newLangCommand()
{
    return std::make_unique<LangCommand>();
}

} // namespace ru::cli
