// The root of every Sorvath runtime object. Objects live in the C heap: the machine hands
// them across its native layer, where they are freed with the allocator that made them.
#pragma once

#include <cstddef>

namespace Sorvath {

class Object {
 public:
  Object() = default;
  Object(const Object &) = default;
  Object &operator=(const Object &) = default;
  virtual ~Object();

  // A script disposed of a wrapper holding this; other holders may keep it alive.
  virtual void OnScriptDispose() {}

  static void *operator new(std::size_t size);
  static void operator delete(void *memory) noexcept;
};

}  // namespace Sorvath
