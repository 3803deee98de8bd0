#include "sorvath/objects/object.h"

#include <cstdlib>
#include <new>

#include "sorvath/types/block_pool.h"

#if defined(__SANITIZE_ADDRESS__)
#define SORVATH_OBJECTS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORVATH_OBJECTS_FROM_HEAP 1
#endif
#endif

namespace Sorvath {

Object::~Object() = default;

#if defined(SORVATH_OBJECTS_FROM_HEAP)
// Under the address checker each object is its own heap block, so that a use after the
// release is reported instead of landing in a pooled block.
void *Object::operator new(std::size_t size) {
  void *memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void Object::operator delete(void *memory, std::size_t) noexcept { std::free(memory); }
#else
void *Object::operator new(std::size_t size) { return TakePoolBlock(size == 0 ? 1 : size); }

void Object::operator delete(void *memory, std::size_t size) noexcept {
  GivePoolBlock(memory, size == 0 ? 1 : size);
}
#endif

}  // namespace Sorvath
