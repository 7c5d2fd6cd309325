#pragma once
// What the commissioning sheet of a configuration shows, gathered from its
// folder: the parameters as the parameters window shows them, the map, the
// bank files as the compile makes them now (not as they lie in bin, which
// may be stale) and the faults the OK buttons would refuse.
#include "core/access/sdo.h"
#include "core/configuration/check.h"
#include "core/pargen/pargen.h"
#include "core/modbus/pollplan.h"

#include "core/io/result.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace ru {

struct SheetData {
    struct Parameter {
        QString group; // group caption, trimmed
        QString label; // row caption
        QString value; // as the window shows it
    };
    struct Bank {
        QString name;
        qsizetype length = 0;
        QString deviceChecksum; // bank2.bin's stored sum; empty for bank.bin
        QString sha256;         // hex, as sha256sum prints it
    };

    QString product;
    QString name; // the configuration's name: its folder's name
    QString folder;
    QDateTime date;
    QString version;
    QList<Parameter> parameters;
    AccessMap map; // every row of sdo.xml, as the compile reads them
    int byteIn = 455, byteOut = 455;
    QList<Bank> banks;
    QStringList faults;
    bool modbus = true; // false: a serial protocol that is not Modbus, no poll plan
    modbus::PollPlan plan;
};

// The paper a sheet written to a file is laid out on.
enum class SheetPaper { A4,
                        Letter };

// The paper of the user's locale: the locale that LC_PAPER names (LC_ALL
// first, LANG last, as the C library takes them), read by QLocale; Letter
// where that country uses it, else A4.
SheetPaper localePaper();

// `text` as typed and, when it is a number written otherwise, its decimal
// value beside it: "$E77E (59262)". Other texts stay as they are.
QString withDecimal(const QString &text);

// The sheet before it is worded: words/sheetwords fills in the parameters'
// captions and values and the faults' texts from these.
struct SheetSource {
    SheetData data; // all but parameters and faults
    ParGen values;
    QList<CheckFault> checks;
};

// `folder` must be a configuration folder. Fails on a file that cannot be
// read and on a configuration that does not compile.
Result<SheetSource> gatherSheetData(const QString &folder, const QDateTime &date);

} // namespace ru
