#pragma once
// ru40517-cli simulate: the virtual converter on the command line.
#include <QStringList>

namespace ru::cli {

#define RU_SIMULATE_USAGE \
    "  simulate DIR [--bin] (--serial DEV | --pty [--link PATH] | --tcp [ADDR:]PORT)\n" \
    "           [--set BYTE=VALUE...] [--read-back-writes] [--json]\n" \
    "                        answer as the converter's Modbus slave with the map of DIR\n" \
    "                        until interrupted; commands on standard input (see the manual)\n"

int simulateCommand(const QStringList &args);

} // namespace ru::cli
