#pragma once
// Every file the program writes goes through here: the file is replaced whole
// and atomically, so a crash or a full disk leaves the previous content.
#include <QByteArray>
#include <QString>

namespace ru {

struct SaveResult {
    bool ok = true;
    QString error; // "Cannot write <path>: <reason>" when !ok
    explicit operator bool() const { return ok; }
};

SaveResult saveFileWhole(const QString &path, const QByteArray &data);

} // namespace ru
