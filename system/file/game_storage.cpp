/*
 * Turns a requested path into one that exists on a case-sensitive disk by walking it from the
 * root, and builds status queries, listings and reads on that. MatchCase tries the exact path
 * first and falls back to folder listings, which SortedNames keeps in a process-wide cache checked
 * against each folder's modification time. Inspect, ListDirectory and OpenStdioFile go through
 * MatchCase, and ReadPrefix and ReadWholeFile open their streams through OpenStdioFile. The cache
 * is shared between threads, so it is touched only under its mutex.
 */
#include "system/file/game_storage.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace GameStorage {

namespace {

constexpr size_t kMaxCachedDirectories = 256;

struct CachedListing {
  fs::file_time_type time;
  std::vector<std::string> names;  // sorted by bytes
};

std::mutex &CacheMutex() {
  static std::mutex m;
  return m;
}

// Hold CacheMutex() for as long as the returned reference or an iterator into the map is in use.
std::map<std::string, CachedListing> &Cache() {
  static auto *cache = new std::map<std::string, CachedListing>();  // lives to process end
  return *cache;
}

// Looks at the name itself without following a link, so a link with a missing target still counts
// as present. A failed query counts as absent.
bool Exists(const fs::path &p) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(p, ec);
  return !ec && st.type() != fs::file_type::not_found && st.type() != fs::file_type::none;
}

// `time` must be read before the call: if the folder changes during the listing, the entry is
// stored under the older time and a later lookup with the new time reads the folder again.
std::optional<std::vector<std::string>> SortedNames(const fs::path &dir, fs::file_time_type time) {
  const std::string key = dir.string();
  {
    std::lock_guard<std::mutex> lock(CacheMutex());
    auto it = Cache().find(key);
    // An empty listing is not served from the cache; the folder is read again.
    if (it != Cache().end() && it->second.time == time && !it->second.names.empty()) {
      return it->second.names;
    }
  }
  std::vector<std::string> names;
  std::error_code ec;
  // The disk is read without the lock, so two threads may list the same folder at once; the later
  // one overwrites the entry.
  fs::directory_iterator iter(dir, ec);
  if (ec) return std::nullopt;
  for (fs::directory_iterator end; iter != end; iter.increment(ec)) {
    if (ec) return std::nullopt;
    names.push_back(iter->path().filename().string());
  }
  // A failed increment turns the iterator into the end iterator, which leaves the loop before the
  // check inside it runs, so the error has to be tested here as well.
  if (ec) return std::nullopt;
  // Byte order makes the choice between names differing only in case repeatable: with DATA and
  // data both present, a request for Data gets DATA, since capitals sort first.
  std::sort(names.begin(), names.end());
  std::lock_guard<std::mutex> lock(CacheMutex());
  // A full cache is dropped whole. Callers hold copies of the names, so nothing they use goes
  // away.
  if (Cache().size() >= kMaxCachedDirectories) Cache().clear();
  Cache()[key] = CachedListing{time, names};
  return names;
}

// Folds A to Z only. Bytes of multi-byte UTF-8 characters must be equal, so accented letters match
// only in the same case.
bool SameFoldedAscii(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

bool IsMissing(const std::error_code &ec) {
  return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

struct FileCloser {
  void operator()(FILE *f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

}  // namespace

// With /g/Data/Map.txt on disk, /g/DATA/map.TXT keeps g, finds Data in the listing of /g, then
// Map.txt in the listing of /g/Data.
fs::path MatchCase(const fs::path &path) {
  if (path.empty() || !path.has_root_directory()) return path;
  if (Exists(path)) return path;
  const fs::path normal = path.lexically_normal();
  fs::path current = normal.root_path();
  bool matching = true;
  for (const fs::path &element : normal.relative_path()) {
    const std::string name = element.string();
    // A trailing slash yields an empty last element, which is dropped.
    if (name.empty()) continue;
    fs::path candidate = current / element;
    // After the first element without a match nothing below can exist, so the rest is appended
    // without touching the disk.
    if (!matching || Exists(candidate)) {
      current = std::move(candidate);
      continue;
    }
    std::error_code ec;
    const fs::file_time_type time = fs::last_write_time(current, ec);
    std::optional<std::vector<std::string>> names;
    if (!ec) names = SortedNames(current, time);
    const std::string *found = nullptr;
    if (names) {
      for (const std::string &n : *names) {
        if (SameFoldedAscii(n, name)) {
          found = &n;
          break;
        }
      }
    }
    if (found != nullptr) {
      current /= *found;
    } else {
      matching = false;
      current = std::move(candidate);
    }
  }
  return current;
}

std::string MatchCaseString(const std::string &path) { return MatchCase(fs::path(path)).string(); }

FileInfo Inspect(const fs::path &path) {
  const fs::path p = MatchCase(path);
  FileInfo info;
  std::error_code ec;
  fs::file_status st = fs::symlink_status(p, ec);
  if (ec) {
    if (IsMissing(ec)) return FileInfo{};
    throw fs::filesystem_error("Cannot inspect game file", p, ec);
  }
  // symlink_status may report a missing name as a file type rather than an error, so both forms
  // lead to the same empty result.
  if (st.type() == fs::file_type::not_found) return FileInfo{};
  info.symlink = st.type() == fs::file_type::symlink;
  st = fs::status(p, ec);
  if (ec) {
    // The name exists but its target does not: kind stays 0 while symlink is already set, which
    // tells a dangling link from a missing name.
    if (IsMissing(ec)) return info;
    throw fs::filesystem_error("Cannot inspect game file", p, ec);
  }
  if (st.type() == fs::file_type::not_found) return info;
  if (st.type() == fs::file_type::directory) {
    info.kind = 2;
  } else if (st.type() == fs::file_type::regular) {
    info.kind = 1;
    info.size = fs::file_size(p);
  }
  // Tells whether any write bit is set for owner, group or others, not whether this process may
  // write.
  info.writable = (st.permissions() & (fs::perms::owner_write | fs::perms::group_write |
                                       fs::perms::others_write)) != fs::perms::none;
  const fs::file_time_type ft = fs::last_write_time(p, ec);
  if (!ec) {
    // The file clock may count from another epoch, so the file's age is carried over to the system
    // clock: a file changed 5 s ago gets the system time minus 5 s.
    const auto sys = ft - fs::file_time_type::clock::now() + std::chrono::system_clock::now();
    info.mtime_ms =
        std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch()).count() /
        1000000;
  }
  return info;
}

fs::path RequireExisting(const fs::path &path, bool must_exist) {
  return must_exist ? fs::canonical(path) : fs::weakly_canonical(path);
}

std::vector<DirectoryEntry> ListDirectory(const fs::path &path) {
  std::vector<DirectoryEntry> out;
  // Entry paths carry the names as stored on disk, so Inspect finds them without folding. The
  // order is whatever the system gives, and a folder that cannot be opened throws.
  for (const fs::directory_entry &entry : fs::directory_iterator(MatchCase(path))) {
    out.push_back(DirectoryEntry{entry.path().filename().string(), Inspect(entry.path())});
  }
  return out;
}

FILE *OpenStdioFile(const fs::path &path, const char *mode) {
  FILE *f = std::fopen(MatchCase(path).c_str(), mode);
  if (f == nullptr) {
    // Saved first, because building the message may change errno.
    const int err = errno;
    throw std::runtime_error("Cannot open game file: " + path.string() + ": " + std::strerror(err));
  }
  return f;
}

std::vector<uint8_t> ReadPrefix(const fs::path &path, size_t count) {
  FilePtr f(OpenStdioFile(path, "rb"));
  std::vector<uint8_t> bytes(count);
  size_t got = 0;
  // With count 0 nothing is read, but the file must still open.
  if (count > 0) got = std::fread(bytes.data(), 1, count, f.get());
  if (got < count || std::ferror(f.get())) {
    throw std::runtime_error("Incomplete game file read: " + path.string());
  }
  return bytes;
}

std::vector<uint8_t> ReadWholeFile(const fs::path &path, uint64_t limit) {
  const FileInfo info = Inspect(path);
  if (info.kind != 1 || info.size > limit) {
    throw std::runtime_error("Game file is unavailable or exceeds the read limit: " + path.string());
  }
  FilePtr f(OpenStdioFile(path, "rb"));
  std::vector<uint8_t> bytes(static_cast<size_t>(info.size));
  size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f.get());
  // A full read is not enough: one more byte must fail with end of file, or the file has grown
  // since Inspect. A shrunk file shows up as a short read.
  const bool atEnd = got == bytes.size() && std::fgetc(f.get()) == EOF && std::feof(f.get());
  if (!atEnd || std::ferror(f.get())) {
    throw std::runtime_error("Game file changed or could not be read completely: " + path.string());
  }
  return bytes;
}

}  // namespace GameStorage
