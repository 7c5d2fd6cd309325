#pragma once
// Windows updater programs run under Wine: telling a Windows executable from
// a native one, finding Wine and the user's prefix, and giving the program
// what it expects: Windows paths on the Z: drive and serial ports as COMn.
#include "core/io/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QStringList>

namespace ru {

enum class ExecutableKind {
    Missing,    // no such file
    Unreadable, // there, but cannot be read (error says why)
    Windows,    // a PE file: "MZ", then "PE\0\0" where e_lfanew points
    Native,     // anything else: ELF, a script, ... started as it is
};

inline constexpr quint16 kPeMachineI386 = 0x014c;
inline constexpr quint16 kPeMachineAmd64 = 0x8664;

struct ExecutableInfo {
    ExecutableKind kind = ExecutableKind::Missing;
    quint16 machine = 0;        // PE machine field, for Windows programs
    std::optional<Fault> error; // for Unreadable
};

// Whether `head` (the first bytes of a file) is a PE file's start.
bool isPortableExecutable(const QByteArray &head, quint16 *machine = nullptr);
ExecutableInfo inspectExecutable(const QString &path);

// The Wine loader on PATH ("wine", else "wine64"); empty when there is none.
QString findWine();
// Whether the Wine found can run a 32-bit program. Debian's 64-bit-only
// install (no wine32:i386) cannot: its loader folder `libFolder` holds
// wine64 but no 32-bit loader "wine".
bool wineRuns32Bit(const QString &wine, const QString &libFolder = QStringLiteral("/usr/lib/wine"));
// The Debian package that brings what a Windows program of `machine` needs.
QString winePackageFor(quint16 machine);

// What a Windows program is started with besides its own environment:
// Wine's debug channels off, so its diagnostics do not bury the program's
// output.
QStringList wineEnvironment();
// Whether a line of output is Wine's own (its loader, its debug channels,
// the multiarch advice of Debian's wrapper) rather than the program's.
bool isWineMessage(QByteArrayView line);

// WINEPREFIX when set, else Wine's default ~/.wine.
QString winePrefix();
// A prefix Wine has set up: its dosdevices folder exists. A new prefix is
// set up by Wine's first run in it.
bool winePrefixReady(const QString &prefix);
// Ok when the prefix's Z: drive is the root folder, as Wine makes it;
// otherwise why Windows paths on Z: would not reach the files.
Status checkRootDrive(const QString &prefix);

// The Windows form of a Linux path on Wine's Z: drive, as `winepath -w`
// gives it: absolute, "Z:" before it, backslashes for slashes; a trailing
// separator stays. Relative paths are taken from the current folder.
QString windowsPath(const QString &path);
// Why `path` cannot be handed to a Windows program (a character that no
// Windows name may hold), or ok.
Status windowsPathFault(const QString &path);

// The COM numbers Wine gives serial devices itself whenever it starts:
// those of HKLM\Software\Wine\Ports in the prefix's system.reg, then the
// devices /dev/ttyS*, ttyUSB*, ttyACM* in Wine's order. A link of ours on
// one of these numbers would be replaced at Wine's next start.
QMap<int, QString> wineAssignedPorts(const QString &prefix, const QString &devFolder = QStringLiteral("/dev"));

struct PortMapping {
    int number = 0;       // n of COMn; 0 when none could be had
    bool created = false; // we made the comN link just now
    std::optional<Fault> error;
    QString comName() const { return QStringLiteral("COM%1").arg(number); }
};

// The COM number under which the prefix's dosdevices reach `device`:
// a link Wine keeps for it, or a link of ours to the same device, or else a
// new comN link on a number that is free and not Wine's. A link that points
// elsewhere is never replaced.
PortMapping mapSerialPort(const QString &prefix, const QString &device,
                          const QString &devFolder = QStringLiteral("/dev"));

} // namespace ru
