#pragma once
// The access map and its file sdo.xml: two lists of rows, each row tying a
// Modbus register to the DeviceNet bytes of its high and low byte. Every
// field is kept as the text the user typed; only the check and the image
// compiler read numbers from it.
#include "core/io/savefile.h"
#include "core/xml/xmlread.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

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

// The longest text one cell takes, in characters: far beyond any register
// number or mnemonic, and short enough that the editor, the CSV and the
// file stay quick.
inline constexpr int kMaxCellChars = 1000;
// The largest sdo.xml written, half of what every reader of it accepts,
// so a map the program writes is one it can read back and export.
inline constexpr qint64 kMaxSdoBytes = 8 * 1024 * 1024;

// sdo.xml as read, the one model of the file that the editor, the check,
// the image compiler and the command line all take: the child elements of
// DeviceNet_IN and DeviceNet_OUT (the first of each name below the
// document's first node), each a row whatever its name, with the
// attributes it has.
struct AccessFile {
    enum Attr { Address, Add_DeviceNet_Hi, Add_DeviceNet_Lo, Mnemonic, AttrCount };
    static constexpr int kNumbers = 3; // the attributes the image holds, first
    static const std::array<const char *, AttrCount> &attrNames();

    struct Row {
        // Each value as stored, UTF-8 inside the parsed document; null when
        // the row has no such attribute. Texts are made only when asked for:
        // the compile needs the numbers alone.
        std::array<const char *, AttrCount> raw{};
        // The value as an integer text, read once for both images.
        std::array<std::optional<qint32>, kNumbers> number;

        bool present(int k) const { return raw[size_t(k)] != nullptr; }
        QString text(int k) const;
    };
    struct List {
        bool present = false;
        std::vector<Row> rows;
    };

    QString path;
    bool exists = false;
    bool hasRoot = false; // the first node is an element
    List lists[2];        // DeviceNet_IN, DeviceNet_OUT
    std::shared_ptr<const XmlDocument> document; // holds what the rows point into
};

// The one reader of sdo.xml. A missing file gives exists == false and an
// empty text; a file that cannot be read or is not well-formed gives the
// text naming it, the fault, line and column, and no lists.
QString readAccessFile(const QString &path, AccessFile &out);
// The same from a file's bytes; `path` names it in errors.
QString parseAccessFile(const QByteArray &bytes, const QString &path, AccessFile &out);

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
// Why a file already read cannot be taken as a map: `error`, what its reader
// returned, or what makes it incomplete (as readSdo() refuses it). Empty when
// the file is whole or missing.
QString accessFileFault(const AccessFile &file, const QString &error);
// The map from a file already read; `error` is what its reader returned.
SdoLoad sdoLoad(const AccessFile &file, const QString &error);

// The list as the editor stores it: the lines before the first one whose
// Address is blank.
QList<AccessRow> listUpToBlankAddress(const QList<AccessRow> &lines);

// Where a map cannot be written without loss: a list longer than the editor
// holds, a text with a character XML 1.0 cannot carry, a cell longer than
// kMaxCellChars, or a file larger than kMaxSdoBytes. Empty when it can.
QString sdoWriteFault(const AccessMap &map);

// The document, rows as given. Only meaningful when sdoWriteFault() is empty.
QByteArray sdoXml(const AccessMap &map);

// Refuses (ok == false, the file untouched) what sdoWriteFault() names, so a
// file that cannot be read back is never written.
SaveResult writeSdo(const QString &path, const AccessMap &map);

} // namespace ru
