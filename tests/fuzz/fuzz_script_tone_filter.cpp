// fuzz-libs: ruxal_lindrel_objects
// The script ToneFilter's LoadFilterFile over arbitrary bytes (its own reader of the chunk
// layout, not the native tone filter's): a refused file leaves the filter's tone exactly as it
// was; an accepted one has flags within the known ones, survives the filter's own save and
// restore unchanged, and is applied to a small 32-bit image with and without its alpha table.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/e_memory_file.h"
#include "common/movenagl/image/mgl_image.h"
#include "bindings/lindrel/objects/sprite/bvs_tone_filter.h"
#include "bindings/lindrel/objects/sprite/legacy_tone_application.h"
#include "bindings/lindrel/objects/sprite/legacy_tone_state.h"
#include "system/thread/system_locks.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace {

using BVSSpriteObjects::LegacyToneTables;

MovenaGL::MGLImage *g_image = nullptr;

bool SameTone(const LegacyToneTables &a, const LegacyToneTables &b) {
  if (a.flags != b.flags) return false;
  for (int t = 0; t < 4; ++t) {
    if (std::memcmp(a.Table(t), b.Table(t), 256) != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  SSystem::CreateSystemLocks();
  g_image = new MovenaGL::MGLImage();
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 8;
  info.height = 4;
  g_image->CreateBuffer(&info, 0, 1, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 16)) return 0;
  EMemoryFile file;
  if (file.SetBufferLength(size + 1) != 0) return 0;
  if (size != 0) file.Write(data, size);
  file.Seek(0, BSLFileObject::kSeekBegin);

  // A tone of its own first, so tables the file leaves out have something to keep.
  BVSToneFilter filter;
  if (filter.SetGeneralTone({40, 0, -30, 1, 12, 2, 0, 0}, 9) != nullptr) __builtin_trap();
  const LegacyToneTables before = *filter.GetToneState();
  const uint64_t changes = filter.GetToneState()->changeCount;

  const int32_t result = filter.LoadFilterFile(&file);
  if (result != 0) {
    if (result != 1 && result != 3) __builtin_trap();
    if (filter.GetToneState()->changeCount != changes || !SameTone(*filter.GetToneState(), before)) __builtin_trap();
    return 0;
  }
  if (filter.GetToneState()->flags > BVSSpriteObjects::kToneFlagMask) __builtin_trap();

  EMemoryFile saved;
  saved.SetBufferLength(1040);
  if (filter.Serialize(&saved, nullptr) != nullptr) __builtin_trap();
  saved.Seek(0, BSLFileObject::kSeekBegin);
  BVSToneFilter restored;
  if (restored.Deserialize(&saved, nullptr) != nullptr) __builtin_trap();
  if (!SameTone(*restored.GetToneState(), *filter.GetToneState())) __builtin_trap();

  BVSSpriteObjects::ApplyLegacyTone(g_image, *filter.GetToneState(), size & 1);
  return 0;
}
