// fuzz-libs: ruxal_vm ruxal_media ruxal_system ruxal_base
// Saved machine states from arbitrary bytes: the state record (main thread, import names) and
// the object heap with every class whose objects can be saved (buffers, heap pages, references,
// threads), then re-linking. Restarted thread procedures are not run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "vm/core/runtime.h"
#include "vm/machine/standard_vm.h"
#include "system/file/s_memory_reference_file.h"
#include "system/platform/system_paths.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  char pattern[] = "/tmp/fuzz_vm_state_XXXXXX";
  const std::string root = mkdtemp(pattern);
  for (const char *folder : {"storage", "local", "game"}) {
    std::filesystem::create_directories(root + "/" + folder);
  }
  SSystem::SystemPaths paths;
  paths.storage_root = root + "/storage";
  paths.local_root = root + "/local";
  paths.game_root = root + "/game";
  SSystem::ConfigureSystemPaths(paths);
  BVSMovena2::InitializeRuntime();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  BVSMovena2::StandardVM machine;
  machine.Startup();
  for (const wchar_t *name : {L"SSystem::Buffer", L"SSystem::DualBuffer", L"SSystem::HeapBuffer",
                              L"SSystem::Reference", L"SSystem::Thread"}) {
    machine.AddClassImport(name);
  }
  SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(data), size);
  if (machine.LoadObject(&file, &machine, nullptr) == 0) machine.FinishLoading(&machine, nullptr);
  return 0;
}
