// fuzz-libs: ruxal_scenario_runner
// What the graphics and sound processors read from saved games: the first byte chooses a layer
// body of the object stream (loaded, ticked, copied and saved again), the graphics state element
// (screens as Base64 bodies), the sound state element, or a play list; each is stepped a few
// times and saved again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/movenagl/audio/mgl_audio_player.h"
#include "scenario/graphics/ngl_graphics_layer.h"
#include "scenario/graphics/ngl_graphics_processor.h"
#include "scenario/sound/ngl_sound_processor.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/s_smart_buffer.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace {

// Opens nothing: sources are read, never played.
MovenaGL::MGLAudioPlayer *SilentPlayer() { return nullptr; }

void Layer(const uint8_t *data, size_t size) {
  SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(data), size);
  SellundraGL::NGLGraphicsLayer layer;
  layer.LoadObject(&file);
  layer.FinishLoading();
  for (int i = 0; i < 4; ++i) layer.OnTimer(40);
  std::unique_ptr<MovenaGL::MGLObject> copy(layer.Duplicate());
  SSystem::SSmartBuffer again;
  layer.SaveObject(&again);
}

void State(const uint8_t *data, size_t size, bool sound, const std::string &list) {
  SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(data), size);
  SSystem::SXMLDocument document;
  document.ReadDocument(&file, nullptr, -1);
  SSystem::SXMLDocument *top = document.GetChildAt(0);
  for (uint32_t i = 0; top != nullptr && top->type != SSystem::SXMLDocument::xmlTag; ++i) top = document.GetChildAt(i);
  if (top == nullptr) return;
  SSystem::SXMLDocument saved;
  if (sound) {
    SellundraGL::NGLSoundProcessor processor;
    processor.SetPlayerFactory(SilentPlayer);
    processor.SetFileOpener([&list](const wchar_t *) {
      return new SSystem::SMemoryReferenceFile(const_cast<char *>(list.data()), list.size());
    });
    processor.LoadState(top, nullptr);
    processor.LoadConfiguration(top);
    for (int i = 0; i < 3; ++i) processor.OnIdle();
    processor.SaveState(&saved, nullptr);
    return;
  }
  SellundraGL::NGLGraphicsProcessor processor;
  processor.LoadConfiguration(top);
  processor.LoadState(top, nullptr);
  processor.OnLoaded(nullptr);
  for (uint64_t i = 0; i < processor.GetScreenCount(); ++i) {
    if (SellundraGL::NGLGraphicsLayer *screen = processor.GetScreen(static_cast<int64_t>(i))) screen->OnTimer(40);
  }
  processor.SaveState(&saved, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const uint8_t kind = data[0] % 4;
  ++data;
  --size;
  switch (kind) {
    case 0:
      Layer(data, size);
      break;
    case 1:
      State(data, size, false, std::string());
      break;
    case 2:
      State(data, size, true, std::string());
      break;
    default: {
      // A play list from the input, named by a saved sound channel.
      const std::string list(reinterpret_cast<const char *>(data), size);
      const std::string state = "<sound><channel file=\"m.wpl\" play=\"1\"/></sound>";
      State(reinterpret_cast<const uint8_t *>(state.data()), state.size(), true, list);
      break;
    }
  }
  return 0;
}
