#pragma once
// The communication parameters of a configuration and their file ParGen.xml:
// 23 values, each kept in the encoding the file uses (list position, text as
// typed, flag), the reader, the writer and the checks run before a save.
#include "core/io/savefile.h"
#include "core/pargen/parameters.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QAnyStringView>
#include <optional>

namespace ru {

inline constexpr char16_t kParGenRoot[] = u"Par_Gen";

struct ParGen {
    // List positions: -1 is no chosen item. Texts: as typed, possibly not a
    // number. Each value's default, the value of a configuration without
    // file, is in the table of parameters.h.
    int Device_Type;
    int Ser_Baud;
    int Ser_Par;
    QString Ser_ID;
    int Ser_Type;
    int Ser_Prot;
    QString DN_ID;
    int DN_Baud;
    QString DN_NB_IN;
    QString DN_NB_OUT;
    QString Eth_IP1;
    QString Eth_IP2;
    QString Eth_IP3;
    QString Eth_IP4;
    QString Eth_SUB1;
    QString Eth_SUB2;
    QString Eth_SUB3;
    QString Eth_SUB4;
    QString Eth_GAT1;
    QString Eth_GAT2;
    QString Eth_GAT3;
    QString Eth_GAT4;
    bool Eth_EN_GAT;

    ParGen(); // the defaults
    static ParGen defaults() { return {}; }
    bool operator==(const ParGen &) const = default;
};

// Element names in file order.
QStringList parGenElementNames();

// ParGen.xml as read, the one model of the file that the window, the
// checks, the image compiler and the command line all take: the child
// elements of the document's first node, with their texts, in document
// order (none when that node is not an element).
struct ParGenFile {
    QString path;
    bool exists = false;
    QList<std::pair<QString, QString>> elements;

    // Text of the first element of that name.
    std::optional<QString> text(QAnyStringView name) const;
};

// The one reader of ParGen.xml. A missing file is no fault: it gives
// exists == false and no elements. A file that cannot be read or is not
// well-formed gives the Fault naming it, the reason, line and column.
Result<ParGenFile> readParGenFile(const QString &path);
// The same from a file's bytes; `path` names it in faults.
Result<ParGenFile> parseParGenFile(const QByteArray &bytes, const QString &path);

struct ParGenLoad {
    bool exists = false; // false: no file, values are the defaults
    ParGen values;       // defaults where the file has no element
};

// The root is the document's first node, elements are found by name, each
// value on its own: a missing element, or a list position that is not an
// integer, takes its default; a text is taken unchanged; a flag is set only
// by exactly "1".
Result<ParGenLoad> readParGen(const QString &path);
Result<ParGenLoad> parseParGen(const QByteArray &xml, const QString &pathForMessages);
// The values from a file already read.
Result<ParGenLoad> parGenLoad(const Result<ParGenFile> &file);

// The element whose text an XML file cannot carry back unchanged, or empty.
// Only the gateway texts can get here unchecked (they are not validated
// while the gateway is off).
QString parGenWriteFault(const ParGen &values);

// Root, its 23 elements in file order, then the version comment; no
// declaration, no indentation. Only meaningful when parGenWriteFault() is
// empty.
QByteArray parGenXml(const ParGen &values);

// Replaces the file whole; refuses, leaving the file untouched, what
// parGenWriteFault() names (FaultKind::WriteNotXmlText).
Status writeParGen(const QString &path, const ParGen &values);

// The checks before a save, in file order (the table of parameters.h): 0
// when every check passes, otherwise the string-table number of the first
// failing one.
int firstParGenFault(const ParGen &values);
// Every failing check's message number, in check order.
QList<int> allParGenFaults(const ParGen &values);

} // namespace ru
