#pragma once
// The 23 communication parameters of ParGen.xml, described once. The reader,
// the writer, the checks before a save, the command line's check, the
// compare, the sheet and the parameters window all walk this one table, so
// a parameter is added or changed here and nowhere else.
#include "core/lang/phrase.h"

#include <QAnyStringView>
#include <QString>
#include <QStringList>

#include <span>

namespace ru {

struct ParGen;

// The fixed item lists of the list values, position = stored index. They are
// product data, not translated.
QStringList hardwareTypeItems();    // Device_Type
QStringList serialBaudItems();      // Ser_Baud
QStringList parityItems();          // Ser_Par
QStringList serialInterfaceItems(); // Ser_Type
QStringList serialProtocolItems();  // Ser_Prot
QStringList deviceNetBaudItems();   // DN_Baud

// Which value of the two bank images a parameter gives. The compile and the
// bank decoder walk the table by these columns, so neither names an element.
enum class BankValue {
    None,
    HardwareType,
    SerialBaud,
    SerialParity,
    ModbusId,
    SerialInterface,
    SerialProtocol,
    DeviceNetId,
    DeviceNetBaud,
    DeviceNetBytesIn,
    DeviceNetBytesOut,
    IpAddress,  // one byte of it, `byte` says which
    SubnetMask, // ditto
    Gateway,    // ditto
    GatewayEnable,
};

enum class ParameterKind {
    List, // a position in a fixed item list, -1 for none chosen
    Text, // kept as typed, possibly not a number
    Flag, // set only by exactly "1"
};

struct ParGenParameter {
    const char *element; // ParGen.xml element
    ParameterKind kind;
    // The value, the one member that matches the kind.
    int ParGen::*list;
    QString ParGen::*text;
    bool ParGen::*flag;
    const char16_t *defaultText; // as the file stores it; also the value without file
    QStringList (*items)();      // List: the fixed items, else null
    int itemText;                // List: the text of the first item shown, 0: shown as they are

    // Text: the check before a save, which takes low..high. No message, no
    // check; a flag named by onlyWhen limits it to while that flag is set.
    int low;
    int high;
    int faultMessage;
    bool ParGen::*onlyWhen;

    // The parameters window, and everything that names a parameter as it
    // does (compare, sheet): place in its order, group and row captions.
    int windowOrder;
    int groupMessage;
    int labelMessage;
    int byte;            // 1..4 for the byte fields of an address row, else 0
    int hintMessage;     // the control's tool tip, 0 for none
    const char *control; // objectName of the control holding the value
    const char *caption; // objectName of the row's caption label, or null

    // The bank images. bank.bin's parameter section holds a value at
    // bank1At (-1: not there) in bank1Width bytes; a strict one stops the
    // compile when its element is missing or not an integer. bank2.bin
    // takes every value leniently: a missing element or one that is not an
    // integer gives compileFallback().
    BankValue bank;
    int bank1At;
    int bank1Width;
    bool bank1Strict;

    // The value as the file writes it: a list position or flag as a number,
    // a text unchanged.
    QString encoded(const ParGen &values) const;
    // Takes a file's text by the reading rules: a list position that is not
    // an integer leaves the value as it is.
    void decode(ParGen &values, const QString &text) const;
    // The check before a save fails (never for a value without check).
    bool fails(const ParGen &values) const;
    // The default as a number, what the compile takes for a value it cannot read.
    qint32 compileFallback() const;
    // The items as the windows, compare and the sheet show them: the
    // table's texts from itemText on, or the items as they are.
    QList<Phrase> itemPhrases() const;
};

// File order, which is also the order of the checks.
std::span<const ParGenParameter> parGenParameters();
// The parameters window's order: hardware, Modbus slave, DeviceNet slave,
// Ethernet.
std::span<const ParGenParameter> parGenParametersInWindowOrder();
// The values of bank.bin's parameter section, in their order there.
std::span<const ParGenParameter> parGenParametersInBank1Order();
// By element name, or null.
const ParGenParameter *parGenParameter(QAnyStringView element);
// The parameter that holds `value`: code that means one parameter names it
// by its member, and takes its element, items and bounds from the table.
const ParGenParameter &parGenParameterOf(int ParGen::*value);
const ParGenParameter &parGenParameterOf(QString ParGen::*value);
const ParGenParameter &parGenParameterOf(bool ParGen::*value);
// The parameter whose check before a save says `message`, or null.
const ParGenParameter *parGenParameterOfFault(int message);

} // namespace ru
