/*
 * Stores named settings in one process-wide map under a recursive mutex. An environment variable
 * of the same name beats a stored value unless that value has override priority. Sets and resets
 * pass through Notify, which calls the watchers while the lock is held.
 */
#include <SDL3/SDL_hints.h>

#include <SDL3/SDL_error.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Watcher {
  SDL_HintCallback callback;
  void *userdata;
};

struct Hint {
  // Empty means no stored value, which differs from an empty string: an entry may exist just to
  // hold watchers.
  std::optional<std::string> value;
  SDL_HintPriority priority = SDL_HINT_DEFAULT;
  std::vector<Watcher> watchers;
};

// Process-wide state is made on first use and never destroyed: after a failed stop the host may
// exit while an engine thread still uses it, and no static destructor may pull it away.
// Recursive: a watcher may read hints while being told of a change.
std::recursive_mutex &HintMutex() {
  static auto *state = new std::recursive_mutex();
  return *state;
}
std::map<std::string, Hint> &Hints() {
  static auto *state = new std::map<std::string, Hint>();
  return *state;
}

// Reads the C library's environment at each call, so a variable set later counts at the next
// lookup.
const char *EnvValue(const char *name) { return std::getenv(name); }

// Tells the watchers of a hint when its value really changed.
const char *Notify(const char *name, Hint &hint, const std::optional<std::string> &old_value) {
  const char *now = hint.value ? hint.value->c_str() : nullptr;
  const char *before = old_value ? old_value->c_str() : nullptr;
  // The null tests come first, so strcmp gets two real strings. Going from no value to "" counts
  // as a change.
  if ((now == nullptr) != (before == nullptr) || (now && std::strcmp(now, before) != 0)) {
    // A copy, because a watcher may add or remove watchers of this hint and so alter the vector
    // during the loop.
    std::vector<Watcher> watchers = hint.watchers;
    for (const Watcher &w : watchers) w.callback(w.userdata, name, before, now);
  }
  return now;
}

}  // namespace

extern "C" {

bool SDL_SetHintWithPriority(const char *name, const char *value, SDL_HintPriority priority) {
  if (!name || !*name) return SDL_InvalidParamError("name");
  std::lock_guard lock(HintMutex());
  // While the variable exists, only an override gets through; the refusal sets no error text.
  if (priority != SDL_HINT_OVERRIDE && EnvValue(name)) return false;
  Hint &hint = Hints()[name];
  // Equal priority replaces the value, lower is refused. An entry without a value accepts any
  // priority.
  if (hint.value && priority < hint.priority) return false;
  // Copied before the assignment, so the old text given to watchers outlives the change.
  std::optional<std::string> old = hint.value;
  if (value)
    hint.value = std::string(value);
  else
    hint.value.reset();
  hint.priority = priority;
  Notify(name, hint, old);
  return true;
}

bool SDL_SetHint(const char *name, const char *value) {
  return SDL_SetHintWithPriority(name, value, SDL_HINT_NORMAL);
}

bool SDL_ResetHint(const char *name) {
  if (!name || !*name) return SDL_InvalidParamError("name");
  std::lock_guard lock(HintMutex());
  auto it = Hints().find(name);
  if (it == Hints().end()) return false;
  std::optional<std::string> old = it->second.value;
  // The entry is emptied, not erased, so its watchers stay registered.
  it->second.value.reset();
  it->second.priority = SDL_HINT_DEFAULT;
  Notify(name, it->second, old);
  return true;
}

void SDL_ResetHints(void) {
  std::lock_guard lock(HintMutex());
  for (auto &[name, hint] : Hints()) {
    std::optional<std::string> old = hint.value;
    hint.value.reset();
    hint.priority = SDL_HINT_DEFAULT;
    Notify(name.c_str(), hint, old);
  }
}

const char *SDL_GetHint(const char *name) {
  if (!name) return nullptr;
  std::lock_guard lock(HintMutex());
  auto it = Hints().find(name);
  const char *env = EnvValue(name);
  // With "1" stored at normal priority and "0" in the environment the result is "0"; stored as an
  // override, "1" wins.
  if (it != Hints().end() && it->second.value && (it->second.priority == SDL_HINT_OVERRIDE || !env))
    return it->second.value->c_str();
  return env;
}

bool SDL_GetHintBoolean(const char *name, bool default_value) {
  const char *value = SDL_GetHint(name);
  if (!value || !*value) return default_value;
  // Only "0" and "false" in any letter case are false; other text, even "no", is true.
  return !(std::strcmp(value, "0") == 0 || strcasecmp(value, "false") == 0);
}

bool SDL_AddHintCallback(const char *name, SDL_HintCallback callback, void *userdata) {
  if (!name || !*name) return SDL_InvalidParamError("name");
  if (!callback) return SDL_InvalidParamError("callback");
  const char *current;
  {
    std::lock_guard lock(HintMutex());
    Hints()[name].watchers.push_back({callback, userdata});
    current = SDL_GetHint(name);
    // The new watcher learns the current value at once, passed as both old and new. The lock is
    // still held, so no change by another thread slips in between.
    callback(userdata, name, current, current);
  }
  return true;
}

void SDL_RemoveHintCallback(const char *name, SDL_HintCallback callback, void *userdata) {
  if (!name) return;
  std::lock_guard lock(HintMutex());
  auto it = Hints().find(name);
  if (it == Hints().end()) return;
  auto &w = it->second.watchers;
  // Callback and userdata must both match; a pair registered twice is removed entirely.
  w.erase(std::remove_if(w.begin(), w.end(),
                         [&](const Watcher &x) { return x.callback == callback && x.userdata == userdata; }),
          w.end());
}

}  // extern "C"
