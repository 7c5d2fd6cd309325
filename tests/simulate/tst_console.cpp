// The virtual converter's console without a process: lines in, the reply
// and what the converter holds afterwards out.
#include "core/modbus/console.h"

#include <QtTest>

using namespace ru;
using namespace ru::modbus;

namespace {

// Four input bytes, numbered from 1 in the console. Each read row gives an address, a High byte, a
// Low byte and a mnemonic. A High of 0 means none, and row 12 names byte 4 twice. buildIndex runs
// once both lists are filled.
SlaveMap consoleMap()
{
    SlaveMap m;
    m.inputBytes = 4;
    m.outputBytes = 2;
    m.readList = {{10, 1, 2, QStringLiteral("Motor speed")},
                  {11, 0, 3, QStringLiteral("Low only")},
                  {12, 4, 4, QStringLiteral("One byte")}};
    m.writeList = {{20, 1, 2, QStringLiteral("Set point")}};
    m.buildIndex();
    return m;
}

// The faults switched on, as "kind:remaining" with the delay's and the
// exception's settings where they are on.
QString planText(const FaultPlan &plan)
{
    // A remaining count of 0 means the fault is off, and -1 means on until turned off. For
    // example, "fault delay 50 80 3" prints as "delay:3 50..80".
    QStringList parts;
    for (int k = 0; k < FaultPlan::KindCount; ++k) {
        if (!plan.remaining[k])
            continue;
        QString part = QStringLiteral("%1:%2").arg(QLatin1String(faultName(FaultPlan::Kind(k)))).arg(plan.remaining[k]);
        if (k == FaultPlan::Delay)
            part += QStringLiteral(" %1..%2").arg(plan.delayMs).arg(plan.delayMaxMs);
        if (k == FaultPlan::ExceptionAnswer)
            part += QStringLiteral(" code %1").arg(plan.exceptionCode);
        parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

class TestConsole : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commands_data();
    void commands();
    void serialLine();
    void feedSplitsLines();
};

void TestConsole::commands_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("kind"); // of the last line's reply
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("inputs"); // hex, afterwards
    QTest::addColumn<QString>("plan");      // afterwards

    // Eight hex digits, one pair per input byte, all zero.
    const QByteArray zero("00000000");
    QTest::newRow("empty line") << QStringList{"   "} << int(ConsoleReply::None) << "" << 0 << zero << "";
    QTest::newRow("set a byte") << QStringList{"set 2 255"} << int(ConsoleReply::Done) << "" << 0 << QByteArray("00ff0000") << "";
    // Several bytes can be set in one line, and a value may be written in hex.
    QTest::newRow("set several") << QStringList{"set 1=1,3=0x10"} << int(ConsoleReply::Done) << "" << 0 << QByteArray("01001000") << "";
    QTest::newRow("set a value past a byte") << QStringList{"set 1 256"} << int(ConsoleReply::SetUsage) << "" << 0 << zero << "";
    QTest::newRow("set without value") << QStringList{"set"} << int(ConsoleReply::SetUsage) << "" << 0 << zero << "";
    QTest::newRow("set a byte that is not there") << QStringList{"set 5 1"} << int(ConsoleReply::NoInputByte) << "" << 5 << zero << "";
    // Byte 1 is set to 7 before the missing byte 9 stops the line, so byte 2 stays 0, and the
    // reply's number names 9.
    QTest::newRow("set stops at the first missing byte")
        << QStringList{"set 1=7,9=1,2=7"} << int(ConsoleReply::NoInputByte) << "" << 9 << QByteArray("07000000") << "";
    QTest::newRow("reg by address") << QStringList{"reg 10 0x1234"} << int(ConsoleReply::Done) << "" << 0 << QByteArray("12340000") << "";
    // Runs of blanks inside the mnemonic still match "Motor speed". 258 is 0x0102, so byte 1
    // (High) gets 01 and byte 2 (Low) gets 02.
    QTest::newRow("reg by mnemonic, blanks squeezed")
        << QStringList{"reg  Motor   speed 258"} << int(ConsoleReply::Done) << "" << 0 << QByteArray("01020000") << "";
    // -1 is taken as the 16-bit value 0xffff.
    QTest::newRow("reg takes a negative value") << QStringList{"reg 10 -1"} << int(ConsoleReply::Done) << "" << 0 << QByteArray("ffff0000") << "";
    // 65536 is one past the 16-bit range, and the reply echoes the text that was refused.
    QTest::newRow("reg value out of range")
        << QStringList{"reg 10 65536"} << int(ConsoleReply::NotRegisterValue) << "65536" << 0 << zero << "";
    QTest::newRow("reg of no read row") << QStringList{"reg 20 1"} << int(ConsoleReply::NoReadRow) << "20" << 0 << zero << "";
    QTest::newRow("reg without value") << QStringList{"reg 10"} << int(ConsoleReply::RegUsage) << "" << 0 << zero << "";
    // With no High byte, only the Low byte 0x34 lands in byte 3. The reply names row 11.
    QTest::newRow("reg of a row without High")
        << QStringList{"reg 11 0x1234"} << int(ConsoleReply::RegisterReads) << "" << 11 << QByteArray("00003400") << "";
    // Both halves go to byte 4, and it ends up holding the low half, 0x34.
    QTest::newRow("reg of a row naming one byte twice")
        << QStringList{"reg One byte 0x1234"} << int(ConsoleReply::RegisterReads) << "" << 12 << QByteArray("00000034") << "";
    // A single number sets the minimum to 50 and leaves the maximum at 0, with the count at -1, so
    // the delay lasts until turned off.
    QTest::newRow("fixed delay until off") << QStringList{"fault delay 50"} << int(ConsoleReply::Done) << "" << 0 << zero << "delay:-1 50..0";
    QTest::newRow("random delay for three")
        << QStringList{"fault delay 50 80 3"} << int(ConsoleReply::Done) << "" << 0 << zero << "delay:3 50..80";
    QTest::newRow("delay's maximum below its minimum")
        << QStringList{"fault delay 80 50"} << int(ConsoleReply::DelayUsage) << "" << 0 << zero << "";
    QTest::newRow("exception code for two")
        << QStringList{"fault exception 4 2"} << int(ConsoleReply::Done) << "" << 0 << zero << "exception:2 code 4";
    QTest::newRow("exception without code") << QStringList{"fault exception"} << int(ConsoleReply::ExceptionUsage) << "" << 0 << zero << "";
    // A count of 0 is stored as 1.
    QTest::newRow("a count of 0 counts one")
        << QStringList{"fault no-answer 0"} << int(ConsoleReply::Done) << "" << 0 << zero << "no-answer:1";
    QTest::newRow("a kind that takes a count only")
        << QStringList{"fault truncated 1 2"} << int(ConsoleReply::CountOnly) << "truncated" << 0 << zero << "";
    QTest::newRow("not a number") << QStringList{"fault delay x"} << int(ConsoleReply::NotANumber) << "x" << 0 << zero << "";
    // Only the last line's reply is checked, but the plan builds up over all the lines.
    QTest::newRow("one fault off, the other kept")
        << QStringList{"fault delay 5", "fault wrong-address", "fault off delay"} << int(ConsoleReply::Done) << "" << 0 << zero
        << "wrong-address:-1";
    QTest::newRow("every fault off")
        << QStringList{"fault delay 5", "fault wrong-function 2", "fault off"} << int(ConsoleReply::Done) << "" << 0 << zero << "";
    QTest::newRow("off of no fault keeps the others")
        << QStringList{"fault delay 5", "fault off boom"} << int(ConsoleReply::UnknownFaultOff) << "boom" << 0 << zero << "delay:-1 5..0";
    QTest::newRow("no such fault") << QStringList{"fault boom"} << int(ConsoleReply::UnknownFault) << "boom" << 0 << zero << "";
    QTest::newRow("fault alone") << QStringList{"fault"} << int(ConsoleReply::FaultUsage) << "" << 0 << zero << "";
    QTest::newRow("no checksum on TCP") << QStringList{"fault bad-checksum"} << int(ConsoleReply::ChecksumNotTcp) << "" << 0 << zero << "";
    // Closing connections now leaves nothing in the plan.
    QTest::newRow("disconnect now") << QStringList{"fault disconnect now"} << int(ConsoleReply::ConnectionsClosed) << "" << 0 << zero << "";
    QTest::newRow("disconnect after three")
        << QStringList{"fault disconnect 3"} << int(ConsoleReply::Done) << "" << 0 << zero << "disconnect:3";
    QTest::newRow("disconnect after none") << QStringList{"fault disconnect 0"} << int(ConsoleReply::DisconnectUsage) << "" << 0 << zero << "";
    QTest::newRow("bytes") << QStringList{"bytes"} << int(ConsoleReply::ShowBytes) << "" << 0 << zero << "";
    QTest::newRow("counters") << QStringList{"counters"} << int(ConsoleReply::ShowCounters) << "" << 0 << zero << "";
    QTest::newRow("quit") << QStringList{"quit"} << int(ConsoleReply::Quit) << "" << 0 << zero << "";
    // With the console built with false, "report" is not a command at all. In serialLine, built
    // with true, it shows a report.
    QTest::newRow("report without a coverage") << QStringList{"report"} << int(ConsoleReply::UnknownCommand) << "report" << 0 << zero << "";
    // The reply's text is the word as typed, without its leading blank.
    QTest::newRow("commands are lower case") << QStringList{" SET 1 2"} << int(ConsoleReply::UnknownCommand) << "SET" << 0 << zero << "";
}

void TestConsole::commands()
{
    QFETCH(QStringList, lines);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(QByteArray, inputs);
    QFETCH(QString, plan);

    // A fresh converter for each row, so no inputs or faults carry over between rows.
    VirtualConverter vc(consoleMap());
    ConverterConsole console(vc, false);
    ConsoleReply r;
    for (const QString &line : lines)
        r = console.command(line);
    QCOMPARE(int(r.kind), kind);
    QCOMPARE(r.text, text);
    QCOMPARE(r.number, number);
    QCOMPARE(vc.state().inputs.toHex(), inputs);
    QCOMPARE(planText(vc.faults()), plan);
    // refused() must be true exactly for kinds from SetUsage on, so every refusing reply kind has
    // to follow SetUsage in the enum.
    QCOMPARE(r.refused(), kind >= int(ConsoleReply::SetUsage));
}

// What only a serial line refuses or takes, and why a register reads
// another value than asked.
void TestConsole::serialLine()
{
    VirtualConverter vc(consoleMap());
    ServeSettings pty;
    pty.transport = Transport::Pty;
    QVERIFY(vc.start(pty));
    // true makes this a serial-line console: disconnect is refused, while bad-checksum and report
    // are accepted.
    ConverterConsole console(vc, true);
    QCOMPARE(console.command(QStringLiteral("fault disconnect now")).kind, ConsoleReply::DisconnectNotSerial);
    QCOMPARE(console.command(QStringLiteral("fault bad-checksum 2")).kind, ConsoleReply::Done);
    QCOMPARE(planText(vc.faults()), QStringLiteral("bad-checksum:2"));
    QCOMPARE(console.command(QStringLiteral("report")).kind, ConsoleReply::ShowReport);

    // Row 11 has no High byte, so of 0x1234 only 0x34 can be read back. The reply gives both
    // values.
    const ConsoleReply high = console.command(QStringLiteral("reg 11 0x1234"));
    QCOMPARE(high.limit, ConsoleReply::HighZero);
    QCOMPARE(high.value, 0x34);
    QCOMPARE(high.wanted, 0x1234);
    // Both halves land in byte 4, so the register reads 0x3434.
    const ConsoleReply twice = console.command(QStringLiteral("reg 12 0x1234"));
    QCOMPARE(twice.limit, ConsoleReply::OneByteTwice);
    QCOMPARE(twice.byte, 4);
    QCOMPARE(twice.value, 0x3434);
    vc.stop();
}

// Input arrives in pieces: a reply per whole line, a line cut across two
// reads joined, and a line past the bound thrown away without a reply for
// its pieces.
void TestConsole::feedSplitsLines()
{
    VirtualConverter vc(consoleMap());
    ConverterConsole console(vc, false);
    // A partial line gives no reply yet; it is kept for the next feed.
    QCOMPARE(console.feed("set 1 ").size(), 0);
    // "9\n" completes "set 1 9", "set 2 8" is a whole line, and "byt" is kept, so there are two
    // replies.
    QList<ConsoleReply> r = console.feed("9\nset 2 8\nbyt");
    QCOMPARE(r.size(), 2);
    QCOMPARE(r[0].kind, ConsoleReply::Done);
    QCOMPARE(vc.state().inputs.toHex(), QByteArray("09080000"));
    r = console.feed("es\n");
    QCOMPARE(r.size(), 1);
    QCOMPARE(r[0].kind, ConsoleReply::ShowBytes);

    // kLongestLine + 1 bytes with no newline give a single LineTooLong reply, and the piece is
    // thrown away.
    r = console.feed(QByteArray(ConverterConsole::kLongestLine + 1, 'x'));
    QCOMPARE(r.size(), 1);
    QCOMPARE(r[0].kind, ConsoleReply::LineTooLong);
    // What follows the thrown-away part is a line of its own.
    r = console.feed("xx\nset 3 1\n");
    QCOMPARE(r.size(), 2);
    QCOMPARE(r[0].kind, ConsoleReply::UnknownCommand);
    QCOMPARE(r[1].kind, ConsoleReply::Done);
    QCOMPARE(vc.state().inputs.toHex(), QByteArray("09080100"));
}

QTEST_GUILESS_MAIN(TestConsole)
#include "tst_console.moc"
