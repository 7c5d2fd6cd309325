#include "core/pargen/pargen.h"

#include "core/lang/texts.h"
#include "core/text/inttext.h"

#include <array>

namespace ru {

namespace {

struct Check {
    QString ParGen::*field;
    int low;
    int high;
    int message;
    bool gatewayOnly;
};

const std::array<Check, 16> &checks()
{
    static const std::array<Check, 16> c = {{
        {&ParGen::Ser_ID, 1, 247, Text::ModbusIdFault, false},
        {&ParGen::DN_ID, 0, 63, Text::DeviceNetIdFault, false},
        {&ParGen::DN_NB_IN, 0, 455, Text::DeviceNetBytesInFault, false},
        {&ParGen::DN_NB_OUT, 0, 455, Text::DeviceNetBytesOutFault, false},
        {&ParGen::Eth_IP1, 0, 255, Text::IpByte1Fault, false},
        {&ParGen::Eth_IP2, 0, 255, Text::IpByte2Fault, false},
        {&ParGen::Eth_IP3, 0, 255, Text::IpByte3Fault, false},
        {&ParGen::Eth_IP4, 0, 255, Text::IpByte4Fault, false},
        {&ParGen::Eth_SUB1, 0, 255, Text::SubnetByte1Fault, false},
        {&ParGen::Eth_SUB2, 0, 255, Text::SubnetByte2Fault, false},
        {&ParGen::Eth_SUB3, 0, 255, Text::SubnetByte3Fault, false},
        {&ParGen::Eth_SUB4, 0, 255, Text::SubnetByte4Fault, false},
        {&ParGen::Eth_GAT1, 0, 255, Text::GatewayByte1Fault, true},
        {&ParGen::Eth_GAT2, 0, 255, Text::GatewayByte2Fault, true},
        {&ParGen::Eth_GAT3, 0, 255, Text::GatewayByte3Fault, true},
        {&ParGen::Eth_GAT4, 0, 255, Text::GatewayByte4Fault, true},
    }};
    return c;
}

bool fails(const Check &c, const ParGen &v)
{
    if (c.gatewayOnly && !v.Eth_EN_GAT)
        return false;
    // Not a number counts as -1, below every range.
    const qint32 n = intTextOr(v.*c.field, -1);
    return n < c.low || n > c.high;
}

} // namespace

int firstParGenFault(const ParGen &v)
{
    for (const Check &c : checks()) {
        if (fails(c, v))
            return c.message;
    }
    return 0;
}

QList<int> allParGenFaults(const ParGen &v)
{
    QList<int> r;
    for (const Check &c : checks()) {
        if (fails(c, v))
            r << c.message;
    }
    return r;
}

} // namespace ru
