#pragma once
// Reads bank.bin and bank2.bin back into what a person can check: every
// named value with its meaning, the table rows in use, the checksum. The
// description names texts of the string table and words nothing itself: the
// command line words it in the chosen language, --json in the built-in
// English.
#include "core/io/result.h"
#include "core/lang/phrase.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace ru {

struct BankField {
    QString name; // "Ser_Baud", "DeviceNet_IN/3/Address", "Checksum": fixed, also the key of compare
    QString value;
    Phrase meaning;    // what the value stands for, when it needs saying
    int label = 0;     // the text shown for a name that is a word, 0: the name as it is
    int valueText = 0; // the text shown for a value that is a word, 0: the value as it is
};

// One line of the decoded file: a heading, a named value or a table row
// (its three fields from `field` on, `row` its number).
struct BankLine {
    enum class Kind { Heading,
                      Field,
                      Row };
    Kind kind = Kind::Heading;
    Phrase heading;
    qsizetype field = 0;
    int row = 0;
};

struct BankDescription {
    enum class Kind { Neither,
                      Bank1,
                      Bank2 };
    Kind kind = Kind::Neither;
    QList<BankLine> lines;   // the decoded file, in its order
    QList<Fault> faults;     // what a compiled file could not hold (a wrong checksum, ...)
    QList<BankField> fields; // every value of the lines, in their order
    // Neither: why it is no bank file (FaultKind::NotBankFile, the reason
    // why it is no bank.bin as its cause).
    Fault notBank;
};

// A file is taken as bank2.bin when it has exactly its 8,192 bytes, as
// bank.bin when its two section offsets and row counts account for its
// length exactly; no bank.bin can be 8,192 bytes long.
BankDescription describeBank(const QByteArray &data);

} // namespace ru
