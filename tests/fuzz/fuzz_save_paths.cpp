// fuzz-libs: ruxal_lindrel_runtime ruxal_vm ruxal_media ruxal_system ruxal_base ruxal_sdl3
// Save-path resolution and the URL-root openers from arbitrary script paths: the script
// environment's path expansion and save destination, URL roots replaced, the destination
// resolved inside the save folder (letter case matched, links followed: the folder holds a
// link that leads out of it), the atomic path opened for reading, or for writing with
// everything discarded at close; and the process's URL opener asked about the same path.
// Input: a selector byte (bit 0 other directories accepted, bit 1 a write, bits 2-3 which
// root is put in front of the path), then the path as UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "base/e_wide_string.h"
#include "lindrel/runtime/files/legacy_atomic_path.h"
#include "lindrel/runtime/files/legacy_atomic_save_file.h"
#include "lindrel/runtime/files/save_destination.h"
#include "lindrel/runtime/paths/bvs_environment.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_file_status.h"
#include "system/file/s_offset_file_opener.h"
#include "system/file/s_virtual_url_opener.h"
#include "system/file/url_roots.h"
#include "system/platform/system_paths.h"
#include "system/string/s_string.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace {

struct SavePathsWorld {
  std::string saveRoot;              // native path of the save folder
  std::set<std::string> initial;     // what the save folder holds before any input
  BVSEnvironment *environment = nullptr;
};
SavePathsWorld *g_savePaths = nullptr;

std::set<std::string> SavePathsListing(const std::string &folder) {
  std::set<std::string> names;
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(
           folder, std::filesystem::directory_options::none, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    names.insert(it->path().string());
  }
  return names;
}

// A write that got through leaves nothing behind for the next input.
void SavePathsRestore() {
  for (const std::string &name : SavePathsListing(g_savePaths->saveRoot)) {
    if (g_savePaths->initial.count(name) == 0) {
      std::error_code ignored;
      std::filesystem::remove_all(name, ignored);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  char pattern[] = "/tmp/fuzz_save_paths_XXXXXX";
  const std::string root = mkdtemp(pattern);
  SSystem::SystemPaths paths;
  paths.storage_root = root + "/storage";
  paths.local_root = root + "/local";
  paths.game_root = root + "/game";
  paths.disc_root = root + "/disc";
  for (const std::string &folder : {paths.storage_root, paths.local_root, paths.game_root, paths.disc_root}) {
    std::filesystem::create_directories(folder);
  }
  g_savePaths = new SavePathsWorld();  // lives for the whole run
  g_savePaths->saveRoot = paths.storage_root + "/savedata";
  const std::string &save = g_savePaths->saveRoot;
  std::filesystem::create_directories(save + "/Slot/Inner");
  std::ofstream(save + "/Save01.dat", std::ios::binary) << "saved bytes";
  std::ofstream(save + "/Slot/Inner/Config.TXT", std::ios::binary) << "a=1\n";
  std::ofstream(paths.game_root + "/script.txt", std::ios::binary) << "game file";
  std::ofstream(paths.disc_root + "/track01.bin", std::ios::binary) << "disc file";
  std::filesystem::create_directory_symlink(paths.game_root, save + "/out");
  std::filesystem::create_symlink(save + "/Save01.dat", save + "/link.dat");
  g_savePaths->initial = SavePathsListing(save);
  SSystem::ConfigureSystemPaths(paths);
  SSystem::RegisterURLRoots();
  g_savePaths->environment = new BVSEnvironment();
  g_savePaths->environment->AttachEnvironment();
  g_savePaths->environment->SetDefaultOpener(
      SSystem::GetVirtualURLOpener().CreateOffsetOpener(L"storage://savedata", L'/'));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 1 || size > 4096) return 0;
  const std::uint8_t selector = data[0];
  const std::string utf8(reinterpret_cast<const char *>(data + 1), size - 1);
  static const wchar_t *const kFronts[] = {L"", L"storage://", L"local://savedata/", L"disc://"};
  const EWideString tail(utf8.c_str(), -1);
  std::wstring path = kFronts[(selector >> 2) & 3];
  if (tail.GetText() != nullptr) path += tail.GetText();

  BVSEnvironment &environment = *g_savePaths->environment;
  const bool other = (selector & 1) != 0;
  const bool write = (selector & 2) != 0 && !other;  // writes stay with the confined form
  environment.SetAcceptOtherDirectories(other);
  environment.ResolveScriptPath(path.c_str());

  std::string saveRoot, destination;
  if (SaveDataDestination(&environment, path.c_str(), saveRoot, destination)) {
    ResolveInsideSaveRoot(saveRoot, destination);
    bool isSaveData = false;
    if (std::shared_ptr<LegacyAtomicPath> atomic =
            OpenLegacyAtomicPath(saveRoot, destination, LegacyAtomicPath::kRead, &isSaveData)) {
      char bytes[32];
      atomic->ReadAt(bytes, sizeof bytes, 0);
      atomic->GetSize();
      atomic->SetDiscardOnClose(true);
      atomic->Close();
    }
  }
  if (write) {
    bool isSaveData = false;
    std::unique_ptr<LegacyAtomicSaveFile> file(OpenLegacyAtomicSaveFile(&environment, path.c_str(), 7, &isSaveData));
    if (file != nullptr) {
      file->GetPath().SetDiscardOnClose(true);
      file->Write("fuzz", 4);
      char bytes[8];
      file->Seek(0, 0);
      file->Read(bytes, sizeof bytes);
      file->GetPath().Close();
    }
    file.reset();
    SavePathsRestore();
  }

  SSystem::SString resolved(path.c_str());
  SaveDataPaths::ResolveURLRoots(resolved);
  SSystem::SVirtualURLOpener &opener = SSystem::GetVirtualURLOpener();
  const wchar_t *rest = nullptr;
  opener.FindRoot(path.c_str(), &rest);
  SSystem::SString full;
  opener.GetFullPath(full, path.c_str());
  opener.IsExisting(path.c_str());
  SSystem::FileStatus status{};
  opener.GetFileStatus(path.c_str(), status);
  if (SSystem::SFileInterface *file = opener.OpenFile(path.c_str(), 18)) {
    char bytes[64];
    file->Read(bytes, sizeof bytes);
    delete file;
  }
  return 0;
}
