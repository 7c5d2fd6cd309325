#include "core/app/settings.h"

#include "core/app/appstate.h"
#include "core/xml/xmldoc.h"

#include <QDir>
#include <QXmlStreamWriter>

namespace ru {

namespace {

QString leaf(const QDomElement &root, const char *group, const char *name, const QString &fallback)
{
    bool found = false;
    const QDomElement g = root.isNull() ? QDomElement() : root.firstChildElement(QLatin1String(group));
    const QString t = childText(g, QLatin1String(name), &found);
    return found ? t : fallback;
}

bool flag(const QDomElement &group, const char *name)
{
    bool found = false;
    const QString t = childText(group, QLatin1String(name), &found);
    return found && t == QLatin1String("1");
}

void setDefaults(AppState &s)
{
    s.activeProject.clear();
    s.projectDir.clear();
    s.lastIpAddress = QStringLiteral("192.168.2.205");
    s.languageName = QStringLiteral("English");
    s.internetEnabled = s.updateCheckEnabled = false;
    s.enterJumpsFields = s.doubleClickAutoSize = false;
}

void readFrom(AppState &s, const QDomDocument &doc)
{
    const QDomElement root = firstNodeRoot(doc);
    s.activeProject = leaf(root, "lastproj", "projectname", QString());
    s.lastIpAddress = leaf(root, "lastipadd", "ipaddress", QStringLiteral("192.168.2.205"));
    s.languageName = leaf(root, "lastlang", "language", QStringLiteral("English"));
    const QDomElement net = root.isNull() ? QDomElement() : root.firstChildElement(QStringLiteral("lastinternet"));
    s.internetEnabled = flag(net, "enable_internet");
    s.updateCheckEnabled = flag(net, "enable_update");
    s.enterJumpsFields = flag(net, "enable_jump_field_tables");
    s.doubleClickAutoSize = flag(net, "Double_Click_Auto_Size");
}

} // namespace

bool readSettingsXml(AppState &s, const QByteArray &xml)
{
    const XmlLoad x = parseXml(xml, QStringLiteral("Vardelon.xml"));
    if (!x.ok) {
        setDefaults(s);
        return false;
    }
    readFrom(s, x.doc);
    return true;
}

bool readSettings(AppState &s, const QString &path)
{
    const XmlLoad x = loadXmlFile(path);
    if (!x.ok) {
        // Missing, unreadable or damaged: all defaults.
        setDefaults(s);
        return false;
    }
    readFrom(s, x.doc);
    return true;
}

QByteArray settingsXml(const AppState &s)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    auto bit = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    w.writeStartElement(QStringLiteral("Conf_Settings"));
    w.writeStartElement(QStringLiteral("lastproj"));
    writeTextElementExact(w, QStringLiteral("projectname"), s.activeProject);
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
    w.writeEndElement();
    return protectCarriageReturns(out);
}

SaveResult writeSettings(const AppState &s, const QString &path)
{
    const struct {
        const char *name;
        const QString &value;
    } texts[] = {{"projectname", s.activeProject}, {"ipaddress", s.lastIpAddress}, {"language", s.languageName}};
    for (const auto &t : texts) {
        if (!isStorableElementText(t.value))
            return {false, QStringLiteral("Cannot write %1: %2 holds a character that an XML file cannot store")
                               .arg(QDir::toNativeSeparators(path), QLatin1String(t.name))};
    }
    return saveFileWhole(path, settingsXml(s));
}

} // namespace ru
