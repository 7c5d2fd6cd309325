#pragma once
// A configuration's folder and the files it holds: ParGen.xml, sdo.xml and
// the bin folder with the bank pair the compile writes and the update's
// log. Every path of a configuration's file is made here, so the names are
// written once.
#include "core/io/paths.h"
#include "core/io/savefile.h"

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <utility>

namespace ru {

class ConfigImage;

class ConfigurationFolder {
public:
    static constexpr QLatin1String kParGenName{"ParGen.xml"};
    static constexpr QLatin1String kSdoName{"sdo.xml"};
    static constexpr QLatin1String kBinName{"bin"};
    static constexpr QLatin1String kBank1Name{"bank.bin"};
    static constexpr QLatin1String kBank2Name{"bank2.bin"};
    static constexpr QLatin1String kUpdateLogName{"update.log"};

    ConfigurationFolder() = default;
    explicit ConfigurationFolder(QString path)
        : m_path(std::move(path))
    {
    }

    // No folder, no files: every path of an empty one is empty (which
    // readers take as missing and writers refuse), never a file at the root.
    const QString &path() const { return m_path; }
    bool isEmpty() const { return m_path.isEmpty(); }

    QString parGen() const { return joinPath(m_path, kParGenName); }
    QString sdo() const { return joinPath(m_path, kSdoName); }
    QString bin() const { return joinPath(m_path, kBinName); }
    QString bank1() const { return joinPath(bin(), kBank1Name); }
    QString bank2() const { return joinPath(bin(), kBank2Name); }
    QString updateLog() const { return joinPath(bin(), kUpdateLogName); }

    // A file the program itself puts in the bin folder.
    static bool isOwnBinFile(QStringView name)
    {
        return name == kBank1Name || name == kBank2Name || name == kUpdateLogName;
    }

    // The image's bank pair into bin, replaced as a pair: both are written
    // in full before either replaces its file, so a failure leaves the old
    // pair. A missing bin folder is created again; a link or a file in its
    // place is refused. The error names the file and the fault.
    SaveResult saveBanks(const ConfigImage &image) const;

private:
    QString m_path;
};

} // namespace ru
