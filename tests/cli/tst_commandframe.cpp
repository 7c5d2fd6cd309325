// The command frame without a process: a command declared as data, the
// arguments read against it, and the usage lines and synopsis made from it.
#include "cli/command.h"

#include <QtTest>

using namespace ru::cli;

namespace {

// One form with one or two operands; --all selects one that takes none.
CommandSpec demoSpec(bool inOrder)
{
    CommandSpec declared;
    declared.name = QStringLiteral("demo");
    // The second form is picked by its selector --all and allows no operands, while the first
    // allows one or two; the tooFew and tooMany texts are what each form's count check reports.
    declared.forms = {{.synopsis = QStringLiteral("[--json] [-o FILE] A [B]"),
                       .description = QStringLiteral("does a demo"),
                       .operands = {.min = 1, .max = 2, .tooFew = QStringLiteral("demo takes A"), .tooMany = QStringLiteral("demo takes at most B")}},
                      {.synopsis = QStringLiteral("--all"),
                       .description = QStringLiteral("does them all"),
                       .selector = QStringLiteral("--all"),
                       .operands = {.max = 0, .tooFew = QStringLiteral("demo --all takes nothing more")}}};
    // Each option gives its names, a value name (empty for a flag), a description, a flag set only
    // on -o, and optionally a checker that returns a null string to accept; the --level checker
    // accepts only "1" or "2". The "once given twice" row, where -o and --output both appear,
    // fails with exit 2.
    declared.options = {{{QStringLiteral("--json")}, {}, QStringLiteral("JSON")},
                        {{QStringLiteral("-o"), QStringLiteral("--output")}, QStringLiteral("FILE"), QStringLiteral("where"), true},
                        {{QStringLiteral("--level")}, QStringLiteral("N"), QStringLiteral("how much"), false, [](const QString &v) { return v == u"1" || v == u"2" ? QString() : QStringLiteral("bad level"); }},
                        {{QStringLiteral("--all")}, {}, QStringLiteral("all")}};
    // The rows show what this switch changes: read in order, a bad --level value fails, and --help
    // wins even after an unknown option.
    declared.inOrder = inOrder;
    return declared;
}

} // namespace

class TestCommandFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void usageLines_data();
    void usageLines();
    void synopsis();
};

void TestCommandFrame::parse_data()
{
    QTest::addColumn<bool>("inOrder");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exit"); // -1: the command runs
    QTest::addColumn<QStringList>("operands");
    QTest::addColumn<QString>("output"); // -o's value; null when not given

    QTest::newRow("one operand") << false << QStringList{"a"} << -1 << QStringList{"a"} << QString();
    QTest::newRow("option among operands") << false << QStringList{"a", "-o", "x", "b"} << -1 << QStringList{"a", "b"} << "x";
    // Read out of order, the bad value 3 does not stop the run: exit -1 with operand a.
    QTest::newRow("the last of an option given twice") << false << QStringList{"--level", "1", "--level", "3", "a"} << -1
                                                       << QStringList{"a"} << QString();
    // -o takes the next word as its value even when that word is a known option.
    QTest::newRow("a value that looks like an option") << false << QStringList{"-o", "--json", "a"} << -1 << QStringList{"a"}
                                                       << "--json";
    QTest::newRow("an empty value") << false << QStringList{"--output", "", "a"} << -1 << QStringList{"a"} << "";
    // After --, both "-o" and "-" count as operands.
    QTest::newRow("-- ends the options") << false << QStringList{"--", "-o", "-"} << -1 << QStringList{"-o", "-"} << QString();
    QTest::newRow("too few") << false << QStringList{"--json"} << 2 << QStringList{} << QString();
    QTest::newRow("too many") << false << QStringList{"a", "b", "c"} << 2 << QStringList{} << QString();
    QTest::newRow("the selected form's count") << false << QStringList{"--all"} << -1 << QStringList{} << QString();
    // --all selects the form with max 0, so the operand a is one too many: exit 2.
    QTest::newRow("the selected form's count exceeded") << false << QStringList{"--all", "a"} << 2 << QStringList{} << QString();
    QTest::newRow("once given twice") << false << QStringList{"-o", "x", "--output", "y", "a"} << 2 << QStringList{} << QString();
    QTest::newRow("missing value") << false << QStringList{"a", "-o"} << 2 << QStringList{} << QString();
    // "=" values, glued short values and long names after one dash are all refused with exit 2.
    QTest::newRow("value after =") << false << QStringList{"--output=x", "a"} << 2 << QStringList{} << QString();
    QTest::newRow("value glued to a short option") << false << QStringList{"-ox", "a"} << 2 << QStringList{} << QString();
    QTest::newRow("long name after one dash") << false << QStringList{"-json", "a"} << 2 << QStringList{} << QString();
    QTest::newRow("help") << false << QStringList{"a", "--help"} << 0 << QStringList{} << QString();
    // Out of order, the unknown option is reported before --help is reached; compare the in-order
    // row below, which exits 0.
    QTest::newRow("a fault before help wins") << false << QStringList{"--bogus", "--help"} << 2 << QStringList{} << QString();
    QTest::newRow("help is not a value") << false << QStringList{"-o", "--help", "a"} << -1 << QStringList{"a"} << "--help";
    // Read in order: values are checked where they stand, help wins wherever.
    QTest::newRow("in order: a value checked") << true << QStringList{"a", "--level", "7"} << 2 << QStringList{} << QString();
    QTest::newRow("in order: help after a fault") << true << QStringList{"--bogus", "--help"} << 0 << QStringList{} << QString();
    QTest::newRow("in order: a good value") << true << QStringList{"--level", "2", "a"} << -1 << QStringList{"a"} << QString();
    QTest::newRow("in order: too many") << true << QStringList{"a", "b", "c"} << 2 << QStringList{} << QString();
}

void TestCommandFrame::parse()
{
    QFETCH(bool, inOrder);
    QFETCH(QStringList, args);
    QFETCH(int, exit);
    QFETCH(QStringList, operands);
    QFETCH(QString, output);
    const CommandSpec declared = demoSpec(inOrder);
    CommandLine line(declared);
    // An empty result means the command runs; any value is the exit code.
    const std::optional<int> done = line.parse(args);
    QCOMPARE(done.value_or(-1), exit);
    if (done)
        return;
    // Operands and values are only meaningful when the command runs.
    QCOMPARE(line.operands(), operands);
    QCOMPARE(line.value(QStringLiteral("--output")), output);
    // -o and --output name one option, so both lookups agree on whether a value was given.
    QCOMPARE(line.value(QStringLiteral("-o")).isNull(), output.isNull());
}

void TestCommandFrame::usageLines_data()
{
    QTest::addColumn<QString>("synopsis");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("lines");
    // Descriptions start at column 24. "  demo [--json] 1234567" is 23 characters, so one blank
    // still fits before "one". With 12345678 the synopsis is 24 characters, so the description
    // moves to the next line, indented by this column.
    const QString column(24, u' ');
    QTest::newRow("beside") << "A..."
                            << "one\ntwo" << QStringLiteral("  demo A...             one\n") + column + "two\n";
    QTest::newRow("just room for a blank") << "[--json] 1234567"
                                           << "one"
                                           << "  demo [--json] 1234567 one\n";
    QTest::newRow("under") << "[--json] 12345678"
                           << "one" << QStringLiteral("  demo [--json] 12345678\n") + column + "one\n";
    // A synopsis continuation line is indented by 7, the width of "  demo ", and the description
    // sits beside the last synopsis line: "       [B]" is 10 characters, padded to 24.
    QTest::newRow("continued") << "A [--long-option VALUE]\n[B]"
                               << "one"
                               << QStringLiteral("  demo A [--long-option VALUE]\n       [B]              one\n");
}

void TestCommandFrame::usageLines()
{
    QFETCH(QString, synopsis);
    QFETCH(QString, description);
    QFETCH(QString, lines);
    CommandSpec declared;
    declared.name = QStringLiteral("demo");
    declared.forms = {{.synopsis = synopsis, .description = description}};
    QCOMPARE(ru::cli::usageLines(declared), lines);
}

void TestCommandFrame::synopsis()
{
    // Each form gets its own .B line with the program and command name, and .br separates the
    // forms. Option names are bold with escaped dashes, and placeholders are italic.
    QCOMPARE(synopsisRoff(demoSpec(false)),
             QStringLiteral(".B ru40517-cli demo\n"
                            "[\\fB\\-\\-json\\fR] [\\fB\\-o\\fR \\fIFILE\\fR] \\fIA\\fR [\\fIB\\fR]\n"
                            ".br\n"
                            ".B ru40517-cli demo\n"
                            "\\fB\\-\\-all\\fR\n"));
    CommandSpec declared;
    declared.name = QStringLiteral("set");
    // The literal choices a4 and letter come out bold. Parentheses, brackets, |, : and = stay
    // plain.
    declared.forms = {{.synopsis = QStringLiteral("(--tcp [ADDR:]PORT | --paper a4|letter) BYTE=VALUE...")}};
    QCOMPARE(synopsisRoff(declared),
             QStringLiteral(".B ru40517-cli set\n"
                            "(\\fB\\-\\-tcp\\fR [\\fIADDR\\fR:]\\fIPORT\\fR | \\fB\\-\\-paper\\fR \\fBa4\\fR|\\fBletter\\fR) "
                            "\\fIBYTE\\fR=\\fIVALUE\\fR...\n"));
}

// Runs the slots with a non-GUI application object.
QTEST_GUILESS_MAIN(TestCommandFrame)
#include "tst_commandframe.moc"
