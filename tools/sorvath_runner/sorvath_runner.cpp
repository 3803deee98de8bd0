/*
 * Compiles a script into a fresh machine, runs it and reports how it ended as an exit code.
 * RunFile reads the bytes and RunSource does the rest: it makes the machine, declares the
 * arguments, compiles and runs, then takes it all down again. While a time limit is set, a
 * DeadlineWatcher thread shares the compiler with the running thread. The machine is installed
 * through process-wide globals, so runs must follow one another and not overlap, and
 * ResetMachineHooks clears those globals at the end.
 */
#include "tools/sorvath_runner/sorvath_runner.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/stdlib/console/console_device.h"
#include "sorvath/stdlib/file/file_roots.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/objects/sorvath_clock.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/text/l_directory.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/types/type_class_hooks.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace SorvathRunner {

namespace {

using namespace Sorvath;

constexpr const char *kUsage = "usage: ruxal_sorvath [OPTION...] FILE [ARG...]";
constexpr int kTimedOut = 124;
constexpr uint32_t kSourceNotFound = 132;

std::string Utf8(const LString &text) {
  std::string out;
  text.ToUtf8(out);
  return out;
}

// Accepts plain digits only, so a sign or a space is refused, and writes out only on success.
// Twelve digits at most keep the value below 10^12, so neither this loop nor the later conversion
// to microseconds (times 1000) can overflow.
bool ParseCount(const std::string &text, int64_t &out) {
  if (text.empty() || text.size() > 12) return false;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = value;
  return true;
}

// The whole file, within the limit the compiler keeps for included files; a larger one is
// refused as unreadable before it is held in memory.
bool ReadFile(const std::string &path, std::string &bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const uint64_t limit = MaxSorvathSourceBytes();
  bytes.clear();
  char chunk[1 << 16];
  while (in) {
    in.read(chunk, sizeof chunk);
    const auto got = static_cast<uint64_t>(in.gcount());
    if (bytes.size() + got > limit) {
      bytes.clear();
      return false;
    }
    // The last read usually falls short and sets the stream's fail state, yet its bytes count, so
    // they are appended before the loop tests the stream.
    bytes.append(chunk, static_cast<size_t>(got));
  }
  return !in.bad();
}

// Posts the compiler's stop when the limit has passed on the machine's clock, from its own
// thread: a loop whose every turn is costly still stops within a turn of its limit. The clock
// is read again at least every few milliseconds, so a replaced clock is followed too.
class DeadlineWatcher {
 public:
  // The thread keeps a reference to the compiler, so the watcher must be destroyed first.
  DeadlineWatcher(LCompiler &compiler, int64_t start, int64_t limitMicros)
      : m_thread([this, &compiler, start, limitMicros] {
          std::unique_lock<std::mutex> lock(m_mutex);
          while (!m_bDone) {
            const int64_t left = limitMicros - (SorvathNowMicros() - start);
            if (left <= 0) {
              compiler.PostStop();
              // Callbacks and script threads run on contexts of their own.
              if (compiler.m_pVM != nullptr) compiler.m_pVM->RequestStop();
              return;
            }
            // The wait lets go of the mutex, so the destructor can set m_bDone. With 12000
            // microseconds left it wakes after about 5000, 10000 and 12000 on a clock running at
            // normal speed.
            m_cvDone.wait_for(lock, std::chrono::microseconds(std::min<int64_t>(left, kPollMicros)));
          }
        }) {}
  ~DeadlineWatcher() {
    {
      // Set under the mutex, so that the change cannot fall between the thread's test of m_bDone
      // and its wait, where the notification would be lost.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bDone = true;
    }
    m_cvDone.notify_all();
    m_thread.join();
  }
  DeadlineWatcher(const DeadlineWatcher &) = delete;
  DeadlineWatcher &operator=(const DeadlineWatcher &) = delete;

 private:
  static constexpr int64_t kPollMicros = 5000;
  std::mutex m_mutex;
  std::condition_variable m_cvDone;
  bool m_bDone = false;
  std::thread m_thread;  // last: it starts once the members it uses exist
};

// Gives back what a machine installs process-wide, so that the next run starts clean.
void ResetMachineHooks() {
  g_pCurrentMachine = nullptr;
  SetTypeClassHooks({});
  SetClassMakerHooks({});
  SetSorvathLimits({});
  g_pfnOnReleaseObject = nullptr;
  g_pfnThrowExceptionInCurrent = nullptr;
  g_pfnContextMachine = nullptr;
}

}  // namespace

const char *Usage() { return kUsage; }

bool ParseCommandLine(const std::vector<std::string> &words, Options &options, std::string &error) {
  options = Options();
  size_t i = 0;
  // A lone "-" is not an option and becomes FILE. Options end at the first other word: "--time-ms
  // 500 a.svs -v" gives 500, "a.svs" and the single argument "-v".
  for (; i < words.size() && words[i].size() > 1 && words[i][0] == '-'; ++i) {
    if (words[i] == "--time-ms" && i + 1 < words.size() && ParseCount(words[i + 1], options.timeMs)) {
      ++i;
      continue;
    }
    error = words[i] == "--time-ms" ? std::string("ruxal_sorvath: --time-ms takes a whole number of at least 0\n") + kUsage
                                    : "ruxal_sorvath: unknown option '" + words[i] + "'\n" + kUsage;
    return false;
  }
  if (i >= words.size()) {
    error = kUsage;
    return false;
  }
  options.file = words[i++];
  options.arguments.assign(words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
  return true;
}

// An unreadable file becomes a null pointer, an empty one a pointer to an empty string, which is
// compiled like any other text.
int RunFile(const Options &options, const Sinks &sinks) {
  std::string bytes;
  const bool read = ReadFile(options.file, bytes);
  return RunSource(options, read ? &bytes : nullptr, sinks);
}

int RunSource(const Options &options, const std::string *bytes, const Sinks &sinks) {
  auto err = [&](const std::string &line) {
    if (sinks.err) sinks.err(line);
  };
  int exitCode = 0;
  if (sinks.out) SetConsoleWriter(sinks.out);
  LVirtualMachine *made = options.makeMachine ? options.makeMachine() : nullptr;
  if (made == nullptr) {
    made = new LVirtualMachine();
    made->Initialize();
  }
  LObjPtr holder = LObjPtr::Adopt(made);
  auto &vm = *made;
  g_pCurrentMachine = &vm;
  InstallCompilerReportHooks();
  {
    LClass *stringArray = vm.GetArrayClassAs(vm.m_pStringClass);
    LObjPtr arguments = LObjPtr::Adopt(new LArrayObj(stringArray));
    for (size_t i = 0; i < options.arguments.size(); ++i) {
      LString word;
      word.FromUtf8(options.arguments[i]);
      LObject *old = arguments->SetElementAt(i, new LStringObj(vm.m_pStringClass, std::move(word)));
      LObject::ReleaseRef(&old);
    }
    vm.GetGlobal()->DeclareObjectAs(U"arguments", LType(LType::typeObject, 0, stringArray), arguments);
  }
  {
    LCompilerToReceiveOutput compiler(&vm, nullptr, [&](const LString &line) { err(Utf8(line)); });
    compiler.m_bRunAfterErrors = options.runAfterErrors;
    const int64_t start = SorvathNowMicros();
    std::unique_ptr<DeadlineWatcher> watcher;
    if (options.timeMs >= 0) {
      const int64_t limit = options.timeMs * 1000;
      // The compiler can ask this itself, while the watcher posts the stop from outside; both
      // count from the same start. A limit of 0 has passed at once, unlike -1, which sets none.
      compiler.m_fnStop = [start, limit] { return SorvathNowMicros() - start >= limit; };
      watcher = std::make_unique<DeadlineWatcher>(compiler, start, limit);
    }
    LString name;
    name.FromUtf8(options.file);
    if (bytes == nullptr) {
      LCurrentCompiler current(&compiler);
      compiler.OnError(kSourceNotFound, name.c_str(), nullptr);
      exitCode = 1;
    } else {
      LSourceFile source;
      source.SetTextOfFileBytes(reinterpret_cast<const uint8_t *>(bytes->data()), bytes->size());
      source.m_strFileName = name;
      // The program's own includes are looked for beside it.
      source.m_pDirectory = std::make_shared<LSubDirectory>(nullptr, FolderOfPath(name));
      compiler.CompileSource(source);
      // The frames are skipped after a stop or an error. They run while the watcher is still
      // alive, so their time counts towards the limit.
      const bool framesEnded = !options.afterTopLevel || compiler.m_bStopped || compiler.m_nErrorCount != 0 ||
                               options.afterTopLevel();
      // A stop outranks errors: a run that reported three errors and then hit its limit exits with
      // 124, not 1.
      if (compiler.m_bStopped || !framesEnded) {
        exitCode = kTimedOut;
      } else if (compiler.m_nErrorCount != 0) {
        exitCode = 1;
      }
    }
    // Joins the watcher's thread before the compiler's state is taken apart. The exception and the
    // context are then let go while the machine still exists.
    watcher.reset();
    compiler.m_pUncaught = LObjPtr();
    compiler.m_spContext.reset();
  }
  // Ends the threads the program left running.
  vm.ReleaseAll();
  // The hooks stay installed until this reference to the machine is dropped, so objects released
  // on the way still find them.
  holder = LObjPtr();
  ResetMachineHooks();
  if (sinks.out) SetConsoleWriter({});
  return exitCode;
}

// Sets neither makeMachine nor afterTopLevel, so the program gets a plain machine and no frames.
int Main(int argc, char **argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  Options options;
  std::string error;
  if (!ParseCommandLine(words, options, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // Scripts reach the program's own folder and nothing else of the file system.
  const size_t slash = options.file.find_last_of('/');
  AddFileRoot(slash == std::string::npos ? std::string(".") : options.file.substr(0, slash + 1), true);
  Sinks sinks;
  sinks.err = [](const std::string &line) { std::fputs(line.c_str(), stderr); };
  const int code = RunFile(options, sinks);
  std::fflush(stdout);
  std::fflush(stderr);
  return code;
}

}  // namespace SorvathRunner
