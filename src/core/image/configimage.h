#pragma once
// The configuration image: the parameter block and the two access tables the
// converter loads, compiled from ParGen.xml and sdo.xml into the byte images
// of bin/bank.bin and bin/bank2.bin.
#include "core/access/sdo.h"
#include "core/image/parameterblock.h"
#include "core/io/result.h"
#include "core/io/savefile.h"
#include "core/pargen/pargen.h"

#include <QByteArray>
#include <QString>
#include <array>

namespace ru {

struct AccessEntry {
    quint16 Address = 0;
    quint16 Add_DeviceNet_Hi = 0;
    quint16 Add_DeviceNet_Lo = 0;

    bool operator==(const AccessEntry &) const = default;
};

inline constexpr int kAccessTableEntries = 512;
using AccessTable = std::array<AccessEntry, kAccessTableEntries>;

inline constexpr int kAccessTableBytes = kAccessTableEntries * 6; // 3,072
inline constexpr int kBank2Size = 8192;
// Zero words between the parameter block and the checksum of bank2.bin.
inline constexpr int kBank2PaddingWords = 417;
// Device addresses of the two tables once bank2.bin lies at 0x66800.
inline constexpr quint32 kTableInAddress = 0x66800;
inline constexpr quint32 kTableOutAddress = 0x67400;
// Where the parameter and access sections of bank.bin begin.
inline constexpr int kBank1ParameterStart = 8;
inline constexpr int kBank1ParameterBytes = 12;

class ConfigImage {
public:
    ConfigImage();

    ParameterBlock parameters;
    AccessTable tableIn{};
    AccessTable tableOut{};

    QByteArray bank1Image;
    int bank1Length = 0;
    QByteArray bank2Image; // grows to what the writers need
    int bank2Length = 0;

    void setDefaultParameters();
    void clearAccessTables();

    // bank.bin, read strictly: the first unreadable value stops the compile
    // and bank1Image is left as it was.
    Status buildBank1(const ParGenFile &parGen, const AccessFile &access);
    // The block and the tables, read leniently: each value falls back on its
    // own. A file that does not exist leaves the defaults.
    void loadParameters(const ParGenFile &parGen);
    void loadAccessTables(const AccessFile &access);

    // Both images from the two files; on a fault neither image changes. A
    // file that cannot be read fails with the reader's own fault.
    Status compile(const QString &fileParGen, const QString &fileAccess);
    void buildBank2(const ParGenFile &parGen, const AccessFile &access);

    // Each returns the position after what it wrote; `buffer` grows when it
    // is too short for that.
    int writeAccessTables(int position, QByteArray &buffer) const;
    int writeParameterBlock(int position, QByteArray &buffer) const;

    QByteArray bank1() const { return bank1Image.left(bank1Length); }
    QByteArray bank2() const { return bank2Image.left(bank2Length); }
};

// Sum of the bytes, modulo 2^32.
quint32 byteSum(const char *data, qsizetype size);

} // namespace ru
