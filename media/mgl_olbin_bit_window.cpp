/*
 * Renews a borrowed copy of the stream's window: used bits are dropped before the peek, so that
 * none of them is lent twice.
 */
#include "media/mgl_olbin_bit_window.h"

namespace OLBIN {

[[gnu::noinline]] MGLOLBINLentWindow RelendWindow(MGLDecodeBitStream *stream, uint32_t used, uint32_t n) {
  if (used != 0) stream->Skip(used);
  uint32_t count = 0;
  const uint64_t window = stream->PeekWindow(&count);
  if (n <= count) return {window, count};
  uint32_t missing = 0;
  const uint32_t bits = stream->ReadBitsPadded(n, &missing);
  return {uint64_t{missing} << 32 | bits, 0};
}

}  // namespace OLBIN
