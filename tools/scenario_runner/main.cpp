#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "common/movenagl/image/mgl_image.h"
#include "system/file/url_roots.h"
#include "system/platform/system_paths.h"
#include "tools/scenario_runner/scenario_runner.h"

namespace {

// A module's pictures and sounds open through the file roots, as in a game: "storage://" and
// the game folder are the module's folder; "local://" (where a module may write) is a folder
// of its own under the temporary directory, removed at the end.
class ModuleRoots {
 public:
  explicit ModuleRoots(const std::string &module) {
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::absolute(std::filesystem::path(module).parent_path(), error);
    local_ = std::filesystem::temp_directory_path(error) / ("ruxal_scenario_local_" + std::to_string(::getpid()));
    std::filesystem::create_directories(local_, error);
    SSystem::SystemPaths paths;
    paths.storage_root = folder.string();
    paths.game_root = folder.string();
    paths.local_root = local_.string();
    configured_ = SSystem::ConfigureSystemPaths(paths);
    if (configured_) SSystem::RegisterURLRoots();
    MovenaGL::MGLImage::RegisterStandardDecoders();
  }
  ~ModuleRoots() {
    MovenaGL::MGLImage::ReleaseStandardDecoders();
    if (configured_) SSystem::ReleaseURLRoots();
    std::error_code ignored;
    std::filesystem::remove_all(local_, ignored);
  }
  ModuleRoots(const ModuleRoots &) = delete;
  ModuleRoots &operator=(const ModuleRoots &) = delete;

 private:
  std::filesystem::path local_;
  bool configured_ = false;
};

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  ScenarioRunner::Options options;
  std::string error;
  if (!ScenarioRunner::ParseArguments(arguments, options, error)) {
    std::fputs(error.c_str(), stderr);
    return 2;
  }
  ModuleRoots roots(options.module);
  std::string trace;
  const int result = ScenarioRunner::RunModule(options, trace);
  if (result == 1) {
    std::fputs(trace.c_str(), stderr);
    if (!trace.empty() && trace.back() != '\n') std::fputc('\n', stderr);
  }
  if (result == 124) std::fputs("time-out\n", stderr);
  return result;
}
