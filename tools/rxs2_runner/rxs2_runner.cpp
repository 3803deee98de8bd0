/*
 * Turns a command line into one run of an RXS2 program and an exit code. RunRxs2Program checks the
 * options, reads and decodes the file, then hands the text to RunRxs2Source, which creates an
 * engine, runs the source in a script block, clears the globals and ends the engine. A watchdog
 * thread covers both the run and the release of the globals, and is joined before the engine goes.
 * ReportError sorts what the script raises into exit codes, and the first one that is not 0 is
 * returned.
 */
#include "tools/rxs2_runner/rxs2_runner.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>
#include <thread>

#include "rxs2/classes/rxs_class_hooks.h"
#include "rxs2/compiler/rxs_source_text.h"
#include "rxs2/compiler/rxs_script_compiler.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_hooks.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs2/core/rxs_string.h"

namespace RXS {

namespace {

// wait_for answers the predicate's value, so the negation is true only when the time passed with
// `finished` still false. The predicate is tested before waiting, so a run that has already ended
// costs no wait.
bool WaitOnClock(std::mutex &mutex, std::condition_variable &wake, const bool &finished, int64_t ms) {
  std::unique_lock<std::mutex> lock(mutex);
  return !wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return finished; });
}

// Hands the engine's UTF-16 lines on as UTF-8. It keeps references to the two functions, not
// copies, so both must outlive it.
class tLineConsole : public iRXSConsole {
 public:
  tLineConsole(const std::function<void(const std::string &)> &out, const std::function<void(const std::string &)> &diagnostics)
      : out_(out), diagnostics_(diagnostics) {}
  void PrintLine(const char16_t *text) override { out_(Utf16ToUtf8(text)); }
  void PrintDiagnostic(const char16_t *text) override { (diagnostics_ ? diagnostics_ : out_)(Utf16ToUtf8(text)); }

 private:
  const std::function<void(const std::string &)> &out_;
  const std::function<void(const std::string &)> &diagnostics_;
};

// Stops the engine's run when the time runs out; joined before the engine goes.
class tWatchdog {
 public:
  // A negative limit starts no thread, and Finish then has nothing to join. With a limit of 0
  // WaitOnClock gives up at once, so the stop is requested straight away unless the run has
  // already finished.
  tWatchdog(tRXS *engine, int64_t ms, const tRxs2RunOptions &options) {
    if (ms < 0) return;
    auto wait = options.WaitFor ? options.WaitFor : WaitOnClock;
    thread_ = std::thread([this, engine, ms, wait] {
      if (wait(mutex_, wake_, finished_, ms)) {
        engine->RequestScriptStop();
        fired_.store(true);
      }
    });
  }
  ~tWatchdog() { Finish(); }
  // May be called twice: a joined thread is no longer joinable, so the destructor's call returns
  // at once.
  void Finish() {
    if (!thread_.joinable()) return;
    {
      // The flag changes under the mutex so that the waiting thread cannot test it, miss the
      // notification and sleep out the whole limit. The lock is dropped before the join, as the
      // waiter must retake the mutex to leave its wait.
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  bool Fired() const { return fired_.load(); }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool finished_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

bool TraceHasCalls(const tRXSString &trace) {
  return std::u16string_view(trace.c_str(), trace.Length()).find(u" <-- ") != std::u16string_view::npos;
}

// Reports the error being handled as the program's last words and answers the exit code.
int ReportError(const std::string &name, const std::function<void(const std::string &)> &err) {
  // Rethrows the exception in flight to sort it by type, so this must be called from within a
  // catch handler; with none in flight, `throw;` ends the process.
  try {
    throw;
  } catch (const eRXSSilent &) {
    return 124;
  } catch (const eRXSScriptError &e) {
    std::string where = e.GetBlock() ? Utf16ToUtf8(e.GetBlock()->GetLineDescription(e.GetPosition()).c_str())
                                     : name;
    err(where + ": " + Utf16ToUtf8(e.GetMessageText().c_str()));
    // A trace of the one frame the error came from restates the line above: only a trace
    // through calls gets its own line.
    if (TraceHasCalls(e.GetTrace())) err(Utf16ToUtf8(e.GetTrace().c_str()));
  } catch (const eRXSError &e) {
    err(name + ": " + Utf16ToUtf8(e.GetMessageText().c_str()));
  } catch (const std::exception &e) {
    err(name + ": " + e.what());
  }
  return 1;
}

// Clearing the program's globals releases its objects, and their "finalize" methods are script
// code: they run while the global object is still in place, and what they raise is reported
// like any other error rather than escaping the teardown; the time limit still holds for them.
// Then the objects that only hold one another are ended the same way. Answers the exit code of
// the teardown.
int ReleaseGlobals(tRXS *engine, const std::string &name, const std::function<void(const std::string &)> &err) {
  // Each stage has its own try, so an error in one does not skip the next. The first code that is
  // not 0 is kept: 124 and then 1 answers 124.
  int code = 0;
  try {
    if (tRXSCustomObject *g = engine->GetGlobal()) g->ClearMembers();
  } catch (...) {
    code = ReportError(name, err);
  }
  try {
    engine->InvalidateLiveObjects();
  } catch (...) {
    int c = ReportError(name, err);
    if (code == 0) code = c;
  }
  if (tRXSCustomObject *g = engine->TakeGlobal()) {
    try {
      g->Release();
    } catch (...) {
      int c = ReportError(name, err);
      if (code == 0) code = c;
    }
  }
  return code;
}

void EndEngine(tRXS *engine) {
  engine->DeleteScriptCache();
  engine->Shutdown();
  engine->Release();
}

}  // namespace

const char kRxs2Usage[] = "usage: ruxal_rxs2 [--time-ms N] FILE [ARG...]";
const char kRxs2Help[] =
    "Compiles and runs an RXS2 program's top level. The language has no print of its own, so a\n"
    "program that ends normally writes nothing; every compile error and warning, with its line,\n"
    "and the error that ends the program (file and line) go to stderr.\n\n"
    "  --time-ms N   stop the program after N ms (exit status 124, \"time-out\" on stderr)\n"
    "  --help, -h    this text\n"
    "Exit status: 0 when the top level ends; 1 for an option or operand the tool cannot take\n"
    "(named on stderr), an unreadable file or a program that failed; 124 at the time limit.\n";

int RunRxs2Source(const std::string &name, const std::u16string &source, int64_t timeMs,
                  const tRxs2RunOptions &options) {
  std::function<void(const std::string &)> out =
      options.Out ? options.Out : [](const std::string &s) { std::cout << s << '\n'; };
  std::function<void(const std::string &)> err =
      options.Err ? options.Err : [](const std::string &s) { std::cerr << s << '\n'; };
  if (tRXSSourceFault fault; !CheckSourceUnits(source, fault)) {
    err(name + "(" + std::to_string(fault.Line) + "): " + Utf16ToUtf8(fault.Message.c_str()));
    return 1;
  }
  InstallCompilerHooks();
  InstallClassHooks();
  // The engine is given this object's address, so it must live until EndEngine is done.
  tLineConsole console(out, options.Diagnostics);
  tRXS *engine = new tRXS;
  engine->SetConsole(&console);
  if (options.Prepare) options.Prepare(engine);
  int code = 0;
  {
    // The time starts here, so what Prepare spends is not charged to the program.
    tWatchdog watchdog(engine, timeMs, options);
    auto *block = new tRXSScriptBlock(engine);
    block->SetName(tRXSString(name).c_str());
    try {
      block->CompileAndRun(nullptr, source.c_str(), nullptr, false);
    } catch (...) {
      code = ReportError(name, err);
    }
    block->Release();
    int endCode = ReleaseGlobals(engine, name, err);
    // The program's own failure wins over one in the teardown: 1 then 124 gives 1, while 0 then
    // 124 gives 124.
    if (code == 0) code = endCode;
    // Joined here so that no RequestScriptStop can reach the engine once EndEngine has released
    // it.
    watchdog.Finish();
  }
  EndEngine(engine);
  return code;
}

int RunRxs2Program(const std::vector<std::string> &args, const tRxs2RunOptions &options) {
  std::function<void(const std::string &)> err =
      options.Err ? options.Err : [](const std::string &s) { std::cerr << s << '\n'; };
  std::function<void(const std::string &)> out =
      options.Out ? options.Out : [](const std::string &s) { std::cout << s << '\n'; };
  int64_t timeMs = -1;
  size_t i = 0;
  if (i < args.size() && (args[i] == "--help" || args[i] == "-h")) {
    out(std::string(kRxs2Usage) + "\n\n" + kRxs2Help);
    return 0;
  }
  if (i < args.size() && args[i] == "--time-ms") {
    if (i + 1 >= args.size()) {
      err(std::string("ruxal_rxs2: --time-ms needs a value\n") + kRxs2Usage);
      return 1;
    }
    char *end = nullptr;
    const long long v = std::strtoll(args[i + 1].c_str(), &end, 10);
    // `*end` catches trailing characters, as in "50x", where parsing stops at the x. An empty
    // value leaves `*end` at the terminator and `v` at 0, so it needs its own test.
    if (!end || *end || v < 0 || args[i + 1].empty()) {
      err("ruxal_rxs2: bad --time-ms value '" + args[i + 1] + "'");
      return 1;
    }
    timeMs = v;
    i += 2;
  }
  // A lone "-" has size 1 and goes on as a file name.
  if (i < args.size() && args[i].size() > 1 && args[i][0] == '-') {
    err("ruxal_rxs2: unknown option '" + args[i] + "'\n" + kRxs2Usage);
    return 1;
  }
  if (i >= args.size()) {
    err(kRxs2Usage);
    return 1;
  }
  const std::string &file = args[i];
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  // Inserting a stream buffer that yields no characters sets failbit on `bytes`, so an empty file
  // also lands here. The copy read the buffer directly and left the state of `in` alone, so the
  // peek can tell a plain end of file from a failed read.
  if (!in || !(bytes << in.rdbuf())) {
    // A folder or a failing device opens but cannot be read: no empty program, an error.
    if (in && in.peek() == std::char_traits<char>::eof() && !in.bad()) {
      // An empty file is an empty program.
      return 0;
    }
    err(file + ": cannot read the file");
    return 1;
  }
  std::u16string source;
  tRXSSourceFault fault;
  if (!DecodeSourceBytes(bytes.str(), source, fault)) {
    err(file + "(" + std::to_string(fault.Line) + "): " + Utf16ToUtf8(fault.Message.c_str()));
    return 1;
  }
  return RunRxs2Source(file, source, timeMs, options);
}

}  // namespace RXS
