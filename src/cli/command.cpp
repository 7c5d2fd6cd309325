#include "cli/command.h"

namespace ru::cli {

namespace {

const QStringList kHelpSpellings{QStringLiteral("-h"), QStringLiteral("--help")};

bool isOptionLike(const QString &arg)
{
    return arg.startsWith(u'-') && arg != u"-";
}

// A text of wrong usage need not quote the argument.
QString withArgument(const QString &text, const QString &arg)
{
    return text.contains(QLatin1String("%1")) ? text.arg(arg) : text;
}

} // namespace

CommandLine::CommandLine(const Command &command)
    : m_command(command) {}

QString CommandLine::plain(const QString &spelling) const
{
    QString s = spelling;
    while (s.startsWith(u'-'))
        s.remove(0, 1);
    return s;
}

std::optional<int> CommandLine::parse(const QStringList &args, bool reportFaults)
{
    const QList<CommandOption> known = m_command.options();
    m_tokens.clear();
    bool operandsOnly = false;
    QStringList seen;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        Token t;
        t.text = arg;
        const bool leadingHelp = i == 0 && kHelpSpellings.contains(arg);
        if (!leadingHelp && (operandsOnly || !m_command.readsOptions() || !isOptionLike(arg))) {
            m_tokens.append(t);
            continue;
        }
        if (arg == u"--" && m_command.takesDoubleDash()) {
            operandsOnly = true;
            continue;
        }
        if (kHelpSpellings.contains(arg)) {
            t.kind = Token::Option;
            t.name = kHelpSpellings.last();
            m_tokens.append(t);
            continue;
        }
        const CommandOption *option = nullptr;
        for (const CommandOption &s : known)
            if (s.spellings.contains(arg))
                option = &s;
        if (!option) {
            t.kind = Token::UnknownOption;
        } else {
            t.kind = Token::Option;
            t.name = option->spellings.constFirst();
            if (option->once && seen.contains(t.name))
                t.kind = Token::Repeated;
            else if (!option->valueName.isEmpty() && i + 1 >= args.size())
                t.kind = Token::MissingValue;
            else if (!option->valueName.isEmpty()) {
                t.value = args[++i];
                t.hasValue = true;
            }
            seen << t.name;
        }
        m_tokens.append(t);
    }

    // The parser reads the sorted arguments: every option by its exact
    // name, every operand after "--".
    QList<QCommandLineOption> options;
    for (const CommandOption &s : known) {
        QStringList names;
        for (const QString &spelling : s.spellings)
            names << plain(spelling);
        options << (s.valueName.isEmpty() ? QCommandLineOption(names, s.description)
                                          : QCommandLineOption(names, s.description, s.valueName));
    }
    options << QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addOptions(options);
    QStringList sorted{m_command.name()};
    QStringList operands;
    for (const Token &t : m_tokens) {
        if (t.kind == Token::Operand) {
            operands << t.text;
        } else if (t.kind == Token::Option) {
            sorted << QStringLiteral("--") + plain(t.name);
            if (t.hasValue)
                sorted << t.value;
        }
    }
    sorted << QStringLiteral("--") << operands;
    m_parser.parse(sorted);

    for (const Token &t : m_tokens) {
        if (t.kind == Token::Option && t.name == kHelpSpellings.last()) {
            out(m_command.helpText());
            return Ok;
        }
        if (!reportFaults)
            continue;
        if (t.kind == Token::UnknownOption)
            return usageError(withArgument(m_command.unknownOptionText(), t.text));
        if (t.kind == Token::MissingValue || t.kind == Token::Repeated)
            return usageError(withArgument(m_command.missingValueText(), t.text));
    }
    return std::nullopt;
}

std::optional<int> CommandLine::parseWithOperands(const QStringList &args, const QString &what)
{
    if (const auto exit = parse(args))
        return exit;
    if (operands().isEmpty())
        return usageError(QStringLiteral("%1 takes one or more %2").arg(m_command.name(), what));
    return std::nullopt;
}

bool CommandLine::isSet(const QString &spelling) const
{
    return m_parser.isSet(plain(spelling));
}

QString CommandLine::value(const QString &spelling) const
{
    // Null when not given, as the commands tell "not given" from "empty".
    return isSet(spelling) ? m_parser.value(plain(spelling)) : QString();
}

QStringList CommandLine::operands() const
{
    return m_parser.positionalArguments();
}

QString Command::helpText() const
{
    QString text = QStringLiteral("ru40517-cli %1:\n").arg(fullName()) + usage() + QStringLiteral("\nOptions:\n");
    QList<CommandOption> all = options();
    all.append({kHelpSpellings, {}, QStringLiteral("show this text")});
    for (const CommandOption &o : all) {
        QString names = o.spellings.join(QStringLiteral(", "));
        if (!o.valueName.isEmpty())
            names += u' ' + o.valueName;
        text += QStringLiteral("  %1\n      %2\n").arg(names, o.description);
    }
    return text;
}

} // namespace ru::cli
