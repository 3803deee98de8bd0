/*
 * Formats log messages and passes those that reach their category's priority to one output
 * function, by default Android's system log. The printf-style entry points all end in LogV, which
 * filters before it formats. Thresholds and the output function live in one shared state, guarded
 * by a recursive mutex that is also held while a message is being output.
 */
#include <SDL3/SDL_log.h>

#include <SDL3/SDL_error.h>
#include <android/log.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace {

// Recursive: an output function may log again, and installing a new one waits for a call
// in progress to finish.
std::recursive_mutex &LogMutex() {
  static auto *mutex = new std::recursive_mutex();
  return *mutex;
}

struct LogState {
  std::map<int, SDL_LogPriority> priorities;  // per-category settings
  std::optional<SDL_LogPriority> all;         // SDL_SetLogPriorities
  SDL_LogOutputFunction output = nullptr;     // null: the default output
  void *userdata = nullptr;
  std::string prefixes[SDL_LOG_PRIORITY_COUNT];
};

// Callers hold LogMutex for as long as they use the reference. The object is never freed, so
// logging still works while static destructors run.
LogState &State() {
  static auto *state = new LogState();
  return *state;
}

// The last resort of SDL_GetLogPriority. Categories not named here, custom ones included, pass
// only errors and worse until a priority is set.
SDL_LogPriority BuiltInPriority(int category) {
  switch (category) {
    case SDL_LOG_CATEGORY_APPLICATION:
    case SDL_LOG_CATEGORY_GPU:
      return SDL_LOG_PRIORITY_INFO;
    case SDL_LOG_CATEGORY_ASSERT:
      return SDL_LOG_PRIORITY_WARN;
    case SDL_LOG_CATEGORY_TEST:
      return SDL_LOG_PRIORITY_VERBOSE;
    default:
      return SDL_LOG_PRIORITY_ERROR;
  }
}

const char *CategoryTag(int category) {
  // Indexed by category number, so the order must follow the SDL category constants.
  static const char *const kTags[] = {"SDL/APP",   "SDL/ERROR", "SDL/ASSERT", "SDL/SYSTEM", "SDL/AUDIO",
                                      "SDL/VIDEO", "SDL/RENDER", "SDL/INPUT", "SDL/TEST",   "SDL/GPU"};
  if (category >= 0 && category < static_cast<int>(SDL_arraysize(kTags))) return kTags[category];
  return "SDL/CUSTOM";
}

int AndroidPriority(SDL_LogPriority priority) {
  switch (priority) {
    case SDL_LOG_PRIORITY_TRACE:
    // Android has no level of its own for trace, so trace and verbose share one.
    case SDL_LOG_PRIORITY_VERBOSE: return ANDROID_LOG_VERBOSE;
    case SDL_LOG_PRIORITY_DEBUG: return ANDROID_LOG_DEBUG;
    case SDL_LOG_PRIORITY_INFO: return ANDROID_LOG_INFO;
    case SDL_LOG_PRIORITY_WARN: return ANDROID_LOG_WARN;
    case SDL_LOG_PRIORITY_ERROR: return ANDROID_LOG_ERROR;
    case SDL_LOG_PRIORITY_CRITICAL: return ANDROID_LOG_FATAL;
    default: return ANDROID_LOG_UNKNOWN;
  }
}

void SDLCALL DefaultOutput(void *, int category, SDL_LogPriority priority, const char *message) {
  __android_log_write(AndroidPriority(priority), CategoryTag(category), message);
}

void LogV(int category, SDL_LogPriority priority, const char *fmt, va_list ap) {
  if (!fmt) return;
  if (priority <= SDL_LOG_PRIORITY_INVALID || priority >= SDL_LOG_PRIORITY_COUNT) return;
  // Priorities grow with severity: under the built-in settings an application message passes at
  // info but not at debug. Dropped messages cost no formatting.
  if (priority < SDL_GetLogPriority(category)) return;

  char stack[1024];
  std::string heap;
  const char *message = stack;
  va_list copy;
  // vsnprintf uses up the list it reads, so the first pass works on a copy and ap is left for the
  // heap pass.
  va_copy(copy, ap);
  int n = std::vsnprintf(stack, sizeof stack, fmt, copy);
  va_end(copy);
  if (n < 0) return;
  size_t len = static_cast<size_t>(n);
  // n leaves out the terminator: 1023 characters fit on the stack, while 1024 need a heap string
  // of 1025, then cut back to 1024.
  if (len >= sizeof stack) {
    heap.assign(len + 1, '\0');
    std::vsnprintf(heap.data(), heap.size(), fmt, ap);
    heap.resize(len);
    message = heap.c_str();
  }
  // One trailing line end is dropped: every output adds its own.
  char *text = heap.empty() ? stack : heap.data();
  // "done\r\n" becomes "done", and "a\n\n" keeps one line end. The length checks stop a message of
  // just "\n" from being read before its start.
  if (len > 0 && text[len - 1] == '\n') {
    text[--len] = '\0';
    if (len > 0 && text[len - 1] == '\r') text[--len] = '\0';
  }

  // Taken only after formatting, so slow formatting doesn't hold up other threads. Function and
  // userdata are read under the same lock and so belong together.
  std::lock_guard lock(LogMutex());
  LogState &s = State();
  SDL_LogOutputFunction output = s.output ? s.output : DefaultOutput;
  output(s.userdata, category, priority, message);
}

}  // namespace

extern "C" {

void SDL_SetLogPriorities(SDL_LogPriority priority) {
  std::lock_guard lock(LogMutex());
  // Dropping the single settings makes the new priority hold for every category; a later
  // SDL_SetLogPriority adds an exception.
  State().priorities.clear();
  State().all = priority;
}

void SDL_SetLogPriority(int category, SDL_LogPriority priority) {
  std::lock_guard lock(LogMutex());
  State().priorities[category] = priority;
}

SDL_LogPriority SDL_GetLogPriority(int category) {
  std::lock_guard lock(LogMutex());
  const LogState &s = State();
  // The category's own setting comes first, then the common one, then the built-in. After setting
  // all to warn and GPU to debug, GPU gives debug and audio gives warn.
  if (auto it = s.priorities.find(category); it != s.priorities.end()) return it->second;
  if (s.all) return *s.all;
  return BuiltInPriority(category);
}

// Brings back the built-in priorities; the output function stays as set.
void SDL_ResetLogPriorities(void) {
  std::lock_guard lock(LogMutex());
  State().priorities.clear();
  State().all.reset();
}

bool SDL_SetLogPriorityPrefix(SDL_LogPriority priority, const char *prefix) {
  if (priority <= SDL_LOG_PRIORITY_INVALID || priority >= SDL_LOG_PRIORITY_COUNT)
    return SDL_InvalidParamError("priority");
  std::lock_guard lock(LogMutex());
  State().prefixes[priority] = prefix ? prefix : "";
  return true;
}

void SDL_LogMessageV(int category, SDL_LogPriority priority, const char *fmt, va_list ap) {
  LogV(category, priority, fmt, ap);
}

void SDL_LogMessage(int category, SDL_LogPriority priority, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  LogV(category, priority, fmt, ap);
  va_end(ap);
}

void SDL_Log(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  LogV(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_INFO, fmt, ap);
  va_end(ap);
}

// Defines one function for each priority. Each must build its own va_list, because C variadic
// arguments can't be passed on directly.
#define RUXAL_SDL_LOG_AT(name, priority)           \
  void name(int category, const char *fmt, ...) {  \
    va_list ap;                                    \
    va_start(ap, fmt);                             \
    LogV(category, priority, fmt, ap);             \
    va_end(ap);                                    \
  }

RUXAL_SDL_LOG_AT(SDL_LogTrace, SDL_LOG_PRIORITY_TRACE)
RUXAL_SDL_LOG_AT(SDL_LogVerbose, SDL_LOG_PRIORITY_VERBOSE)
RUXAL_SDL_LOG_AT(SDL_LogDebug, SDL_LOG_PRIORITY_DEBUG)
RUXAL_SDL_LOG_AT(SDL_LogInfo, SDL_LOG_PRIORITY_INFO)
RUXAL_SDL_LOG_AT(SDL_LogWarn, SDL_LOG_PRIORITY_WARN)
RUXAL_SDL_LOG_AT(SDL_LogError, SDL_LOG_PRIORITY_ERROR)
RUXAL_SDL_LOG_AT(SDL_LogCritical, SDL_LOG_PRIORITY_CRITICAL)

#undef RUXAL_SDL_LOG_AT

SDL_LogOutputFunction SDL_GetDefaultLogOutputFunction(void) { return DefaultOutput; }

void SDL_GetLogOutputFunction(SDL_LogOutputFunction *callback, void **userdata) {
  std::lock_guard lock(LogMutex());
  const LogState &s = State();
  // Gives the default function instead of null, so a caller can save the result and call it from
  // its own. Either out pointer may be null.
  if (callback) *callback = s.output ? s.output : DefaultOutput;
  if (userdata) *userdata = s.userdata;
}

void SDL_SetLogOutputFunction(SDL_LogOutputFunction callback, void *userdata) {
  std::lock_guard lock(LogMutex());
  LogState &s = State();
  s.output = callback;
  // A null callback restores the default output and also drops the userdata, so no old pointer
  // stays behind.
  s.userdata = callback ? userdata : nullptr;
}

}  // extern "C"
