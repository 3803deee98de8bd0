// fuzz-libs: ruxal_system ruxal_base ruxal_sdl3
// The downloaded version list: read from a memory folder, packages selected under a condition
// evaluator that answers by the first byte (none installed, true, false, failing, or taking
// turns), and every selected package described.
#include <cstddef>
#include <cstdint>

#include "system/file/s_file_opener.h"
#include "system/update/mgl_version_downloader.h"
#include "system/update/version_condition_hooks.h"
#include "tests/fuzz/fuzz_memory_folder.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace {

int g_mode = 0;
int g_turn = 0;

void *CreateMachine(int64_t) { return &g_turn; }
int32_t Evaluate(void *, const wchar_t *condition) {
  if (condition == nullptr) __builtin_trap();
  switch (g_mode % 4) {
    case 0: return 1;
    case 1: return 0;
    case 2: return -1;
    default: return (g_turn++ & 1) != 0 ? 1 : 0;
  }
}
void DestroyMachine(void *) {}
const MovenaGL::VersionConditionHooks kHooks = {&CreateMachine, &Evaluate, &DestroyMachine};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::QuietLog();
  if (size == 0 || size > (1u << 20)) return 0;
  fuzz::MemoryFolder folder;
  folder.Put(u"versions.xml", data + 1, size - 1);
  SSystem::DefaultFileOpener.store(&folder);
  g_mode = data[0] >> 1;
  g_turn = 0;
  MovenaGL::SetVersionConditionHooks((data[0] & 1) != 0 ? &kHooks : nullptr);

  MovenaGL::MGLVersionDownloader downloader;
  downloader.LoadVersionList(L"versions.xml");
  SSystem::SPointerArray<SSystem::SXMLDocument> packages;
  const int64_t count = downloader.SelectPackages(packages, data[0]);
  if (count != static_cast<int64_t>(packages.GetLength())) __builtin_trap();
  for (uint32_t i = 0; i < packages.GetLength(); ++i) {
    MovenaGL::MGLVersionDownloader::PackageInfo info;
    downloader.ReadPackageInfo(info, packages[i]);
  }
  MovenaGL::SetVersionConditionHooks(nullptr);
  SSystem::DefaultFileOpener.store(nullptr);
  return 0;
}
