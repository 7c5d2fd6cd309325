#pragma once
// The virtual converter's console: the commands a user types while it
// serves (set, reg, fault, bytes, counters, report, quit), read from lines
// of input and applied to the converter. It answers in kinds and numbers,
// never in words, so the command line and a window each word the answers
// their own way.
#include "core/modbus/virtualconverter.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace ru::modbus {

// BYTE=VALUE[,BYTE=VALUE...] with VALUE 0 to 255; false when it is not.
bool parseAssignments(const QString &text, QList<QPair<int, int>> &out);

struct ConsoleReply {
    enum Kind {
        None,              // an empty line
        Done,              // ok
        ShowBytes,         // the caller shows the input and output bytes
        ShowCounters,      // ... the counters
        ShowReport,        // ... the coverage report
        Quit,              // ... ends serving
        RegisterReads,     // ok, but register `number` reads `value`, not `wanted`: `limit` says why
        ConnectionsClosed, // ok, `number` connections closed
        // Refused; nothing changed.
        SetUsage,            // set takes BYTE VALUE
        NoInputByte,         // no input byte `number`; there are `value`
        RegUsage,            // reg takes ADDRESS or MNEMONIC and VALUE
        NotRegisterValue,    // `text` is not a register value
        NoReadRow,           // no row of the read list has `text`
        FaultUsage,          // fault takes a kind
        UnknownFaultOff,     // fault off `text`: no such fault
        UnknownFault,        // fault `text`: no such fault
        DisconnectNotSerial, // fault disconnect on a serial line
        DisconnectUsage,     // fault disconnect takes now or COUNT
        ChecksumNotTcp,      // fault bad-checksum over TCP
        NotANumber,          // `text` is not a number
        DelayUsage,          // fault delay takes MS [MAXMS] [COUNT]
        ExceptionUsage,      // fault exception takes CODE [COUNT]
        CountOnly,           // fault `text` takes only [COUNT]
        TooManyNumbers,      // too many numbers for fault `text`
        UnknownCommand,      // `text` is no command
        LineTooLong,         // a line past kLongestLine, thrown away
    };
    // Why a register cannot read what was asked.
    enum Limit { HighAndLowZero,
                 HighZero,
                 LowZero,
                 OneByteTwice, // High and Low are both input byte `byte`
                 SharedBytes };

    Kind kind = None;
    QString text;
    int number = 0;
    int value = 0;
    int wanted = 0;
    Limit limit = SharedBytes;
    int byte = 0; // OneByteTwice: the byte

    bool refused() const { return kind >= SetUsage; }
};

class ConverterConsole {
public:
    // The longest line taken; a longer one is thrown away whole.
    static constexpr qsizetype kLongestLine = 4096;

    // `reports`: whether "report" is a command (a coverage is recorded).
    ConverterConsole(VirtualConverter &converter, bool reports);

    // One line, without its line end.
    ConsoleReply command(const QString &line);
    // Bytes as they arrive; a reply for each whole line among them.
    QList<ConsoleReply> feed(const QByteArray &bytes);

private:
    ConsoleReply reg(const QStringList &words);
    ConsoleReply fault(const QStringList &words);

    VirtualConverter &m_converter;
    bool m_reports;
    QByteArray m_pending;
};

} // namespace ru::modbus
