// Guarded access to machine memory: a 64-bit address (selector in the high half, offset in
// the low half) goes through the context's 4-entry read or write cache, keyed by selector & 3,
// and asks the translate operation on a miss. A faulting load yields 0 and raises 0x100; a
// faulting store writes nothing and raises 0x200.
#pragma once

#include <cstdint>
#include <cstring>

#include "vm/core/operand_bytes.h"
#include "vm/core/processor_context.h"

namespace BVSMovena2 {

// Bytes accessed by each width code.
constexpr uint32_t kWidthBytes[8] = {8, 4, 2, 1, 4, 4, 2, 1};

// The value of `width` bytes at `p` with the width code's conversion.
inline uint64_t LoadWidth(const uint8_t *p, uint32_t width) {
  switch (width & 7) {
    case 0: return ReadU64(p);
    case 1: return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(ReadU32(p))));
    case 2: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return static_cast<uint64_t>(static_cast<int64_t>(v));
    }
    case 3: return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(*p)));
    case 4: return DoubleBits(static_cast<double>(AsFloat(ReadU32(p))));
    case 5: return ReadU32(p);
    case 6: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    default: return *p;
  }
}

inline void StoreWidth(uint8_t *p, uint32_t width, uint64_t value) {
  switch (width & 7) {
    case 0: WriteU64(p, value); return;
    case 1: case 5: {
      const uint32_t v = static_cast<uint32_t>(value);
      std::memcpy(p, &v, 4);
      return;
    }
    case 2: case 6: {
      const uint16_t v = static_cast<uint16_t>(value);
      std::memcpy(p, &v, 2);
      return;
    }
    case 4: {
      const uint32_t v = FloatBits(static_cast<float>(AsDouble(value)));
      std::memcpy(p, &v, 4);
      return;
    }
    default: *p = static_cast<uint8_t>(value); return;
  }
}

// The host location of `bytes` bytes at `address` in the segment of `entry`, whose selector
// is the address's, or null when they do not lie in it.
inline uint8_t *LocateIn(const BVSMovena2Processor::SegmentDescriptor &entry, uint64_t address, uint32_t bytes) {
  // The signed distance from the base. A negative one is refused by its own test: widened to
  // unsigned, a distance of -1 to -8 plus the width wraps round to a small sum that would pass
  // the length test and reach the host bytes in front of the segment.
  const int64_t rel = static_cast<int32_t>(static_cast<uint32_t>(address) - static_cast<uint32_t>(entry.base));
  if (rel < 0 || static_cast<uint64_t>(rel) + bytes > entry.length || entry.host == nullptr) [[unlikely]] {
    return nullptr;
  }
  return entry.host + rel;
}

// The host location of `bytes` bytes at `address` through the cache entry, or null.
inline uint8_t *LocateCached(BVSMovena2Processor::Context &context,
                             BVSMovena2Processor::SegmentDescriptor &entry, uint64_t address,
                             uint32_t bytes) {
  const uint32_t selector = static_cast<uint32_t>(address >> 32);
  if (entry.selector != selector) [[unlikely]] {
    if (context.translate == nullptr || !context.translate(context, entry, address)) {
      entry.length = 0;
      return nullptr;
    }
  }
  return LocateIn(entry, address, bytes);
}

// The same through `cache` (read or write), for an address computed from the base register
// value `base`: when the address keeps the base's selector, the entry is found from the
// base, which a loop usually holds unchanged, so that finding it need not wait for the
// address (the index register often comes from the instruction before). Any other address
// takes the entry of its own selector.
inline uint8_t *LocateFromBase(BVSMovena2Processor::Context &context, BVSMovena2Processor::SegmentDescriptor *cache,
                               uint64_t base, uint64_t address, uint32_t bytes) {
  const uint32_t selector = static_cast<uint32_t>(base >> 32);
  const BVSMovena2Processor::SegmentDescriptor &entry = cache[selector & 3];
  if (((address ^ base) >> 32) == 0 && entry.selector == selector) [[likely]] {
    return LocateIn(entry, address, bytes);
  }
  return LocateCached(context, cache[(address >> 32) & 3], address, bytes);
}

// `raised` becomes true when the access faults (and raised its bit); it is left alone
// otherwise.
inline uint64_t GuardedLoad(BVSMovena2Processor::Context &context, uint32_t width, uint64_t address, bool &raised) {
  width &= 7;
  const uint8_t *p = LocateCached(context, context.readCache[(address >> 32) & 3], address, kWidthBytes[width]);
  if (p == nullptr) [[unlikely]] {
    context.RaiseStatus(BVSMovena2Processor::Status::kMemoryRead);
    raised = true;
    return 0;
  }
  if (width == 0) [[likely]] return ReadU64(p);  // the common width, without the width switch
  return LoadWidth(p, width);
}
inline uint64_t GuardedLoad(BVSMovena2Processor::Context &context, uint32_t width, uint64_t address) {
  bool raised = false;
  return GuardedLoad(context, width, address, raised);
}

inline void GuardedStore(BVSMovena2Processor::Context &context, uint32_t width, uint64_t address,
                         uint64_t value, bool &raised) {
  width &= 7;
  uint8_t *p = LocateCached(context, context.writeCache[(address >> 32) & 3], address, kWidthBytes[width]);
  if (p == nullptr) [[unlikely]] {
    context.RaiseStatus(BVSMovena2Processor::Status::kMemoryWrite);
    raised = true;
    return;
  }
  if (width == 0) [[likely]] {
    WriteU64(p, value);
    return;
  }
  StoreWidth(p, width, value);
}
inline void GuardedStore(BVSMovena2Processor::Context &context, uint32_t width, uint64_t address,
                         uint64_t value) {
  bool raised = false;
  GuardedStore(context, width, address, value, raised);
}

// The 64-bit guarded load and store of the general memory forms, the address computed from
// the base register value `base` (LocateFromBase).
inline uint64_t GuardedLoad64(BVSMovena2Processor::Context &context, uint64_t base, uint64_t address, bool &raised) {
  const uint8_t *p = LocateFromBase(context, context.readCache, base, address, 8);
  if (p == nullptr) [[unlikely]] {
    context.RaiseStatus(BVSMovena2Processor::Status::kMemoryRead);
    raised = true;
    return 0;
  }
  return ReadU64(p);
}
inline void GuardedStore64(BVSMovena2Processor::Context &context, uint64_t base, uint64_t address, uint64_t value,
                           bool &raised) {
  uint8_t *p = LocateFromBase(context, context.writeCache, base, address, 8);
  if (p == nullptr) [[unlikely]] {
    context.RaiseStatus(BVSMovena2Processor::Status::kMemoryWrite);
    raised = true;
    return;
  }
  WriteU64(p, value);
}

// The program's memory-access table that every context copies.
extern const BVSMovena2Processor::MemoryAccessTable kMemoryAccessTable;

}  // namespace BVSMovena2
