#pragma once
// The communication parameters of a configuration and their file ParGen.xml:
// 23 values, each kept in the encoding the file uses (list position, text as
// typed, flag), the reader, the writer and the checks run before a save.
#include "core/io/savefile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace ru {

inline constexpr char16_t kParGenFileName[] = u"ParGen.xml";
inline constexpr char16_t kParGenRoot[] = u"Par_Gen";

struct ParGen {
    // List positions: -1 is no chosen item. Texts: as typed, possibly not a
    // number. The initialisers are the values of a configuration without file.
    int Device_Type = 0;
    int Ser_Baud = 7;
    int Ser_Par = 0;
    QString Ser_ID = QStringLiteral("1");
    int Ser_Type = 1;
    int Ser_Prot = 0;
    QString DN_ID = QStringLiteral("1");
    int DN_Baud = 2;
    QString DN_NB_IN = QStringLiteral("455");
    QString DN_NB_OUT = QStringLiteral("455");
    QString Eth_IP1 = QStringLiteral("192");
    QString Eth_IP2 = QStringLiteral("168");
    QString Eth_IP3 = QStringLiteral("0");
    QString Eth_IP4 = QStringLiteral("10");
    QString Eth_SUB1 = QStringLiteral("255");
    QString Eth_SUB2 = QStringLiteral("255");
    QString Eth_SUB3 = QStringLiteral("255");
    QString Eth_SUB4 = QStringLiteral("0");
    QString Eth_GAT1 = QStringLiteral("192");
    QString Eth_GAT2 = QStringLiteral("168");
    QString Eth_GAT3 = QStringLiteral("0");
    QString Eth_GAT4 = QStringLiteral("1");
    bool Eth_EN_GAT = false;

    static ParGen defaults() { return {}; }
    bool operator==(const ParGen &) const = default;
};

// The fixed item lists of the list values, position = stored index. They are
// product data, not translated.
QStringList hardwareTypeItems();    // Device_Type
QStringList serialBaudItems();      // Ser_Baud
QStringList parityItems();          // Ser_Par
QStringList serialInterfaceItems(); // Ser_Type
QStringList serialProtocolItems();  // Ser_Prot
QStringList deviceNetBaudItems();   // DN_Baud

// Element names in file order.
QStringList parGenElementNames();

struct ParGenLoad {
    bool ok = false;     // a file was read; false also when there is none
    bool exists = false; // false: no file, values are the defaults, no error
    QString error;       // a file that cannot be read or is not well-formed:
                         // names the file, parser message, line and column
    ParGen values;       // defaults unless ok
};

// The root is the document's first node, elements are found by name, each
// value on its own: a missing element, or a list position that is not an
// integer, takes its default; a text is taken unchanged; a flag is set only
// by exactly "1".
ParGenLoad readParGen(const QString &path);
ParGenLoad parseParGen(const QByteArray &xml, const QString &pathForMessages);

// The element whose text an XML file cannot carry back unchanged, or empty.
// Only the gateway texts can get here unchecked (they are not validated
// while the gateway is off).
QString parGenWriteFault(const ParGen &values);

// Root, its 23 elements in file order, then the version comment; no
// declaration, no indentation. Only meaningful when parGenWriteFault() is
// empty.
QByteArray parGenXml(const ParGen &values);

// Replaces the file whole; refuses, leaving the file untouched, what
// parGenWriteFault() names.
SaveResult writeParGen(const QString &path, const ParGen &values);

// The checks before a save, in their fixed order: 0 when every check passes,
// otherwise the string-table number of the first failing one.
int firstParGenFault(const ParGen &values);
// Every failing check's message number, in check order.
QList<int> allParGenFaults(const ParGen &values);

} // namespace ru
