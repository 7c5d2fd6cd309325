/*
 * Holds the fixed list of parameter rows and turns a row into its caption, or a stored list index
 * into its item text. The rows are built on the first call into static storage. The returned span
 * therefore stays valid for the whole run, and captions always follow the current string table.
 */
#include "core/plant/parameterrows.h"

#include "core/lang/stringtable.h"
#include "core/lang/texts.h"
#include "core/text/inttext.h"

#include <array>

namespace ru {

std::span<const ParameterRow> parameterRows()
{
    // The 23 must equal the number of rows. A larger count would leave trailing rows with a null
    // element. Eth_EN_GAT is the only row with the flag set, and it shares the Gateway caption
    // with the four byte rows.
    static const std::array<ParameterRow, 23> rows = {{
        {"Device_Type", Text::HardwareGroup, Text::HardwareDevice, 0, hardwareTypeItems, false},
        {"Ser_Type", Text::ModbusSlaveGroup, Text::ModbusSerial, 0, serialInterfaceItems, false},
        {"Ser_Baud", Text::ModbusSlaveGroup, Text::ModbusBaudRate, 0, serialBaudItems, false},
        {"Ser_Par", Text::ModbusSlaveGroup, Text::ModbusParity, 0, parityItems, false},
        {"Ser_ID", Text::ModbusSlaveGroup, Text::ModbusDeviceId, 0, nullptr, false},
        {"Ser_Prot", Text::ModbusSlaveGroup, Text::ModbusProtocol, 0, serialProtocolItems, false},
        {"DN_ID", Text::DeviceNetSlaveGroup, Text::DeviceNetDeviceId, 0, nullptr, false},
        {"DN_Baud", Text::DeviceNetSlaveGroup, Text::DeviceNetBaudRate, 0, deviceNetBaudItems, false},
        {"DN_NB_IN", Text::DeviceNetSlaveGroup, Text::DeviceNetBytesIn, 0, nullptr, false},
        {"DN_NB_OUT", Text::DeviceNetSlaveGroup, Text::DeviceNetBytesOut, 0, nullptr, false},
        {"Eth_IP1", Text::EthernetGroup, Text::IpAddress, 1, nullptr, false},
        {"Eth_IP2", Text::EthernetGroup, Text::IpAddress, 2, nullptr, false},
        {"Eth_IP3", Text::EthernetGroup, Text::IpAddress, 3, nullptr, false},
        {"Eth_IP4", Text::EthernetGroup, Text::IpAddress, 4, nullptr, false},
        {"Eth_SUB1", Text::EthernetGroup, Text::SubnetMask, 1, nullptr, false},
        {"Eth_SUB2", Text::EthernetGroup, Text::SubnetMask, 2, nullptr, false},
        {"Eth_SUB3", Text::EthernetGroup, Text::SubnetMask, 3, nullptr, false},
        {"Eth_SUB4", Text::EthernetGroup, Text::SubnetMask, 4, nullptr, false},
        {"Eth_EN_GAT", Text::EthernetGroup, Text::Gateway, 0, nullptr, true},
        {"Eth_GAT1", Text::EthernetGroup, Text::Gateway, 1, nullptr, false},
        {"Eth_GAT2", Text::EthernetGroup, Text::Gateway, 2, nullptr, false},
        {"Eth_GAT3", Text::EthernetGroup, Text::Gateway, 3, nullptr, false},
        {"Eth_GAT4", Text::EthernetGroup, Text::Gateway, 4, nullptr, false},
    }};
    return rows;
}

QString parameterLabel(const ParameterRow &row, const StringTable &lang)
{
    // Group captions carry blanks around them for the frame; a label does not.
    QString label = trimBlanks(lang.text(row.groupMessage)) + QStringLiteral(" / ")
                    + trimBlanks(lang.text(row.labelMessage));
    // Only address byte rows get their number appended; for example, the Ser_Baud row, with byte
    // 0, shows just group and caption.
    if (row.byte > 0)
        label += u' ' + QString::number(row.byte);
    return label;
}

// Returns empty when the row has no list, or when the stored text is not an integer, is negative
// or is past the end. For example, "2" with three items gives the third item and "3" gives empty.
// The item list is rebuilt on every call.
QString listItem(const ParameterRow &row, const QString &storedText)
{
    if (!row.items)
        return {};
    const auto index = parseIntText(storedText);
    const QStringList items = row.items();
    if (!index || *index < 0 || *index >= items.size())
        return {};
    return items[*index];
}

} // namespace ru
