#include "sorvath/objects/object.h"

#include <cstdlib>
#include <new>

namespace Sorvath {

Object::~Object() = default;

void *Object::operator new(std::size_t size) {
  void *memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void Object::operator delete(void *memory) noexcept { std::free(memory); }

}  // namespace Sorvath
