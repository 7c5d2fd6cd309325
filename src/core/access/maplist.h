#pragma once
// Which list of the access map: the read list (DeviceNet_IN, the registers
// the master reads from the device's input bytes) or the write list
// (DeviceNet_OUT, the registers it writes to the output bytes). Tables kept
// per list are indexed in this order.
#include <array>
#include <cstddef>

namespace ru {

enum class MapList { Read,
                     Write };
inline constexpr std::array<MapList, 2> kMapLists = {MapList::Read, MapList::Write};

// One T per list, indexed by MapList.
template <typename T>
struct PerList {
    std::array<T, 2> items{};
    T &operator[](MapList l) { return items[size_t(l)]; }
    const T &operator[](MapList l) const { return items[size_t(l)]; }
    auto begin() { return items.begin(); }
    auto end() { return items.end(); }
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
};

} // namespace ru
