// fuzz-libs: ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Tone files: the chunk container read by the tone filter, whose tables and flags are then
// applied to a small image, morphed by a parameter taken from the input's last byte.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_tone.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"

namespace {

MovenaGL::MGLImage *toneFuzzImage = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  SSystem::CreateSystemLocks();
  toneFuzzImage = new MovenaGL::MGLImage();
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 8;
  info.height = 8;
  toneFuzzImage->CreateBuffer(&info, 0, 1, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 16)) return 0;
  std::vector<uint8_t> copy(data, data + size);
  SSystem::SMemoryReferenceFile file(copy.data(), copy.size());
  MovenaGL::MGLSpriteFilterTone filter;
  if (filter.ReadToneFile(&file) != 0) return 0;
  if (file.GetPosition() > file.GetLength()) __builtin_trap();
  filter.MapFilterParameters(size != 0 ? data[size - 1] * 2 - 128 : 0, 0);
  filter.ApplyFilter(nullptr, toneFuzzImage);
  return 0;
}
