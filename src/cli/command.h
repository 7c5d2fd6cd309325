#pragma once
// The frame of every ru40517-cli command. A command is declared as data (its
// usage forms, options and operands, below) plus a run function; the frame
// reads the arguments against the declaration, answers --help, reports wrong
// usage and counts the operands, so a run function starts with arguments
// that fit. The usage text and the manual page's synopsis are made from the
// same declarations. A new command is one declaration and a run function in
// commands/, and a line in the registry (cli/commandregistry.cpp).
#include "cli/output.h"
#include "core/lang/stringtable.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ru::cli {

// Checks an option's value where it stands on the command line; returns
// the wrong usage to report, empty when the value is good.
using ValueCheck = QString (*)(const QString &value);

// One option as it is typed: every spelling with its dashes ("-o",
// "--output"), and the name of its value when it takes one.
struct CommandOption {
    QStringList spellings;
    QString valueName; // empty: a switch
    QString description;
    bool once = false;          // given twice is wrong usage
    ValueCheck check = nullptr; // only for commands that read in order
};

inline constexpr int kAnyNumber = -1;

// How many operands a usage form takes, and what is said otherwise.
struct Operands {
    int min = 0;
    int max = kAnyNumber;
    QString tooFew{};
    QString tooMany{}; // empty: tooFew's text
};

// One form of a command's usage: its lines in the usage text and the
// manual page, and the operands it takes.
struct UsageForm {
    // What follows the name ("[--json] DIR..."); a line break continues it
    // on a line of its own, under the first word after the name.
    QString synopsis{};
    // Its lines, beside or under the synopsis.
    QString description{};
    // The option that selects this form ("--bin" of "diff --bin"); empty
    // for the form used when none of the others is selected.
    QString selector{};
    Operands operands{};
};

// Options of which at most one may be given ("--serial", "--pty", "--tcp"),
// and, when `required` is set, at least one.
struct OneOf {
    QStringList spellings{};
    QString twice{};
    QString required{};
};

struct CommandSpec {
    QString name{}; // the whole name: "check", "lang template"
    QList<UsageForm> forms{};
    QList<CommandOption> options{};
    QList<OneOf> oneOf{};
    // A command that takes no options reads everything but a leading
    // --help as an operand ("export -x" names a folder "-x").
    bool readsOptions = true;
    // "--" ends the options unless the command never took it.
    bool takesDoubleDash = true;
    // Every fault (an unknown option, a missing or wrong value, an operand
    // too many, a second of a OneOf) reported in the order given, and
    // --help taken wherever it stands. Otherwise only the faults of the
    // spellings are weighed in order, then the operands are counted.
    bool inOrder = false;
    QString unknownOptionText = QStringLiteral("unknown option '%1'"); // %1: as typed
    QString missingValueText = QStringLiteral("%1 needs a value");     // also for once given twice
};

// The lines a command's forms have in the usage text.
QString usageLines(const CommandSpec &declared);
// What `COMMAND --help` prints: the usage lines and every option.
QString helpText(const QString &name, const QString &usage, const QList<CommandOption> &options);
// The forms as lines of the manual page's synopsis (roff).
QString synopsisRoff(const CommandSpec &declared);

// The texts printed in the chosen language, read once a run and only when
// first needed.
class RunTexts {
public:
    const StringTable &table();
    // A core failure in those words (empty for a Status that succeeded).
    QString words(const ru::Fault &fault);
    QString words(const Status &status);

private:
    std::optional<StringTable> m_table;
};

// The arguments of one run of a command, read against its declaration.
// Only the exact spellings count: no --name=value, -oFILE or bundled
// switches, which this program has always refused (a folder may well be
// named "-x=y"). An option's value is the argument after it, whatever it
// looks like.
class CommandLine {
public:
    explicit CommandLine(const CommandSpec &declared);

    // Returns the exit status when the command is done with: its help was
    // printed (0), or wrong usage was reported (2). Empty when it runs.
    std::optional<int> parse(const QStringList &args);

    bool isSet(const QString &spelling) const;
    // Null when not given, as the commands tell "not given" from "empty";
    // the last one of an option given more than once.
    QString value(const QString &spelling) const;
    QStringList values(const QString &spelling) const;
    QStringList operands() const;

    // The run's texts, shared by everything the command does.
    RunTexts &texts() { return m_texts; }

private:
    std::optional<int> walk(const QStringList &args, bool &help);
    const CommandOption *option(const QString &typed) const;
    const UsageForm &form() const;
    static QString plain(const QString &spelling);
    static bool names(const CommandOption &o, const QString &spelling);

    // An option as given, in order, with its value (null for a switch).
    struct Given {
        const CommandOption *option;
        QString value;
    };

    const CommandSpec &m_spec;
    QList<Given> m_given;
    QStringList m_operands;
    RunTexts m_texts;
};

// What the registry lists: a command by its name, its lines in the usage
// text, and its run from the arguments after its name.
class Command {
public:
    virtual ~Command() = default;
    // As typed after ru40517-cli ("check", "lang").
    virtual QString name() const = 0;
    virtual QString usage() const = 0;
    // Returns the exit status: Ok, Fault or Usage.
    virtual int start(const QStringList &args) = 0;
};

using CommandList = std::vector<std::unique_ptr<Command>>;
using RunFunction = std::function<int(CommandLine &line)>;

// A declaration and its run function.
class DeclaredCommand final : public Command {
public:
    DeclaredCommand(CommandSpec declared, RunFunction run);
    QString name() const override;
    QString usage() const override { return usageLines(m_spec); }
    int start(const QStringList &args) override;
    const CommandSpec &declared() const { return m_spec; }

private:
    CommandSpec m_spec;
    RunFunction m_run;
};

std::unique_ptr<Command> declare(CommandSpec declared, RunFunction run);

// Commands under one word ("lang check", "lang template").
class CommandGroup final : public Command {
public:
    CommandGroup(QString name, CommandList commands);
    QString name() const override { return m_name; }
    QString usage() const override;
    int start(const QStringList &args) override;
    const CommandList &commands() const { return m_commands; }

private:
    QString m_name;
    CommandList m_commands;
};

} // namespace ru::cli
