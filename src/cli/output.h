#pragma once
// What every command of ru40517-cli writes and returns.
#include <QByteArray>
#include <QString>

#include "core/io/result.h"

namespace ru::cli {

enum Exit { Ok = 0,
            Fault = 1,
            Usage = 2 };

// Both print control characters other than line ends and tabs as visible
// codes (\x1B): messages quote file contents, which must not steer the
// terminal.
QString visibleControls(const QString &s);
void out(const QString &s);
void err(const QString &s); // adds the line end
// Bytes as they are: a file's content (a CSV, a PDF, a language file).
void outBytes(const QByteArray &bytes);
// Reports wrong usage with the hint to --help; returns Usage.
int usageError(const QString &why);

} // namespace ru::cli
