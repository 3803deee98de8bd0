// fuzz-libs: ruxal_vm ruxal_media ruxal_system ruxal_base
// The machine's printf-style formatting of a script's argument block: an arbitrary format
// (UTF-16 units) over arbitrary 8-byte slots, some of them steered at a buffer of the machine
// that holds UTF-16 text (with and without its terminator), so "%s" reads machine memory.
// Input: slot count (byte 0 mod 9), steering mask (byte 1), the slots, then the format.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "vm/core/runtime.h"
#include "vm/machine/format_var_args.h"
#include "vm/machine/standard_vm.h"
#include "vm/memory/buffer_object.h"
#include "system/platform/system_paths.h"
#include "system/string/s_string.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/fuzz/fuzz_system_paths.h"

namespace {

struct FormatWorld {
  BVSMovena2::StandardVM machine;
  uint64_t text = 0;  // "名前 %d" and a terminator, then units without one to the buffer's end
};
FormatWorld *g_formatWorld = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  fuzz::UseTemporarySystemPaths("fuzz_format_var_args");
  BVSMovena2::InitializeRuntime();
  g_formatWorld = new FormatWorld();  // lives for the whole run
  g_formatWorld->machine.Startup();
  const char16_t units[] = u"\u540D\u524D %d\0abcdefgh";
  auto *buffer = new BVSMovena2::BufferObject;
  buffer->Allocate(sizeof units - 2, 0x100);
  std::memcpy(buffer->GetMemory(), units, sizeof units - 2);
  g_formatWorld->text = g_formatWorld->machine.AddObject(buffer, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 2 || size > 8192) return 0;
  const std::size_t count = data[0] % 9;
  const std::uint8_t steer = data[1];
  std::size_t at = 2;
  std::vector<std::uint64_t> slots(count, 0);
  for (std::size_t i = 0; i < count && at < size; ++i) {
    const std::size_t n = size - at < 8 ? size - at : 8;
    std::memcpy(&slots[i], data + at, n);
    at += n;
    if ((steer >> i) & 1) slots[i] = g_formatWorld->text + (slots[i] & 0x1F);
  }
  std::wstring format;
  for (; at + 1 < size; at += 2) {
    const wchar_t unit = static_cast<wchar_t>(data[at] | data[at + 1] << 8);
    if (unit == 0) break;
    format += unit;
  }
  SSystem::SString output;
  BVSMovena2::FormatVarArgs(&g_formatWorld->machine, output, format.c_str(), slots.data(), slots.size());
  output.GetWideCharArray();
  return 0;
}
