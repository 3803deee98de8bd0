/*
 * Compiles a script into a linked image, serialises that image to bytes, loads the bytes into a
 * second image and calls its "main" in a fresh context. Each stage reports into one shared
 * ProgramRun: a stage that fails writes its errors or failure text there, and the later stages are
 * skipped. RunProgram chains CompileModule and WriteAndRun, which can also be called separately
 * while a ProgramRuntime is alive. SDL's log output is captured only during the write and run
 * half, so what the compiler logs does not reach the trace.
 */
#include "tests/lindrel/compiler/support/whole_program.h"

#include <SDL3/SDL_log.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>

#include "base/e_memory_file.h"
#include "lindrel/compiler/front/runtime_hooks.h"
#include "lindrel/compiler/text/name_text.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/setup/object_link_lock.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "vm/core/runtime.h"
#include "system/platform/system_paths.h"
#include "system/platform/system_start.h"

namespace compilertest {

namespace {

constexpr char kPreludeFile[] = "lindrel_prelude.lin";
constexpr char kTraceTag[] = "LegacyLindrel: ";

// Every log line of a run; the trace lines are the debug-priority ones with Trace's tag.
class RunLog {
 public:
  // The previous sink is fetched before it is replaced, so the destructor can put it back. SDL
  // keeps the address of this object as user data, so the object must stay where it is until then.
  RunLog() {
    SDL_GetLogOutputFunction(&previous_, &previousData_);
    SDL_SetLogOutputFunction(&RunLog::Write, this);
    SDL_SetLogPriorities(SDL_LOG_PRIORITY_TRACE);  // Trace writes at debug priority
  }
  ~RunLog() {
    SDL_ResetLogPriorities();
    SDL_SetLogOutputFunction(previous_, previousData_);
  }
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // Script threads may trace too.
  static void SDLCALL Write(void* self, int, SDL_LogPriority priority, const char* text) {
    auto* log = static_cast<RunLog*>(self);
    std::lock_guard<std::mutex> lock(log->mutex_);
    // The text is copied because SDL's pointer is only good for the duration of the callback.
    log->entries_.push_back({priority, text != nullptr ? text : ""});
  }

  void MoveInto(ProgramRun& run) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Trace( "hi" ) arrives as "hi" and then "", and gives the one line "hi". A further "" finds
    // lineOpen false and is kept as an empty line of its own. Entries that are not traces leave
    // lineOpen as it is, so a log line in between does not break the folding.
    bool lineOpen = false;  // the last trace entry was a text that may get its line feed
    for (const Entry& entry : entries_) {
      run.log.push_back(entry.text);
      const bool traced =
          entry.priority == SDL_LOG_PRIORITY_DEBUG && entry.text.rfind(kTraceTag, 0) == 0;
      if (!traced) continue;
      // sizeof counts the terminating zero, so 16 - 1 = 15 characters of tag are cut off.
      std::string line = entry.text.substr(sizeof kTraceTag - 1);
      if (line.empty() && lineOpen) {
        lineOpen = false;
        continue;
      }
      run.trace.push_back(std::move(line));
      lineOpen = true;
    }
    entries_.clear();
  }

 private:
  struct Entry {
    SDL_LogPriority priority;
    std::string text;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
  SDL_LogOutputFunction previous_ = nullptr;
  void* previousData_ = nullptr;
};

// A result pointer may be an encoded code instead of text, so IsResultCode has to be asked before
// the pointer is read as a string. Null gives an empty text.
std::string ResultText(const char* result) {
  if (result == nullptr) return "";
  if (BVSContext::IsResultCode(result)) return BVSRuntime::GetLegacyErrorMessage(BVSContext::LegacyResultOf(result));
  return result;
}

std::vector<std::uint8_t> Contents(EMemoryFile& file) {
  const std::uint8_t* data = file.GetData();
  return data != nullptr ? std::vector<std::uint8_t>(data, data + file.GetLength()) : std::vector<std::uint8_t>();
}

// Reads the written bytes into a fresh image, starts a context on it and calls "main" the way
// the game runner does (its initialiser runs when the context starts).
void RunImageBytes(const ProgramOptions& options, ProgramRun& run) {
  EMemoryFile file;
  file.SetBufferLength(run.image.size());
  if (!run.image.empty()) file.Write(run.image.data(), run.image.size());
  // Writing leaves the position at the end of the bytes; reading has to start at the first one.
  file.Seek(0, BSLFileObject::kSeekBegin);
  BVSExecutionImage image;
  if (image.ReadExecution(&file) != 0) {
    run.failure = "ReadExecution: the written image does not read back";
    return;
  }
  // The environment is the caller's: the image lets go of it before it is gone.
  struct EnvironmentHold {
    BVSExecutionImage& image;
    // Declared after the image and before the context, so on every return path the context is
    // destroyed first, then the environment is detached, then the image goes.
    ~EnvironmentHold() { image.SetEnvironmentVM(nullptr); }
  } environment{image};
  image.SetEnvironmentVM(options.environment);
  const FunctionEntry* main = image.FindFunction(L"main");
  if (main == nullptr) {
    run.failure = "main: the image has no function \"main\"";
    return;
  }
  const std::uint32_t entry = main->entry.address;
  BVSContext context;
  if (const char* failed = context.InitializeContext(&image, true)) {
    run.failure = "InitializeContext: " + ResultText(failed);
    const char* detail = context.GetErrorText();
    if (detail != nullptr && *detail != 0) run.failure += std::string(" (") + detail + ")";
    // A context that failed to start is released as well. heapObjects stays 0 on this path, as on
    // the earlier failures.
    context.ReleaseContext(false);
    return;
  }
  ObjectList arguments;
  arguments.Add(new BVSString(options.argument.c_str()));
  if (const char* failed = context.CallFunction(entry, arguments)) {
    run.failure = "main: " + ResultText(failed);
    const char* detail = context.GetErrorText();
    if (detail != nullptr && *detail != 0) run.failure += std::string(" (") + detail + ")";
  }
  // Counted before the arguments are deleted and the context is released, so that this clean-up
  // does not alter the number. A main that failed gets here too and is counted the same way.
  run.heapObjects = image.GetHeap(0).GetLiveCount();
  arguments.DeleteAll();
  context.ReleaseContext(false);
}

}  // namespace

ProgramRuntime::ProgramRuntime() {
  // Asked before the runtime is initialised below. When something has already started the system,
  // its paths are left alone and the destructor does not finalise it.
  ownsSystem_ = BVSMovena2::Runtime().startCount.load() == 0;
  if (ownsSystem_) {
    // A writable array, because mkdtemp replaces the XXXXXX in place.
    char pattern[] = "/tmp/whole_program_XXXXXX";
    const char* made = mkdtemp(pattern);
    root_ = made != nullptr ? made : "";
    SSystem::SystemPaths paths;
    paths.storage_root = root_ + "/storage";
    paths.local_root = root_ + "/local";
    paths.game_root = root_ + "/game";
    for (const std::string& folder : {paths.storage_root, paths.local_root, paths.game_root}) {
      std::filesystem::create_directories(folder);
    }
    SSystem::ConfigureSystemPaths(paths);
  }
  // As the game runner sets the runtime up: the compiler serves String.Calculate.
  BVSCompilerHooks::InstallRuntimeHooks();
  BVSRuntime::InitializeScriptRuntime(nullptr, nullptr);
  BVSRuntime::EnableObjectLinkMutex(true);
}

ProgramRuntime::~ProgramRuntime() {
  // Goes down in reverse of the set-up: the script runtime, then the system, and the folder its
  // paths point into last.
  BVSRuntime::FinalizeScriptRuntime();
  if (ownsSystem_) {
    SSystem::Finalize();
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
}

std::string ProgramRun::Describe() const {
  std::ostringstream out;
  for (const Report& e : errors) out << "error " << e.file << ":" << e.line << ": " << e.message << "\n";
  for (const Report& w : warnings) out << "warning " << w.file << ":" << w.line << ": " << w.message << "\n";
  if (!failure.empty()) out << "failure: " << failure << "\n";
  for (const std::string& line : log) out << "log: " << line << "\n";
  return out.str();
}

std::wstring PreludeSource() {
  std::ifstream in(std::string(RUXAL_SOURCE_DIR) + "/lindrel/compiler/prelude/" + kPreludeFile, std::ios::binary);
  if (!in) return std::wstring();
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const EWideString wide = NameFromUTF8(text.c_str());
  return wide.GetText() != nullptr ? std::wstring(wide.GetText()) : std::wstring();
}

bool CompileModule(RecordingCompiler& compiler, BVSExecutionImageLinker& module, const std::wstring& source,
                   const ProgramOptions& options, ProgramRun& run) {
  compiler.BeginModule(&module, options.fileName);
  if (options.prelude) {
    const std::wstring prelude = PreludeSource();
    if (prelude.empty()) {
      run.errors.push_back({kPreludeFile, 0, "the prelude cannot be read"});
      return false;
    }
    BVSSourceStream stream(prelude.c_str(), BVSSourceStream::InPlace{});
    compiler.CompileSource(stream, kPreludeFile);
  }
  BVSSourceStream stream(source.c_str(), BVSSourceStream::InPlace{});
  compiler.CompileSource(stream, options.fileName);
  const char* ended = compiler.EndModule(options.endFlags);
  // Reports are appended to the run and then cleared from the compiler, so compiling another
  // module with the same compiler does not list them twice. EndModule runs even after errors, and
  // what it reports is collected here too.
  run.errors.insert(run.errors.end(), compiler.errors.begin(), compiler.errors.end());
  run.warnings.insert(run.warnings.end(), compiler.warnings.begin(), compiler.warnings.end());
  compiler.errors.clear();
  compiler.warnings.clear();
  if (ended != nullptr) run.failure = std::string("EndModule: ") + ended;
  // Looks at the errors of the whole run: a ProgramRun that already holds an error from an earlier
  // module gives false here as well.
  return run.errors.empty() && ended == nullptr;
}

void WriteAndRun(BVSExecutionImage& module, const ProgramOptions& options, ProgramRun& run) {
  ProgramRuntime runtime;
  // Declared after the runtime, so SDL's former sink is back before the runtime is finalised.
  RunLog log;
  EMemoryFile file;
  file.SetBufferLength(4096);
  if (module.WriteExecution(&file) != 0) {
    run.failure = "WriteExecution: the image cannot be written";
    log.MoveInto(run);
    return;
  }
  run.image = Contents(file);
  RunImageBytes(options, run);
  // Taken after RunImageBytes has returned, so lines logged while its context and image are torn
  // down are included.
  log.MoveInto(run);
}

ProgramRun RunProgram(const std::wstring& source, const ProgramOptions& options) {
  ProgramRun run;
  // Outlives the compiler and the module, which are declared after it. WriteAndRun sets up a
  // second one nested inside this one.
  ProgramRuntime runtime;
  RecordingCompiler compiler;
  BVSExecutionImageLinker module;
  if (!CompileModule(compiler, module, source, options, run)) return run;
  WriteAndRun(module, options, run);
  return run;
}

std::vector<std::string> TracedParts(const std::string& line) {
  std::vector<std::string> parts;
  // The part after the last bar is added before returning, even when it is empty, so an empty line
  // gives one empty part and the result is never an empty list.
  for (std::size_t at = 0, bar;; at = bar + 1) {
    bar = line.find('|', at);
    parts.push_back(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
    if (bar == std::string::npos) return parts;
  }
}

std::string NakedMarked(const std::string& functions, const char* word) {
  std::string s = functions;
  // Only the three characters " NK" are replaced and the line feed stays: "F( ) NK" with " naked"
  // becomes "F( ) naked". The search restarts from the beginning each time, so word must not bring
  // " NK" back at a line's end, or the loop would not finish.
  for (std::size_t at; (at = s.find(" NK\n")) != std::string::npos;) s.replace(at, 3, word);
  return s;
}

ProgramRun RunNakedMarked(const std::string& functions, const std::string& main, const char* word) {
  const std::string s = NakedMarked(functions, word);
  // Text without a line feed is kept whole, since npos + 1 wraps to 0. main is appended after the
  // marking, so a " NK" in it is not replaced.
  const std::string text = s.substr(s.find('\n') + 1) + main;
  return RunProgram(std::wstring(text.begin(), text.end()));
}

}  // namespace compilertest
