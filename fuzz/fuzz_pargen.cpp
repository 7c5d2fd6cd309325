#include "core/pargen/pargen.h"

#include <QByteArray>
#include <QString>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

const QString kPath = QStringLiteral("ParGen.xml");

QString ru::ParGen::*const kTexts[] = {
    &ru::ParGen::Ser_ID,
    &ru::ParGen::DN_ID,
    &ru::ParGen::DN_NB_IN,
    &ru::ParGen::DN_NB_OUT,
    &ru::ParGen::Eth_IP1,
    &ru::ParGen::Eth_IP2,
    &ru::ParGen::Eth_IP3,
    &ru::ParGen::Eth_IP4,
    &ru::ParGen::Eth_SUB1,
    &ru::ParGen::Eth_SUB2,
    &ru::ParGen::Eth_SUB3,
    &ru::ParGen::Eth_SUB4,
    &ru::ParGen::Eth_GAT1,
    &ru::ParGen::Eth_GAT2,
    &ru::ParGen::Eth_GAT3,
    &ru::ParGen::Eth_GAT4,
};
const char *const kTextNames[] = {"Ser_ID", "DN_ID", "DN_NB_IN", "DN_NB_OUT", "Eth_IP1", "Eth_IP2",
                                  "Eth_IP3", "Eth_IP4", "Eth_SUB1", "Eth_SUB2", "Eth_SUB3", "Eth_SUB4",
                                  "Eth_GAT1", "Eth_GAT2", "Eth_GAT3", "Eth_GAT4"};
int ru::ParGen::*const kIndexes[] = {&ru::ParGen::Device_Type, &ru::ParGen::Ser_Baud, &ru::ParGen::Ser_Par,
                                     &ru::ParGen::Ser_Type, &ru::ParGen::Ser_Prot, &ru::ParGen::DN_Baud};

// Values the writer takes must come back unchanged from the editor's
// reading, and the image compiler must see the same texts in the file.
void checkWrite(const ru::ParGen &v)
{
    if (!ru::parGenWriteFault(v).isEmpty())
        return;
    const QByteArray xml = ru::parGenXml(v);
    const ru::Result<ru::ParGenLoad> back = ru::parseParGen(xml, kPath);
    if (!back || !(back->values == v))
        __builtin_trap();
    const ru::Result<ru::ParGenFile> file = ru::parseParGenFile(xml, kPath);
    if (!file)
        __builtin_trap();
    for (size_t i = 0; i < std::size(kTexts); ++i)
        if (file->text(QString::fromLatin1(kTextNames[i])) != v.*kTexts[i])
            __builtin_trap();
}

QString anyText(FuzzedDataProvider &in)
{
    const std::string s = in.ConsumeRandomLengthString(64);
    // UTF-16 reaches lone surrogates and every control character.
    if (in.ConsumeBool())
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(s.data()), qsizetype(s.size() / 2));
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The bytes as a file.
    const ru::Result<ru::ParGenLoad> load = ru::parseParGen(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)), kPath);
    // Bytes are always a file: read, or refused with the reason.
    if (load ? !load->exists : load.fault().details.isEmpty())
        __builtin_trap();
    if (load)
        checkWrite(load->values);

    // The bytes as values typed into the window.
    FuzzedDataProvider in(data, size);
    ru::ParGen typed;
    for (auto m : kIndexes)
        typed.*m = in.ConsumeIntegral<int>();
    typed.Eth_EN_GAT = in.ConsumeBool();
    for (auto m : kTexts)
        typed.*m = anyText(in);
    checkWrite(typed);
    return 0;
}
