#pragma once
// Every file the program reads comes through here: only a regular file, of
// bounded size, opened so that a pipe or a device can never block or flood
// the reader.
#include "core/io/result.h"

#include <QByteArray>
#include <QString>

namespace ru {

// No file the program reads comes near this; a longer one is refused.
inline constexpr qint64 kMaxReadBytes = 16 * 1024 * 1024;

// Follows links, but what it finally opens must be a regular file of at most
// `maxBytes`. No such file, or a folder of that name, is FaultKind::FileMissing
// (Result::missing()); a special file is ReadNotRegular, a longer one
// ReadTooLarge.
Result<QByteArray> readRegularFile(const QString &path, qint64 maxBytes = kMaxReadBytes);

// The first `bytes` bytes (fewer when the file is shorter) of a regular file
// of any size, with the same checks: for telling a file's kind by its start.
Result<QByteArray> readRegularFileHead(const QString &path, qint64 bytes);

} // namespace ru
