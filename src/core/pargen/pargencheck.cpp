#include "pargen/pargen.h"

#include "text/inttext.h"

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
        {&ParGen::Ser_ID, 1, 247, 496, false},
        {&ParGen::DN_ID, 0, 63, 1205, false},
        {&ParGen::DN_NB_IN, 0, 455, 1206, false},
        {&ParGen::DN_NB_OUT, 0, 455, 1207, false},
        {&ParGen::Eth_IP1, 0, 255, 435, false},
        {&ParGen::Eth_IP2, 0, 255, 436, false},
        {&ParGen::Eth_IP3, 0, 255, 437, false},
        {&ParGen::Eth_IP4, 0, 255, 438, false},
        {&ParGen::Eth_SUB1, 0, 255, 439, false},
        {&ParGen::Eth_SUB2, 0, 255, 440, false},
        {&ParGen::Eth_SUB3, 0, 255, 441, false},
        {&ParGen::Eth_SUB4, 0, 255, 442, false},
        {&ParGen::Eth_GAT1, 0, 255, 443, true},
        {&ParGen::Eth_GAT2, 0, 255, 444, true},
        {&ParGen::Eth_GAT3, 0, 255, 445, true},
        {&ParGen::Eth_GAT4, 0, 255, 446, true},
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
