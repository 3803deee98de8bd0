// The value stack of one execution context: 64-bit words for operands, arguments, locals and
// frame records, and the current frame's registers. Pointer objects may point into it like
// into any buffer; they are told when the words move.
#pragma once

#include <cstdint>

#include "sorvath/vm/l_array_buf_storage.h"

namespace Sorvath {

class LStackBuffer : public LArrayBufStorage {
 public:
  explicit LStackBuffer(uint64_t words);
  ~LStackBuffer() override;

  // Grows the storage to hold at least `words` words. False when that passes the stack-words
  // limit (the context raises its overflow exception); nothing changes then.
  bool EnsureCapacity(uint64_t words);

  // Pointers into the words re-read the addressable size (a frame has been released).
  void NotifyPointers() { NotifyReallocated(); }

  // Only the words in use are addressable.
  size_t GetBufferBytes() const override { return static_cast<size_t>(m_nTop * 8); }

  uint64_t m_nCapacity;
  uint64_t *m_pWords;
  uint64_t m_nTop = 0;          // sp: the next push writes this word
  int64_t m_iArgBase = 0;       // ap
  int64_t m_iFrameBase = 0;     // fp
  int64_t m_iFrameEnd = 0;      // lp
  int64_t m_iTryRecord = -1;    // tp
  int64_t m_iHoldChain = -1;    // op
};

}  // namespace Sorvath
