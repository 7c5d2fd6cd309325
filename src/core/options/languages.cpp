/*
 * Lists and finds language files in a user folder and a shared folder, accepting only regular
 * files whose canonical path lies directly in the folder's canonical path. listLanguages merges
 * the user's writable files with the shared folder's, skips shared names already listed (letter
 * case aside) and adds the built-in English once. Every lookup tries the user folder before the
 * shared one.
 */
#include "core/options/languages.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace ru {

namespace {

// A regular file (after links) that resolves to a file directly in
// `canonicalDir`: a name or link cannot lead the reader elsewhere.
bool usableIn(const QFileInfo &fi, const QString &canonicalDir)
{
    // canonicalPath() is empty for a folder that does not exist, so nothing is accepted there;
    // comparing the resolved file's folder rejects links pointing into subfolders or elsewhere.
    if (canonicalDir.isEmpty() || !fi.isFile())
        return false;
    const QString real = fi.canonicalFilePath();
    return !real.isEmpty() && QFileInfo(real).path() == canonicalDir;
}

void sortLanguageNames(QStringList &names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        // "a.lng" and "A.lng" compare equal without case, so plain code-unit order then puts
        // "A.lng" first on every run.
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Names that differ only in case keep one fixed order.
        return c != 0 ? c < 0 : a < b;
    });
}

} // namespace

namespace {

QStringList languageFilesIn(const QString &dir, bool skipReadOnly)
{
    QStringList names;
    if (dir.isEmpty())
        return names;
    QDir d(dir);
    const QString canonicalDir = d.canonicalPath();
    // Hidden files count; special files (fifos, sockets, devices) do not.
    const QFileInfoList entries = d.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    // A file with no write bit for owner, group or others counts as read-only; only the user
    // folder's listing (skipReadOnly true) drops these.
    constexpr QFile::Permissions anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    for (const QFileInfo &fi : entries) {
        if (!fi.fileName().endsWith(QLatin1String(".lng"), Qt::CaseInsensitive))
            continue;
        // The stem check rejects a file named just ".lng", whose stem is empty.
        if (!isPlainLanguageName(languageNameOf(fi.fileName())) || !usableIn(fi, canonicalDir)
            || (skipReadOnly && !(fi.permissions() & anyWrite)))
            continue;
        names << fi.fileName();
    }
    sortLanguageNames(names);
    return names;
}

} // namespace

QStringList listLanguageFiles(const QString &dir)
{
    return languageFilesIn(dir, true);
}

QString builtinLanguageName()
{
    return QStringLiteral("English");
}

QStringList listLanguages(const QString &userDir, const QString &sharedDir)
{
    QStringList names = listLanguageFiles(userDir);
    const auto listed = [&names](const QString &fileName) {
        const QString stem = languageNameOf(fileName);
        return std::any_of(names.begin(), names.end(), [&stem](const QString &n) {
            return languageNameOf(n).compare(stem, Qt::CaseInsensitive) == 0;
        });
    };
    // When both folders name the same place, it is scanned only once.
    if (!sharedDir.isEmpty() && QDir(sharedDir) != QDir(userDir))
        for (const QString &fileName : languageFilesIn(sharedDir, false))
            if (!listed(fileName))
                names << fileName;
    // English is added only when no listed file already has that stem in any letter case.
    const QString english = builtinLanguageName() + QStringLiteral(".lng");
    if (!listed(english))
        names << english;
    sortLanguageNames(names);
    return names;
}

QString findLanguageFile(const QString &userDir, const QString &sharedDir, const QString &name)
{
    const QString own = findLanguageFile(userDir, name);
    return own.isEmpty() ? findLanguageFile(sharedDir, name) : own;
}

QString findLanguageSideFile(const QString &userDir, const QString &sharedDir, const QString &fileName)
{
    // A name with separators or ".." is refused before any folder is tried, so the side file
    // cannot lie outside either folder.
    if (!isPlainLanguageName(fileName))
        return {};
    for (const QString &dir : {userDir, sharedDir}) {
        if (dir.isEmpty())
            continue;
        const QFileInfo fi(QDir(dir).filePath(fileName));
        if (usableIn(fi, QDir(dir).canonicalPath()))
            return fi.filePath();
    }
    return {};
}

QString languageNameOf(const QString &fileName)
{
    // "De.lng" gives "De"; a name shorter than four characters gives an empty string.
    return fileName.left(qMax<qsizetype>(0, fileName.size() - 4));
}

bool isPlainLanguageName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QLatin1String("..")) && !name.contains(QChar(0)) && !QDir::isAbsolutePath(name);
}

QString findLanguageFile(const QString &dir, const QString &name)
{
    if (dir.isEmpty() || !isPlainLanguageName(name))
        return {};
    const QDir d(dir);
    const QString canonicalDir = d.canonicalPath();
    // The exact lower-case extension is tried first; the scan below covers other letter cases.
    const QFileInfo exact(d.filePath(name + QStringLiteral(".lng")));
    if (usableIn(exact, canonicalDir))
        return exact.filePath();
    // The options list offers "A.LNG" as language "A".
    for (const QFileInfo &fi : d.entryInfoList({name + QStringLiteral(".*")}, QDir::Files | QDir::Hidden)) {
        const QString entry = fi.fileName();
        // For name "A", "A.LNG" passes: size 5 equals 1 + 4, the stem matches case-sensitively and
        // the extension matches without regard to case.
        if (entry.size() == name.size() + 4 && entry.startsWith(name)
            && entry.endsWith(QLatin1String(".lng"), Qt::CaseInsensitive) && usableIn(fi, canonicalDir))
            return fi.filePath();
    }
    return {};
}

} // namespace ru
