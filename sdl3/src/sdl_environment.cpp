/*
 * Keeps sets of environment variables as mutex-guarded maps, separate from the C library's
 * environment. The process-wide set is copied from environ at its first use; after that, changes
 * on either side don't reach the other. SDL_getenv reads this copy, while SDL_getenv_unsafe asks
 * the C library directly.
 */
#include <SDL3/SDL_stdinc.h>

#include <SDL3/SDL_error.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <unistd.h>  // environ

struct SDL_Environment {
  std::mutex mutex;
  std::map<std::string, std::string> variables;
};

namespace {

SDL_Environment *g_process_environment = nullptr;
std::once_flag g_process_once;

}  // namespace

extern "C" {

SDL_Environment *SDL_CreateEnvironment(bool populated) {
  auto *env = new (std::nothrow) SDL_Environment();
  if (!env) {
    SDL_OutOfMemory();
    return nullptr;
  }
  if (populated && environ) {
    for (char **entry = environ; *entry; ++entry) {
      const char *eq = std::strchr(*entry, '=');
      // The first '=' splits the entry: "A=b=c" gives name A and value "b=c". Entries with no '='
      // or with an empty name are skipped.
      if (!eq || eq == *entry) continue;
      // emplace leaves an existing key alone, so the first of two entries with one name wins.
      env->variables.emplace(std::string(*entry, static_cast<size_t>(eq - *entry)), std::string(eq + 1));
    }
  }
  return env;
}

SDL_Environment *SDL_GetEnvironment(void) {
  // Runs once even when creation fails: the pointer then stays null and later calls return null
  // too.
  std::call_once(g_process_once, [] { g_process_environment = SDL_CreateEnvironment(true); });
  return g_process_environment;
}

const char *SDL_GetEnvironmentVariable(SDL_Environment *env, const char *name) {
  if (!env) {
    SDL_InvalidParamError("env");
    return nullptr;
  }
  if (!name || !*name) return nullptr;
  std::lock_guard lock(env->mutex);
  auto it = env->variables.find(name);
  // The text belongs to the map entry: it lasts until the variable is overwritten or unset, or the
  // environment is destroyed.
  return it == env->variables.end() ? nullptr : it->second.c_str();
}

char **SDL_GetEnvironmentVariables(SDL_Environment *env) {
  if (!env) {
    SDL_InvalidParamError("env");
    return nullptr;
  }
  std::lock_guard lock(env->mutex);
  // One block: the pointer list (null-terminated), then every "name=value" text.
  size_t bytes = (env->variables.size() + 1) * sizeof(char *);
  // With A=1 and BC=2 and 8-byte pointers: 3 * 8 for the list, then 4 + 5 for the texts, 33 bytes.
  // The lock is held through the copying, so the sizes still fit.
  for (const auto &[name, value] : env->variables) bytes += name.size() + 1 + value.size() + 1;
  char **list = static_cast<char **>(SDL_malloc(bytes));
  if (!list) {
    SDL_OutOfMemory();
    return nullptr;
  }
  char *text = reinterpret_cast<char *>(list + env->variables.size() + 1);
  size_t i = 0;
  for (const auto &[name, value] : env->variables) {
    list[i++] = text;
    std::memcpy(text, name.data(), name.size());
    text += name.size();
    *text++ = '=';
    std::memcpy(text, value.data(), value.size());
    text += value.size();
    *text++ = '\0';
  }
  list[i] = nullptr;
  return list;
}

bool SDL_SetEnvironmentVariable(SDL_Environment *env, const char *name, const char *value, bool overwrite) {
  if (!env) return SDL_InvalidParamError("env");
  if (!name || !*name || std::strchr(name, '=')) return SDL_InvalidParamError("name");
  if (!value) return SDL_InvalidParamError("value");
  std::lock_guard lock(env->mutex);
  auto it = env->variables.find(name);
  if (it != env->variables.end()) {
    // Without overwrite an existing value stays, and the call still succeeds.
    if (overwrite) it->second = value;
  } else {
    env->variables.emplace(name, value);
  }
  return true;
}

bool SDL_UnsetEnvironmentVariable(SDL_Environment *env, const char *name) {
  if (!env) return SDL_InvalidParamError("env");
  if (!name || !*name || std::strchr(name, '=')) return SDL_InvalidParamError("name");
  std::lock_guard lock(env->mutex);
  env->variables.erase(name);
  return true;
}

void SDL_DestroyEnvironment(SDL_Environment *env) {
  if (!env || env == g_process_environment) return;  // the process object lives as long as the process
  delete env;
}

const char *SDL_getenv(const char *name) {
  SDL_Environment *env = SDL_GetEnvironment();
  return env ? SDL_GetEnvironmentVariable(env, name) : nullptr;
}

const char *SDL_getenv_unsafe(const char *name) {
  if (!name || !*name) return nullptr;
  return std::getenv(name);
}

}  // extern "C"
