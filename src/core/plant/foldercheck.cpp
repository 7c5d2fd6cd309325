#include "core/plant/foldercheck.h"

#include "core/access/accesscheck.h"
#include "core/access/sdo.h"
#include "core/app/appstate.h"
#include "core/lang/stringtable.h"
#include "core/pargen/pargen.h"
#include "core/text/inttext.h"

namespace ru {

namespace {

// The element each parameter check reads, by its message.
QString elementOfMessage(int message)
{
    static const std::pair<int, const char *> map[] = {
        {496, "Ser_ID"},    {1205, "DN_ID"},    {1206, "DN_NB_IN"}, {1207, "DN_NB_OUT"}, {435, "Eth_IP1"},
        {436, "Eth_IP2"},   {437, "Eth_IP3"},   {438, "Eth_IP4"},   {439, "Eth_SUB1"},   {440, "Eth_SUB2"},
        {441, "Eth_SUB3"},  {442, "Eth_SUB4"},  {443, "Eth_GAT1"},  {444, "Eth_GAT2"},   {445, "Eth_GAT3"},
        {446, "Eth_GAT4"},
    };
    for (const auto &[m, e] : map) {
        if (m == message)
            return QLatin1String(e);
    }
    return {};
}

QString fieldName(AccessFault::Field f)
{
    switch (f) {
    case AccessFault::Field::Address:
        return QStringLiteral("Address");
    case AccessFault::Field::High:
        return QStringLiteral("Add_DeviceNet_Hi");
    case AccessFault::Field::Low:
        return QStringLiteral("Add_DeviceNet_Lo");
    case AccessFault::Field::Character:
        break;
    }
    return {};
}

} // namespace

QList<CheckFault> checkConfiguration(const QString &folder, const StringTable &lang)
{
    QList<CheckFault> faults;
    const QString parGenName = QStringLiteral("ParGen.xml");
    const QString sdoName = QStringLiteral("sdo.xml");

    const ParGenLoad p = readParGen(joinPath(folder, parGenName));
    if (p.exists && !p.ok) {
        faults.append({parGenName, 0, p.error, {}, {}, 0, {}});
    } else {
        for (int n : allParGenFaults(p.values))
            faults.append({parGenName, n, lang.text(n), elementOfMessage(n), {}, 0, {}});
    }

    const SdoLoad s = readSdo(joinPath(folder, sdoName));
    if (s.exists && !s.ok) {
        faults.append({sdoName, 0, s.error, {}, {}, 0, {}});
    } else if (s.ok) {
        // The editor's bounds: the counts of ParGen.xml, 455 where it gives
        // none (a file it cannot read gives its defaults, 455 as well).
        const int byteIn = intTextOr(p.values.DN_NB_IN, kDefaultByteCount);
        const int byteOut = intTextOr(p.values.DN_NB_OUT, kDefaultByteCount);
        for (const AccessFault &f : allAccessFaults(s.map.in, s.map.out, byteIn, byteOut, lang)) {
            faults.append({sdoName, f.message, f.text, {},
                           f.list == AccessFault::List::Read ? QStringLiteral("DeviceNet_IN")
                                                             : QStringLiteral("DeviceNet_OUT"),
                           f.line, fieldName(f.field)});
        }
    }
    return faults;
}

} // namespace ru
