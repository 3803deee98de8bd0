/*
 * Translates a virtual-key code to a mouse button or an SDL scancode, by a fixed offset for the
 * runs where both numberings ascend together and by a table scan for the rest.
 */
#include "host/virtual_key_map.h"

namespace PDRuxalTez {

namespace {

struct FixedKey {
  std::uint32_t vk;
  std::int32_t scancode;
};

constexpr FixedKey kFixedKeys[] = {
    {8, 42},   {9, 43},   {13, 40},  {16, 225}, {17, 224}, {18, 226}, {27, 41},
    {32, 44},  {33, 75},  {34, 78},  {35, 77},  {36, 74},  {37, 80},  {38, 82},
    {39, 79},  {40, 81},  {45, 73},  {46, 76},
};

}  // namespace

bool MapVirtualKey(std::uint32_t vk, MappedKey *out) {
  MappedKey key;
  if (vk == 1) {
    key = {true, 1};
  } else if (vk == 4) {
    key = {true, 2};
  } else if (vk == 2) {
    key = {true, 3};
  } else if (vk >= 65 && vk <= 90) {
    key = {false, static_cast<std::int32_t>(vk) - 61};
  } else if (vk >= 49 && vk <= 57) {
    key = {false, static_cast<std::int32_t>(vk) - 19};
  } else if (vk == 48) {
    // Zero stands apart because its scancode follows that of 9 (57 - 19 = 38), while its virtual
    // key comes before 1.
    key = {false, 39};
  } else if (vk >= 112 && vk <= 123) {
    key = {false, static_cast<std::int32_t>(vk) - 54};
  } else {
    bool found = false;
    for (const FixedKey &k : kFixedKeys) {
      if (k.vk == vk) {
        key = {false, k.scancode};
        found = true;
        break;
      }
    }
    // out stays untouched for an unlisted code.
    if (!found) return false;
  }
  *out = key;
  return true;
}

}  // namespace PDRuxalTez
