#include "core/access/sdo.h"

#include <QByteArray>
#include <QString>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

const QString kPath = QStringLiteral("sdo.xml");

// A map the writer takes reads back identical.
void checkWrite(const ru::AccessMap &map)
{
    if (!ru::sdoWritable(map))
        return;
    const ru::Result<ru::AccessMap> back = ru::wholeMap(ru::parseAccessFile(ru::sdoXml(map), kPath));
    if (!back || !(*back == map))
        __builtin_trap();
}

QString anyText(FuzzedDataProvider &in)
{
    const std::string s = in.ConsumeRandomLengthString(32);
    // UTF-16 reaches lone surrogates and every control character.
    if (in.ConsumeBool())
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(s.data()), qsizetype(s.size() / 2));
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The bytes as a file: refused whole, or read whole and writable again.
    const ru::Result<ru::AccessMap> load = ru::wholeMap(
        ru::parseAccessFile(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)), kPath));
    if (load.missing())
        __builtin_trap();
    if (load) {
        if ((*load)[ru::MapList::Read].size() > ru::kAccessListLines || (*load)[ru::MapList::Write].size() > ru::kAccessListLines
            || !ru::sdoWritable(*load))
            __builtin_trap();
        checkWrite(*load);
    }

    // The bytes as rows typed into the editor.
    FuzzedDataProvider in(data, size);
    ru::AccessMap typed;
    while (in.remaining_bytes() > 0) {
        ru::AccessRow row{anyText(in), anyText(in), anyText(in), anyText(in)};
        typed[in.ConsumeBool() ? ru::MapList::Read : ru::MapList::Write].append(row);
    }
    checkWrite(typed);
    return 0;
}
