#pragma once
// Reads bank.bin and bank2.bin back into text a person can check: every
// named value with its meaning, the table rows in use, the checksum.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ru {

struct BankDescription {
    enum class Kind { Neither, Bank1, Bank2 };
    Kind kind = Kind::Neither;
    QString text;       // the decoded file, one value a line; for Neither the reason
    QStringList faults; // what a compiled file could not hold (a wrong checksum, ...)
};

// A file is taken as bank2.bin when it has exactly its 8,192 bytes, as
// bank.bin when its two section offsets and row counts account for its
// length exactly; no bank.bin can be 8,192 bytes long.
BankDescription describeBank(const QByteArray &data);

} // namespace ru
