/*
 * Gathers what a commissioning sheet needs from a configuration folder and returns it inside a
 * Result, so a failure arrives as a Fault, not as text. gatherSheetData compiles the folder, reads
 * ParGen.xml and sdo.xml, and fills SheetData. It keeps the raw ParGen values beside the data,
 * adds a Modbus poll plan when the protocol has one, and adds the check results. Two helpers that
 * stand apart pick the paper size from the locale environment and show a number's decimal value
 * next to its text.
 */
#include "core/sheet/sheetdata.h"

#include "core/access/accesscheck.h"
#include "core/configuration/configurationfolder.h"
#include "core/io/paths.h"
#include "core/image/configimage.h"
#include "core/pargen/pargen.h"
#include "core/configuration/check.h"
#include "core/modbus/slavesource.h"
#include "core/text/inttext.h"
#include "core/version.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QtEndian>

#include <algorithm>
#include <iterator>

namespace ru {

namespace {

SheetData::Bank bank(const QString &name, const QByteArray &bytes, bool withDeviceSum)
{
    SheetData::Bank b;
    b.name = name;
    b.length = bytes.size();
    // Only a bank of four bytes or more gets the little-endian sum of its last four bytes.
    if (withDeviceSum && bytes.size() >= 4) {
        const quint32 sum = qFromLittleEndian<quint32>(bytes.constData() + bytes.size() - 4);
        b.deviceChecksum = QStringLiteral("%1 (0x%2)").arg(sum).arg(sum, 8, 16, QLatin1Char('0'));
    }
    b.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    return b;
}

} // namespace

// Uses the first non-empty of LC_ALL, LC_PAPER and LANG. An unset variable, "C" or "POSIX" gives
// A4. For example, "en_US.UTF-8" becomes "en_US", whose territory is UnitedStates, so Letter;
// "de_DE@euro" becomes "de_DE", so A4.
SheetPaper localePaper()
{
    QString name;
    for (const char *variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
        name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            break;
    }
    // "en_US.UTF-8", "en_US@euro": QLocale takes the language and country.
    name = name.section(u'.', 0, 0).section(u'@', 0, 0);
    if (name.isEmpty() || name == u"C" || name == u"POSIX")
        return SheetPaper::A4;
    // The countries whose locales use Letter paper.
    static constexpr QLocale::Territory kLetter[] = {
        QLocale::UnitedStates,
        QLocale::Canada,
        QLocale::Mexico,
        QLocale::Philippines,
        QLocale::Chile,
        QLocale::Colombia,
        QLocale::Venezuela,
        QLocale::CostaRica,
        QLocale::Guatemala,
        QLocale::Panama,
        QLocale::DominicanRepublic,
        QLocale::PuertoRico,
        QLocale::ElSalvador,
        QLocale::Nicaragua,
        QLocale::Belize,
    };
    const QLocale::Territory t = QLocale(name).territory();
    return std::find(std::begin(kLetter), std::end(kLetter), t) != std::end(kLetter) ? SheetPaper::Letter : SheetPaper::A4;
}

// Text that does not parse is returned unchanged, and so is text whose trimmed form already equals
// the decimal, e.g. " 7". Any other spelling that parses, e.g. "007" if it parses to 7, gets the
// decimal appended: "007 (7)".
QString withDecimal(const QString &text)
{
    const std::optional<qint32> v = parseIntText(text);
    if (!v)
        return text;
    const QString decimal = QString::number(*v);
    return trimBlanks(text) == decimal ? text : text + QStringLiteral(" (") + decimal + u')';
}

Result<SheetSource> gatherSheetData(const QString &folder, const QDateTime &date)
{
    SheetSource source;
    SheetData &d = source.data;
    const QString parGenPath = ConfigurationFolder(folder).parGen();
    const QString sdoPath = ConfigurationFolder(folder).sdo();

    ConfigImage image;
    // A compile failure is wrapped as ConfigurationDoesNotCompile for the folder, with the
    // compiler's fault as its cause.
    if (const Status c = image.compile(parGenPath, sdoPath); !c)
        return Fault(FaultKind::ConfigurationDoesNotCompile, folder).because(c.fault());
    const Result<ParGenLoad> p = readParGen(parGenPath);
    // Any failure to read ParGen.xml ends the gather with that fault.
    if (!p)
        return p.fault();
    const Result<AccessMap> s = wholeMap(readAccessFile(sdoPath));
    if (!s && !s.missing())
        return s.fault();
    // A missing sdo.xml goes on with an empty map; any other read fault ends the gather.
    const AccessMap map = s ? *s : AccessMap();

    d.product = QStringLiteral("RU40517");
    d.folder = QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath());
    d.name = QFileInfo(QFileInfo(folder).absoluteFilePath()).fileName();
    d.date = date;
    d.version = QString::fromUtf16(kOwnVersion);
    // The raw values go with the source, so the caller can format parameters itself.
    source.values = p->values;
    d.map = map;
    d.byteIn = intTextOr(p->values.DN_NB_IN, kDefaultByteCount);
    d.byteOut = intTextOr(p->values.DN_NB_OUT, kDefaultByteCount);
    d.banks = {bank(ConfigurationFolder::kBank1Name, image.bank1(), false),
               bank(ConfigurationFolder::kBank2Name, image.bank2(), true)};
    // "Binary" and "ASCII" are not Modbus: no master polls them by register.
    d.modbus = p->values.Ser_Prot != 3 && p->values.Ser_Prot != 4;
    // The plan is built from the compiled image only for Modbus protocols; otherwise it keeps its
    // default.
    if (d.modbus)
        d.plan = modbus::makePollPlan(modbus::imageSlaveMap(image));
    // The checks read the folder again on their own, after the compile and reads above have
    // passed.
    source.checks = checkConfiguration(folder);
    return source;
}

} // namespace ru
