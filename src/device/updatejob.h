#pragma once
// What the two external updaters are handed: the serial updater's argument
// line and the Ethernet updater's job file.
#include "core/io/savefile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace ru {

inline QString ethernetUpdaterName() { return QStringLiteral("Devizizi_Dizeze.exe"); }
inline QString serialUpdaterName() { return QStringLiteral("Ser_40517_Update.exe"); }
inline QString jobFileName() { return QStringLiteral("Devizizi_Dizeze.xml"); }

// Update options, in list order.
enum UpdateOption { FirmwareAndConfiguration = 0,
                    FirmwareOnly = 1,
                    ConfigurationOnly = 2 };

// The four operation tokens: firmware write, firmware read back,
// configuration write, configuration read back ("NO" skips a step).
QStringList updateOptionArguments(int option, bool readBack);

struct SerialJob {
    QString line;
    std::optional<Fault> error; // set when the line could not carry the paths
};

// "/dev/<port> <tokens> "<master>/sim40517.sim" "<project>/bin/"". A path
// holding a double quote cannot be carried by a quote-split line.
SerialJob serialJobLine(const QString &port, int option, bool readBack, const QString &pathMaster,
                        const QString &pathProject);

// Four parts of a dotted address text, or nothing when it is not one with
// every part a number from 0 to 255.
bool splitIpAddress(const QString &text, std::array<QString, 4> &parts);

struct EthernetJob {
    QString ipAddress; // as typed
    int option = FirmwareAndConfiguration;
    bool readBack = true;
    QString pathMaster;
    QString pathProject;
    // For a Windows updater under Wine: the file names in their Z: form.
    bool windowsPaths = false;
};

struct JobXml {
    QByteArray xml;
    std::optional<Fault> error; // names the value XML cannot hold
};

JobXml buildJobXml(const EthernetJob &job);
// Builds the job and replaces `path` with it; the error names the file.
SaveResult writeJobFile(const QString &path, const EthernetJob &job);

} // namespace ru
