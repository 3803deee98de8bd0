/*
 * Hashes the sorted entries of a folder into one value, without reading file contents or
 * descending into subfolders.
 */
#include "host/save_fingerprint.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace PDRuxalTez {

namespace {

void Fold(std::uint64_t &h, const void *data, std::size_t size) {
  const auto *bytes = static_cast<const unsigned char *>(data);
  for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
}

// Feeds the low byte first whatever the machine's byte order: 258 goes in as 2, 1 and six zeros.
void FoldLe64(std::uint64_t &h, std::uint64_t value) {
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  Fold(h, bytes, 8);
}

}  // namespace

std::uint64_t SaveFolderFingerprint(const std::string &folder) {
  std::uint64_t h = kFingerprintStart;
  DIR *dir = opendir(folder.c_str());
  // A folder that cannot be opened gives the same value as an empty one.
  if (dir == nullptr) return h;
  std::vector<std::string> names;
  while (const dirent *entry = readdir(dir)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  closedir(dir);
  // readdir promises no order and the hash depends on it, so unsorted names could change the
  // result for an unchanged folder.
  std::sort(names.begin(), names.end());
  for (const std::string &name : names) {
    struct stat st;
    // An entry that vanished after the listing is left out, name included.
    if (stat((folder + "/" + name).c_str(), &st) != 0) continue;
    Fold(h, name.data(), name.size());
    FoldLe64(h, static_cast<std::uint64_t>(st.st_size));
    FoldLe64(h, static_cast<std::uint64_t>(st.st_mtim.tv_sec));
    FoldLe64(h, static_cast<std::uint64_t>(st.st_mtim.tv_nsec));
  }
  return h;
}

}  // namespace PDRuxalTez
