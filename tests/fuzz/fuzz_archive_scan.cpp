// fuzz-libs: ruxal_launcher
// Archives found in a game folder are untrusted: the root-directory scan and the entry-script
// probe. Both read through stdio by path, so the input is put in an anonymous memory file and
// reached through its /proc/self/fd name: nothing is left on disk.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/archive_scan.h"
#include "launcher/config_error.h"

namespace {

struct MemoryPath {
  int fd = -1;
  std::string path;
};

const MemoryPath &ArchivePath() {
  static const MemoryPath memory = [] {
    MemoryPath m;
    m.fd = memfd_create("ruxal_fuzz_kva", 0);
    if (m.fd >= 0) m.path = "/proc/self/fd/" + std::to_string(m.fd);
    return m;
  }();
  return memory;
}

bool Store(int fd, const uint8_t *data, size_t size) {
  if (ftruncate(fd, 0) != 0) return false;
  for (size_t done = 0; done < size;) {
    const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const MemoryPath &memory = ArchivePath();
  if (memory.fd < 0 || !Store(memory.fd, data, size)) return 0;
  try {
    uint64_t total = 0;
    const ruxal::launcher::ArchiveScan scan = ruxal::launcher::ScanArchiveDirectory(memory.path, total);
    for (const auto *entry : {&scan.script, &scan.message_font, &scan.vertical_message_font}) {
      if (entry->has_value()) ruxal::launcher::ProbeEntryScript(memory.path, **entry);
    }
  } catch (const ruxal::launcher::ConfigError &) {
  }
  return 0;
}
