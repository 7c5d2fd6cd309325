#pragma once
// Reads bank.bin and bank2.bin back into text a person can check: every
// named value with its meaning, the table rows in use, the checksum.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace ru {

class StringTable;

struct BankField {
    QString name; // "Ser_Baud", "DeviceNet_IN/3/Address", "Checksum"
    QString value;
    QString meaning; // what the value stands for, when it needs saying
};

struct BankDescription {
    enum class Kind { Neither,
                      Bank1,
                      Bank2 };
    Kind kind = Kind::Neither;
    QString text;            // the decoded file, one value a line; for Neither the reason
    QStringList faults;      // what a compiled file could not hold (a wrong checksum, ...)
    QList<BankField> fields; // every value of the text, in its order
    // Neither: why it is no bank.bin, the number of the text that says it
    // and its values (%1, %2).
    int notBankReason = 0;
    QList<qint64> notBankValues;
};

// A file is taken as bank2.bin when it has exactly its 8,192 bytes, as
// bank.bin when its two section offsets and row counts account for its
// length exactly; no bank.bin can be 8,192 bytes long.
BankDescription describeBank(const QByteArray &data);

// Why a file of kind Neither is no bank.bin, in the words of `lang`.
QString notBankReason(const BankDescription &d, const StringTable &lang);

} // namespace ru
