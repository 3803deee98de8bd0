/*
 * Keeps the word count and the word pointer in step with the byte storage beneath as the stack
 * grows; a smaller request changes nothing.
 */
#include "sorvath/vm/l_stack_buffer.h"

#include "sorvath/objects/sorvath_limits.h"

namespace Sorvath {

LStackBuffer::LStackBuffer(uint64_t words)
    : LArrayBufStorage(static_cast<size_t>(words * 8)),
      m_nCapacity(words),
      m_pWords(reinterpret_cast<uint64_t *>(data())) {}

LStackBuffer::~LStackBuffer() = default;

bool LStackBuffer::EnsureCapacity(uint64_t words) {
  if (m_nCapacity >= words) return true;
  const uint64_t limit = MaxSorvathStackWords();
  if (words > limit) return false;
  // Starting from at least 256 lets the doubling end even from zero: a request for 1000 words goes
  // through 512 to 1024, if the limit allows.
  uint64_t capacity = m_nCapacity > 256 ? m_nCapacity : 256;
  while (capacity < words) capacity *= 2;
  // Doubling may overshoot a limit the request itself keeps to.
  if (capacity > limit) capacity = limit;
  const size_t bytes = static_cast<size_t>(capacity * 8);
  KeepStorageBeforeMove(bytes);
  const size_t before = LBufferBytes::capacity();
  if (bytes > before && bytes < before * 2) reserve(before * 2);
  resize(bytes);
  m_nCapacity = capacity;
  // The resize may have moved the bytes, so the pointer is taken anew.
  m_pWords = reinterpret_cast<uint64_t *>(data());
  NotifyReallocated();
  return true;
}

}  // namespace Sorvath
