#include "core/app/appstate.h"
#include "core/app/settings.h"
#include "core/xml/xmltext.h"

#include <QByteArray>

// Reads the bytes as a settings file; whatever was read must serialise so
// that it reads back the same (values XML cannot hold are refused upstream).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ru::AppState a;
    (void)ru::readSettingsXml(a, QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!ru::isXmlText(a.activeProject) || !ru::isXmlText(a.lastIpAddress)
        || !ru::isXmlText(a.languageName))
        return 0; // refused by the writer, never written
    ru::AppState b;
    if (!ru::readSettingsXml(b, ru::settingsXml(a)) || b.activeProject != a.activeProject
        || b.lastIpAddress != a.lastIpAddress || b.languageName != a.languageName
        || b.internetEnabled != a.internetEnabled || b.updateCheckEnabled != a.updateCheckEnabled
        || b.enterJumpsFields != a.enterJumpsFields
        || b.doubleClickAutoSize != a.doubleClickAutoSize)
        __builtin_trap();
    return 0;
}
