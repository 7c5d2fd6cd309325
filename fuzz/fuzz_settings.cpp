#include "app/appstate.h"
#include "app/settings.h"
#include "xml/xmltext.h"

#include <QByteArray>

// Reads the bytes as a settings file; whatever was read must serialise so
// that it reads back the same (values XML cannot hold are refused upstream).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ru::AppState a;
    ru::readSettingsXml(a, QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!ru::isXmlText(a.Active_Project) || !ru::isXmlText(a.Last_IP_Address)
        || !ru::isXmlText(a.Language_Name))
        return 0; // refused by the writer, never written
    ru::AppState b;
    if (!ru::readSettingsXml(b, ru::settingsXml(a)) || b.Active_Project != a.Active_Project
        || b.Last_IP_Address != a.Last_IP_Address || b.Language_Name != a.Language_Name
        || b.Enable_Internet != a.Enable_Internet || b.Enable_Update != a.Enable_Update
        || b.Enable_Jump_Field_Tables != a.Enable_Jump_Field_Tables
        || b.Double_Click_Auto_Size != a.Double_Click_Auto_Size)
        __builtin_trap();
    return 0;
}
