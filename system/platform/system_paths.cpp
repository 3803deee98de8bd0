/*
 * Keeps the host's folders and the symbol resolver in one process-wide state behind one mutex, and
 * answers path and symbol queries from it. Configuring stores a checked set of folders, locking
 * refuses further configuring until the unlock, and the getters hand out copies, so no reference
 * outlives the mutex. The special-folder query maps a name to one of those folders or to a path
 * built from them. The mutex is not recursive, so code holding it must not call another function
 * here that takes it.
 */
#include "system/platform/system_paths.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_log.h>

#include <cwchar>
#include <mutex>
#include <stdexcept>

#include "system/string/s_string.h"

namespace SSystem {

namespace {

struct PathState {
  std::mutex lock;
  SystemPaths paths;
  bool configured = false;
  bool initialised = false;
  SymbolResolver resolver = nullptr;
  void *resolver_user = nullptr;
};

PathState &State() {
  // Never destroyed: every file a game opens resolves through these, also from a script thread
  // still running while the process exits.
  static auto *state = new PathState();
  return *state;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool OptionalAbsolute(const std::string &path) {
  return path.empty() || IsAbsoluteSystemPath(path);
}

}  // namespace

bool IsAbsoluteSystemPath(const std::string &path) {
  if (!path.empty() && IsSeparator(path[0])) {
    return true;
  }
  // The drive letter itself is not checked: "C:/" passes with its three characters, while "C:" and
  // "C:game" do not.
  return path.size() >= 3 && path[1] == ':' && IsSeparator(path[2]);
}

bool ConfigureSystemPaths(const SystemPaths &paths) {
  PathState &state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.initialised) {
    SDL_SetError("System paths cannot change while RuxalTez is initialized");
    return false;
  }
  const bool valid = IsAbsoluteSystemPath(paths.storage_root) &&
                     IsAbsoluteSystemPath(paths.local_root) &&
                     OptionalAbsolute(paths.assets_root) && OptionalAbsolute(paths.game_root) &&
                     OptionalAbsolute(paths.sd_root) && OptionalAbsolute(paths.data_root) &&
                     OptionalAbsolute(paths.disc_root);
  if (!valid) {
    SDL_SetError("Explicit absolute storage/local roots and absolute optional roots are required");
    return false;
  }
  state.paths = paths;
  state.configured = true;
  return true;
}

void LockSystemPaths() {
  PathState &state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.configured) {
    throw std::runtime_error("ConfigureSystemPaths must precede RuxalTez initialization");
  }
  // A flag, not a count: Initialize sets it on every call, and the last Finalize clears it once.
  state.initialised = true;
}

void UnlockSystemPaths() {
  PathState &state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.initialised = false;
}

SystemPaths GetSystemPaths() {
  PathState &state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.paths;
}

std::string GetDiscRoot() {
  PathState &state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.paths.disc_root;
}

bool AreSystemPathsConfigured() {
  PathState &state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.configured;
}

// The resolver and its user pointer stay installed.
void ResetSystemPathsForTesting() {
  PathState &state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.paths = SystemPaths{};
  state.configured = false;
  state.initialised = false;
}

void SetSymbolResolver(SymbolResolver resolver, void *user) {
  PathState &state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.resolver = resolver;
  state.resolver_user = user;
}

void *LookupSymbol(const wchar_t *name, const wchar_t *module) {
  SymbolResolver resolver;
  void *user;
  {
    PathState &state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    resolver = state.resolver;
    user = state.resolver_user;
  }
  SByteArray utf8;
  const char *text = name ? SString(name).GetUTF8(utf8) : nullptr;
  // An empty module name counts as none, and a null name never reaches the resolver.
  if (name && resolver && (!module || module[0] == 0)) {
    // The resolver runs unlocked: it may be slow or call back into the system library.
    return resolver(text ? text : "", user);
  }
  SDL_SetError("RuxalTez symbol lookup of '%s' has no resolver", text ? text : "");
  SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%s", SDL_GetError());
  return nullptr;
}

int32_t GetSpecialFolderPath(SString &out, const wchar_t *name, const wchar_t *option) {
  out.SetNull();
  if (!name) {
    return 3;
  }
  // Judged before the configuration: a non-empty option gives -1 even while no paths are set,
  // where a null or empty one gives 1.
  if (option && option[0] != 0) {
    return -1;
  }
  PathState &state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.configured) {
    return 1;
  }
  const SystemPaths &paths = state.paths;
  const std::wstring folder(name);
  const std::string *source = nullptr;
  // Holds a built path; it must outlive the branches below because source may point at it.
  std::string joined;
  if (folder == L"Current") {
    if (paths.game_root.empty()) {
      // A storage root of "/data/app" gives "/data/app/game"; whether that folder exists is not
      // checked here.
      joined = kestrin::platform::sdl::JoinPath(paths.storage_root, "game");
      source = &joined;
    } else {
      source = &paths.game_root;
    }
  } else if (folder == L"AppData" || folder == L"AndroidLocalFiles") {
    source = &paths.local_root;
  } else if (folder == L"AndroidExternalStoragePrivate") {
    source = &paths.storage_root;
  } else if (folder == L"AndroidExternalStorage") {
    if (paths.sd_root.empty()) {
      return -1;
    }
    source = &paths.sd_root;
  } else if (folder == L"AppInstalled") {
    // Without an assets root the URL prefix itself is the answer, so this name has a text in
    // either case.
    joined = paths.assets_root.empty() ? "assets://" : paths.assets_root;
    source = &joined;
  }
  if (source) {
    out.AssignUTF8(source->c_str(), static_cast<int64_t>(source->size()));
  }
  // An unknown name leaves source null and out empty, which becomes -1 here. Names compare
  // exactly, so "current" is unknown.
  return out.IsEmpty() ? -1 : 0;
}

}  // namespace SSystem

namespace kestrin::platform::sdl {

// Only the end of the base is looked at: "/a" and "/b" give "/a//b", and an empty element after
// "/a" gives "/a/".
std::string JoinPath(const std::string &base, const std::string &element) {
  if (base.empty()) {
    return element;
  }
  if (base.back() == '/' || base.back() == '\\') {
    return base + element;
  }
  return base + "/" + element;
}

}  // namespace kestrin::platform::sdl
