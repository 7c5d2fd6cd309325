#pragma once
// Every file the program reads comes through here: only a regular file, of
// bounded size, opened so that a pipe or a device can never block or flood
// the reader.
#include <QByteArray>
#include <QString>

namespace ru {

// No file the program reads comes near this; a longer one is refused.
inline constexpr qint64 kMaxReadBytes = 16 * 1024 * 1024;

struct ReadResult {
    bool exists = false; // false: no such file (and no error)
    bool ok = false;     // the whole file is in `data`
    QByteArray data;
    QString error;       // "Cannot read <path>: <reason>" when exists && !ok
    bool tooLarge = false; // refused for its size alone
};

// Follows links, but what it finally opens must be a regular file of at most
// `maxBytes`. A folder of that name counts as no file.
ReadResult readRegularFile(const QString &path, qint64 maxBytes = kMaxReadBytes);

// The first `bytes` bytes (fewer when the file is shorter) of a regular file
// of any size, with the same checks: for telling a file's kind by its start.
ReadResult readRegularFileHead(const QString &path, qint64 bytes);

} // namespace ru
