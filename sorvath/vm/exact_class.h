// Whether an object is of exactly one class, no subclass of it. The first word of an object of
// a dynamic class is its class's table, which no other class shares: the table of the last
// match answers without the type look-up, and anything else is asked the usual way.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <typeinfo>

namespace Sorvath {

template <typename Exact, typename Object>
bool IsExactly(const Object *object) {
  static std::atomic<uintptr_t> s_lastTable{0};
  uintptr_t table;
  std::memcpy(&table, static_cast<const void *>(object), sizeof table);
  if (table == s_lastTable.load(std::memory_order_relaxed)) return true;
  if (typeid(*object) != typeid(Exact)) return false;
  s_lastTable.store(table, std::memory_order_relaxed);
  return true;
}

}  // namespace Sorvath
