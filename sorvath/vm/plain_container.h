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
struct PlainContainerTables {
  std::atomic<uintptr_t> array{0}, map{0}, generic{0}, other{0};
};
inline PlainContainerTables g_plainContainerTables;

// A table none of the kept ones is: its type asked, and the table kept.
int PlainContainerKindAsked(const LObject *object);

// The kind by a kept table, or -1 where the table is none of them: in line, so that a read of a
// kept table costs its compares and no call.
[[gnu::always_inline]] inline int PlainContainerKindKept(const LObject *object) {
  const PlainContainerTables &kept = g_plainContainerTables;
  uintptr_t table;
  std::memcpy(&table, static_cast<const void *>(object), sizeof table);
  if (table == kept.generic.load(std::memory_order_relaxed)) return 2;
  if (table == kept.array.load(std::memory_order_relaxed)) return 1;
  if (table == kept.map.load(std::memory_order_relaxed)) return 2;
  if (table == kept.other.load(std::memory_order_relaxed)) return 0;
  return -1;
}

[[gnu::always_inline]] inline int PlainContainerKind(const LObject *object) {
  const int kind = PlainContainerKindKept(object);
  return kind >= 0 ? kind : PlainContainerKindAsked(object);
}

}  // namespace Sorvath
