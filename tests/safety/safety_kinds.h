#pragma once
// The files the program writes, each with two distinct contents, written
// through the program's own writers.
#include "core/io/savefile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ru::safety {

struct Kind {
    const char *name;
    // Files (relative to the folder) the kind writes.
    QStringList files;
};

QList<Kind> kinds();
Kind findKind(const QString &name);
// Writes version `which` (0 or 1) of `kind` into `dir`.
SaveResult write(const QString &kind, const QString &dir, int which);
// The bytes of version `which` of `file` of `kind`.
QByteArray expected(const QString &kind, const QString &file, int which);

} // namespace ru::safety
