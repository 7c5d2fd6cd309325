#pragma once
// The access map and its file sdo.xml: two lists of rows, each row tying a
// Modbus register to the DeviceNet bytes of its high and low byte. Every
// field is kept as the text the user typed; only the check and the image
// compiler read numbers from it.
#include "core/access/maplist.h"
#include "core/io/savefile.h"
#include "core/xml/xmlread.h"

#include <QByteArray>
#include <QLatin1String>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ru {

// The names sdo.xml is written with. The reader, the writer, the image,
// the checks and every report of the file spell them from here alone.
struct SdoNames {
    static constexpr const char *kRootElement = "Serial_to_DeviceNet";
    // The element of each list, in MapList order.
    static constexpr std::array<const char *, 2> kListElements = {"DeviceNet_IN", "DeviceNet_OUT"};
    // A row's attributes, in AccessFile::Attr order: the three numbers the
    // image holds, then the mnemonic.
    static constexpr std::array<const char *, 4> kAttributes = {"Address", "Add_DeviceNet_Hi", "Add_DeviceNet_Lo",
                                                                "Mnemonic"};
};

// The element of the list in sdo.xml.
inline const char *listElementName(MapList list)
{
    return SdoNames::kListElements[size_t(list)];
}
inline QLatin1String listElementText(MapList list)
{
    return QLatin1String(listElementName(list));
}
// The name of a row's attribute k (AccessFile::Attr).
inline QLatin1String attributeText(int k)
{
    return QLatin1String(SdoNames::kAttributes[size_t(k)]);
}

struct AccessRow {
    QString Address;
    QString Add_DeviceNet_Hi;
    QString Add_DeviceNet_Lo;
    QString Mnemonic;

    // The field of attribute k (AccessFile::Attr).
    const QString &field(int k) const
    {
        switch (k) {
        case 0: return Address;
        case 1: return Add_DeviceNet_Hi;
        case 2: return Add_DeviceNet_Lo;
        default: return Mnemonic;
        }
    }

    bool operator==(const AccessRow &) const = default;
};

// The two lists of the map, indexed by MapList.
struct AccessMap {
    AccessMap() = default;
    AccessMap(QList<AccessRow> read, QList<AccessRow> write)
        : m_lists{std::move(read), std::move(write)}
    {
    }

    QList<AccessRow> &operator[](MapList l) { return m_lists[size_t(l)]; }
    const QList<AccessRow> &operator[](MapList l) const { return m_lists[size_t(l)]; }

    bool operator==(const AccessMap &) const = default;

private:
    std::array<QList<AccessRow>, 2> m_lists;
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
    enum Attr { Address,
                Add_DeviceNet_Hi,
                Add_DeviceNet_Lo,
                Mnemonic,
                AttrCount };
    static constexpr int kNumbers = 3; // the attributes the image holds, first
    static_assert(AttrCount == int(SdoNames::kAttributes.size()));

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
    bool exists = false;                         // read from a file; a default one stands for no file
    bool hasRoot = false;                        // the first node is an element
    std::shared_ptr<const XmlDocument> document; // holds what the rows point into

    List &list(MapList l) { return m_lists[size_t(l)]; }
    const List &list(MapList l) const { return m_lists[size_t(l)]; }

    // What keeps the file from being taken as a map: no root element, a list
    // missing or longer than the editor holds, a row without one of its four
    // attributes. A map is taken whole or not at all, so no caller can
    // store part of it.
    Status whole() const;
    // The whole map, or the fault of whole().
    Result<AccessMap> map() const;

private:
    std::array<List, 2> m_lists;
};

// The one reader of sdo.xml. A missing file is the FileMissing fault (to
// most callers an empty map); a file that cannot be read or is not
// well-formed gives the fault naming it, line and column.
Result<AccessFile> readAccessFile(const QString &path);
// The same from a file's bytes; `path` names it in faults.
Result<AccessFile> parseAccessFile(const QByteArray &bytes, const QString &path);

// The whole map of a file as read: the reader's fault, or that of whole().
Result<AccessMap> wholeMap(const Result<AccessFile> &file);

// The list as the editor stores it: the lines before the first one whose
// Address is blank.
QList<AccessRow> listUpToBlankAddress(const QList<AccessRow> &lines);

// Where a map cannot be written without loss: a list longer than the editor
// holds, a text with a character XML 1.0 cannot carry, a cell longer than
// kMaxCellChars, or a file larger than kMaxSdoBytes. The fault names no
// file: it is the cause of the writer's or the import's own.
Status sdoWritable(const AccessMap &map);

// The document, rows as given. Only meaningful when sdoWritable() is ok.
QByteArray sdoXml(const AccessMap &map);

// Refuses (the file untouched) what sdoWritable() names, so a file that
// cannot be read back is never written.
Status writeSdo(const QString &path, const AccessMap &map);

} // namespace ru
