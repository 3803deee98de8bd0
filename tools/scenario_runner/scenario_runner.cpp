#include "tools/scenario_runner/scenario_runner.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "calmeth/interpreter/cm_virtual_machine.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "scenario/kernel/ngl_kernel_host.h"
#include "sdl3/internal/sdl_clock.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_parser_error_interface.h"

namespace ScenarioRunner {

namespace {

constexpr int64_t kStepMs = 16;

// Stepped time: the threads' clocks move with the steps, so a run gives the same trace on any
// machine however busy it is.
std::atomic<uint64_t> steppedNs{1000000000};
uint64_t SteppedNow() { return steppedNs.load(std::memory_order_relaxed); }
void SteppedDelay(uint64_t ns) { steppedNs.fetch_add(ns, std::memory_order_relaxed); }
constexpr sdl3::ClockSource kSteppedClock = {SteppedNow, SteppedDelay};

class SteppedClock {
 public:
  SteppedClock() : previous_(sdl3::SetClockSourceForTesting(&kSteppedClock)) {}
  ~SteppedClock() { sdl3::SetClockSourceForTesting(previous_); }
  SteppedClock(const SteppedClock &) = delete;
  SteppedClock &operator=(const SteppedClock &) = delete;

 private:
  const sdl3::ClockSource *previous_;
};

std::string Utf8(const wchar_t *text) {
  SSystem::SString wide(text != nullptr ? text : L"");
  SSystem::SByteArray bytes;
  const char *utf8 = wide.GetUTF8(bytes);
  return utf8 != nullptr ? utf8 : "";
}

// A file of the module's folder owning its bytes.
class OwnedMemoryFile : public SSystem::SMemoryReferenceFile {
 public:
  explicit OwnedMemoryFile(std::string bytes) : bytes_(std::move(bytes)) { AttachMemory(bytes_.data(), bytes_.size()); }

 private:
  std::string bytes_;
};

// Opens the names modules use, only inside the first module's folder: no absolute paths and
// no step out of it.
class ModuleFolder : public SellundraGL::NGLModuleManager {
 public:
  explicit ModuleFolder(std::filesystem::path root) : root_(std::move(root)) {}
  SSystem::SFileInterface *OpenModuleFile(const wchar_t *path) override {
    if (path == nullptr || *path == 0) return nullptr;
    std::wstring name(path);
    for (wchar_t &c : name) {
      if (c == L'\\') c = L'/';
    }
    const std::filesystem::path relative(name);
    if (relative.is_absolute() || relative.has_root_name()) return nullptr;
    for (const auto &part : relative) {
      if (part == "..") return nullptr;
    }
    std::ifstream in(root_ / relative, std::ios::binary);
    if (!in) return nullptr;
    std::string bytes;
    bytes.resize(SellundraGL::NGLModuleManager::kMaxModuleBytes + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return new OwnedMemoryFile(std::move(bytes));
  }

 private:
  std::filesystem::path root_;
};

class TraceSink : public SSystem::SParserErrorInterface {
 public:
  std::string text;
  void ReportWarning(SSystem::SStringParser *, const wchar_t *message) override { text += Utf8(message); }
  void ReportError(SSystem::SStringParser *, const wchar_t *message) override { text += Utf8(message); }
};

}  // namespace

int RunModule(const Options &options, std::string &trace) {
  const std::filesystem::path file(options.module);
  ModuleFolder folder(file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path());
  TraceSink sink;
  int result = 0;
  {
    SteppedClock clock;
    // Conditions and expressions are Calmeth, as in a game that does not use Sorvath.
    Calmeth::CMVirtualMachine machine;
    machine.Initialize(-1);
    // The screens' parent; declared first, it outlives the host.
    MovenaGL::MGLSprite screens;
    SellundraGL::NGLKernelHost host(&folder);
    host.SetSpriteRoot(&screens);
    host.AddStandardProcessors();
    host.GetKernel().SetCalmethMachine(&machine);
    host.GetKernel().GetScriptContext().language = 0;
    host.GetKernel().GetScriptContext().calmeth = machine.GetMainContext();
    host.GetKernel().SetErrorTracer(&sink);
    const std::wstring name = file.filename().wstring();
    if (host.Start(name.c_str()) == nullptr || host.GetKernel().GetThreadAt(0)->GetPosition().block == nullptr) {
      sink.text += "cannot start module: " + options.module + "\n";
      result = 1;
    } else {
      while (!host.AllHalted() && host.GetElapsedMs() < options.timeMs) {
        host.Step(kStepMs);
        SteppedDelay(static_cast<uint64_t>(kStepMs) * 1000000u);
      }
      if (!host.AllHalted()) result = 124;
      else if (!sink.text.empty()) result = 1;
    }
    host.GetKernel().Clear();
    machine.TerminateThreads();
  }
  trace = sink.text;
  return result;
}

bool ParseArguments(const std::vector<std::string> &arguments, Options &options, std::string &error) {
  const char *usage = "usage: ruxal_scenario MODULE [--time-ms N]\n";
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--time-ms" && i + 1 < arguments.size()) {
      try {
        size_t used = 0;
        options.timeMs = std::stoll(arguments[++i], &used);
        if (used != arguments[i].size() || options.timeMs < 0) throw std::invalid_argument("time");
      } catch (const std::exception &) {
        error = usage;
        return false;
      }
    } else if (options.module.empty() && arguments[i].rfind("--", 0) != 0) {
      options.module = arguments[i];
    } else {
      error = usage;
      return false;
    }
  }
  if (options.module.empty()) error = usage;
  return !options.module.empty();
}

}  // namespace ScenarioRunner
