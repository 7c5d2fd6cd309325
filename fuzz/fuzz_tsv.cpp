// Clipboard text read as a block of cells: any block written back as text
// reads as the same block.
#include "core/access/gridblock.h"

#include <QByteArray>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const ru::CellBlock block = ru::tsvToBlock(text);
    if (!text.isEmpty() && block.isEmpty())
        __builtin_trap();
    if (!(ru::tsvToBlock(ru::blockToTsv(block)) == block))
        __builtin_trap();
    return 0;
}
