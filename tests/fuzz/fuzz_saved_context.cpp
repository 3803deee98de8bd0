// fuzz-libs: ruxal_lindrel_objects ruxal_lindrel_runtime ruxal_vm ruxal_media ruxal_system ruxal_base
// Loading a saved script context from arbitrary bytes (first byte even) or from a valid save
// with the input's bytes laid over it at an input-chosen offset (first byte odd), into a
// context bound to a small image, made afresh for each input; with bit 2 of the first byte the
// image also declares the script objects' native classes, so saved Sprites, ToneFilters,
// AudioPlayers and MovieSprites are made, read and committed. A load that succeeds is saved
// again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bindings/lindrel/objects/install_script_objects.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/fuzz/fuzz_saved_context.h"
#include "tests/lindrel/runtime/support/context_double.cpp"

namespace {

ContextDouble *g_runtime = nullptr;
std::vector<uint8_t> g_seed;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  g_runtime = new ContextDouble();  // the runtime set up for the whole run
  BVSScriptObjects::InstallScriptObjects();
  fuzz::SavedContextState state;
  fuzz::PrepareSavedContext(state);
  g_seed = fuzz::SaveOf(*state.context);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> bytes;
  if ((data[0] & 1) == 0 || size < 3) {
    bytes.assign(data + 1, data + size);
  } else {
    bytes = g_seed;
    const size_t at = ((size_t{data[1]} << 8 | data[2]) * 7) % (bytes.size() + 1);
    for (size_t i = 3; i < size && at + i - 3 < bytes.size(); ++i) bytes[at + i - 3] ^= data[i];
    if ((data[0] & 2) != 0) bytes.resize(at);  // cut there
  }
  EMemoryFile file;
  if (file.SetBufferLength(bytes.size() + 1) != 0) return 0;
  if (!bytes.empty()) file.Write(bytes.data(), bytes.size());
  file.Seek(0, 0);
  fuzz::SavedContextState state;
  fuzz::PrepareSavedContext(state);
  if ((data[0] & 4) != 0) fuzz::DeclareScriptObjectClasses(state);
  if (state.context->Load(&file) == nullptr) fuzz::SaveOf(*state.context);
  return 0;
}
