/*
 * Turns an update request into what each external updater is given: one argument line for the
 * serial updater and an XML job file for the Ethernet updater. Both clamp the option to the three
 * known values and derive from it the same four steps, as tokens or as one or two Operation
 * elements. A value the target form cannot carry stops the build with a Fault naming it, rather
 * than producing a damaged line or file: a double quote in a serial path, a path Wine cannot
 * express, or a character XML cannot hold.
 */
#include "device/updatejob.h"

#include "core/configuration/configurationfolder.h"
#include "core/io/paths.h"
#include "device/comports.h"
#include "core/text/inttext.h"
#include "device/wine.h"
#include "core/xml/xmltext.h"

#include <QDir>
#include <QXmlStreamWriter>
#include <algorithm>

namespace ru {

namespace {

// Any out-of-range option falls to the nearest end: -1 becomes FirmwareAndConfiguration, 5 becomes
// ConfigurationOnly.
int validOption(int option)
{
    return std::clamp(option, 0, 2);
}

QString sep()
{
    return QString(QDir::separator());
}

} // namespace

QStringList updateOptionArguments(int option, bool readBack)
{
    const QString no = QStringLiteral("NO");
    // Firmware steps run unless only configuration is wanted, and the reverse; read-back tokens
    // also need readBack. Example: option 1 with readBack gives FW FR NO NO, option 2 without it
    // gives NO NO PW NO.
    const bool firmware = validOption(option) != ConfigurationOnly;
    const bool configuration = validOption(option) != FirmwareOnly;
    return {firmware ? QStringLiteral("FW") : no,
            firmware && readBack ? QStringLiteral("FR") : no,
            configuration ? QStringLiteral("PW") : no,
            configuration && readBack ? QStringLiteral("PR") : no};
}

SerialJob serialJobLine(const QString &port, int option, bool readBack, const QString &pathMaster,
                        const QString &pathProject)
{
    SerialJob job;
    // The line is split later at blanks outside double quotes, so a quote inside a path would end
    // its argument early; such a path is refused before anything is built.
    for (const QString &p : {pathMaster, pathProject}) {
        if (p.contains(QLatin1Char('"'))) {
            job.error = Fault(FaultKind::SerialPathHoldsQuote, p);
            return job;
        }
    }
    QString line = portDevicePath(port) + QLatin1Char(' ');
    for (const QString &t : updateOptionArguments(option, readBack))
        line += t + QLatin1Char(' ');
    line += QLatin1Char('"') + joinPath(pathMaster, QStringLiteral("sim40517.sim")) + QStringLiteral("\" ");
    // The project's bin folder is passed with a trailing separator inside the quotes.
    line += QLatin1Char('"') + ConfigurationFolder(pathProject).bin() + sep() + QLatin1Char('"');
    job.line = line;
    return job;
}

bool splitIpAddress(const QString &text, std::array<QString, 4> &parts)
{
    std::array<QString, 4> found;
    QString rest = trimBlanks(text);
    // Only the first three dots split; whatever follows the third, blanks trimmed, is the fourth
    // part. Example: " 10 . 0.0.7 " gives 10, 0, 0 and 7.
    for (int i = 0; i < 3; ++i) {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        if (dot < 0)
            return false;
        found[i] = trimBlanks(QStringView(rest).left(dot));
        rest = trimBlanks(QStringView(rest).mid(dot + 1));
    }
    found[3] = rest;
    for (const QString &p : found) {
        // The fallback 1000 lies outside 0 to 255, so a part that yields it is refused.
        const qint32 v = intTextOr(p, 1000);
        if (v < 0 || v > 255)
            return false;
    }
    // `parts` is written only on success; after a refusal it keeps what it held.
    parts = found;
    return true;
}

JobXml buildJobXml(const EthernetJob &job)
{
    JobXml out;
    const int option = validOption(job.option);
    QString firmwareFile = joinPath(job.pathMaster, QStringLiteral("Zoz40517U.sim"));
    QString configurationFile = ConfigurationFolder(job.pathProject).bank2();
    // Each file name is checked and then converted in place; the first one Wine cannot express
    // ends the build with that fault.
    if (job.windowsPaths) {
        for (QString *f : {&firmwareFile, &configurationFile}) {
            if (const Status fault = windowsPathFault(*f); !fault) {
                out.error = fault.fault();
                return out;
            }
            *f = windowsPath(*f);
        }
    }
    // Checked before any writing, so a refused job returns with xml still empty.
    for (const QString &v : {job.ipAddress, firmwareFile, configurationFile}) {
        if (firstNonXmlChar(v) >= 0) {
            out.error = Fault(FaultKind::JobTextNotXml, v);
            return out;
        }
    }

    QXmlStreamWriter w(&out.xml);
    w.setAutoFormatting(true);
    // An empty value becomes an empty element rather than an element holding empty text.
    auto element = [&w](const char *name, const QString &value) {
        if (value.isEmpty())
            w.writeEmptyElement(QLatin1String(name));
        else
            w.writeTextElement(QLatin1String(name), value);
    };
    w.writeStartElement(QStringLiteral("Devizizi_Dizeze"));
    element("Version", QStringLiteral("1000"));
    element("Title", QStringLiteral("Zorvik - RU40517 Ethernet Update"));
    element("IP_Address_Dev", job.ipAddress);
    element("Application_Port", QStringLiteral("10000"));
    element("Boot_Port", QStringLiteral("2008"));
    element("Boot_Port_Sec", QStringLiteral("2007"));
    element("Address_Protection", QStringLiteral("0x78000"));
    w.writeStartElement(QStringLiteral("Protections"));
    element("Protection", QStringLiteral("0x8N5"));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("Operations"));
    const QString readBack = job.readBack ? QStringLiteral("1") : QStringLiteral("0");
    // Writes one Operation from the firmware or the configuration values; only the file, start
    // address, bank type, CSS write flag and CSS address differ between the two.
    auto operation = [&](bool firmware, bool last) {
        w.writeStartElement(QStringLiteral("Operation"));
        element("Ope_Protection_Enabled", {});
        element("Ope_GoToBoot_Before", QStringLiteral("0"));
        element("Ope_GoToApp_Before", QStringLiteral("0"));
        element("Ope_IP_Address", {});
        element("Ope_Port", QStringLiteral("2008"));
        element("Ope_Port_Sec", QStringLiteral("2007"));
        element("Ope_Erase_Memory", QStringLiteral("0"));
        element("Ope_FileName", firmware ? firmwareFile : configurationFile);
        element("Ope_Start_Address", firmware ? QStringLiteral("0x8000") : QStringLiteral("0x66800"));
        element("Ope_Memory_Type", QStringLiteral("0"));
        element("Ope_Bank_Type", firmware ? QStringLiteral("1") : QStringLiteral("2"));
        element("Ope_Read_Back", readBack);
        element("Ope_Write_CSS", firmware ? QStringLiteral("1") : QStringLiteral("0"));
        element("Ope_Address_CSS", firmware ? QStringLiteral("0x78100") : QStringLiteral("0x50100"));
        element("Ope_Command_CSS", QStringLiteral("0x0B"));
        // Back to the application only after the last write.
        element("Ope_GoToApp_After", last ? QStringLiteral("1") : QStringLiteral("0"));
        w.writeEndElement();
    };
    // Firmware comes first. With both parts the firmware operation is not last, so only the
    // configuration one has GoToApp_After set; with FirmwareOnly its single operation is last.
    if (option != ConfigurationOnly)
        operation(true, option == FirmwareOnly);
    if (option != FirmwareOnly)
        operation(false, true);
    w.writeEndElement(); // Operations
    w.writeEndElement(); // root
    out.xml = protectCarriageReturns(out.xml);
    return out;
}

SaveResult writeJobFile(const QString &path, const EthernetJob &job)
{
    const JobXml built = buildJobXml(job);
    // A value the job cannot hold is reported as a write failure of `path` with the build error as
    // its cause, and the file is not touched.
    if (built.error)
        return Fault(FaultKind::WriteFailed, path).because(*built.error);
    return saveFileWhole(path, built.xml);
}

} // namespace ru
