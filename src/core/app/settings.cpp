#include "app/settings.h"

#include "app/appstate.h"
#include "xml/xmldoc.h"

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
    s.Active_Project.clear();
    s.Path_Project.clear();
    s.Last_IP_Address = QStringLiteral("192.168.2.205");
    s.Language_Name = QStringLiteral("English");
    s.Enable_Internet = s.Enable_Update = false;
    s.Enable_Jump_Field_Tables = s.Double_Click_Auto_Size = false;
}

} // namespace

bool readSettings(AppState &s, const QString &path)
{
    const XmlLoad x = loadXmlFile(path);
    if (!x.ok) {
        setDefaults(s);
        return false;
    }
    const QDomElement root = firstNodeRoot(x.doc);
    s.Active_Project = leaf(root, "lastproj", "projectname", QString());
    s.Last_IP_Address = leaf(root, "lastipadd", "ipaddress", QStringLiteral("192.168.2.205"));
    s.Language_Name = leaf(root, "lastlang", "language", QStringLiteral("English"));
    const QDomElement net = root.isNull() ? QDomElement() : root.firstChildElement(QStringLiteral("lastinternet"));
    s.Enable_Internet = flag(net, "enable_internet");
    s.Enable_Update = flag(net, "enable_update");
    s.Enable_Jump_Field_Tables = flag(net, "enable_jump_field_tables");
    s.Double_Click_Auto_Size = flag(net, "Double_Click_Auto_Size");
    return true;
}

QByteArray settingsXml(const AppState &s)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("Conf_Settings"));
    doc.appendChild(root);
    auto group = [&](const char *name) {
        QDomElement g = doc.createElement(QLatin1String(name));
        root.appendChild(g);
        return g;
    };
    auto add = [&](QDomElement &g, const char *name, const QString &value) {
        QDomElement e = doc.createElement(QLatin1String(name));
        if (!value.isEmpty())
            e.appendChild(doc.createTextNode(value));
        g.appendChild(e);
    };
    auto bit = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    QDomElement g = group("lastproj");
    add(g, "projectname", s.Active_Project);
    g = group("lastipadd");
    add(g, "ipaddress", s.Last_IP_Address);
    g = group("lastlang");
    add(g, "language", s.Language_Name);
    g = group("lastinternet");
    add(g, "enable_internet", bit(s.Enable_Internet));
    add(g, "enable_update", bit(s.Enable_Update));
    add(g, "enable_jump_field_tables", bit(s.Enable_Jump_Field_Tables));
    add(g, "Double_Click_Auto_Size", bit(s.Double_Click_Auto_Size));
    return toCompactXml(doc);
}

SaveResult writeSettings(const AppState &s, const QString &path)
{
    return saveFileWhole(path, settingsXml(s));
}

} // namespace ru
