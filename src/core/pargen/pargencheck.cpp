/*
 * Runs each parameter's own check in file order, giving either the first failing message number or
 * all of them.
 */
#include "core/pargen/pargen.h"

namespace ru {

int firstParGenFault(const ParGen &v)
{
    for (const ParGenParameter &p : parGenParameters()) {
        if (p.fails(v))
            return p.faultMessage;
    }
    return 0;
}

QList<int> allParGenFaults(const ParGen &v)
{
    QList<int> r;
    for (const ParGenParameter &p : parGenParameters()) {
        if (p.fails(v))
            r << p.faultMessage;
    }
    return r;
}

} // namespace ru
