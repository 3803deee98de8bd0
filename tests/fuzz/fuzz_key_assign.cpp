// fuzz-libs: ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Key-assign documents read into a virtual input device's prefilter, then one press and release
// of every mapped input run through the window filter and the device.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/movenaglx/sprite/input/mglx_virtual_input.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"
#include "tests/fuzz/fuzz_quiet_log.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  SSystem::CreateSystemLocks();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 16)) return 0;
  std::vector<uint8_t> copy(data, data + size);
  SSystem::SMemoryReferenceFile file(copy.data(), copy.size());
  MovenaGL::MGLVirtualInput device;
  if (device.ReadPrefilter(&file) != 0) return 0;
  const MovenaGL::MGLVirtualInput::EventMap map = device.GetPrefilterMap();
  for (size_t i = 1; i < map.size(); ++i) {
    if (MovenaGL::MGLVirtualInput::CompareEvents(map[i - 1].input, map[i].input) >= 0) __builtin_trap();
  }
  for (const auto &entry : map) {
    device.AddInputMap(entry.output, entry.input);
    device.GetInputFilter().Apply(entry.input, true);
    device.PressInputEvent(entry.input);
    device.ReleaseInputEvent(entry.input);
    device.GetInputFilter().Apply(entry.input, false);
  }
  if (device.GetInputQueueCount() > device.GetInputQueueLimit()) __builtin_trap();
  return 0;
}
