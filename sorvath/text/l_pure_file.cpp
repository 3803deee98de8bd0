/*
 * Gives an open file its do-nothing defaults and a whole-content read that gathers pieces from
 * Read until it returns 0.
 */
#include "sorvath/text/l_pure_file.h"

#include <algorithm>
#include <vector>

namespace Sorvath {

LPureFile::~LPureFile() = default;

uint64_t LPureFile::Read(void *, uint64_t) { return 0; }
uint64_t LPureFile::Write(const void *, uint64_t) { return 0; }
void LPureFile::Seek(int64_t) {}
void LPureFile::Skip(int64_t) {}

bool LPureFile::ReadAll(LArrayBufStorage &out, uint64_t maxBytes) {
  std::vector<uint8_t> bytes;
  // Only a hint for the reserve: an unknown length of -1 skips it, and the loop goes by what Read
  // returns.
  const int64_t length = GetLength();
  if (length > 0) bytes.reserve(static_cast<size_t>(std::min<uint64_t>(length, maxBytes)));
  uint8_t piece[4096];
  for (;;) {
    const uint64_t n = Read(piece, sizeof piece);
    if (n == 0) break;
    if (n > sizeof piece || bytes.size() + n > maxBytes) return false;
    bytes.insert(bytes.end(), piece, piece + n);
  }
  out.assign(bytes.begin(), bytes.end());
  return true;
}

}  // namespace Sorvath
