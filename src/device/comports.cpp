/*
 * Lists the serial ports the system reports, puts them in natural order and turns a chosen port
 * into the device path handed to an updater. listComPorts passes the QSerialPortInfo names through
 * sortPortNames, which drops duplicates and then sorts with naturalLess.
 */
#include "device/comports.h"

#include <QSerialPortInfo>
#include <algorithm>

namespace ru {

namespace {

// Digit runs compare by value, everything else by character code.
bool naturalLess(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ie = i, je = j;
            while (ie < a.size() && a[ie].isDigit())
                ++ie;
            while (je < b.size() && b[je].isDigit())
                ++je;
            QStringView da = a.sliced(i, ie - i), db = b.sliced(j, je - j);
            // Leading zeros are dropped, keeping one digit, so a longer run is the larger number:
            // "10" beats "2" with no conversion and no overflow.
            while (da.size() > 1 && da.front() == QLatin1Char('0'))
                da = da.sliced(1);
            while (db.size() > 1 && db.front() == QLatin1Char('0'))
                db = db.sliced(1);
            if (da.size() != db.size())
                return da.size() < db.size();
            if (const int c = da.compare(db); c != 0)
                return c < 0;
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j])
                return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // The names match up to here, so the one with fewer characters left sorts first. Equal
    // leftovers fall back to plain comparison, so "ttyS07" and "ttyS7" still get a fixed order.
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    return a < b;
}

} // namespace

QStringList sortPortNames(QStringList names)
{
    names.removeDuplicates();
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return naturalLess(a, b); });
    return names;
}

QString portDevicePath(const QString &port)
{
    return port.startsWith(QLatin1Char('/')) ? port : QStringLiteral("/dev/") + port;
}

bool usablePortPath(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.size() > 4096)
        return false;
    return std::none_of(path.begin(), path.end(), [](QChar c) {
        // Code 32 and below covers the space and every control character.
        return c.unicode() <= 32 || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QChar(0x7F) || c.isSpace();
    });
}

QStringList listComPorts()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names.append(info.portName());
    return sortPortNames(names);
}

} // namespace ru
