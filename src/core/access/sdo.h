#pragma once
// The access map and its file sdo.xml: two lists of rows, each row tying a
// Modbus register to the DeviceNet bytes of its high and low byte. Every
// field is kept as the text the user typed; only the check and the image
// compiler read numbers from it.
#include "core/io/savefile.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace ru {

struct AccessRow {
    QString Address;
    QString Add_DeviceNet_Hi;
    QString Add_DeviceNet_Lo;
    QString Mnemonic;

    bool operator==(const AccessRow &) const = default;
};

struct AccessMap {
    QList<AccessRow> in;  // read list, DeviceNet_IN
    QList<AccessRow> out; // write list, DeviceNet_OUT

    bool operator==(const AccessMap &) const = default;
};

// Lines each list can hold in the editor, and so the most rows a file may
// carry per list.
inline constexpr int kAccessListLines = 455;

struct SdoLoad {
    bool ok = false;
    bool exists = false; // false: no file; ok is false and error empty
    QString error;       // names the file and the fault
    AccessMap map;       // complete when ok; empty otherwise
};

// Reads a whole map. A file that is not well-formed, lacks one of the two
// lists, has a row without one of its four attributes or more rows than a
// list can hold is refused as a whole, so no caller can store part of it.
SdoLoad readSdo(const QString &path);
// The same from the file's bytes; `pathForMessages` names it in errors.
SdoLoad parseSdo(const QByteArray &xml, const QString &pathForMessages);

// The list as the editor stores it: the lines before the first one whose
// Address is blank.
QList<AccessRow> listUpToBlankAddress(const QList<AccessRow> &lines);

// Where a map cannot be written without loss: a list longer than the editor
// holds, or a text with a character XML 1.0 cannot carry. Empty when it can.
QString sdoWriteFault(const AccessMap &map);

// The document, rows as given. Only meaningful when sdoWriteFault() is empty.
QByteArray sdoXml(const AccessMap &map);

// Refuses (ok == false, the file untouched) what sdoWriteFault() names, so a
// file that cannot be read back is never written.
SaveResult writeSdo(const QString &path, const AccessMap &map);

} // namespace ru
