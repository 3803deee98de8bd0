/*
 * Reduces a missing path to a key, then stores and logs it unless that key is already listed. The
 * list is one deque shared between threads behind a mutex, oldest key first. Repeats are
 * recognised only among listed keys, so one that was pushed out or cleared is logged again at its
 * next miss.
 */
#include "system/file/game_file_miss_log.h"

#include <SDL3/SDL_log.h>

#include <algorithm>
#include <deque>
#include <mutex>

namespace kestrin::platform::sdl {

namespace {

constexpr size_t kListedMisses = 32;
constexpr size_t kMaxKeyBytes = 256;

std::mutex &MissMutex() {
  static std::mutex m;
  return m;
}

std::deque<std::string> &Misses() {
  static auto *misses = new std::deque<std::string>();  // lives to process end
  return *misses;
}

std::string MissKey(const std::string &path) {
  std::string text = path;
  std::replace(text.begin(), text.end(), '\\', '/');
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                           text.back() == '\r')) {
    text.pop_back();
  }
  if (text.find("://") == std::string::npos) {
    // A leading slash or a colon in second place counts as absolute: /games/a/x.dat and C:/a/x.dat
    // both give x.dat. A path ending in a slash has no name to take and is kept whole.
    const bool absolute = (!text.empty() && text[0] == '/') || (text.size() > 1 && text[1] == ':');
    const size_t slash = text.rfind('/');
    if (absolute && slash != std::string::npos && slash + 1 < text.size()) {
      return text.substr(slash + 1);
    }
  }
  if (text.size() > kMaxKeyBytes) {
    // Cut on a whole character: the key goes into the log and the host's state document.
    size_t cut = kMaxKeyBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    // If a three-byte character starts at byte 255, byte 256 is a continuation byte, so the cut
    // moves back to 255 and drops the character whole.
    text.resize(cut);
  }
  return text;
}

}  // namespace

void RecordFileMiss(const std::string &path) {
  const std::string key = MissKey(path);
  if (key.empty()) return;
  {
    std::lock_guard<std::mutex> lock(MissMutex());
    std::deque<std::string> &misses = Misses();
    if (std::find(misses.begin(), misses.end(), key) != misses.end()) return;
    if (misses.size() >= kListedMisses) misses.pop_front();
    misses.push_back(key);
  }
  // Logged after the lock is released, so slow log output does not hold up other threads.
  SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "[vfs:miss] %s", key.c_str());
}

std::vector<std::string> GetRecentFileMisses() {
  std::lock_guard<std::mutex> lock(MissMutex());
  return std::vector<std::string>(Misses().begin(), Misses().end());
}

void ClearRecentFileMisses() {
  std::lock_guard<std::mutex> lock(MissMutex());
  Misses().clear();
}

}  // namespace kestrin::platform::sdl
