#include "device/wine.h"

#include "core/io/readfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>

#include <cctype>
#include <cerrno>
#include <sys/stat.h>

namespace ru {

namespace {

// Enough for the DOS stub of every linker seen in practice; a header placed
// further out is not looked for.
constexpr qint64 kHeadBytes = 64 * 1024;
constexpr int kMaxPorts = 256; // Wine's limit for COM numbers

QString dosdevices(const QString &prefix)
{
    return QDir(prefix).filePath(QStringLiteral("dosdevices"));
}

struct FileId {
    bool ok = false;
    struct stat st {};
};

FileId identify(const QString &path)
{
    FileId id;
    id.ok = ::stat(QFile::encodeName(path).constData(), &id.st) == 0;
    return id;
}

// Two names for one device or file: the same inode, or character devices
// with the same device number (a node made elsewhere for the same port).
bool sameTarget(const FileId &a, const FileId &b)
{
    if (!a.ok || !b.ok)
        return false;
    if (S_ISCHR(a.st.st_mode) && S_ISCHR(b.st.st_mode))
        return a.st.st_rdev == b.st.st_rdev;
    return a.st.st_dev == b.st.st_dev && a.st.st_ino == b.st.st_ino;
}

bool sameDevice(const QString &link, const QString &device)
{
    if (sameTarget(identify(link), identify(device)))
        return true;
    // A link to a device that is unplugged now: compare the names.
    const QString target = QFile::symLinkTarget(link);
    return !target.isEmpty() && QDir::cleanPath(target) == QDir::cleanPath(QFileInfo(device).absoluteFilePath());
}

bool entryExists(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 || errno != ENOENT;
}

// Reads a quoted string of a .reg file starting at `from` (just after the
// opening quote); returns its text, or nothing when it is not closed.
bool readRegString(QStringView line, qsizetype &from, QString &out)
{
    out.clear();
    for (qsizetype i = from; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            out += line[++i];
        } else if (c == QLatin1Char('"')) {
            from = i + 1;
            return true;
        } else {
            out += c;
        }
    }
    return false;
}

// "COMn"="path" values of HKLM\Software\Wine\Ports in the prefix's registry.
QMap<int, QString> registryPorts(const QString &prefix)
{
    QMap<int, QString> ports;
    const Result<QByteArray> reg = readRegularFile(QDir(prefix).filePath(QStringLiteral("system.reg")));
    if (!reg)
        return ports;
    const QString text = QString::fromUtf8(*reg);
    bool inKey = false;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inKey = line.startsWith(QLatin1String("[Software\\\\Wine\\\\Ports]"), Qt::CaseInsensitive);
            continue;
        }
        if (!inKey || !line.startsWith(QLatin1Char('"')))
            continue;
        qsizetype pos = 1;
        QString name, value;
        if (!readRegString(line, pos, name) || !line.mid(pos).startsWith(QLatin1String("=\"")))
            continue;
        pos += 2;
        if (!readRegString(line, pos, value))
            continue; // not a plain string value
        if (!name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const int n = name.mid(3).toInt(&ok);
        if (ok && n >= 1 && n < kMaxPorts)
            ports.insert(n, value);
    }
    return ports;
}

} // namespace

bool isPortableExecutable(const QByteArray &head, quint16 *machine)
{
    if (head.size() < 0x40 || !head.startsWith("MZ"))
        return false;
    const quint32 peOffset = qFromLittleEndian<quint32>(head.constData() + 0x3C);
    if (peOffset < 0x40 || qint64(peOffset) + 6 > head.size())
        return false;
    if (head.mid(qsizetype(peOffset), 4) != QByteArray("PE\0\0", 4))
        return false;
    if (machine)
        *machine = qFromLittleEndian<quint16>(head.constData() + peOffset + 4);
    return true;
}

ExecutableInfo inspectExecutable(const QString &path)
{
    ExecutableInfo info;
    const Result<QByteArray> head = readRegularFileHead(path, kHeadBytes);
    if (head.missing()) {
        info.kind = ExecutableKind::Missing;
        return info;
    }
    if (!head) {
        info.kind = ExecutableKind::Unreadable;
        info.error = head.fault();
        return info;
    }
    info.kind = isPortableExecutable(*head, &info.machine) ? ExecutableKind::Windows : ExecutableKind::Native;
    return info;
}

QString findWine()
{
    for (const QString &name : {QStringLiteral("wine"), QStringLiteral("wine64")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool wineRuns32Bit(const QString &wine, const QString &libFolder)
{
    // Debian's loader script picks <libFolder>/wine (32-bit) when present
    // and falls back to wine64, which cannot start a 32-bit program.
    const QString loader = QFileInfo(wine).canonicalFilePath();
    const QString lib = QDir::cleanPath(libFolder) + QLatin1Char('/');
    if (loader.startsWith(lib) || loader.startsWith(QLatin1String("/usr/bin/"))) {
        const bool has64 = QFileInfo::exists(lib + QLatin1String("wine64"));
        const bool has32 = QFileInfo::exists(lib + QLatin1String("wine"));
        if (has64 && !has32)
            return false;
    }
    return true;
}

QString winePackageFor(quint16 machine)
{
    if (machine == kPeMachineI386)
        return QStringLiteral("wine32:i386");
    return QStringLiteral("wine");
}

QStringList wineEnvironment()
{
    return {QStringLiteral("WINEDEBUG=-all")};
}

bool isWineMessage(QByteArrayView line)
{
    // "0024:fixme:ntdll:..." and the like: thread id, class, channel.
    if (line.size() > 5 && line[4] == ':') {
        bool hex = true;
        for (int i = 0; i < 4; ++i)
            hex = hex && std::isxdigit(static_cast<unsigned char>(line[i]));
        if (hex) {
            const QByteArrayView rest = line.sliced(5);
            for (const char *c : {"err:", "fixme:", "warn:", "trace:"})
                if (rest.startsWith(c))
                    return true;
        }
    }
    static const char *const starts[] = {
        "wine: ",
        "wine64: ",
        "wineserver: ",
        "preloader: ",
        "it looks like wine32 is missing",
        "multiarch needs to be enabled",
        "execute \"dpkg --add-architecture",
        "apt-get install wine32",
        "wine32 is missing",
        "Wine cannot find the ",
        "Could not find Wine Gecko",
        "Could not find Wine Mono",
        "ALSA lib ",
        "Fontconfig ",
    };
    for (const char *s : starts)
        if (line.startsWith(s))
            return true;
    return false;
}

QString winePrefix()
{
    const QString set = qEnvironmentVariable("WINEPREFIX");
    if (!set.isEmpty())
        return QDir::cleanPath(set);
    return QDir(QDir::homePath()).filePath(QStringLiteral(".wine"));
}

bool winePrefixReady(const QString &prefix)
{
    return QFileInfo(dosdevices(prefix)).isDir();
}

Status checkRootDrive(const QString &prefix)
{
    const QString z = QDir(dosdevices(prefix)).filePath(QStringLiteral("z:"));
    if (!sameTarget(identify(z), identify(QStringLiteral("/"))))
        return Fault(FaultKind::WineDriveZWrong, z);
    return {};
}

QString windowsPath(const QString &path)
{
    const bool trailing = path.endsWith(QLatin1Char('/')) && path.size() > 1;
    QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    if (trailing && !absolute.endsWith(QLatin1Char('/')))
        absolute += QLatin1Char('/');
    absolute.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QStringLiteral("Z:") + absolute;
}

Status windowsPathFault(const QString &path)
{
    // A backslash would split a Linux name in two; control characters and
    // the double quote cannot be carried on a quoted argument line.
    for (QChar c : path) {
        if (c == QLatin1Char('\\'))
            return Fault(FaultKind::WindowsPathBackslash, path);
        if (c.unicode() < 32 || c == QLatin1Char('"'))
            return Fault(FaultKind::WindowsPathBadCharacter, path);
    }
    return {};
}

QMap<int, QString> wineAssignedPorts(const QString &prefix, const QString &devFolder)
{
    QMap<int, QString> assigned = registryPorts(prefix);
    // Wine's own order: each pattern counted up from 0 until the first
    // missing device, numbers taken by the registry skipped.
    int n = 1;
    for (const char *pattern : {"ttyS%1", "ttyUSB%1", "ttyACM%1"}) {
        for (int i = 0;; ++i) {
            const QString device = QDir(devFolder).filePath(QString::fromLatin1(pattern).arg(i));
            if (!QFileInfo::exists(device))
                break;
            while (n <= kMaxPorts && assigned.contains(n))
                ++n;
            if (n > kMaxPorts)
                return assigned;
            assigned.insert(n++, device);
        }
    }
    return assigned;
}

PortMapping mapSerialPort(const QString &prefix, const QString &device, const QString &devFolder)
{
    PortMapping m;
    const QDir dir(dosdevices(prefix));
    if (!dir.exists()) {
        m.error = Fault(FaultKind::WinePrefixNoDosdevices, prefix);
        return m;
    }
    auto link = [&dir](int n) { return dir.filePath(QStringLiteral("com%1").arg(n)); };
    const QMap<int, QString> wine = wineAssignedPorts(prefix, devFolder);

    // Wine's own number for this device, while its link still says so (a
    // Wine started before the device was plugged in has made none).
    for (auto it = wine.cbegin(); it != wine.cend(); ++it) {
        if (!sameDevice(it.value(), device) && QDir::cleanPath(it.value()) != QDir::cleanPath(device))
            continue;
        if (entryExists(link(it.key()))) {
            if (sameDevice(link(it.key()), device)) {
                m.number = it.key();
                return m;
            }
            continue;
        }
        if (QFile::link(device, link(it.key()))) {
            m.number = it.key();
            m.created = true;
            return m;
        }
    }
    // A link made earlier for this device, on a number Wine leaves alone.
    for (int n = 1; n <= kMaxPorts; ++n) {
        if (!wine.contains(n) && entryExists(link(n)) && sameDevice(link(n), device)) {
            m.number = n;
            return m;
        }
    }
    // A new link on the first free number that Wine will not take over.
    for (int n = 1; n <= kMaxPorts; ++n) {
        if (wine.contains(n) || entryExists(link(n)))
            continue;
        if (QFile::link(device, link(n))) {
            m.number = n;
            m.created = true;
            return m;
        }
        if (entryExists(link(n)))
            continue; // taken meanwhile
        m.error = Fault(FaultKind::WineCannotLinkPort, link(n));
        return m;
    }
    m.error = Fault(FaultKind::WineNoFreeComNumber, dir.path());
    return m;
}

} // namespace ru
