#include "core/app/activeconfiguration.h"

#include "core/configuration/configurationfolder.h"
#include "core/io/paths.h"

namespace ru {

void ActiveConfiguration::activate(const QString &projectsDir, const QString &configuration)
{
    name = configuration;
    folder = configuration.isEmpty() ? QString() : joinPath(projectsDir, configuration);
    setFiles();
}

void ActiveConfiguration::setFiles()
{
    // No configuration, no files: never "/ParGen.xml" at the root.
    const ConfigurationFolder files(folder);
    parGenFile = files.parGen();
    accessFile = files.sdo();
}

} // namespace ru
