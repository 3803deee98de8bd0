#include "launcher/pe_resource_reader.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "launcher/config_error.h"

namespace ruxal::launcher {

namespace {

constexpr uint32_t kRtRcData = 10;
constexpr uint32_t kMaxSections = 96;
constexpr uint32_t kMaxDirectoryEntries = 4096;
// Every directory of a walk together. Real executables hold a few hundred resource entries;
// a crafted one could otherwise chain millions of fresh directories.
constexpr uint32_t kMaxWalkEntries = 65536;
constexpr uint32_t kMaxWalkDepth = 4;
constexpr uint64_t kMaxResource = 4194304;
constexpr uint64_t kMaxResourceTotal = 16777216;
constexpr uint32_t kMaxEmbeddedCandidates = 64;
constexpr uint32_t kSubdirectoryBit = 0x80000000u;

[[noreturn]] void Truncated() { throw ConfigError("Truncated PE resource data"); }

bool SameBytes(const std::vector<uint8_t> &a, const uint8_t *b, uint64_t size) {
  return a.size() == size && (size == 0 || std::memcmp(a.data(), b, size) == 0);
}

// One executable image inside the file's bytes; offsets are relative to `base`.
class PeImage {
 public:
  PeImage(const std::vector<uint8_t> &bytes, uint64_t base)
      : data_(bytes.data() + base), len_(bytes.size() - base), base_(base) {}

  std::vector<std::vector<uint8_t>> Read(uint64_t &image_end, std::pair<uint64_t, uint64_t> *resource_range) {
    if (len_ < 64) Truncated();
    if (data_[0] != 'M' || data_[1] != 'Z') throw ConfigError("Not a Windows PE executable");
    const uint64_t e = U32(0x3C);
    if (!Fits(e, 24)) Truncated();
    if (std::memcmp(data_ + e, "PE\0\0", 4) != 0) throw ConfigError("Invalid Windows PE signature");
    const uint32_t sections = U16(e + 6);
    const uint32_t optional_size = U16(e + 20);
    const uint64_t optional = e + 24;
    if (!Fits(optional, std::max<uint32_t>(optional_size, 2))) Truncated();
    const uint32_t magic = U16(optional);
    uint64_t directories;
    if (magic == 0x10B) {
      directories = 96;
    } else if (magic == 0x20B) {
      directories = 112;
    } else {
      throw ConfigError("Unsupported PE optional header");
    }
    if (optional_size < directories + 24) throw ConfigError("Unsupported PE optional header");
    if (sections < 1 || sections > kMaxSections) throw ConfigError("Invalid PE section count");
    table_ = optional + optional_size;
    section_count_ = sections;
    if (!Fits(table_, uint64_t{sections} * 40)) Truncated();
    const uint64_t table_end = table_ + uint64_t{sections} * 40;
    const uint64_t header_size = U32(optional + 60);  // inside the optional header checked above
    uint64_t end = std::max(header_size, table_end);
    if (end > len_) Truncated();
    for (uint32_t i = 0; i < sections; ++i) {
      const uint64_t raw_size = U32(table_ + i * 40 + 16);
      const uint64_t raw_offset = U32(table_ + i * 40 + 20);
      if (raw_size == 0) continue;
      if (!Fits(raw_offset, raw_size)) Truncated();
      if (raw_offset < table_end) throw ConfigError("PE section overlaps executable headers");
      end = std::max(end, raw_offset + raw_size);
    }
    image_end = base_ + end;
    if (resource_range != nullptr) *resource_range = {0, 0};

    const uint64_t directory_count = U32(optional + directories - 4);
    const uint32_t rva = U32(optional + directories + 16);
    uint64_t size = U32(optional + directories + 20);
    if (directory_count < 3 || rva == 0 || size == 0) return {};
    for (uint32_t i = 0; i < sections; ++i) {
      const uint64_t va = U32(table_ + i * 40 + 12);
      const uint64_t raw_size = U32(table_ + i * 40 + 16);
      if (va <= rva && rva < va + raw_size) size = std::min(size, va + raw_size - rva);
    }
    resource_offset_ = ResourceRvaToOffset(rva, size);
    resource_size_ = size;
    if (resource_range != nullptr) *resource_range = {base_ + resource_offset_, base_ + resource_offset_ + size};
    Walk(0, 0, true);
    return std::move(found_);
  }

  // The file offset (relative to the image) of `size` bytes at `rva`, inside one section's raw
  // data.
  uint64_t ResourceRvaToOffset(uint64_t rva, uint64_t size) const {
    for (uint32_t i = 0; i < section_count_; ++i) {
      const uint64_t header = table_ + i * 40;
      if (!Fits(header + 12, 12)) Truncated();
      const uint64_t va = U32(header + 12);
      const uint64_t raw_size = U32(header + 16);
      const uint64_t raw_offset = U32(header + 20);
      if (va > rva || rva - va >= raw_size) continue;
      if (raw_size - (rva - va) < size) throw ConfigError("PE resource crosses section boundary");
      const uint64_t offset = raw_offset + (rva - va);
      if (!Fits(offset, size)) Truncated();
      return offset;
    }
    throw ConfigError("PE resource RVA has no file-backed section");
  }

 private:
  bool Fits(uint64_t offset, uint64_t size) const { return offset <= len_ && size <= len_ - offset; }
  uint32_t U16(uint64_t at) const { return data_[at] | (data_[at + 1] << 8); }
  uint32_t U32(uint64_t at) const {
    return static_cast<uint32_t>(data_[at]) | (static_cast<uint32_t>(data_[at + 1]) << 8) |
           (static_cast<uint32_t>(data_[at + 2]) << 16) | (static_cast<uint32_t>(data_[at + 3]) << 24);
  }

  // Checks a structure of the resource directory before it is read; returns its image offset.
  uint64_t Structure(uint64_t offset, uint64_t size) const {
    if (offset > resource_size_ || size > resource_size_ - offset) {
      throw ConfigError("Invalid PE resource directory offset");
    }
    if (!Fits(resource_offset_ + offset, size)) Truncated();
    return resource_offset_ + offset;
  }

  bool NameIsLaunchResource(uint64_t name_offset) const {
    static const char kName[] = "IDR_PERIAN";
    const uint64_t at = Structure(name_offset, 2);
    const uint32_t units = U16(at);
    const uint64_t text = Structure(name_offset + 2, uint64_t{units} * 2);
    if (units != sizeof kName - 1) return false;
    for (uint32_t i = 0; i < units; ++i) {
      uint32_t unit = U16(text + i * 2);
      if (unit > 0x7F) unit = '?';
      if (unit != static_cast<unsigned char>(kName[i])) return false;
    }
    return true;
  }

  void Walk(uint64_t directory, uint32_t depth, bool inherited) {
    if (depth >= kMaxWalkDepth || !visited_.insert(directory).second) {
      throw ConfigError("Cyclic or over-nested PE resource directory");
    }
    const uint64_t header = Structure(directory, 16);
    const uint32_t named = U16(header + 12);
    const uint32_t entries = named + U16(header + 14);
    if (entries > kMaxDirectoryEntries) throw ConfigError("Too many PE resource entries");
    walked_entries_ += entries;
    if (walked_entries_ > kMaxWalkEntries) throw ConfigError("Too many PE resource entries");
    const uint64_t table = Structure(directory + 16, uint64_t{entries} * 8);
    for (uint32_t i = 0; i < entries && found_.size() < 2; ++i) {
      const uint32_t name_or_id = U32(table + i * 8);
      const uint32_t offset = U32(table + i * 8 + 4);
      bool match;
      if (depth == 0) {
        match = name_or_id == kRtRcData;
      } else if (depth == 1) {
        // Bit 31 marks a name; the rest is the name's offset.
        match = i < named && NameIsLaunchResource(name_or_id & ~kSubdirectoryBit) && inherited;
      } else {
        match = inherited;
      }
      if (!match) continue;
      if ((offset & kSubdirectoryBit) != 0) {
        Walk(offset & ~kSubdirectoryBit, depth + 1, match);
      } else if (depth >= 2) {
        TakeData(offset);
      }
    }
  }

  void TakeData(uint64_t entry) {
    const uint64_t at = Structure(entry, 8);
    const uint32_t rva = U32(at);
    const uint64_t size = U32(at + 4);
    if (size < 1 || size > kMaxResource) throw ConfigError("Invalid IDR_PERIAN resource size");
    taken_ += size;
    if (taken_ > kMaxResourceTotal) throw ConfigError("IDR_PERIAN resources exceed discovery limits");
    const uint8_t *data = data_ + ResourceRvaToOffset(rva, size);
    for (const auto &known : found_) {
      if (SameBytes(known, data, size)) return;
    }
    found_.emplace_back(data, data + size);
  }

  const uint8_t *data_;
  uint64_t len_;
  uint64_t base_;
  uint64_t table_ = 0;
  uint32_t section_count_ = 0;
  uint64_t resource_offset_ = 0;
  uint64_t resource_size_ = 0;
  std::set<uint64_t> visited_;
  uint64_t walked_entries_ = 0;
  uint64_t taken_ = 0;
  std::vector<std::vector<uint8_t>> found_;
};

bool Contains(const std::vector<LaunchResource> &results, const std::vector<uint8_t> &bytes) {
  for (const LaunchResource &r : results) {
    if (r.bytes == bytes) return true;
  }
  return false;
}

}  // namespace

namespace internal {

std::vector<std::vector<uint8_t>> Resources(const std::vector<uint8_t> &bytes, uint64_t base, uint64_t &image_end,
                                            std::pair<uint64_t, uint64_t> *resource_range) {
  if (base > bytes.size()) Truncated();
  return PeImage(bytes, base).Read(image_end, resource_range);
}

}  // namespace internal

void ScanEmbeddedExecutables(const std::vector<uint8_t> &bytes, uint64_t from, uint64_t to, uint32_t &counter,
                             std::vector<LaunchResource> &results) {
  const uint64_t stop = std::min<uint64_t>(to, bytes.size());
  uint64_t p = from;
  while (p < stop && results.size() < 2) {
    const uint64_t left = bytes.size() - p;
    if (left < 64) return;
    const uint8_t *at = bytes.data() + p;
    if (at[0] != 'M' || at[1] != 'Z') {
      // Jump to the next 'M' (or the end of the range) instead of stepping byte by byte.
      const void *next = std::memchr(at + 1, 'M', stop - p - 1);
      p = next == nullptr ? stop : static_cast<uint64_t>(static_cast<const uint8_t *>(next) - bytes.data());
      continue;
    }
    const uint64_t e = static_cast<uint64_t>(at[0x3C]) | (static_cast<uint64_t>(at[0x3D]) << 8) |
                       (static_cast<uint64_t>(at[0x3E]) << 16) | (static_cast<uint64_t>(at[0x3F]) << 24);
    if (e > left - 4 || std::memcmp(at + e, "PE\0\0", 4) != 0) {
      ++p;
      continue;
    }
    if (++counter > kMaxEmbeddedCandidates) {
      throw ConfigError("Too many embedded PE candidates; provide ruxal-launcher.xml");
    }
    uint64_t end = 0;
    std::vector<std::vector<uint8_t>> found;
    try {
      found = internal::Resources(bytes, p, end, nullptr);
    } catch (const ConfigError &) {
      ++p;
      continue;
    }
    for (auto &resource : found) {
      if (!Contains(results, resource)) results.push_back(LaunchResource{std::move(resource), p});
    }
    p = std::max(p + 1, end);
  }
}

std::vector<LaunchResource> FindLaunchResources(const std::vector<uint8_t> &bytes) {
  uint64_t image_end = 0;
  std::pair<uint64_t, uint64_t> range{0, 0};
  std::vector<LaunchResource> results;
  for (auto &resource : internal::Resources(bytes, 0, image_end, &range)) {
    results.push_back(LaunchResource{std::move(resource), 0});
  }
  if (!results.empty()) return results;
  uint32_t counter = 0;
  ScanEmbeddedExecutables(bytes, image_end, bytes.size(), counter, results);
  if (results.empty() && range.second > range.first) {
    ScanEmbeddedExecutables(bytes, range.first, range.second, counter, results);
  }
  return results;
}

}  // namespace ruxal::launcher
