#include "core/image/bankdecode.h"
#include "core/image/configimage.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const ru::BankDescription d = ru::describeBank(bytes);
    using Kind = ru::BankDescription::Kind;
    // Every outcome says something; only a taken file can have faults, and
    // only a file of bank2.bin's size is taken as one.
    const bool said = d.kind == Kind::Neither ? d.notBank.cause != nullptr : !d.lines.isEmpty();
    if (!said || (d.kind == Kind::Neither && !d.faults.isEmpty())
        || (d.kind == Kind::Bank2) != (bytes.size() == ru::kBank2Size))
        __builtin_trap();
    return 0;
}
