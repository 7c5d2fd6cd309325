#pragma once
// The frame of every ru40517-cli command: a name, its options, its help and
// its run. A new command is one file in commands/ that makes one of these,
// and a line in the registry (cli/commandregistry.cpp).
#include "cli/output.h"

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace ru::cli {

// One option as it is typed: every spelling with its dashes ("-o",
// "--output"), and the name of its value when it takes one.
struct CommandOption {
    QStringList spellings;
    QString valueName; // empty: a switch
    QString description;
    bool once = false; // given twice is wrong usage
};

// One argument as the command line sorts it, in the order given.
struct Token {
    enum Kind { Option,
                Operand,
                UnknownOption,
                MissingValue,
                Repeated };
    Kind kind = Operand;
    QString text;  // as typed: the operand, or the option's spelling
    QString name;  // the option's first spelling, whichever was typed
    QString value; // an option's value
    bool hasValue = false;
};

class Command;

// The arguments of one command, sorted by its options. Only the exact
// spellings count: QCommandLineParser alone would also take --name=value,
// -oFILE and bundled switches, which this program has always refused (a
// folder may well be named "-x=y"). So each argument is sorted here first,
// and the parser gets options and operands in a form it cannot read
// otherwise; it then answers isSet, value and operands.
class CommandLine {
public:
    explicit CommandLine(const Command &command);

    // Sorts `args` (the arguments after the command's name). Returns the
    // exit status when the command is done with: its help was printed (0),
    // or wrong usage was reported (2), whichever comes first. Empty when the
    // command runs. With `reportFaults` false, wrong usage is left in
    // tokens() for a command that weighs it in order with its own checks.
    std::optional<int> parse(const QStringList &args, bool reportFaults = true);
    // parse(), and wrong usage too when no operand is given: "<command>
    // takes one or more <what>".
    std::optional<int> parseWithOperands(const QStringList &args, const QString &what);

    bool isSet(const QString &spelling) const;
    QString value(const QString &spelling) const;
    QStringList operands() const;
    // Every argument in the order given, for a command whose checks of the
    // values go in that order.
    const QList<Token> &tokens() const { return m_tokens; }

private:
    QString plain(const QString &spelling) const;

    const Command &m_command;
    QList<Token> m_tokens;
    QCommandLineParser m_parser;
};

class Command {
public:
    virtual ~Command() = default;

    // As typed after ru40517-cli ("check", "lang"), or after the group a
    // command belongs to ("template" of "lang template").
    virtual QString name() const = 0;
    // The whole name, group and all.
    virtual QString fullName() const { return name(); }
    // The command's lines in the program's usage text, as printed there.
    virtual QString usage() const = 0;
    virtual QList<CommandOption> options() const { return {}; }
    // Returns the exit status: Ok, Fault or Usage.
    virtual int run(const QStringList &args) = 0;

    // How the arguments are read. A command that takes no options reads
    // everything but a leading --help as an operand ("export -x" names a
    // folder "-x"); "--" ends the options unless the command never took it.
    virtual bool readsOptions() const { return true; }
    virtual bool takesDoubleDash() const { return true; }
    // The texts of wrong usage; %1 is the argument as typed.
    virtual QString unknownOptionText() const { return QStringLiteral("unknown option '%1'"); }
    virtual QString missingValueText() const { return QStringLiteral("%1 needs a value"); }

    // The text --help prints.
    QString helpText() const;
};

using CommandList = std::vector<std::unique_ptr<Command>>;

} // namespace ru::cli
