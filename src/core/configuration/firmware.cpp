/*
 * Gives the firmware file name that an update kind and option write, and checks that file in the
 * MASTER folder. The check tells a missing file apart from one that is present but unusable, and
 * it keeps the system's reason when there is one.
 */
#include "core/configuration/firmware.h"

#include "core/io/paths.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace ru {

QString firmwareFileFor(UpdateKind kind, int option)
{
    // Only options 0 and 1 write firmware. Any other option gives an empty name, which
    // checkFirmware returns with no problem.
    if (option != 0 && option != 1)
        return {};
    return kind == UpdateKind::Ethernet ? QStringLiteral("Zoz40517U.sim") : QStringLiteral("sim40517.sim");
}

FirmwareCheck checkFirmware(const QString &masterDir, UpdateKind kind, int option)
{
    FirmwareCheck c;
    c.file = firmwareFileFor(kind, option);
    c.folder = masterDir;
    if (c.file.isEmpty())
        return c;
    const QString file = joinPath(masterDir, c.file);
    const QByteArray path = QFile::encodeName(file);
    struct stat st {};
    // ENOENT or ENOTDIR means nothing is at the path, so the file is Missing. Any other stat
    // failure is Unusable and carries strerror's text.
    if (::stat(path.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            c.problem = FirmwareCheck::Missing;
        } else {
            c.problem = FirmwareCheck::Unusable;
            c.why = Fault(FaultKind::SystemReason, file, {QString::fromLocal8Bit(std::strerror(errno))});
        }
        return c;
    }
    if (!S_ISREG(st.st_mode)) {
        c.problem = FirmwareCheck::Unusable;
        c.why = Fault(S_ISDIR(st.st_mode) ? FaultKind::FirmwareIsFolder : FaultKind::FirmwareNotRegular, file);
    } else if (::access(path.constData(), R_OK) != 0) {
        c.problem = FirmwareCheck::Unusable;
        c.why = Fault(FaultKind::SystemReason, file, {QString::fromLocal8Bit(std::strerror(errno))});
    } else if (st.st_size == 0) {
        c.problem = FirmwareCheck::Unusable;
        c.why = Fault(FaultKind::FirmwareEmpty, file);
    }
    return c;
}

} // namespace ru
