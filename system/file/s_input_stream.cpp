#include "system/file/s_input_stream.h"

#include <algorithm>

#include "system/string/s_string.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SInputStream, "SSystem::SInputStream", BSLObject)

namespace SSystem {

namespace {

constexpr uint32_t kFirstChunkUnits = 32768;

void MakeEmpty(SString &string) {
  static const char16_t kNothing = 0;
  string.AssignUTF16(&kNothing, 0);
}

}  // namespace

int32_t SInputStream::ReadString(SInputStream *stream, SString &string) {
  uint8_t prefix[4];
  if (stream == nullptr || stream->Read(prefix, 4) < 4) return 1;
  const uint32_t n = static_cast<uint32_t>(prefix[0]) | (static_cast<uint32_t>(prefix[1]) << 8) |
                     (static_cast<uint32_t>(prefix[2]) << 16) |
                     (static_cast<uint32_t>(prefix[3]) << 24);
  if (n == 0xFFFFFFFFu) {
    string.SetNull();
    return 0;
  }
  // The units are read straight into the string's buffer. The count comes from the data, so
  // the buffer grows with the units actually delivered (at most doubling per step) instead
  // of trusting a count of up to four billion units before a single unit has arrived.
  uint32_t have = 0;
  while (have < n) {
    const uint32_t chunk = std::min(n - have, std::max(have, kFirstChunkUnits));
    const uint64_t needed = static_cast<uint64_t>(have) + chunk + 1;
    if (string.capacity < needed && !string.ReallocateExactly(static_cast<uint32_t>(needed))) {
      MakeEmpty(string);
      return 1;
    }
    const uint64_t bytes = static_cast<uint64_t>(chunk) * 2;
    if (stream->Read(string.items + have, bytes) < bytes) {
      MakeEmpty(string);
      return 1;
    }
    have += chunk;
  }
  if (n == 0) {
    MakeEmpty(string);
  } else {
    string.AssignUTF16(string.items, n);  // in place: sets the length and terminator
  }
  return 0;
}

}  // namespace SSystem
