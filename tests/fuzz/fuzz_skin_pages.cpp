// fuzz-libs: $<LINK_LIBRARY:WHOLE_ARCHIVE,ruxal_movenaglx_sprite> ruxal_movenagl ruxal_system ruxal_base
// Skins: the bytes after the first are a skin archive; the first byte's low bit picks
// resources built while loading (1) or on request (0). Every page and window of a skin that
// loads is then built into a sprite tree, which is dropped again, and the skin is emptied.
// The sprite library is linked whole, so every item builder a sprite class registers takes
// part.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/audio/mgl_audio_decoder_interface.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  SSystem::CreateSystemLocks();
  MovenaGL::MGLImage::RegisterStandardDecoders();
  MovenaGL::MGLAudioDecoderInterface::RegisterStandardDecoders();
  // Page buffers of this size or below only: the fuzzer's memory stays small.
  MovenaGL::MGLSkinManager::SetPageBufferSizeLimit(256);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  const bool immediate = (data[0] & 1) != 0;
  std::vector<uint8_t> copy(data + 1, data + size);
  SSystem::SMemoryReferenceFile file(copy.data(), copy.size());
  MovenaGL::MGLSkinManager skin;
  if (skin.LoadSkin(&file, immediate) != 0) {
    if (skin.GetResourceCount() != 0 || skin.GetPageCount() != 0) __builtin_trap();
    return 0;
  }
  for (uint32_t i = 0; i < skin.GetPageCount(); ++i) {
    SSystem::SString id = *skin.GetPageIdAt(i);
    const wchar_t *wide = id.GetWideCharArray();
    std::unique_ptr<MovenaGL::MGLSpriteFormed> page(skin.CreateFormedPage(wide != nullptr ? wide : L""));
  }
  skin.CleanupResource();
  skin.RemoveSkinResource();
  return 0;
}
