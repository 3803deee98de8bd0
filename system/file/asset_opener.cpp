/*
 * Turns asset paths into full paths below the configured root and opens, queries or lists what is
 * there. Every request passes through Resolve, which first checks the path's text and then, for an
 * absolute root, where the path really leads. Opening, existence and status share OpenFile, so an
 * asset exists here only if it can be opened for reading. Both listings share Enumerate, which
 * hands its state to an SDL callback.
 */
#include "system/file/asset_opener.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_iostream.h>
#include <SDL3/SDL_log.h>

#include "system/file/asset_file.h"
#include "system/file/file_confinement.h"
#include "system/file/native_path_text.h"
#include "system/platform/system_paths.h"

BSL_IMPLEMENT_RUNTIME_CLASS(kestrin::platform::sdl::AssetOpener,
                            "kestrin::platform::sdl::AssetOpener", SSystem::SFileOpener)

namespace kestrin::platform::sdl {

namespace {

constexpr char kEscapeMessage[] = "Asset paths must stay within their configured root";

// Carries the request through SDL's untyped callback pointer; `directories` selects which kind of
// entry is kept.
struct EnumerationState {
  SSystem::SStringArray *names;
  std::string directory;
  bool directories;
  bool failed;
};

SDL_EnumerationResult SDLCALL CollectEntry(void *userdata, const char *, const char *name) {
  auto *state = static_cast<EnumerationState *>(userdata);
  SDL_PathInfo info;
  // One entry whose information can't be read stops the whole listing; names added before it stay
  // in the array.
  if (!SDL_GetPathInfo(JoinPath(state->directory, name).c_str(), &info)) {
    state->failed = true;
    return SDL_ENUM_FAILURE;
  }
  // Whatever isn't a directory counts as a file.
  if ((info.type == SDL_PATHTYPE_DIRECTORY) == state->directories) {
    auto *element = new SSystem::SString(SSystem::PathFromUTF8(std::string(name)));
    // A negative result means the array didn't take the string, so it is freed here.
    if (state->names->Add(element) < 0) delete element;
  }
  return SDL_ENUM_CONTINUE;
}

}  // namespace

bool NormalizeAssetPath(const std::string &assetsRoot, const wchar_t *path, std::string &out) {
  const std::string text = SSystem::PathToUTF8(path);
  std::string relative;
  size_t start = 0;
  // With "a//./b" (size 6) the elements are "a", "", "." and "b", giving "a/b"; the last one sets
  // start to 7, which ends the loop. A leading slash only yields an empty element, so the path
  // stays below the root.
  while (start <= text.size()) {
    size_t end = text.find_first_of("/\\", start);
    if (end == std::string::npos) end = text.size();
    const std::string element = text.substr(start, end - start);
    if (element == ".." || element.find(':') != std::string::npos) {
      SDL_SetError("%s", kEscapeMessage);
      return false;
    }
    if (!element.empty() && element != ".") {
      if (!relative.empty()) relative += '/';
      relative += element;
    }
    start = end + 1;
  }
  out = JoinPath(assetsRoot, relative);
  return true;
}

AssetOpener::AssetOpener(std::string assetsRoot) : assetsRoot_(std::move(assetsRoot)) {
  // For an empty or relative root resolvedRoot_ stays empty, which turns off the second check in
  // Resolve.
  if (!assetsRoot_.empty() && SSystem::IsAbsoluteSystemPath(assetsRoot_)) {
    resolvedRoot_ = SSystem::ResolveNativePath(SSystem::WithSlashes(assetsRoot_));
  }
}

bool AssetOpener::Resolve(const wchar_t *path, std::string &full) const {
  if (!NormalizeAssetPath(assetsRoot_, path, full)) return false;
  // The text check can't see symbolic links, so the resolved locations are compared too. `full`
  // itself keeps the unresolved form.
  if (!resolvedRoot_.empty() &&
      !SSystem::IsResolvedPathWithin(SSystem::ResolveNativePath(SSystem::WithSlashes(full)),
                                     resolvedRoot_)) {
    SDL_SetError("%s", kEscapeMessage);
    return false;
  }
  return true;
}

SSystem::SFileInterface *AssetOpener::OpenFile(const wchar_t *path, uint64_t flags) {
  if (!SSystem::IsReadOnlyRequest(flags)) {
    SDL_SetError("%s", "Packaged assets only support reading");
    return nullptr;
  }
  std::string full;
  if (!Resolve(path, full)) return nullptr;
  SDL_IOStream *stream = SDL_IOFromFile(full.c_str(), "rb");
  if (stream == nullptr) return nullptr;
  return new AssetFile(std::move(full), stream);
}

bool AssetOpener::IsExisting(const wchar_t *path) {
  SSystem::SFileInterface *file = OpenFile(path, SSystem::OpenRead);
  delete file;
  return file != nullptr;
}

int32_t AssetOpener::GetFileStatus(const wchar_t *path, SSystem::FileStatus &status) {
  status = SSystem::FileStatus{};
  SSystem::SFileInterface *file = OpenFile(path, SSystem::OpenRead);
  if (file == nullptr) return 1;
  // The cast holds because OpenFile creates only AssetFile objects. SDL is asked directly because
  // GetLength would turn an unknown size into 0, while here it must count as failure.
  const Sint64 size = SDL_GetIOSize(static_cast<AssetFile *>(file)->GetStream());
  delete file;
  if (size < 0) return 1;
  status.flags = SSystem::FileStatusAttributes | SSystem::FileStatusSize;
  status.attributes = 0x100;
  status.size = static_cast<uint64_t>(size);
  return 0;
}

void AssetOpener::Enumerate(SSystem::SStringArray &names, const wchar_t *path, bool directories) {
  if (assetsRoot_.empty()) {
    SDL_SetError("%s", "Packaged-asset directory enumeration is not supported by this SDL backend");
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%s", SDL_GetError());
    return;
  }
  std::string directory;
  if (!Resolve(path, directory)) return;
  EnumerationState state{&names, directory, directories, false};
  // A failure is only logged: the caller gets no result and may be left with a partial list.
  if (!SDL_EnumerateDirectory(directory.c_str(), CollectEntry, &state) || state.failed) {
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Asset enumeration failed: %s", SDL_GetError());
  }
}

void AssetOpener::EnumerateFiles(SSystem::SStringArray &files, const wchar_t *path) {
  Enumerate(files, path, false);
}

void AssetOpener::EnumerateDirectories(SSystem::SStringArray &directories, const wchar_t *path) {
  Enumerate(directories, path, true);
}

}  // namespace kestrin::platform::sdl
