#include "core/configuration/configurationfolder.h"

#include "core/image/configimage.h"

namespace ru {

SaveResult ConfigurationFolder::saveBanks(const ConfigImage &image) const
{
    if (isEmpty())
        return Fault(FaultKind::BankFilesNoConfiguration, QString());
    // bin is the configuration's own folder: made again when missing, never
    // a link. The configuration folder is taken as it is and never brought
    // back when it has gone.
    return saveFilesWhole(bin(), {{kBank1Name, image.bank1()}, {kBank2Name, image.bank2()}}, SaveFolder::Own);
}

} // namespace ru
