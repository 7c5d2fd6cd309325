#include "cli/moduleloader.h"

#include "core/io/paths.h"
#include "core/lang/faulttext.h"
#include "core/lang/stringtable.h"
#include "core/lang/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <dlfcn.h>
#include <elf.h>
#include <sys/mman.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ru::cli {

namespace {

// The folders looked in, in order.
QStringList moduleFolders()
{
    // The program file itself, links resolved: a link to it elsewhere
    // must not change where its module is.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (program.isEmpty())
        return {};
    const QString own = QFileInfo(program).path();
    return {own, QDir::cleanPath(joinPath(own, QStringLiteral(RU_SHEET_MODULE_RELDIR)))};
}

// A message in the module kind's language.
class Words {
public:
    explicit Words(const StringTable *lang)
        : m_lang(lang) {}
    QString operator()(int text, const QStringList &args = {}) const
    {
        return fillPlaceholders(m_lang ? m_lang->text(text) : builtinText(text), args);
    }

private:
    const StringTable *m_lang;
};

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
QString trustFault(int fd, const QString &path, const Words &words)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return systemReason(errno);
    if (!S_ISREG(st.st_mode))
        return words(Text::ModuleNotRegular);
    if (ownedByOther(st))
        return words(Text::ModuleOtherOwner, {QString::number(st.st_uid)});
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return words(Text::ModuleOthersMayChange, {QString::number(st.st_mode & 07777, 8).rightJustified(4, u'0')});
    const QString folder = QFileInfo(path).path();
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return systemReason(errno);
    if (ownedByOther(st))
        return words(Text::ModuleFolderOtherOwner, {QDir::toNativeSeparators(folder), QString::number(st.st_uid)});
    // A sticky folder (/tmp) lets no one replace another's file.
    if ((st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX))
        return words(Text::ModuleFolderOpen, {QDir::toNativeSeparators(folder)});
    return {};
}

// The module is far smaller; a file beyond this is not ours.
constexpr qint64 kMaxModuleBytes = 256 * 1024 * 1024;

// Why `image` cannot be a loadable module of this machine: the loader maps
// what the program headers name, and a part beyond the end of the file
// would fault at the first touch instead of failing the load. Empty when
// every header and segment lies within the file.
QString elfFault(const QByteArray &image, const Words &words)
{
    const auto size = quint64(image.size());
    if (size < sizeof(Elf64_Ehdr) || std::memcmp(image.constData(), ELFMAG, SELFMAG) != 0)
        return words(Text::ModuleNotElf);
    Elf64_Ehdr eh;
    std::memcpy(&eh, image.constData(), sizeof eh);
    if (eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_phentsize != sizeof(Elf64_Phdr))
        return words(Text::ModuleNotElf64);
    if (eh.e_phoff > size || quint64(eh.e_phnum) * sizeof(Elf64_Phdr) > size - eh.e_phoff)
        return words(Text::ModuleHeadersCut, {QString::number(size)});
    for (int i = 0; i < eh.e_phnum; ++i) {
        Elf64_Phdr ph;
        std::memcpy(&ph, image.constData() + eh.e_phoff + quint64(i) * sizeof ph, sizeof ph);
        if (ph.p_offset > size || ph.p_filesz > size - ph.p_offset)
            return words(Text::ModuleSegmentCut,
                         {QString::number(i), QString::number(ph.p_offset + ph.p_filesz), QString::number(size)});
    }
    return {};
}

// The whole file behind `fd`, read once: what is checked is what is loaded.
bool readWhole(int fd, QByteArray &out, QString *why, const Words &words)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        *why = systemReason(errno);
        return false;
    }
    if (st.st_size > kMaxModuleBytes) {
        *why = words(Text::ModuleTooLarge, {QString::number(kMaxModuleBytes)});
        return false;
    }
    out.resize(qsizetype(st.st_size));
    qsizetype have = 0;
    for (;;) {
        if (have == out.size())
            out.resize(std::min<qsizetype>(out.size() + 65536, kMaxModuleBytes + 1));
        const ssize_t n = ::read(fd, out.data() + have, size_t(out.size() - have));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0) {
            *why = systemReason(errno);
            return false;
        }
        if (n == 0)
            break;
        have += n;
        if (have > kMaxModuleBytes) {
            *why = words(Text::ModuleTooLarge, {QString::number(kMaxModuleBytes)});
            return false;
        }
    }
    out.resize(have);
    return true;
}

// A sealed in-memory copy of `image`: nobody can change or cut it while it
// is mapped. -1 with `why` when it cannot be made.
int sealedCopy(const char *name, const QByteArray &image, QString *why)
{
    const int fd = ::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        *why = systemReason(errno);
        return -1;
    }
    qsizetype done = 0;
    while (done < image.size()) {
        const ssize_t n = ::write(fd, image.constData() + done, size_t(image.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *why = systemReason(n < 0 ? errno : ENOSPC);
            ::close(fd);
            return -1;
        }
        done += n;
    }
    if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        *why = systemReason(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void *loadModuleEntry(const ModuleKind &kind, QString &error, QString *where)
{
    const Words words(kind.lang);
    const QString file = QLatin1String(kind.file);
    const QStringList folders = moduleFolders();
    if (folders.isEmpty()) {
        error = words(Text::ModuleNoProgramPath, {kind.user, file});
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
        error = words(Text::ModuleNotFound, {kind.user, file, looked.join(QStringLiteral(", "))});
        return nullptr;
    }
    const QString shown = QDir::toNativeSeparators(path);
    if (where)
        *where = shown;
    // The folder rule below is about the file that is loaded, not about a
    // link to it: links are resolved first, and the open does not follow one.
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty()) {
        error = words(Text::ModuleDisappeared, {kind.name, shown});
        return nullptr;
    }
    path = real;
    // O_NONBLOCK: a FIFO swapped in after the look above must not hang us.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        error = words(Text::ModuleCannotOpen, {kind.name, shown, systemReason(errno)});
        return nullptr;
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    if (const QString fault = trustFault(fd, path, words); !fault.isEmpty()) {
        error = words(Text::ModuleNotTrusted, {kind.name, shown, fault});
        return nullptr;
    }
    // Loaded from a sealed copy of the bytes read from the descriptor, so
    // exactly the file checked, whole, even when it is rewritten or cut
    // meanwhile; and by the system loader itself: QLibrary would first try
    // other files (a CPU-specific subfolder), which no check has seen. Every
    // symbol is bound now, so a module that does not fit fails here rather
    // than in the middle of a command. It stays loaded: its code is in use.
    QByteArray image;
    QString why;
    if (!readWhole(fd, image, &why, words)) {
        error = words(Text::ModuleCannotRead, {kind.name, shown, why});
        return nullptr;
    }
    if (const QString fault = elfFault(image, words); !fault.isEmpty()) {
        error = words(Text::ModuleCannotLoad, {kind.name, shown, fault});
        return nullptr;
    }
    const int copy = sealedCopy(kind.file, image, &why);
    if (copy < 0) {
        error = words(Text::ModuleNoSealedCopy, {kind.name, shown, why});
        return nullptr;
    }
    image = QByteArray();
    const auto closeCopy = qScopeGuard([copy] { ::close(copy); });
    const QByteArray descriptorPath = "/proc/self/fd/" + QByteArray::number(copy);
    void *module = ::dlopen(descriptorPath.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        QString why = QString::fromLocal8Bit(::dlerror());
        if (why.startsWith(QLatin1String(descriptorPath + ": ")))
            why.remove(0, descriptorPath.size() + 2);
        error = words(Text::ModuleCannotLoad, {kind.name, shown, why});
        return nullptr;
    }
    void *entry = ::dlsym(module, kind.entry);
    if (!entry)
        error = words(Text::ModuleNoEntryPoint, {shown, kind.name, QLatin1String(kind.entry)});
    return entry;
}

} // namespace ru::cli
