/*
 * Builds two distinct versions (0 and 1) of the content of each kind of file the program saves,
 * and writes them through the program's own writers, so a test can tell an old file from a new one
 * byte for byte. `write` routes a kind name to its writer and file name inside a folder.
 * `expected` rebuilds the bytes that writer should leave from the same version builders, so the
 * two functions must stay in step. Bank images are compiled once from temporary ParGen and sdo
 * sources and cached for both versions.
 */
#include "core/configuration/configurationfolder.h"
#include "safety_kinds.h"

#include "core/access/sdo.h"
#include "core/app/appstate.h"
#include "core/app/settings.h"
#include "core/image/configimage.h"
#include "core/io/savefile.h"
#include "core/pargen/pargen.h"
#include "device/updatejob.h"

#include <QDir>
#include <QTemporaryDir>

namespace ru::safety {

namespace {

// The settings of version `which`, in `s`.
const AppState &settingsVersion(AppState &s, int which)
{
    // Each field differs between the two versions, so their serialised settings cannot compare
    // equal.
    s.activeProject = which ? QStringLiteral("Second plant") : QStringLiteral("First");
    // Long enough that a write takes more than one system call now and then.
    s.lastIpAddress = QString(which ? 40000 : 30000, which ? QLatin1Char('b') : QLatin1Char('a'));
    // The int converts to bool: version 0 gives false and version 1 gives true.
    s.internetEnabled = which;
    return s;
}

// Version 0 is a default-constructed ParGen; version 1 changes five of its fields.
ParGen parGenVersion(int which)
{
    ParGen p;
    if (which) {
        p.Ser_Baud = 3;
        p.Ser_ID = QStringLiteral("17");
        p.DN_NB_IN = QStringLiteral("4");
        p.DN_NB_OUT = QStringLiteral("2");
        p.Eth_EN_GAT = true;
    }
    return p;
}

AccessMap accessVersion(int which)
{
    AccessMap m;
    // Version 1 has 455 rows against 40, so its file is much larger. Each read row's text carries
    // a quote, angle brackets and an ampersand, so the output holds characters that are special to
    // XML.
    const int rows = which ? 455 : 40;
    for (int i = 0; i < rows; ++i) {
        m[ru::MapList::Read].append({QString::number(i), QString::number(i % 5), QString::number(i % 7),
                                     QStringLiteral("Register \"%1\" <in> & more").arg(i)});
        // Write rows sit at 1000 + i. Version 0 leaves the last column empty and version 1 fills
        // it with "out", so an empty string gets written too.
        m[ru::MapList::Write].append({QString::number(1000 + i), QStringLiteral("0"), QString::number(1 + i % 3),
                                      which ? QStringLiteral("out") : QString()});
    }
    return m;
}

EthernetJob jobVersion(int which)
{
    EthernetJob j;
    // Every field but pathMaster differs: readBack is true only in version 0, and the project path
    // ends in P0 or P1.
    j.ipAddress = which ? QStringLiteral("10.0.0.99") : QStringLiteral("192.168.2.205");
    j.option = which ? 2 : 0;
    j.readBack = !which;
    j.pathMaster = QStringLiteral("/opt/ru/MASTER");
    j.pathProject = QStringLiteral("/opt/ru/PROJECTS/P%1").arg(which);
    return j;
}

// The two bank files of a configuration built from version `which`.
ConfigImage compileBanks(int which)
{
    // The temporary folder and its sources are removed on return. Only the compiled image is kept.
    QTemporaryDir src;
    if (!saveFileWhole(src.filePath("ParGen.xml"), parGenXml(parGenVersion(which)))
        || !saveFileWhole(src.filePath("sdo.xml"), sdoXml(accessVersion(which))))
        qFatal("cannot write the sources in %s", qPrintable(src.path()));
    ConfigImage image;
    if (!image.compile(src.filePath("ParGen.xml"), src.filePath("sdo.xml")))
        qFatal("the sources in %s do not compile", qPrintable(src.path()));
    return image;
}

// Compiled once: the kill test times the saving, not the compiling.
const ConfigImage &compiledBanks(int which)
{
    // The function-local static compiles both images on the first call, and every later call
    // returns the cache. `which` must be 0 or 1 to index this two-element array.
    static const ConfigImage images[2] = {compileBanks(0), compileBanks(1)};
    return images[which];
}

} // namespace

// The paths are relative to the configuration folder. Banks is the one kind with two files, both
// under bin.
QList<Kind> kinds()
{
    return {
        {"settings", {QStringLiteral("Vardelon.xml")}},
        {"pargen", {QStringLiteral("ParGen.xml")}},
        {"sdo", {QStringLiteral("sdo.xml")}},
        {"banks", {QStringLiteral("bin/bank.bin"), QStringLiteral("bin/bank2.bin")}},
        {"job", {QStringLiteral("Devizizi_Dizeze.xml")}},
    };
}

// An unknown name gives an empty name and no files, so a loop over its files does nothing.
Kind findKind(const QString &name)
{
    for (const Kind &k : kinds())
        if (name == QLatin1String(k.name))
            return k;
    return {"", {}};
}

// The file names here must match those in kinds(). Banks goes through
// ConfigurationFolder::saveBanks on the whole folder instead of a single path. An unknown kind
// returns a WriteFailed result naming the folder.
SaveResult write(const QString &kind, const QString &dir, int which)
{
    const QDir d(dir);
    if (kind == QLatin1String("settings")) {
        AppState state;
        return writeSettings(settingsVersion(state, which), d.filePath(QStringLiteral("Vardelon.xml")));
    }
    if (kind == QLatin1String("pargen"))
        return writeParGen(d.filePath(QStringLiteral("ParGen.xml")), parGenVersion(which));
    if (kind == QLatin1String("sdo"))
        return writeSdo(d.filePath(QStringLiteral("sdo.xml")), accessVersion(which));
    if (kind == QLatin1String("job"))
        return writeJobFile(d.filePath(QStringLiteral("Devizizi_Dizeze.xml")), jobVersion(which));
    if (kind == QLatin1String("banks"))
        return ConfigurationFolder(dir).saveBanks(compiledBanks(which));
    return Fault(FaultKind::WriteFailed, dir, {QStringLiteral("unknown kind ") + kind});
}

// `file` matters only for banks. "bin/bank.bin" ends in "bank.bin" and gets bank 1.
// "bin/bank2.bin" does not, so it gets bank 2. An unknown kind gives an empty array.
QByteArray expected(const QString &kind, const QString &file, int which)
{
    if (kind == QLatin1String("settings")) {
        AppState state;
        return settingsXml(settingsVersion(state, which));
    }
    if (kind == QLatin1String("pargen"))
        return parGenXml(parGenVersion(which));
    if (kind == QLatin1String("sdo"))
        return sdoXml(accessVersion(which));
    if (kind == QLatin1String("job"))
        return buildJobXml(jobVersion(which)).xml;
    if (kind == QLatin1String("banks")) {
        const ConfigImage &image = compiledBanks(which);
        // left() keeps just the used length of each bank buffer, which is the part saved to disk.
        return file.endsWith(QLatin1String("bank.bin")) ? image.bank1Image.left(image.bank1Length)
                                                        : image.bank2Image.left(image.bank2Length);
    }
    return {};
}

} // namespace ru::safety
