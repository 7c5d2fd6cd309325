// The CSV import of the access map: whatever it accepts can be stored in
// sdo.xml and comes back unchanged through an export.
#include "core/access/mapcsv.h"
#include "core/access/sdo.h"
#include "core/lang/stringtable.h"
#include "words/mapcsvwords.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Built once and kept across inputs; used only to render refusals.
    static const ru::StringTable lang = [] {
        ru::StringTable t;
        t.reset();
        return t;
    }();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const ru::MapCsvImport r = ru::parseMapCsv(bytes, QStringLiteral("f.csv"), ru::MapLists::Both, 455, 455);
    if (!r.ok) {
        const QStringList lines = ru::mapCsvFaultLines(r, lang);
        // A refusal renders at least one line and no more than kMaxCsvFaultsListed plus one.
        if (lines.isEmpty() || lines.size() > ru::kMaxCsvFaultsListed + 1)
            __builtin_trap();
        return 0;
    }
    // Every accepted map is one the sdo.xml writer takes.
    if (!ru::sdoWritable(r.map))
        __builtin_trap();
    // Exported with either separator, the accepted map must import again to an equal map.
    for (QChar sep : {QChar(u','), QChar(u';')}) {
        const ru::MapCsvImport back = ru::parseMapCsv(ru::mapCsv(r.map, ru::MapLists::Both, {sep, true}),
                                                      QStringLiteral("f.csv"), ru::MapLists::Both, 455, 455);
        if (!back.ok || !(back.map == r.map))
            __builtin_trap();
    }
    return 0;
}
