// What an object is for an element read that runs nothing: 1 a plain Array, 2 a plain Map or an
// object of a script's class (its members are its elements; neither read is its own), 0 anything
// else, whose read is its own class's.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "sorvath/objects/l_generic_obj.h"

namespace Sorvath {

// The tables of the three, and the last table found to be none of them, are kept, so that the
// type is asked once a table and not at each read.
inline int PlainContainerKind(const LObject *object) {
  static std::atomic<uintptr_t> s_array{0}, s_map{0}, s_generic{0}, s_other{0};
  uintptr_t table;
  std::memcpy(&table, static_cast<const void *>(object), sizeof table);
  if (table == s_generic.load(std::memory_order_relaxed)) return 2;
  if (table == s_array.load(std::memory_order_relaxed)) return 1;
  if (table == s_map.load(std::memory_order_relaxed)) return 2;
  if (table == s_other.load(std::memory_order_relaxed)) return 0;
  const std::type_info &type = typeid(*object);
  if (type == typeid(LGenericObj)) {
    s_generic.store(table, std::memory_order_relaxed);
    return 2;
  }
  if (type == typeid(LArrayObj)) {
    s_array.store(table, std::memory_order_relaxed);
    return 1;
  }
  if (type == typeid(LMapObj)) {
    s_map.store(table, std::memory_order_relaxed);
    return 2;
  }
  s_other.store(table, std::memory_order_relaxed);
  return 0;
}

}  // namespace Sorvath
