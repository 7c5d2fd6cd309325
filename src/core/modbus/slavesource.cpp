/*
 * Builds the slave map the virtual converter serves, either from a configuration folder compiled
 * into a ConfigImage or from a bank2.bin file decoded byte by byte. Both paths take byte counts
 * and serial settings from a parameter block through fillFromBlock, cut each access table to its
 * row count through rowsOf, and call buildIndex before setting ok. A loader returns early with a
 * Fault when a file cannot be read, the protocol is refused, or checks fail without serveFaulty.
 * Check or bank findings stay in the result even when the map is served.
 */
#include "core/modbus/slavesource.h"

#include "core/access/sdo.h"
#include "core/configuration/configurationfolder.h"
#include "core/io/paths.h"
#include "core/image/bankdecode.h"
#include "core/image/configimage.h"
#include "core/io/readfile.h"
#include "core/pargen/parameters.h"
#include "core/pargen/pargen.h"
#include "core/configuration/check.h"
#include "core/text/inttext.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

namespace ru::modbus {

namespace {

// Byte counts past any DeviceNet length are cut here: a broken map served
// anyway must not size the state from a number like 2^31.
constexpr quint32 kMostBytes = 65535;

void fillFromBlock(SlaveMap &m, const ParameterBlock &p)
{
    // Only the byte counts are clamped; the slave ID, baud and parity codes are taken as the block
    // holds them.
    m.inputBytes = int(qMin(p.DN_Bytes_In, kMostBytes));
    m.outputBytes = int(qMin(p.DN_Bytes_Out, kMostBytes));
    m.slaveId = quint8(p.Modbus_ID);
    m.framing = (p.Serial_Flags & kFlagAscii) ? Framing::Ascii : Framing::Rtu;
    m.baud = int(p.Serial_Baud_Rate);
    // The device counts 0 none, 1 odd, 2 even.
    m.parity = p.Serial_Parity == 1 ? Parity::Odd : p.Serial_Parity == 2 ? Parity::Even
                                                                         : Parity::None;
    // What the image says, for ASCII too: the device's UART runs 8 data bits.
    m.dataBits = p.Serial_Data_Bits == 7 ? 7 : 8;
}

// A row count past the table's size is cut to kAccessTableEntries, so the result never reads
// beyond the table; mnemonics stay empty here.
std::vector<MapRow> rowsOf(const AccessTable &table, quint32 rows)
{
    std::vector<MapRow> out;
    const quint32 used = qMin<quint32>(rows, kAccessTableEntries);
    out.reserve(used);
    for (quint32 i = 0; i < used; ++i)
        out.push_back({table[i].Address, table[i].Add_DeviceNet_Hi, table[i].Add_DeviceNet_Lo, {}});
    return out;
}

} // namespace

SlaveMap imageSlaveMap(const ConfigImage &image)
{
    SlaveMap m;
    fillFromBlock(m, image.parameters);
    m.readList = rowsOf(image.tableIn, image.parameters.Rows_In);
    m.writeList = rowsOf(image.tableOut, image.parameters.Rows_Out);
    return m;
}

SlaveSource loadConfigurationSlave(const QString &folder, bool serveFaulty)
{
    SlaveSource s;
    const QString parGenPath = ConfigurationFolder(folder).parGen();
    const QString sdoPath = ConfigurationFolder(folder).sdo();
    s.origin = QDir::toNativeSeparators(folder);

    const Result<ParGenFile> parGen = readParGenFile(parGenPath);
    if (!parGen) {
        s.fault = parGen.fault();
        return s;
    }
    const std::optional<QString> prot = parGen->text(parGenParameterOf(&ParGen::Ser_Prot).element);
    // A missing or non-numeric protocol becomes 0 and passes; only items 3 and 4 are refused,
    // named by their list text.
    const qint32 protocol = prot ? intTextOr(*prot, 0) : 0;
    if (protocol == 3 || protocol == 4) {
        s.fault = Fault(FaultKind::SlaveProtocolNotModbus, parGenPath, {serialProtocolItems().value(protocol)});
        return s;
    }

    // Checks run before the compile, so their findings are recorded even when the configuration is
    // served anyway.
    s.checkFaults = checkConfiguration(folder);
    if (!s.checkFaults.isEmpty() && !serveFaulty) {
        s.fault = Fault(FaultKind::SlaveFailsChecks, folder);
        return s;
    }

    ConfigImage image;
    if (Status r = image.compile(parGenPath, sdoPath); !r) {
        s.fault = r.fault();
        return s;
    }
    s.map = imageSlaveMap(image);

    // The mnemonics are not in the image: take them from the rows the image
    // was compiled from, which it holds in file order.
    if (const Result<AccessFile> access = readAccessFile(sdoPath)) {
        for (MapList l : kMapLists) {
            const auto &rows = access->list(l).rows;
            std::vector<MapRow> &into = s.map.rows(l);
            for (size_t i = 0; i < rows.size() && i < into.size(); ++i)
                into[i].mnemonic = rows[i].text(AccessFile::Mnemonic);
        }
    }
    // Runs after every row is in place, since the register lookups are built from the final lists.
    s.map.buildIndex();
    s.ok = true;
    return s;
}

SlaveSource loadBankSlave(const QString &folder, bool serveFaulty)
{
    SlaveSource s;
    QString path = joinPath(folder, ConfigurationFolder::kBank2Name);
    if (!QFileInfo::exists(path))
        path = ConfigurationFolder(folder).bank2();
    s.origin = QDir::toNativeSeparators(path);
    const Result<QByteArray> file = readRegularFile(path);
    // A missing file gets its own fault kind, apart from a file that exists but cannot be read.
    if (file.missing()) {
        s.fault = Fault(FaultKind::SlaveNoBankFile, path);
        return s;
    }
    if (!file) {
        s.fault = file.fault();
        return s;
    }
    const BankDescription d = describeBank(*file);
    if (d.kind != BankDescription::Kind::Bank2) {
        s.fault = Fault(FaultKind::SlaveNotBank2, path);
        // A bank1 file is named in the details; anything else carries describeBank's reason.
        if (d.kind == BankDescription::Kind::Bank1)
            s.fault.details = {QStringLiteral("bank.bin")};
        else
            s.fault.because(d.notBank);
        return s;
    }
    s.bankFaults = d.faults;
    if (!s.bankFaults.isEmpty() && !serveFaulty) {
        s.fault = Fault(FaultKind::SlaveBankFailsChecks, path);
        return s;
    }
    const auto *bytes = reinterpret_cast<const uchar *>((*file).constData());
    // The file holds two access tables of kAccessTableBytes each, read list first, then the
    // parameter block. Each entry is 6 bytes of three little-endian words, address, high and low,
    // so entry 2 starts at byte 12 of its table.
    const ParameterBlock p = readParameterBlock(bytes + 2 * kAccessTableBytes);
    AccessTable tables[2];
    for (int l = 0; l < 2; ++l) {
        const uchar *t = bytes + l * kAccessTableBytes;
        for (int i = 0; i < kAccessTableEntries; ++i)
            tables[l][size_t(i)] = {qFromLittleEndian<quint16>(t + 6 * i), qFromLittleEndian<quint16>(t + 6 * i + 2),
                                    qFromLittleEndian<quint16>(t + 6 * i + 4)};
    }
    fillFromBlock(s.map, p);
    s.map.readList = rowsOf(tables[0], p.Rows_In);
    s.map.writeList = rowsOf(tables[1], p.Rows_Out);
    s.map.buildIndex();
    s.ok = true;
    return s;
}

} // namespace ru::modbus
