#pragma once
// What the image compiler reads from the two configuration files, taken
// out of the XML once per compile.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <vector>

namespace ru {

// ParGen.xml: the child elements of the document's first node, with their
// text, in document order (none when that node is not an element).
struct ParGenFile {
    QString path;
    bool exists = false;
    QList<std::pair<QString, QString>> elements;

    // Text of the first element of that name.
    std::optional<QString> text(QStringView name) const;
};

// sdo.xml: the child elements of DeviceNet_IN and DeviceNet_OUT below the
// document's first node, each a row whatever its name.
struct AccessFile {
    enum Attr { Address, Add_DeviceNet_Hi, Add_DeviceNet_Lo, AttrCount };
    static const std::array<QByteArray, AttrCount> &attrNames();

    struct Row {
        std::array<QByteArrayView, AttrCount> value; // UTF-8
        std::array<bool, AttrCount> present{};
        // The value as an integer text, read once for both images.
        std::array<std::optional<qint32>, AttrCount> number;
    };
    // Fills present, value and number of `row` from one attribute.
    static void takeAttribute(Row &row, QByteArrayView name, QByteArrayView value);

    struct List {
        bool present = false;
        std::vector<Row> rows;
    };

    QString path;
    bool exists = false;
    List lists[2]; // DeviceNet_IN, DeviceNet_OUT

    AccessFile() = default;
    AccessFile(AccessFile &&) = default;
    AccessFile &operator=(AccessFile &&) = default;
    AccessFile(const AccessFile &) = delete; // rows point into the storage
    AccessFile &operator=(const AccessFile &) = delete;

    // What the row texts point into.
    QByteArray document;
    std::vector<QByteArray> storage;
};

// A missing file gives exists == false and an empty text; a file that
// cannot be read or is not well-formed XML gives the text naming it and the
// fault.
QString readParGenFile(const QString &path, ParGenFile &out);
QString readAccessFile(const QString &path, AccessFile &out);
// The same from a file's bytes; `path` names it in errors.
QString parseParGenFile(const QByteArray &bytes, const QString &path, ParGenFile &out);
QString parseAccessFile(const QByteArray &bytes, const QString &path, AccessFile &out);

} // namespace ru
