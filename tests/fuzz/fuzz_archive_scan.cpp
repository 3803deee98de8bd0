// fuzz-libs: ruxal_launcher
// Archives found in a game folder are untrusted: the root-directory scan and the entry-script
// probe, on the input written to a temporary file (both read through stdio).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "launcher/archive_scan.h"
#include "launcher/config_error.h"

namespace {

const std::string &ArchivePath() {
  static const std::string path = [] {
    char tmpl[] = "/tmp/ruxal_fuzz_kva_XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    return std::string(tmpl);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *file = std::fopen(ArchivePath().c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  try {
    uint64_t total = 0;
    const ruxal::launcher::ArchiveScan scan = ruxal::launcher::ScanArchiveDirectory(ArchivePath(), total);
    for (const auto *entry : {&scan.script, &scan.message_font, &scan.vertical_message_font}) {
      if (entry->has_value()) ruxal::launcher::ProbeEntryScript(ArchivePath(), **entry);
    }
  } catch (const ruxal::launcher::ConfigError &) {
  }
  return 0;
}
