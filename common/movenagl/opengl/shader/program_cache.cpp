/*
 * Connects the program-binary library to the environment machine and writes it back to disk. The
 * host sets the cache folder first; opening and saving both build their path from it through
 * CachePath, which refuses a name that could leave the folder. The hooks pass libraries around as
 * untyped pointers, which the callbacks cast back to S3DShaderBinaryLibrary. Saving acts on the
 * process-wide current library and needs the environment for the file name and version.
 */
#include "common/movenagl/opengl/shader/program_cache.h"

#include <filesystem>
#include <memory>
#include <mutex>

#include "common/movenagl/opengl/shader/decimal_text.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary_library.h"
#include "system/graphics/graphics_hooks.h"
#include "system/environment/s_environment_interface.h"
#include "system/file/s_file.h"
#include "system/file/link_free_path.h"
#include "system/file/s_file_opener.h"
#include "system/file/s_replacing_file.h"
#include "system/platform/trace.h"
#include "system/string/s_string.h"

namespace MovenaGL {

namespace {

// Guards g_folder, which is set and read through copies, so no caller keeps a reference into it
// after the lock is released.
std::mutex g_folder_lock;
std::string g_folder;

// A name without folder parts: no separator, not "." or "..", not empty.
bool IsPlainFileName(const std::string &name) {
  // The colon is refused too, because on some systems it marks a drive or a stream. "programs.bin"
  // passes, while "../programs.bin" and "c:programs.bin" do not.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find(':') == std::string::npos;
}

std::string Utf8(const wchar_t *text) {
  SSystem::SString s(text ? text : L"");
  SSystem::SByteArray bytes;
  const char *utf8 = s.GetUTF8(bytes);
  // Copied into a std::string because the text may lie in the local byte array, which ends with
  // this function.
  return utf8 ? std::string(utf8) : std::string();
}

// The cache file's full native path, or empty when the name is not a plain file name or no
// cache folder is known.
std::string CachePath(const std::string &name) {
  // One copy of the folder serves both the test and the join, so a change by another thread in
  // between cannot mix two folders.
  const std::string folder = mglGetProgramCacheFolder();
  if (folder.empty() || !IsPlainFileName(name)) return std::string();
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The second name is looked up only when the first is not found, so the first wins when both
// exist.
bool EnvironmentString(SSystem::SEnvironmentInterface *environment, const wchar_t *first, const wchar_t *second,
                       SSystem::SString *value) {
  return environment->GetEnvironmentString(*value, first) || environment->GetEnvironmentString(*value, second);
}

}  // namespace

void mglSetProgramCacheFolder(const std::string &folder) {
  std::lock_guard<std::mutex> guard(g_folder_lock);
  g_folder = folder;
}

std::string mglGetProgramCacheFolder() {
  std::lock_guard<std::mutex> guard(g_folder_lock);
  return g_folder;
}

void mglInstallProgramCacheHooks() {
  // Starts from the hooks already installed and replaces only the shader-library ones, so the
  // others stay as they were.
  BVSMovena2::GraphicsHooks hooks = BVSMovena2::GetGraphicsHooks();
  hooks.createShaderLibrary = []() -> void * { return new S3DShaderBinaryLibrary; };
  hooks.loadShaderLibrary = [](void *library, SSystem::SFileInterface *file, int64_t version) -> int32_t {
    return library ? static_cast<S3DShaderBinaryLibrary *>(library)->ReadLibrary(file, static_cast<uint32_t>(version))
                   : 1;
  };
  hooks.setCurrentShaderLibrary = [](void *library) {
    mglSetShaderBinaryLibrary(static_cast<S3DShaderBinaryLibrary *>(library));
  };
  hooks.getCurrentShaderLibrary = []() -> void * { return mglGetShaderBinaryLibrary(); };
  hooks.openSavedShaderLibrary = [](const wchar_t *name) -> SSystem::SFileInterface * {
    const std::string path = CachePath(Utf8(name));
    // No saved cache is the usual case of a first run: not worth a failed open in the log.
    std::error_code missing;
    // The error_code overload keeps a missing folder or a refused access from throwing; both
    // simply count as no saved cache.
    if (path.empty() || !std::filesystem::is_regular_file(path, missing)) return nullptr;
    auto file = std::make_unique<SSystem::SFile>();
    SSystem::SString widePath(path.c_str());
    if (file->Open(widePath.GetWideCharArray(), SSystem::OpenRead) != 0) return nullptr;
    // The open file now belongs to the caller. On the failed path above, the unique_ptr deletes
    // it.
    return file.release();
  };
  hooks.releaseShaderLibrary = [](void *library) {
    auto *binaries = static_cast<S3DShaderBinaryLibrary *>(library);
    // The process-wide pointer is cleared before the delete; otherwise a later save would use a
    // freed library.
    if (mglGetShaderBinaryLibrary() == binaries) mglSetShaderBinaryLibrary(nullptr);
    delete binaries;
  };
  BVSMovena2::SetGraphicsHooks(hooks);
}

int64_t mglParseProgramVersion(const char16_t *units, uint32_t length) {
  return ParseDecimalText(units, length).value;
}

int32_t mglSaveProgramCache(SSystem::SEnvironmentInterface *environment) {
  S3DShaderBinaryLibrary *library = mglGetShaderBinaryLibrary();
  // Tested before the environment, so having nothing to write counts as success even when
  // environment is null.
  if (library == nullptr || !library->IsModified()) return 0;
  if (environment == nullptr) return 1;
  SSystem::SString nameText;
  if (!EnvironmentString(environment, L"lindrel\\opengl\\program_cache", L"script\\opengl\\program_cache", &nameText)) {
    return 1;
  }
  SSystem::SString versionText;
  int64_t version = 0;
  if (EnvironmentString(environment, L"lindrel\\opengl\\program_ver", L"script\\opengl\\program_ver", &versionText)) {
    // The version is optional and stays 0 when neither name is set, whereas a missing file name
    // ends the save with 1.
    version = mglParseProgramVersion(versionText.GetText(), versionText.GetLength());
  }
  const std::string path = CachePath(Utf8(nameText.GetWideCharArray()));
  if (path.empty()) return 1;
  // Written beside the old cache and put over it whole: a failed save keeps the old one.
  SSystem::SReplacingFile file(SSystem::ResolveFolderLinks(path));
  // The version is cut to 32 bits here just as in the load hook, so both sides see the same
  // number: -1 becomes 4294967295 in each.
  const bool written = file.IsOpen() && library->WriteLibrary(&file, static_cast<uint32_t>(version)) == 0;
  if (!written || !file.Commit()) {
    // Marked as modified whatever WriteLibrary did to the flag, so the next call tries again
    // instead of returning 0 at the top.
    library->SetModified(true);
    return 1;
  }
  return 0;
}

}  // namespace MovenaGL
