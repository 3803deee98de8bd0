// Reading and writing machine memory from tests.
#pragma once

#include <cstring>
#include <string>

#include "vm/natives/native_call.h"
#include "vm/threads/thread_object.h"

namespace vmtest {

// Host bytes at a machine address (null when unmapped).
inline uint8_t *Bytes(BVSMovena2::ThreadObject *context, uint64_t address, uint64_t n) {
  return BVSMovena2::CheckPointer(context, address, n);
}

// A UTF-16 text with its zero unit in fresh machine memory.
inline uint64_t PutText(BVSMovena2::ThreadObject *context, const std::u16string &text) {
  const uint64_t address = context->vm->AllocateMemory(2 * text.size() + 2, 0);
  std::memcpy(Bytes(context, address, 2 * text.size() + 2), text.c_str(), 2 * text.size() + 2);
  return address;
}

inline std::u16string GetText(BVSMovena2::ThreadObject *context, uint64_t address, size_t units) {
  std::u16string text(units, u'\0');
  std::memcpy(text.data(), Bytes(context, address, 2 * units), 2 * units);
  return text;
}

inline uint64_t Quad(BVSMovena2::ThreadObject *context, uint64_t address) {
  uint64_t v = 0;
  std::memcpy(&v, Bytes(context, address, 8), 8);
  return v;
}
inline void PutQuad(BVSMovena2::ThreadObject *context, uint64_t address, uint64_t v) {
  std::memcpy(Bytes(context, address, 8), &v, 8);
}

}  // namespace vmtest
