// fuzz-libs: ruxal_lindrel_objects
// fuzz-sources: tests/motion/psb_json.cpp tests/motion/motion_test_seams.cpp
// Saved MimicSprite records from arbitrary bytes: read into a sprite, committed against the
// JSON fixture project through a device in the context's globals (which reopens the player),
// drawn once and saved again. The fuzz thread is SDL's main thread, so every motion call runs
// inline.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/e_memory_file.h"
#include "bindings/lindrel/objects/motion/bvs_mimic_device.h"
#include "bindings/lindrel/objects/motion/bvs_mimic_sprite.h"
#include "bindings/lindrel/objects/motion/legacy_motion_service.h"
#include "lindrel/runtime/paths/bvs_environment.h"
#include "sdl3/internal/sdl_main_thread.h"
#include "system/file/s_file_opener.h"
#include "system/file/url_roots.h"
#include "system/platform/system_paths.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/lindrel/runtime/support/context_double.cpp"  // the record reader
#include "tests/motion/motion_fixture_project.h"
#include "tests/motion/motion_test_seams.h"

namespace {

struct MimicFuzzWorld {
  ContextDouble context;
  motion_test::ScopedTestSeams seams;
  BVSEnvironment environment;
  int window = 0;
  int glContext = 0;

  MimicFuzzWorld() {
    if (SSystem::DefaultFileOpener.load() == nullptr) SSystem::RegisterURLRoots();
    sdl3::InitMainThread();
    environment.AttachEnvironment();
    const std::string folder = SSystem::GetSystemPaths().game_root + "/motion";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/girl.psb", std::ios::binary) << motion_test::FixtureProject();
    // The double has no compiled game to ask for the record's form.
    BVSMimicSprite::SetExtendedRecordForTesting(0);
  }
};

MimicFuzzWorld &World() {
  static auto *world = new MimicFuzzWorld();
  return *world;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  World();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  MimicFuzzWorld &world = World();
  ContextDouble *context = &world.context;
  auto *device = new BVSMimicDevice(world.environment);
  BVSSpriteObjects::LegacyMotionGLParent parent;
  parent.window = &world.window;
  parent.context = &world.glContext;
  parent.majorVersion = 3;
  device->GetService()->InitializeGLES(parent);
  auto *sprite = new BVSMimicSprite();
  context->globals.elements.SetAt(0, device);
  context->globals.elements.SetAt(1, sprite);
  context->globals.LinkChildren();
  EMemoryFile file;
  file.SetBufferLength(size + 1);
  if (size > 0) file.Write(data, size);
  file.SetEndOfFile();
  file.Seek(0, 0);
  if (sprite->Deserialize(&file, context) == nullptr && sprite->ResolveLoadedReferences(context) == nullptr) {
    // Keep the frame small: a saved screen may be up to 8192 x 4096.
    sprite->screenWidth = 64;
    sprite->screenHeight = 64;
    sprite->GetNative()->OnTimer(16);
    sprite->GetNative()->PrepareFrame();
  }
  EMemoryFile again;
  again.SetBufferLength(256);
  sprite->Serialize(&again, context);
  // The sprite first (the list deletes what it replaces): its player and project go back
  // before the device's service ends.
  context->globals.elements.SetAt(1, nullptr);
  context->globals.elements.DeleteAll();
  return 0;
}
