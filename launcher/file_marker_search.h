// Looks for a short byte sequence in the first part of a file, reading it in blocks and keeping
// only enough of the previous block to find a sequence that straddles two blocks.
#pragma once

#include <cstdint>
#include <string>

namespace ruxal::launcher {

struct MarkerSearch {
  std::string marker;
  bool fold_ascii_case = false;  // lower the file's ASCII letters before searching
  uint64_t block = 65536;
  uint64_t limit = 67108864;  // bytes read at most
};

// False when the file does not open or the marker is not within the limit.
bool FileContainsMarker(const std::string &path, const MarkerSearch &search);

}  // namespace ruxal::launcher
