// fuzz-libs: ruxal_launcher
// Game discovery over a folder the input fills: each part is one file (its tag picks the name:
// archives, executables, launch documents, fonts), and the head may name one file to load as
// the configuration. Discovery, the executable scan and the archive fallback run on it. The
// folder exists under the temporary folder only while one input runs.
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "launcher/game_discovery.h"
#include "tests/fuzz/fuzz_parts.h"

namespace fs = std::filesystem;

namespace {

const char *const kNames[] = {"script.kva",  "patch2.kva",         "data.kva",    "Game.exe",
                              "setup.exe",   "Game.xml",           "ruxal-launcher.xml", "lindrel.xml",
                              "msgfont.bmf", "other.bin",          "accel.acr",   "Launcher.exe",
                              "SCRIPT.KVA",  "patch10.kva",        "config.exe",  "msgfont_v.bmf"};
constexpr size_t kMaxFiles = 12;

// A folder of this process under the temporary folder, made for each input and removed after
// it (libFuzzer ends a run without the exit handlers).
fs::path GameFolder() {
  static const fs::path folder = fs::temp_directory_path() / ("ruxal_fuzz_discovery_" + std::to_string(getpid()));
  return folder;
}

void WriteFile(const fs::path &path, const uint8_t *data, size_t size) {
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  if (size != 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 20)) return 0;
  const fs::path root = GameFolder();
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) return 0;

  const fuzz::SplitInput input = fuzz::SplitParts(data, size, kMaxFiles);
  for (const fuzz::Part &part : input.parts) {
    WriteFile(root / kNames[part.tag % std::size(kNames)], part.data, part.size);
  }
  // The game storage caches folder listings by path and modification time; the clock's
  // granularity could hand one input the listing of the one before.
  static int64_t stamp = 0;
  fs::last_write_time(root, fs::file_time_type(std::chrono::seconds(++stamp)), ec);
  fuzz::Ops ops(input.head);
  std::string config;
  if ((ops.Byte() & 1) != 0) config = kNames[ops.Byte() % std::size(kNames)];
  try {
    ruxal::launcher::DiscoverGame(root.string(), config);
  } catch (const std::exception &) {
    // ConfigError, and the storage errors discovery passes on to its caller.
  }
  fs::remove_all(root, ec);
  return 0;
}
