#pragma once
// The virtual converter's side of the Modbus tests: a configuration's map as
// the converter serves it, inputs with known values, and a line of a running
// command's output.
#include "core/lang/faulttext.h"
#include "core/lang/stringtable.h"
#include "core/modbus/slavesource.h"
#include "core/modbus/virtualconverter.h"
#include "words/modbuswords.h"

#include <QElapsedTimer>
#include <QProcess>

namespace ru::test {

inline ru::modbus::SlaveMap loadMap(const QString &folder)
{
    ru::StringTable lang;
    lang.reset();
    const ru::modbus::SlaveSource s = ru::modbus::loadConfigurationSlave(folder, false);
    if (!s.ok)
        qFatal("fixture refused: %s %s", qPrintable(ru::builtinFaultText(s.fault)),
               qPrintable(ru::modbus::slaveFaults(s, lang).join(u'\n')));
    return s.map;
}

// Input byte n holds 0x10 + n.
inline void fillInputs(ru::modbus::VirtualConverter &vc)
{
    for (int n = 1; n <= vc.state().inputs.size(); ++n)
        vc.setInputByte(n, quint8(0x10 + n));
}

// The next line the process writes, waiting at most 5 s for it.
inline QByteArray lineOf(QProcess &p)
{
    QElapsedTimer t;
    t.start();
    while (!p.canReadLine() && t.elapsed() < 5000)
        p.waitForReadyRead(100);
    return p.readLine();
}

} // namespace ru::test
