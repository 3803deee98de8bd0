// Shared helpers of the host tests: temporary game/save/cache folders and a session made on them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "host/include/pdruxal.h"

namespace host_test {

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/ruxal_host_XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string &path() const { return path_; }
  std::string Sub(const std::string &name) const {
    std::filesystem::create_directories(path_ + "/" + name);
    return path_ + "/" + name;
  }

 private:
  std::string path_;
};

// Collects the host log callback's lines.
struct LogCapture {
  std::mutex mutex;
  std::vector<std::pair<int, std::string>> lines;
  static void Callback(void *user, int32_t level, const char *text) {
    auto *self = static_cast<LogCapture *>(user);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->lines.emplace_back(level, text);
  }
  bool Has(int level, const std::string &text) {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto &l : lines) {
      if (l.first == level && l.second == text) return true;
    }
    return false;
  }
  // Every line as "<level> <text>", for failure messages.
  std::string Text() {
    std::lock_guard<std::mutex> lock(mutex);
    std::string all;
    for (const auto &line : lines) all += std::to_string(line.first) + " " + line.second + "\n";
    return all;
  }
};

struct Roots {
  TempDir dir;
  std::string game = dir.Sub("game"), save = dir.Sub("save"), cache = dir.Sub("cache");
  pdruxal_config Config(int sample_rate = 0) const {
    pdruxal_config c{};
    c.game_root = game.c_str();
    c.save_root = save.c_str();
    c.cache_root = cache.c_str();
    c.sample_rate = sample_rate;
    return c;
  }
};

#ifdef RUXAL_LINDRELC
// Compiles a Lindrel program (with `prefix` before it) into the game folder beside a launch
// file, with the project's compiler tool; false with the compiler's report in the failure
// message when it does not compile.
inline bool BuildGame(const Roots &roots, const std::string &source, const std::string &prefix = "") {
  const std::string sources = roots.dir.Sub("source");
  std::ofstream(sources + "/main.lin") << prefix << source;
  std::ofstream(roots.game + "/ruxal-launcher.xml") << "<script src=\"script.vkx\">\n<file path=\".\"/>\n</script>\n";
  const std::string report = sources + "/report.txt";
  const std::string command = std::string("\"") + RUXAL_LINDRELC + "\" -I \"" + RUXAL_SOURCE_DIR +
                              "/lindrel/compiler/prelude\" -o \"" + roots.game + "/script.vkx\" \"" + sources +
                              "/main.lin\" > \"" + report + "\" 2>&1";
  if (std::system(command.c_str()) != 0) {
    std::stringstream text;
    text << std::ifstream(report).rdbuf();
    ADD_FAILURE() << "the game does not compile:\n" << text.str();
    return false;
  }
  return true;
}
#endif

}  // namespace host_test
