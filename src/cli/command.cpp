/*
 * Reads a command's arguments against its CommandSpec, and makes the usage lines, the help text
 * and the roff synopsis from the same declarations. CommandLine::parse first calls walk, which
 * sorts each argument into an operand or an option with its value, keeps only the first wrong
 * usage found and answers help. For commands that do not read in order, parse then counts the
 * operands against the form that the given options select. DeclaredCommand::start builds a fresh
 * CommandLine for each run and calls the run function only when parse returns empty, and
 * CommandGroup hands the arguments after its first one to the subcommand of that name.
 */
#include "cli/command.h"

#include "cli/languagechoice.h"
#include "core/lang/faulttext.h"

#include <algorithm>

namespace ru::cli {

namespace {

bool isHelpSpelling(const QString &arg)
{
    return arg == QLatin1StringView("-h") || arg == QLatin1StringView("--help");
}

// Where a description starts in the usage text.
constexpr int kDescriptionColumn = 24;

bool isOptionLike(const QString &arg)
{
    // A lone "-" is not option-like, so it is read as an operand.
    return arg.startsWith(u'-') && arg != u"-";
}

// A text of wrong usage need not quote the argument.
QString withArgument(const QString &text, const QString &arg)
{
    // Only a text holding %1 goes through arg(), so a declared text without the placeholder comes
    // back unchanged.
    return text.contains(QLatin1String("%1")) ? text.arg(arg) : text;
}

// Roff of one synopsis line: options and literal words bold, the names of
// values italic, brackets, bars, separators and ellipses plain.
QString roffLine(const QString &line)
{
    static const QString kPlain = QStringLiteral(" []()|:=");
    QString roff;
    // Backslashes are doubled before dashes are escaped; in the other order the backslash added
    // before each dash would be doubled too.
    const auto escaped = [](QString s) { return s.replace(u'\\', QLatin1String("\\\\")).replace(u'-', QLatin1String("\\-")); };
    qsizetype i = 0;
    while (i < line.size()) {
        if (line.mid(i, 3) == QLatin1String("...")) {
            roff += QLatin1String("...");
            i += 3;
            continue;
        }
        const QChar c = line[i];
        if (kPlain.contains(c)) {
            roff += c;
            ++i;
            continue;
        }
        qsizetype end = i;
        // A word ends at a plain character or where an ellipsis starts, so "DIR..." yields the
        // word DIR and then a plain "...". The word is never empty, because line[i] is neither
        // plain nor the start of an ellipsis.
        while (end < line.size() && !kPlain.contains(line[end]) && line.mid(end, 3) != QLatin1String("..."))
            ++end;
        const QString word = line.mid(i, end - i);
        // "[--json] DIR..." becomes "[\fB\-\-json\fR] \fIDIR\fR...": a word without a leading dash
        // whose first letter is upper case names a value.
        const bool value = !word.startsWith(u'-') && word[0].isUpper();
        roff += (value ? QLatin1String("\\fI") : QLatin1String("\\fB")) + escaped(word) + QLatin1String("\\fR");
        i = end;
    }
    return roff;
}

} // namespace

QString usageLines(const CommandSpec &declared)
{
    const QString head = QStringLiteral("  ") + declared.name + u' ';
    const QString column(kDescriptionColumn, u' ');
    QString text;
    for (const UsageForm &form : declared.forms) {
        const QStringList lines = form.synopsis.split(u'\n');
        QString last = head + lines.first();
        text += last;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // Each continuation line is indented by the width of "  NAME ", which puts it under
            // the first word after the name.
            last = QString(head.size(), u' ') + lines[i];
            text += u'\n' + last;
        }
        // Beside a synopsis that leaves room for a blank, else under it.
        text += last.size() < kDescriptionColumn ? QString(kDescriptionColumn - last.size(), u' ') : u'\n' + column;
        // Worked case: "  check " is 8 wide and "[--json] DIR..." is 15, so the last line is 23,
        // gets one blank, and the description starts at column 24. Further description lines are
        // indented by the same 24 columns.
        text += form.description.split(u'\n').join(u'\n' + column) + u'\n';
    }
    return text;
}

QString helpText(const QString &name, const QString &usage, const QList<CommandOption> &options)
{
    QString text = QStringLiteral("ru40517-cli %1:\n").arg(name) + usage + QStringLiteral("\nOptions:\n");
    QList<CommandOption> all = options;
    // -h, --help is added after the declared options, so every help text lists it last.
    all.append({{QStringLiteral("-h"), QStringLiteral("--help")}, {}, QStringLiteral("show this text")});
    for (const CommandOption &o : all) {
        QString names = o.spellings.join(QStringLiteral(", "));
        if (!o.valueName.isEmpty())
            names += u' ' + o.valueName;
        // Example: spellings {"-o", "--output"} with value FILE print as "  -o, --output FILE",
        // with the description on the next line, indented six spaces.
        text += QStringLiteral("  %1\n      %2\n").arg(names, o.description);
    }
    return text;
}

QString synopsisRoff(const CommandSpec &declared)
{
    QString roff;
    for (const UsageForm &form : declared.forms) {
        // The .br goes only between forms, so each form after the first starts a line of its own.
        if (!roff.isEmpty())
            roff += QLatin1String(".br\n");
        roff += QStringLiteral(".B ru40517-cli %1\n").arg(declared.name);
        for (const QString &line : form.synopsis.split(u'\n'))
            roff += roffLine(line) + u'\n';
    }
    return roff;
}

const StringTable &RunTexts::table()
{
    // The language is read on the first call only; every later call returns the same kept table.
    if (!m_table)
        m_table = chosenLanguageTexts();
    return *m_table;
}

QString RunTexts::words(const ru::Fault &fault)
{
    return faultText(table(), fault);
}

QString RunTexts::words(const Status &status)
{
    // A Status that succeeded converts to true and is worded as an empty string.
    return status ? QString() : words(status.fault());
}

CommandLine::CommandLine(const CommandSpec &declared)
    : m_spec(declared) {}

QString CommandLine::plain(const QString &spelling)
{
    QString s = spelling;
    // Every leading dash is stripped: "--output" gives "output" and "-o" gives "o".
    while (s.startsWith(u'-'))
        s.remove(0, 1);
    return s;
}

const CommandOption *CommandLine::option(const QString &typed) const
{
    // Lookup is by the exact typed spelling, dashes included, and the first declared option
    // holding it wins.
    for (const CommandOption &o : m_spec.options)
        if (o.spellings.contains(typed))
            return &o;
    return nullptr;
}

const UsageForm &CommandLine::form() const
{
    // Starts from the first form, which is used when no form has an empty selector and none is
    // selected. A later form with an empty selector replaces it, and the first form whose selector
    // was given returns at once. This reads m_given, so it is meaningful only after walk.
    const UsageForm *plainForm = &m_spec.forms.constFirst();
    for (const UsageForm &f : m_spec.forms) {
        if (f.selector.isEmpty())
            plainForm = &f;
        else if (isSet(f.selector))
            return f;
    }
    return *plainForm;
}

// Matches each argument against the declared spellings, in order. Returns
// wrong usage once reported; `help` when the help is what was asked for.
std::optional<int> CommandLine::walk(const QStringList &args, bool &help)
{
    // Commands that read in order have one form.
    const Operands &counted = m_spec.forms.constFirst().operands;
    std::optional<QString> fault;
    // Only the first fault is kept; later ones are ignored.
    const auto found = [&](const QString &text) {
        if (!fault)
            fault = text;
    };
    QStringList seen;
    bool operandsOnly = false;
    int operands = 0;
    // Without inOrder the walk stops at the first fault, so a --help after it is never seen. With
    // inOrder it goes on, so a later --help still wins over the fault.
    for (qsizetype i = 0; i < args.size() && !(fault && !m_spec.inOrder); ++i) {
        const QString &arg = args[i];
        // -h or --help as the first argument is help even for a command that reads no options.
        const bool leadingHelp = i == 0 && isHelpSpelling(arg);
        if (!leadingHelp && (operandsOnly || !m_spec.readsOptions || !isOptionLike(arg))) {
            ++operands;
            m_operands << arg;
            // In order, the first operand beyond the first form's maximum is reported where it
            // stands; with max 1, the second operand triggers it.
            if (m_spec.inOrder && counted.max != kAnyNumber && operands > counted.max)
                found(counted.tooMany.isEmpty() ? counted.tooFew : counted.tooMany);
            continue;
        }
        // "--" reaches this point only when it looks like an option and options are read; without
        // takesDoubleDash it falls through to the lookup below.
        if (arg == u"--" && m_spec.takesDoubleDash) {
            operandsOnly = true;
            continue;
        }
        if (isHelpSpelling(arg)) {
            help = true;
            // Arguments after the help request are not read.
            break;
        }
        const CommandOption *o = option(arg);
        if (!o) {
            found(withArgument(m_spec.unknownOptionText, arg));
            continue;
        }
        // The first spelling stands for the option, so "-o" and "--output" count as the same in
        // seen.
        const QString &name = o->spellings.constFirst();
        if (m_spec.inOrder) {
            // The option clashes when any option of its group was already seen, including the same
            // option given a second time.
            for (const OneOf &group : m_spec.oneOf)
                if (group.spellings.contains(name)
                    && std::any_of(seen.cbegin(), seen.cend(), [&group](const QString &s) { return group.spellings.contains(s); }))
                    found(group.twice);
        }
        if (o->once && seen.contains(name)) {
            found(withArgument(m_spec.missingValueText, arg));
        } else if (!o->valueName.isEmpty() && i + 1 >= args.size()) {
            found(withArgument(m_spec.missingValueText, arg));
        } else if (!o->valueName.isEmpty()) {
            // The next argument is consumed as the value whatever it looks like, so it is never
            // read as an option.
            const QString &value = args[++i];
            if (m_spec.inOrder && o->check)
                if (const QString why = o->check(value); !why.isEmpty())
                    found(why);
            // The value is kept even when its check failed; the recorded fault still ends the
            // parse.
            m_given.append({o, value});
        } else {
            m_given.append({o, QString()});
        }
        // Recorded only after the checks above, so an option never clashes with itself on its
        // first use.
        seen << name;
    }
    // Help is printed even when a fault was also found, with the usage lines of every form.
    if (help) {
        out(helpText(m_spec.name, usageLines(m_spec), m_spec.options));
        return Ok;
    }
    if (fault)
        return usageError(*fault);
    // In order, too few operands are counted against the first form, then each OneOf that has a
    // required text must have a member among the seen options.
    if (m_spec.inOrder) {
        if (operands < counted.min)
            return usageError(counted.tooFew);
        for (const OneOf &group : m_spec.oneOf)
            if (!group.required.isEmpty()
                && std::none_of(seen.cbegin(), seen.cend(), [&group](const QString &s) { return group.spellings.contains(s); }))
                return usageError(group.required);
    }
    return std::nullopt;
}

std::optional<int> CommandLine::parse(const QStringList &args)
{
    bool help = false;
    if (const auto exit = walk(args, help))
        return exit;
    if (m_spec.inOrder)
        return std::nullopt;
    // Example: "diff --bin" with no operand reports "diff --bin takes one or more DIR"; "diff A"
    // without --bin reports the first form's text, since that form needs two.
    const Operands &counted = form().operands;
    if (m_operands.size() < counted.min)
        return usageError(counted.tooFew);
    if (counted.max != kAnyNumber && m_operands.size() > counted.max)
        return usageError(counted.tooMany.isEmpty() ? counted.tooFew : counted.tooMany);
    return std::nullopt;
}

// Any spelling of an option names it, with its dashes or without.
bool CommandLine::names(const CommandOption &o, const QString &spelling)
{
    const QString wanted = plain(spelling);
    // isSet("json") and isSet("--json") both find an option spelled "--json".
    return std::any_of(o.spellings.cbegin(), o.spellings.cend(), [&](const QString &s) { return plain(s) == wanted; });
}

bool CommandLine::isSet(const QString &spelling) const
{
    return std::any_of(m_given.cbegin(), m_given.cend(), [&](const Given &g) { return names(*g.option, spelling); });
}

QString CommandLine::value(const QString &spelling) const
{
    // The walk goes from the end, so the last occurrence of the option gives the value.
    for (auto g = m_given.crbegin(); g != m_given.crend(); ++g)
        if (names(*g->option, spelling))
            return g->value;
    return QString();
}

QStringList CommandLine::values(const QString &spelling) const
{
    QStringList all;
    // Every occurrence, in the order given; a switch contributes a null string for each time it
    // was given.
    for (const Given &g : m_given)
        if (names(*g.option, spelling))
            all << g.value;
    return all;
}

QStringList CommandLine::operands() const
{
    return m_operands;
}

DeclaredCommand::DeclaredCommand(CommandSpec declared, RunFunction run)
    : m_spec(std::move(declared))
    , m_run(std::move(run))
{
}

QString DeclaredCommand::name() const
{
    // The last word of the whole name: "lang template" gives "template", the word its group
    // matches.
    return m_spec.name.section(u' ', -1);
}

int DeclaredCommand::start(const QStringList &args)
{
    CommandLine line(m_spec);
    if (const auto exit = line.parse(args))
        return *exit;
    return m_run(line);
}

std::unique_ptr<Command> declare(CommandSpec declared, RunFunction run)
{
    return std::make_unique<DeclaredCommand>(std::move(declared), std::move(run));
}

CommandGroup::CommandGroup(QString name, CommandList commands)
    : m_name(std::move(name))
    , m_commands(std::move(commands))
{
}

QString CommandGroup::usage() const
{
    // Every subcommand's usage lines, concatenated in list order.
    QString text;
    for (const auto &c : m_commands)
        text += c->usage();
    return text;
}

int CommandGroup::start(const QStringList &args)
{
    if (args.isEmpty()) {
        QStringList names;
        for (const auto &c : m_commands)
            names << c->name();
        const QString last = names.takeLast();
        // Example: subcommands check and template give "lang needs check or template"; three names
        // give "a, b or c".
        return usageError(QStringLiteral("%1 needs %2").arg(m_name, names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last));
    }
    const QString &sub = args.first();
    // Help counts only as the sole argument; "-h" with more after it is looked up as a subcommand
    // name and reported as unknown.
    if (args.size() == 1 && isHelpSpelling(sub)) {
        out(helpText(m_name, usage(), {}));
        return Ok;
    }
    for (const auto &c : m_commands)
        if (c->name() == sub)
            return c->start(args.mid(1));
    return usageError(QStringLiteral("unknown %1 command '%2'").arg(m_name, sub));
}

} // namespace ru::cli
