#include "launcher/olbinn_text.h"

#include <algorithm>

#include "media/mgl_decode_bit_stream.h"
#include "media/mgl_olbinn_decode_context.h"

namespace ruxal::launcher {

namespace {

constexpr uint64_t kBitBuffer = 16384;
constexpr size_t kPiece = 4096;

}  // namespace

std::string DecodeOlbinnPrefix(SSystem::SInputStream &input, size_t limit) {
  OLBIN::MGLDecodeBitStream bits(&input, kBitBuffer);
  OLBIN::MGLOLBINNDecodeContext decoder(&bits);
  std::string text;
  if (decoder.PrepareToDecode() != 0) return text;
  char piece[kPiece];
  while (text.size() < limit) {
    const uint64_t got = decoder.DecodeBytes(piece, std::min(kPiece, limit - text.size()));
    if (got == 0) break;
    text.append(piece, static_cast<size_t>(got));
  }
  return text;
}

}  // namespace ruxal::launcher
