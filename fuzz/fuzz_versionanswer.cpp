#include "core/version.h"
#include "device/versioncheck.h"
#include "core/text/inttext.h"

#include <QByteArray>
#include <QString>

// The version check's answer as the server sends it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool newer = ru::answerNamesNewerVersion(body);
    const QString text = QString::fromLatin1(body);
    const int server = ru::versionNumber(ru::trimBlanks(text));
    // A version number has four digits.
    if (server < -1 || server > 9999)
        __builtin_trap();
    // Newer only when the answer names a version above our own.
    if (newer && (server <= ru::versionNumber(QString::fromUtf16(ru::kOwnVersion)) || qsizetype(size) > ru::VersionCheck::MaxAnswerBytes))
        __builtin_trap();
    if (newer != ru::isNewerVersion(text) && qsizetype(size) <= ru::VersionCheck::MaxAnswerBytes)
        __builtin_trap();
    return 0;
}
