#include "core/update/preflight.h"

#include "core/access/sdo.h"
#include "core/configuration/configurationfolder.h"
#include "core/io/paths.h"
#include "core/lang/stringtable.h"
#include "core/lang/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ru {

ConfigurationPreflight checkConfigurationFiles(const QString &folder, const StringTable &lang)
{
    ConfigurationPreflight p;
    // A link or a special file in the place of a file counts as there: its
    // reader names the fault.
    auto present = [](const QString &path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    };
    const ConfigurationFolder files(folder);
    p.parGenMissing = !present(files.parGen());
    p.accessMissing = !present(files.sdo());
    p.faults = checkConfiguration(folder, lang);
    return p;
}

QString describeFault(const CheckFault &f, const StringTable &lang)
{
    if (!f.list.isEmpty())
        return lang.text(Text::PreflightMapFault)
            .arg(f.file, f.list, QString::number(f.line), f.field.isEmpty() ? QStringLiteral("-") : f.field, f.text);
    if (!f.element.isEmpty())
        return lang.text(Text::PreflightParGenFault).arg(f.file, f.element, f.text);
    return lang.text(Text::PreflightFileFault).arg(f.file, f.text);
}

RowsBeyond rowsBeyond(const QString &accessFile, int byteIn, int byteOut)
{
    RowsBeyond r;
    const Result<AccessFile> file = readAccessFile(accessFile);
    if (!file || !file->whole()) // a missing file has no rows either
        return r;
    for (MapList list : kMapLists) {
        const int bound = list == MapList::Read ? byteIn : byteOut;
        int &count = list == MapList::Read ? r.read : r.write;
        for (const AccessFile::Row &row : file->list(list).rows) {
            const auto beyond = [&](int k) {
                return row.number[size_t(k)].has_value() && *row.number[size_t(k)] > bound;
            };
            if (beyond(AccessFile::Add_DeviceNet_Hi) || beyond(AccessFile::Add_DeviceNet_Lo))
                ++count;
        }
    }
    return r;
}

QString firmwareFileFor(UpdateKind kind, int option)
{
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

namespace {

QString groupName(gid_t gid)
{
    std::vector<char> buf(16384);
    group g{};
    group *found = nullptr;
    if (::getgrgid_r(gid, &g, buf.data(), buf.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

QString ownerName(uid_t uid)
{
    std::vector<char> buf(16384);
    passwd pw{};
    passwd *found = nullptr;
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString modeText(mode_t mode)
{
    QString text;
    const char letters[] = "rwx";
    for (int bit = 8; bit >= 0; --bit)
        text += (mode & (1u << bit)) ? QLatin1Char(letters[(8 - bit) % 3]) : QLatin1Char('-');
    return text;
}

QString userName()
{
    std::vector<char> buf(16384);
    passwd pw{};
    passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER", QStringLiteral("$USER"));
}

} // namespace

PortCheck checkSerialPort(const QString &port, const QString &devFolder)
{
    PortCheck c;
    if (port.trimmed().isEmpty()) {
        c.problem = PortCheck::NoPort;
        return c;
    }
    c.device = QDir(devFolder).filePath(port);
    const QByteArray path = QFile::encodeName(c.device);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        c.problem = PortCheck::CannotOpen;
        c.why = errno == ENOENT ? Fault(FaultKind::PortGone, c.device)
                                : Fault(FaultKind::SystemReason, c.device, {QString::fromLocal8Bit(std::strerror(errno))});
        return c;
    }
    if (!S_ISCHR(st.st_mode)) {
        c.problem = PortCheck::CannotOpen;
        c.why = Fault(FaultKind::PortNotSerialDevice, c.device);
        return c;
    }
    // Without blocking on the modem lines, and without becoming our terminal.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return c;
    }
    const int e = errno;
    if (e == EACCES || e == EPERM) {
        c.problem = PortCheck::Permission;
        c.user = userName();
        c.owner = ownerName(st.st_uid);
        c.ownerGroup = groupName(st.st_gid);
        c.mode = modeText(st.st_mode);
        // Joining a group helps only when the group may read and write;
        // group 0 is the system's own, no user is told to join it.
        if ((st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP) && st.st_gid != 0)
            c.group = c.ownerGroup;
    } else {
        c.problem = PortCheck::CannotOpen;
        c.why = e == EBUSY ? Fault(FaultKind::PortInUse, c.device)
                           : Fault(FaultKind::SystemReason, c.device, {QString::fromLocal8Bit(std::strerror(e))});
    }
    return c;
}

QString portPermissionMessage(const PortCheck &port, const StringTable &lang)
{
    if (port.group.isEmpty())
        return lang.text(Text::PortNoPermissionNoGroup).arg(port.device, port.mode, port.owner, port.ownerGroup);
    return lang.text(Text::PortNoPermission).arg(port.device, port.group) + u'\n'
           + QStringLiteral("sudo usermod -aG %1 %2").arg(port.group, port.user) + u'\n'
           + lang.text(Text::PortNoPermissionThen);
}

} // namespace ru
