#include "core/text/inttext.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto v = ru::parseIntText(text);
    // A number read back from its own decimal text is the same number.
    if (v) {
        const auto again = ru::parseIntText(QString::number(*v));
        if (!again || *again != *v)
            __builtin_trap();
    }
    ru::trimBlanks(text);
    ru::isBlankText(text);
    return 0;
}
