#pragma once
// Which list of the access map: the read list (DeviceNet_IN, the registers
// the master reads from the device's input bytes) or the write list
// (DeviceNet_OUT, the registers it writes to the output bytes). Tables kept
// per list are indexed in this order.
#include <array>

namespace ru {

enum class MapList { Read,
                     Write };
inline constexpr std::array<MapList, 2> kMapLists = {MapList::Read, MapList::Write};

} // namespace ru
