#pragma once
// The serial ports an update can go through.
#include <QStringList>

namespace ru {

// Port names in natural order (ttyS2 before ttyS10).
QStringList sortPortNames(QStringList names);
// The ports the system knows, busy ones included.
QStringList listComPorts();

// The device file of a port: a name the system lists lies in /dev; a port
// chosen by its path (a pty, a link to one, an adapter with an unusual
// name) is that path.
QString portDevicePath(const QString &port);

// Whether `path` can be handed to an updater as a port chosen by path: an
// absolute path without blanks, quotes or control characters, since the
// updaters receive it inside their argument line.
bool usablePortPath(const QString &path);

} // namespace ru
