#include "core/plant/parameterrows.h"

#include "core/lang/stringtable.h"
#include "core/text/inttext.h"

#include <array>

namespace ru {

std::span<const ParameterRow> parameterRows()
{
    static const std::array<ParameterRow, 23> rows = {{
        {"Device_Type", 494, 495, 0, hardwareTypeItems, false},
        {"Ser_Type", 488, 489, 0, serialInterfaceItems, false},
        {"Ser_Baud", 488, 490, 0, serialBaudItems, false},
        {"Ser_Par", 488, 491, 0, parityItems, false},
        {"Ser_ID", 488, 492, 0, nullptr, false},
        {"Ser_Prot", 488, 493, 0, serialProtocolItems, false},
        {"DN_ID", 1200, 1201, 0, nullptr, false},
        {"DN_Baud", 1200, 1202, 0, deviceNetBaudItems, false},
        {"DN_NB_IN", 1200, 1203, 0, nullptr, false},
        {"DN_NB_OUT", 1200, 1204, 0, nullptr, false},
        {"Eth_IP1", 413, 414, 1, nullptr, false},
        {"Eth_IP2", 413, 414, 2, nullptr, false},
        {"Eth_IP3", 413, 414, 3, nullptr, false},
        {"Eth_IP4", 413, 414, 4, nullptr, false},
        {"Eth_SUB1", 413, 415, 1, nullptr, false},
        {"Eth_SUB2", 413, 415, 2, nullptr, false},
        {"Eth_SUB3", 413, 415, 3, nullptr, false},
        {"Eth_SUB4", 413, 415, 4, nullptr, false},
        {"Eth_EN_GAT", 413, 416, 0, nullptr, true},
        {"Eth_GAT1", 413, 416, 1, nullptr, false},
        {"Eth_GAT2", 413, 416, 2, nullptr, false},
        {"Eth_GAT3", 413, 416, 3, nullptr, false},
        {"Eth_GAT4", 413, 416, 4, nullptr, false},
    }};
    return rows;
}

QString parameterLabel(const ParameterRow &row, const StringTable &lang)
{
    // Group captions carry blanks around them for the frame; a label does not.
    QString label = trimBlanks(lang.text(row.groupMessage)) + QStringLiteral(" / ")
                    + trimBlanks(lang.text(row.labelMessage));
    if (row.byte > 0)
        label += u' ' + QString::number(row.byte);
    return label;
}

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
