/*
 * Reads and writes the configurator's remembered settings as a small XML document with one group
 * element per topic and one leaf per value. Reading parses a file or in-memory bytes; on success
 * readFrom assigns every stored field from its group/leaf, with each absent entry taking its
 * default, while a read or parse failure resets the fields through setDefaults and returns the
 * fault. Writing first refuses any of the four free texts that XML cannot hold, then builds the
 * document with settingsXml and saves it whole. The AppState overloads wrap these: reading copies
 * the remembered project into the active configuration's name, and writing stores the active
 * configuration's name in place of the remembered one.
 */
#include "core/app/settings.h"

#include "core/app/appstate.h"
#include "core/text/inttext.h"
#include "core/xml/xmlread.h"
#include "core/xml/xmltext.h"

#include <QDir>
#include <QXmlStreamWriter>

namespace ru {

namespace {

// The text of group/name below the root, or `fallback` when there is none.
QString leaf(pugi::xml_node root, const char *group, const char *name, const QString &fallback)
{
    // The group is looked up first, then the leaf inside it; if either is absent the fallback is
    // returned, and a leaf that is present gives its own text, whatever it is.
    const pugi::xml_node e = childElement(childElement(root, group), name);
    return e ? xmlText(e) : fallback;
}

bool flag(pugi::xml_node group, const char *name)
{
    const pugi::xml_node e = childElement(group, name);
    // Only the exact text "1" sets a flag: "0", "true", any other text or an absent element all
    // read as false.
    return e && xmlText(e) == QLatin1String("1");
}

// Gives the fields the same values as UserSettings' initialisers; updateOption and updateReadBack
// are left as they are, since the file never stores them.
void setDefaults(UserSettings &s)
{
    s.project.clear();
    s.lastIpAddress = QStringLiteral("192.168.2.205");
    s.languageName = QStringLiteral("English");
    s.internetEnabled = s.updateCheckEnabled = false;
    s.enterJumpsFields = s.doubleClickAutoSize = false;
    s.accessEditorWidth = s.accessEditorHeight = 0;
    s.accessEditorMaximised = false;
    s.otherSerialPort.clear();
}

// Assigns every field the file can hold, so nothing from an earlier read survives a later one.
void readFrom(UserSettings &s, const XmlDocument &doc)
{
    const pugi::xml_node root = doc.root();
    s.project = leaf(root, "lastproj", "projectname", QString());
    s.lastIpAddress = leaf(root, "lastipadd", "ipaddress", QStringLiteral("192.168.2.205"));
    s.languageName = leaf(root, "lastlang", "language", QStringLiteral("English"));
    const pugi::xml_node net = childElement(root, "lastinternet");
    s.internetEnabled = flag(net, "enable_internet");
    s.updateCheckEnabled = flag(net, "enable_update");
    s.enterJumpsFields = flag(net, "enable_jump_field_tables");
    s.doubleClickAutoSize = flag(net, "Double_Click_Auto_Size");
    // Added later: a file without them keeps the editor at its opening size.
    const pugi::xml_node editor = childElement(root, "lasteditor");
    // Any size outside 1..100000, or a text that is not a number, reads as 0, meaning never
    // closed: "800" gives 800, while "-5", "250000" and an absent leaf give 0.
    const auto size = [&](const char *name) {
        const qint32 v = intTextOr(leaf(root, "lasteditor", name, QString()), 0);
        return v > 0 && v <= 100000 ? int(v) : 0;
    };
    s.accessEditorWidth = size("access_width");
    s.accessEditorHeight = size("access_height");
    s.accessEditorMaximised = flag(editor, "access_maximised");
    // Added later too; only an absolute path counts.
    s.otherSerialPort = leaf(root, "lastport", "other_port", QString());
    // A relative or empty path is dropped, so "ttyUSB0" becomes empty while "/dev/ttyUSB0" is
    // kept.
    if (!s.otherSerialPort.startsWith(u'/'))
        s.otherSerialPort.clear();
}

} // namespace

// Works like readSettings on bytes already in memory: a parse failure resets every field to its
// default and returns the fault.
Status readSettingsXml(UserSettings &s, const QByteArray &xml)
{
    const Result<XmlDocument> x = parseXml(xml, QStringLiteral("Vardelon.xml"));
    if (!x) {
        setDefaults(s);
        return x.fault();
    }
    readFrom(s, *x);
    return {};
}

Status readSettings(UserSettings &s, const QString &path)
{
    const Result<XmlDocument> x = readXmlFile(path);
    if (!x) {
        // Missing, unreadable or damaged: all defaults.
        setDefaults(s);
        return x.fault();
    }
    readFrom(s, *x);
    return {};
}

// The four groups always written come first. lasteditor is added only when both sizes are
// positive, and lastport only when a port is set, so a file with neither has just the four groups.
QByteArray settingsXml(const UserSettings &s)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    // Writes "1" or "0", the only texts flag() tells apart when reading back.
    auto bit = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    w.writeStartElement(QStringLiteral("Conf_Settings"));
    w.writeStartElement(QStringLiteral("lastproj"));
    writeTextElementExact(w, QStringLiteral("projectname"), s.project);
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("lastipadd"));
    writeTextElementExact(w, QStringLiteral("ipaddress"), s.lastIpAddress);
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("lastlang"));
    writeTextElementExact(w, QStringLiteral("language"), s.languageName);
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("lastinternet"));
    w.writeTextElement(QStringLiteral("enable_internet"), bit(s.internetEnabled));
    w.writeTextElement(QStringLiteral("enable_update"), bit(s.updateCheckEnabled));
    w.writeTextElement(QStringLiteral("enable_jump_field_tables"), bit(s.enterJumpsFields));
    w.writeTextElement(QStringLiteral("Double_Click_Auto_Size"), bit(s.doubleClickAutoSize));
    w.writeEndElement();
    // Readers of the seven values above skip a group they do not know.
    if (s.accessEditorWidth > 0 && s.accessEditorHeight > 0) {
        // A zero in either size drops the whole group, the maximised flag included, so it reads
        // back as width 0, height 0 and not maximised.
        w.writeStartElement(QStringLiteral("lasteditor"));
        w.writeTextElement(QStringLiteral("access_width"), QString::number(s.accessEditorWidth));
        w.writeTextElement(QStringLiteral("access_height"), QString::number(s.accessEditorHeight));
        w.writeTextElement(QStringLiteral("access_maximised"), bit(s.accessEditorMaximised));
        w.writeEndElement();
    }
    if (!s.otherSerialPort.isEmpty()) {
        w.writeStartElement(QStringLiteral("lastport"));
        writeTextElementExact(w, QStringLiteral("other_port"), s.otherSerialPort);
        w.writeEndElement();
    }
    w.writeEndElement();
    // The finished bytes pass through protectCarriageReturns before they are returned, and
    // writeSettings saves them in that form.
    return protectCarriageReturns(out);
}

// Checks the four free texts before building anything; the first one isXmlText rejects is named in
// the fault, and the file is left as it was. Flags and numbers always give valid text.
SaveResult writeSettings(const UserSettings &s, const QString &path)
{
    const struct {
        const char *name;
        const QString &value;
    } texts[] = {{"projectname", s.project}, {"ipaddress", s.lastIpAddress}, {"language", s.languageName}, {"other_port", s.otherSerialPort}};
    // The table holds references to the settings' own strings, so each check reads the caller's
    // values.
    for (const auto &t : texts) {
        if (!isXmlText(t.value))
            return Fault(FaultKind::WriteNotXmlText, path, {QLatin1String(t.name)});
    }
    return saveFileWhole(path, settingsXml(s));
}

namespace {

// The state's settings, naming its active configuration.
UserSettings withActiveProject(const AppState &s)
{
    // The copy's project is overwritten, so what is saved is the configuration active now, not the
    // one read at start.
    UserSettings v = s.settings;
    v.project = s.configuration.name;
    return v;
}

// The configuration the settings name becomes the active one's name; a file
// that could not be used leaves no configuration folder either.
Status takeProject(AppState &s, const Status &read)
{
    s.configuration.name = s.settings.project;
    // On failure the name is empty, because setDefaults cleared project, and the folder is cleared
    // to match; on success the folder is kept.
    if (!read)
        s.configuration.folder.clear();
    return read;
}

} // namespace

// Reads into the state's own settings, then takeProject applies the name and passes on the same
// status.
Status readSettings(AppState &s, const QString &path)
{
    return takeProject(s, readSettings(s.settings, path));
}

Status readSettingsXml(AppState &s, const QByteArray &xml)
{
    return takeProject(s, readSettingsXml(s.settings, xml));
}

QByteArray settingsXml(const AppState &s)
{
    return settingsXml(withActiveProject(s));
}

SaveResult writeSettings(const AppState &s, const QString &path)
{
    return writeSettings(withActiveProject(s), path);
}

} // namespace ru
