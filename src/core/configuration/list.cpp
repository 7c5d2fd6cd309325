/*
 * Lists, searches and creates the configuration folders directly below PROJECTS. The listing skips
 * the staging folders of unfinished duplicates. Names the listing cannot hold are read again as
 * raw bytes through opendir. createConfiguration first checks a name against the listing and then
 * against isValidConfigurationName, and only after both does it make the folder and its bin.
 */
#include "core/configuration/list.h"

#include "core/configuration/configurationfolder.h"
#include "core/io/paths.h"
#include "core/lang/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QStringDecoder>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <filesystem>
#include <system_error>

namespace ru {

QFileInfoList folderEntries(const QString &dir)
{
    // NoSort leaves the order to the callers, which sort or search the entries themselves.
    return QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::NoSort);
}

namespace {

QString capitalsAtoZ(const QString &s)
{
    QString r = s;
    // Only ASCII a to z are raised, so the match never depends on the locale: "ä" stays as it is.
    for (QChar &c : r) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return r;
}

} // namespace

QStringList listConfigurations(const QString &projectsDir)
{
    QStringList names;
    for (const QFileInfo &e : folderEntries(projectsDir)) {
        // isDir follows links, so a link to a folder is listed as well.
        if (e.isDir() && !e.fileName().startsWith(kDuplicateStaging))
            names << e.fileName();
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        // Names are ordered ignoring case first, and code points break ties. For example, "beta",
        // "abc" and "ABC" sort as "ABC", "abc", "beta", because 'A' is below 'a'.
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

QStringList configurationNamesNotUtf8(const QString &projectsDir)
{
    QStringList shown;
    DIR *dir = ::opendir(QFile::encodeName(projectsDir).constData());
    if (!dir)
        return shown;
    constexpr int kMaxNames = 1000; // a folder of thousands is not read to the end
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        // A fresh stateless decoder is made for each name, so an error in one name never carries
        // into the next.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8.decode(name); // decoding happens on conversion
        if (!utf8.hasError())
            continue;
        struct stat st {};
        // fstatat follows links here, so a link to a folder counts. Entries that are not folders
        // are skipped.
        if (::fstatat(::dirfd(dir), e->d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode))
            continue;
        QString text;
        // Printable ASCII is kept as it is. Every other byte becomes \x followed by two capital
        // hex digits, so byte 0x9 is shown as "\x09".
        for (char c : name)
            text += uchar(c) >= 0x20 && uchar(c) < 0x80 ? QString(QLatin1Char(c))
                                                        : QStringLiteral("\\x") + QString::number(uchar(c), 16).toUpper().rightJustified(2, u'0');
        shown << text;
        if (shown.size() >= kMaxNames)
            break;
    }
    ::closedir(dir);
    shown.sort();
    return shown;
}

int searchConfiguration(const QStringList &names, const QString &name)
{
    const QString wanted = capitalsAtoZ(name);
    for (int i = 0; i < names.size(); ++i) {
        if (capitalsAtoZ(names.at(i)) == wanted)
            return i;
    }
    return -1;
}

QString configurationNameOf(const QString &projectDir, const QString &projectsDir)
{
    // projectDir must be longer than projectsDir and start with it. For example,
    // "/p/PROJECTS/Plant" with "/p/PROJECTS" gives "Plant": the one character after the prefix is
    // dropped.
    if (projectDir.size() <= projectsDir.size() || !projectDir.startsWith(projectsDir))
        return {};
    return projectDir.mid(projectsDir.size() + 1);
}

NewConfiguration createConfiguration(const QString &projectsDir, const QString &name)
{
    NewConfiguration r;
    if (name.isEmpty()) {
        r.message = Text::NameEmpty;
        return r;
    }
    // Compared with the listing rather than probed by path, so a name such
    // as ".." or "a/../b" can never resolve to a folder outside PROJECTS.
    for (const QFileInfo &e : folderEntries(projectsDir)) {
        // The listing is searched before the name is validated. A folder matching the name gives
        // NameExists; a file matching it gives NameRefused.
        if (e.fileName().compare(name, Qt::CaseInsensitive) == 0) {
            r.message = e.isDir() ? Text::NameExists : Text::NameRefused;
            return r;
        }
    }
    if (!isValidConfigurationName(name)) {
        r.message = Text::NameRefused;
        return r;
    }
    const QString folder = joinPath(projectsDir, name);
    std::error_code ec;
    const std::filesystem::path fsPath(QFile::encodeName(folder).toStdString());
    // create_directory returns false with no error when the path already exists, which is the case
    // tested next.
    if (!std::filesystem::create_directory(fsPath, ec)) {
        if (!ec) { // appeared since the listing
            r.message = Text::NameExists;
            return r;
        }
        r.message = Text::NameRefused;
        r.fault = Fault(FaultKind::ConfigurationFolderCreate, folder, {QString::fromLocal8Bit(ec.message())});
        return r;
    }
    QDir().mkpath(ConfigurationFolder(folder).bin());
    r.folder = folder;
    return r;
}

bool isConfigurationFolderName(const QString &name)
{
    // Only empty names, separators, "." and ".." are refused. This lets folders made outside the
    // program, with characters isValidConfigurationName rejects, still pass.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QDir::separator());
}

bool isValidConfigurationName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        // Control characters 0 to 31 and DEL are refused.
        if (u < 32 || u == 127)
            return false;
        if (QStringView(u"<>:\"/\\|?*").contains(c))
            return false;
    }
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return false;
    // Reserved device names, alone or with an extension.
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    // The list is built once, on first use: CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9.
    static const QStringList reserved = [] {
        QStringList r{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (int i = 1; i <= 9; ++i) {
            r << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        }
        return r;
    }();
    return !reserved.contains(stem);
}

} // namespace ru
