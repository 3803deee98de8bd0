/*
 * Runs one script in a machine of its own and turns each way it can end into an exit code and
 * error lines. Main parses the words for RunMain, which opens the standard streams and calls
 * RunFile; that compiles and executes the file, and DescribeFailure words what went wrong. Two
 * timers use the same limit: the Watchdog asks the machine to stop, and RunMain's own thread ends
 * the process if that did not help. Exceptions, return value and error log live in the machine, so
 * RunFile reads them before its block closes.
 */
#include "tools/calmeth_runner/calmeth_runner.h"

#include <SDL3/SDL_timer.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "calmeth/corelib/cm_exception_value.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/interpreter/code/cm_source_parser.h"
#include "calmeth/values/class/cm_class.h"
#include "system/file/file_confinement.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_offset_file_opener.h"
#include "system/file/s_standard_file_opener.h"
#include "system/file/standard_streams.h"
#include "system/string/text_encoding.h"
#include "system/thread/script_system_lock.h"
#include "system/thread/system_locks.h"

namespace CalmethRunner {

namespace {

constexpr const char *kUsage = "usage: ruxal_calmeth [OPTION...] FILE [ARG...]";
constexpr int kTimedOut = 124;

// A null from GetUTF8 becomes the empty text, as a std::string must not be built from null. The
// result is a copy, because the buffer ends with this call.
std::string Utf8(const SSystem::SString &text) {
  SSystem::SByteArray bytes;
  const char *utf8 = text.GetUTF8(bytes);
  return utf8 != nullptr ? utf8 : "";
}

SSystem::SString Wide(const std::string &utf8) {
  SSystem::SString text;
  text.AssignUTF8(utf8.c_str());
  return text;
}

void AddLine(std::string &errors, const std::string &name, int64_t line, int64_t column, const std::string &message) {
  errors += name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message + "\n";
}

// The 1-based column of a character index in the text of the script that holds group.
int64_t ColumnOf(Calmeth::CMParenthesis *group, uint64_t index) {
  while (group != nullptr && BSLCast<Calmeth::CMScript>(group) == nullptr) group = group->GetParent();
  // The climb ends at the script or at null; without a script the column is 0, for an unknown
  // place.
  auto *script = BSLCast<Calmeth::CMScript>(group);
  if (script == nullptr) return 0;
  const SSystem::SString &text = script->GetSourceText();
  if (index > text.GetLength()) return 0;
  // Walks back to just after the nearest CR or LF: in "ab\ncd" index 4 stops at start 3, which
  // gives column 2. An index equal to the length passes the check above, so an error at the very
  // end of the text still gets a column.
  uint64_t start = index;
  while (start > 0 && text.GetText()[start - 1] != u'\n' && text.GetText()[start - 1] != u'\r') --start;
  return static_cast<int64_t>(index - start) + 1;
}

void ReportUncaught(Calmeth::CMContext *ctx, const std::string &file, std::string &errors) {
  SSystem::SString name, line;
  uint64_t index = 0, lineNumber = 0;
  // True here means that no position is known: the line then carries the file given by the caller
  // and 0:0.
  const bool unknown = ctx->GetExceptionPosition(name, line, index, lineNumber);
  Calmeth::CMObject *exception = ctx->GetPendingException();
  // The pending object may only refer to the thrown value, so its target is taken when there is
  // one; the casts below would otherwise look at the reference.
  if (exception != nullptr && exception->Dereference() != nullptr) exception = exception->Dereference();
  std::string message;
  SSystem::SString text;
  if (auto *value = BSLCast<Calmeth::CMExceptionValue>(exception)) {
    message = Utf8(value->GetMessage());
  } else if (exception != nullptr && exception->ToText(text)) {
    message = Utf8(text);  // a thrown value that is no exception object
  }
  // Last resort, reached also by an exception value whose message is empty: the class name, so
  // that the line still says something.
  if (message.empty() && exception != nullptr && exception->GetClassField() != nullptr) {
    message = Utf8(SSystem::SString(exception->GetClassField()->GetWideName()));
  }
  AddLine(errors, unknown || name.IsEmpty() ? file : Utf8(name), unknown ? 0 : static_cast<int64_t>(lineNumber),
          unknown ? 0 : ColumnOf(ctx->GetExceptionGroup(), index), message);
}

}  // namespace

std::string DescribeFailure(Calmeth::CMVirtualMachine &machine, Calmeth::CMContext *ctx, bool compiled,
                            const std::string &file) {
  std::string errors;
  if (!compiled) {
    for (const auto &record : machine.GetErrorLog()) {
      AddLine(errors, Utf8(record.sourceName).empty() ? file : Utf8(record.sourceName), record.line, record.column,
              Utf8(record.message));
    }
    // A failed compile must not give an empty text, since callers take that for a run to the end.
    if (errors.empty()) AddLine(errors, file, 0, 0, "does not compile");
  } else if (ctx != nullptr && ctx->GetPendingException() != nullptr) {
    ReportUncaught(ctx, file, errors);
  }
  return errors;
}

namespace {

// The folder part of a path ("." for a bare name) and its last component.
void SplitPath(const std::string &path, std::string &folder, std::string &base) {
  const size_t slash = path.find_last_of('/');
  // The root keeps its slash: "/a.cm" splits into "/" and "a.cm", "x/a.cm" into "x" and "a.cm".
  folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  base = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Stops the machine once the time passes; checks in slices so that an early end is seen.
class Watchdog {
 public:
  // A negative limit starts no thread, and Fired then stays false. The thread starts in the body,
  // when the flags it reads are already built.
  Watchdog(Calmeth::CMVirtualMachine *machine, int64_t ms) : machine_(machine), ms_(ms) {
    if (ms_ >= 0) thread_ = std::thread([this] { Watch(); });
  }
  // The flag goes up before the join, so the wait is about one slice of 10 ms at most. After the
  // join nothing uses machine_ any more, so a Watchdog has to end before its machine does.
  ~Watchdog() {
    done_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  bool Fired() const { return fired_.load(); }

 private:
  void Watch() {
    const uint64_t start = SDL_GetTicks();
    while (!done_.load()) {
      const uint64_t elapsed = SDL_GetTicks() - start;
      if (elapsed >= static_cast<uint64_t>(ms_)) {
        // Set before the stop is requested: when the script comes back because of the stop, Fired
        // already tells why.
        fired_.store(true);
        machine_->RequestStop();
        return;
      }
      const uint64_t left = static_cast<uint64_t>(ms_) - elapsed;
      SDL_Delay(static_cast<Uint32>(left < 10 ? left : 10));
    }
  }

  Calmeth::CMVirtualMachine *machine_;
  int64_t ms_;
  std::atomic<bool> done_{false};
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

bool ParseCount(const std::string &text, int64_t &out) {
  // Twelve digits at most keep the value below 10^12, so the sum cannot overflow an int64_t. A
  // refused text leaves out unchanged.
  if (text.empty() || text.size() > 12) return false;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = value;
  return true;
}

}  // namespace

const char *Usage() { return kUsage; }

bool ParseCommandLine(const std::vector<std::string> &words, Options &options, std::string &error) {
  options = Options();
  size_t i = 0;
  // Options end at the first word without a dash, and a lone "-" counts as FILE. From "--time-ms
  // 500 a.cm -x" come the limit 500, the file a.cm and the argument "-x", which is left to the
  // script.
  for (; i < words.size() && words[i].size() > 1 && words[i][0] == '-'; ++i) {
    if (words[i] == "--time-ms" && i + 1 < words.size() && ParseCount(words[i + 1], options.timeMs)) {
      ++i;
      continue;
    }
    // A missing number and a malformed one both fail the test above, so the word itself picks the
    // message.
    error = words[i] == "--time-ms" ? std::string("ruxal_calmeth: --time-ms takes a whole number of at least 0\n") + kUsage
                                    : "ruxal_calmeth: unknown option '" + words[i] + "'\n" + kUsage;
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

int RunFile(const Options &options, std::string &errors) {
  // Reference counts, the registry and monitors take the process-wide locks: made here when
  // missing, and given back at the end by the run that made them (after all else here).
  struct SystemLocksHold {
    // Settled before the constructor's body creates the locks, so the destructor still knows
    // whether this run made them.
    const bool own = SSystem::ReferenceLock == nullptr;
    SystemLocksHold() {
      if (own) SSystem::CreateSystemLocks();
    }
    ~SystemLocksHold() {
      if (own) SSystem::DestroySystemLocks();
    }
  } locks;
  std::string folder, base;
  SplitPath(options.file, folder, base);
  const std::string resolved = SSystem::ResolveNativePath(folder);
  if (options.ownRoots) SSystem::SetConfinementRoots({resolved.empty() ? folder : resolved}, {});
  SSystem::SString root = Wide(resolved.empty() ? folder : resolved);
  SSystem::SOffsetFileOpener opener(root.GetWideCharArray(), L'/', new SSystem::SStandardFileOpener, true);

  int exitCode = 0;
  {
    Calmeth::CMVirtualMachine machine;
    machine.Initialize(-1);
    machine.AddFileOpener(&opener);
    Calmeth::CMContext *ctx = machine.GetMainContext();
    Calmeth::CMObject *arguments = ctx->NewArray(0x7FFFFFFF, ctx->GetCachedClass(Calmeth::kCachedString));
    for (size_t i = 0; i < options.arguments.size(); ++i) {
      SSystem::SString word = Wide(options.arguments[i]);
      ctx->ReleaseObject(arguments->SetElement(ctx, static_cast<int32_t>(i), ctx->NewString(word.GetWideCharArray())));
    }
    ctx->ReleaseObject(machine.DefineMember(ctx, L"arguments", arguments));

    SSystem::SString name = Wide(options.file);
    // The opener is rooted at the folder, so the file is asked for by its last component alone,
    // while messages carry the whole path as given.
    SSystem::SString baseName = Wide(base);
    std::unique_ptr<SSystem::SFileInterface> file(machine.OpenSourceFile(baseName.GetWideCharArray()));
    Calmeth::CMScript *script = nullptr;
    bool timedOut = false;
    if (file == nullptr) {
      // Goes through the machine's log like a compile error: script stays null, and the branch
      // below that calls DescribeFailure serves both.
      machine.ReportError((L"'" + std::wstring(name.GetWideCharArray()) + L"' を開けませんでした").c_str(),
                          name.GetWideCharArray(), nullptr, 0, 0);
    } else {
      Calmeth::CMSourceParser parser;
      parser.LoadTextStream(file.get(), -1);
      file.reset();
      SSystem::SString text = parser.GetSubString(0, -1);
      // The time counts from here and covers compiling, the top level and afterTopLevel. Fired has
      // to be read inside this block, at whose end the watchdog is joined.
      Watchdog watchdog(&machine, options.timeMs);
      script = machine.CompileScript(nullptr, text.GetWideCharArray(), name.GetWideCharArray());
      if (script != nullptr) {
        Calmeth::CMCodeStream stream(script);
        {
          // A system lock the script still holds as its top level ends (returning or failing)
          // goes back here, on this thread, as every other run of a script gives its back:
          // kept, it would stall the frames and every thread that takes the lock.
          SSystem::ScriptSystemLockScope locks;
          ctx->ExecuteScript(stream, nullptr);
        }
        if (options.afterTopLevel && ctx->GetPendingException() == nullptr && !options.afterTopLevel()) {
          timedOut = true;
        }
      }
      timedOut = timedOut || watchdog.Fired();
    }
    // The order decides the code. Without a script it is 1, even if the limit passed while
    // compiling; a time-out comes before a pending exception, so one left by the stop is not
    // reported as the program's own.
    if (script == nullptr) {
      errors += DescribeFailure(machine, ctx, false, options.file);
      exitCode = 1;
    } else if (timedOut) {
      exitCode = kTimedOut;
    } else if (ctx->GetPendingException() != nullptr) {
      errors += DescribeFailure(machine, ctx, true, options.file);
      exitCode = 1;
    } else if (ctx->GetCompletionCode() == 2) {
      int64_t value = 0;
      Calmeth::CMObject *result = ctx->GetReturnValue();
      // The low byte only: 300 gives 44 and -1 gives 255. A value without an integer form leaves
      // the code at 0.
      if (result != nullptr && result->GetInteger(value)) exitCode = static_cast<int>(value & 0xFF);
    }
    // Cleared only now, as the branches above still needed the exception and the completion code.
    ctx->ClearPendingException();
    ctx->SetCompletionCode(0);
    if (!machine.TerminateThreads()) {
      // The machine is left behind with the thread: the run did not end cleanly.
      AddLine(errors, options.file, 0, 0, "スクリプトのスレッドを停止できませんでした");
      if (exitCode == 0) exitCode = 1;
    }
    // The opener is a local outside the machine's block and was added by address, so it is taken
    // out while both still exist.
    machine.RemoveFileOpener(&opener);
  }
  if (options.ownRoots) SSystem::ClearConfinementRoots();
  return exitCode;
}

int Main(int argc, char **argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  Options options;
  std::string error;
  if (!ParseCommandLine(words, options, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return RunMain(options);
}

int RunMain(const Options &options) {
  std::string errors;
  std::atomic<bool> finished{false};
  std::thread reaper;
  if (options.timeMs >= 0) {
    // A program that ignores its stop still ends a second after the limit.
    const int64_t limit = options.timeMs + 1000;
    reaper = std::thread([limit, &finished] {
      const uint64_t start = SDL_GetTicks();
      while (!finished.load()) {
        if (SDL_GetTicks() - start >= static_cast<uint64_t>(limit)) {
          // _Exit runs no destructors and need not flush C streams, so what stdout holds is
          // written out first.
          std::fflush(stdout);
          std::fputs("time-out\n", stderr);
          std::_Exit(kTimedOut);
        }
        SDL_Delay(10);
      }
    });
  }
  // The console of a developer's terminal speaks UTF-8.
  SSystem::OpenStandardStreams();
  SSystem::StandardOutput.SetTextEncoding(SSystem::kEncodingUTF8);
  SSystem::StandardInput.SetTextEncoding(SSystem::kEncodingUTF8);
  const int code = RunFile(options, errors);
  // Has to come before the join: the thread would otherwise wait out its limit and end the process
  // with the time-out code.
  finished.store(true);
  if (reaper.joinable()) reaper.join();
  SSystem::StandardOutput.Flush();
  SSystem::CloseStandardStreams();
  std::fputs(errors.c_str(), stderr);
  std::fflush(stdout);
  return code;
}

}  // namespace CalmethRunner
