#pragma once
// The JSON of the core's types, as ru40517-cli --json prints them: one
// place for the names and shapes that build servers read.
#include <QJsonObject>

namespace ru {
class StringTable;
struct BankDescription;
struct CheckFault;
struct ConfigDiff;
struct Difference;
} // namespace ru

namespace ru::cli {

// Prints the document, indented, on standard output.
void printJson(const QJsonObject &doc);

QJsonObject checkFaultJson(const CheckFault &fault, const StringTable &lang);
QJsonObject differenceJson(const Difference &difference, const StringTable &lang);
// A comparison's findings, added to its entry (which names the sides).
void addConfigDiffJson(QJsonObject &entry, const ConfigDiff &diff, const QString &summary, const StringTable &lang);
// A decoded bank file of `size` bytes, added to its entry.
void addBankDescriptionJson(QJsonObject &entry, const BankDescription &description, qsizetype size);

} // namespace ru::cli
