#include "cli/sheetloader.h"

#include "core/app/appstate.h"
#include "core/version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ru::cli {

namespace {

// The folders looked in, in order.
QStringList sheetModuleFolders()
{
    // The program file itself, links resolved: a link to it elsewhere
    // must not change where its module is.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (program.isEmpty())
        return {};
    const QString own = QFileInfo(program).path();
    return {own, QDir::cleanPath(joinPath(own, QStringLiteral(RU_SHEET_MODULE_RELDIR)))};
}

bool ownedByOther(const struct stat &st)
{
    return st.st_uid != 0 && st.st_uid != ::geteuid();
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Code this program runs must be as safe from other users as the program
// itself: a module another user owns or may change, or one in a folder
// that another user owns or every user may write, is refused. Empty when
// it is safe. `fd` is the module opened: what is checked is what runs.
QString trustFault(int fd, const QString &path)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return systemReason(errno);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("it is not a regular file");
    if (ownedByOther(st))
        return QStringLiteral("it belongs to another user (uid %1)").arg(st.st_uid);
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("other users may change it (mode %1)").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    const QString folder = QFileInfo(path).path();
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return systemReason(errno);
    if (ownedByOther(st))
        return QStringLiteral("its folder %1 belongs to another user (uid %2)")
            .arg(QDir::toNativeSeparators(folder))
            .arg(st.st_uid);
    // A sticky folder (/tmp) lets no one replace another's file.
    if ((st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX))
        return QStringLiteral("every user may replace it in its folder %1").arg(QDir::toNativeSeparators(folder));
    return {};
}

} // namespace

std::unique_ptr<SheetPrinter> loadSheetPrinter(QString &error)
{
    const QString file = QLatin1String(kSheetModuleFile);
    const QStringList folders = sheetModuleFolders();
    if (folders.isEmpty()) {
        error = QStringLiteral("The commissioning sheet needs the module %1, but where this program lies cannot be "
                               "told (/proc/self/exe cannot be read)")
                    .arg(file);
        return nullptr;
    }
    QString path;
    for (const QString &folder : folders) {
        const QFileInfo candidate(joinPath(folder, file));
        if (candidate.isFile()) {
            path = candidate.filePath();
            break;
        }
    }
    if (path.isEmpty()) {
        QStringList looked;
        for (const QString &folder : folders)
            looked << QDir::toNativeSeparators(folder);
        error = QStringLiteral("The commissioning sheet needs the module %1, which is in none of: %2")
                    .arg(file, looked.join(QStringLiteral(", ")));
        return nullptr;
    }
    const QString shown = QDir::toNativeSeparators(path);
    // O_NONBLOCK: a FIFO swapped in after the look above must not hang us.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = QStringLiteral("Cannot open the sheet module %1: %2").arg(shown, systemReason(errno));
        return nullptr;
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    if (const QString fault = trustFault(fd, path); !fault.isEmpty()) {
        error = QStringLiteral("The sheet module %1 is not loaded: %2").arg(shown, fault);
        return nullptr;
    }
    // Loaded through the descriptor, so exactly the file checked, and by
    // the system loader itself: QLibrary would first try other files (a
    // CPU-specific subfolder), which no check has seen. Every symbol is
    // bound now, so a module that does not fit fails here rather than in
    // the middle of a sheet. It stays loaded: the printer's code is in it.
    const QByteArray descriptorPath = "/proc/self/fd/" + QByteArray::number(fd);
    void *module = ::dlopen(descriptorPath.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        QString why = QString::fromLocal8Bit(::dlerror());
        if (why.startsWith(QLatin1String(descriptorPath + ": ")))
            why.remove(0, descriptorPath.size() + 2);
        error = QStringLiteral("Cannot load the sheet module %1: %2").arg(shown, why);
        return nullptr;
    }
    const auto create = reinterpret_cast<NewSheetPrinter>(::dlsym(module, kNewSheetPrinterSymbol));
    if (!create) {
        error = QStringLiteral("%1 is not the sheet module: it has no entry point %2")
                    .arg(shown, QLatin1String(kNewSheetPrinterSymbol));
        return nullptr;
    }
    std::unique_ptr<SheetPrinter> printer(create(kOwnVersion));
    if (!printer)
        error = QStringLiteral("%1 belongs to another version than this ru40517-cli %2; install both again")
                    .arg(shown, QString::fromUtf16(kOwnVersion));
    return printer;
}

} // namespace ru::cli
