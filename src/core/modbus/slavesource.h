#pragma once
// The slave a configuration makes: the image the compile builds from
// ParGen.xml and sdo.xml, or the bank files a converter was given, turned
// into the map the virtual converter serves.
#include "core/modbus/registerlogic.h"

#include "core/configuration/check.h"
#include "core/io/result.h"

#include <QString>
#include <QStringList>

namespace ru {
class ConfigImage;
}

namespace ru::modbus {

struct SlaveSource {
    bool ok = false;
    SlaveMap map;
    Fault fault;        // why nothing can be served, when !ok
    // What the checks found; refused unless served anyway. A configuration
    // has the configurator's checks, a bank file its own, about `origin`.
    QList<CheckFault> checkFaults;
    QList<Fault> bankFaults;
    QString origin; // the files the map came from

    bool hasFaults() const { return !checkFaults.isEmpty() || !bankFaults.isEmpty(); }
};

// `folder` holds ParGen.xml and sdo.xml. With serveFaulty a configuration
// that fails the checks is served all the same; a protocol that is not
// Modbus is refused either way.
SlaveSource loadConfigurationSlave(const QString &folder, bool serveFaulty);
// The slave a compiled image makes, without mnemonics.
SlaveMap imageSlaveMap(const ConfigImage &image);
// `folder` holds bank2.bin itself or in its bin folder.
SlaveSource loadBankSlave(const QString &folder, bool serveFaulty);

} // namespace ru::modbus
