/*
 * Applies arbitrary bytes as language data to a table reset to its built-in entries before each
 * input; the entry count must stay StringTable::Size.
 */
#include "core/lang/stringtable.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ru::StringTable table = [] {
        ru::StringTable t;
        t.reset();
        return t;
    }();
    table.reset();
    table.applyLanguageData(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (table.entries.size() != ru::StringTable::Size)
        __builtin_trap();
    return 0;
}
