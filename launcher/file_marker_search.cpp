/*
 * Scans a file's leading bytes through a sliding window, so memory use stays near one block
 * however large the file is.
 */
#include "launcher/file_marker_search.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

#include "system/file/game_storage.h"

namespace ruxal::launcher {

bool FileContainsMarker(const std::string &path, const MarkerSearch &search) {
  FILE *file = nullptr;
  try {
    file = GameStorage::OpenStdioFile(path, "rb");
  } catch (const std::exception &) {
    return false;
  }
  // The longest part of a marker that can end a block without being a match. For
  // "accelerator.dll", 15 bytes, the last 14 are carried into the next block.
  const size_t keep = search.marker.empty() ? 0 : search.marker.size() - 1;
  std::vector<char> block(static_cast<size_t>(search.block));
  std::string window;
  uint64_t read = 0;
  bool found = false;
  while (!found && read < search.limit) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(search.block, search.limit - read));
    const size_t got = std::fread(block.data(), 1, want, file);
    if (got == 0) break;
    read += got;
    // Only the file's bytes are folded; with folding on, a marker holding capitals never matches.
    if (search.fold_ascii_case) {
      for (size_t i = 0; i < got; ++i) {
        if (block[i] >= 'A' && block[i] <= 'Z') block[i] = static_cast<char>(block[i] + 32);
      }
    }
    window.append(block.data(), got);
    found = window.find(search.marker) != std::string::npos;
    if (window.size() > keep) window.erase(0, window.size() - keep);
  }
  std::fclose(file);
  return found;
}

}  // namespace ruxal::launcher
