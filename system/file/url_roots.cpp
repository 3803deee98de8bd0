/*
 * Builds the process's table of URL roots from the configured system paths and takes it down
 * again. Registration makes the table the default opener, adds the openers and then sets the
 * confinement folders from the same paths. Release undoes this, starting with the default opener.
 * Assets, fragments and storage are registered in every case, the other roots only when their
 * folder is configured.
 */
#include "system/file/url_roots.h"

#include <string>
#include <vector>

#include "system/environment/s_environment_interface.h"
#include "system/file/asset_opener.h"
#include "system/file/file_confinement.h"
#include "system/file/native_path_text.h"
#include "system/file/read_only_disc_opener.h"
#include "system/file/s_fragment_file_opener.h"
#include "system/file/s_offset_file_opener.h"
#include "system/file/s_standard_file_opener.h"
#include "system/file/s_virtual_url_opener.h"
#include "system/file/storage_opener.h"
#include "system/platform/system_paths.h"

namespace SSystem {

namespace {

SFileOpener *FolderRoot(const std::string &folder) {
  return new SOffsetFileOpener(PathToWide(folder).c_str(), L'/', new SStandardFileOpener(), true);
}

}  // namespace

void ForgetEnvironment() { CurrentEnvironment.store(nullptr); }

void RegisterURLRoots() {
  const SystemPaths paths = GetSystemPaths();
  SVirtualURLOpener &table = GetVirtualURLOpener();
  DefaultFileOpener.store(&table);

  auto *assets = new kestrin::platform::sdl::AssetOpener(paths.assets_root);
  table.AddRoot(L"assets://", assets);
  table.AddRoot(L"fragments://", new SFragmentFileOpener(assets, false, -1));
  table.AddRoot(L"storage://",
                new kestrin::platform::sdl::StorageOpener(paths.storage_root, paths.game_root));
  if (!paths.local_root.empty()) table.AddRoot(L"local://", FolderRoot(paths.local_root));
  if (!paths.sd_root.empty()) table.AddRoot(L"sd://", FolderRoot(paths.sd_root));
  if (!paths.data_root.empty()) table.AddRoot(L"data://", FolderRoot(paths.data_root));
  if (!paths.disc_root.empty()) {
    table.AddRoot(L"disc://", new kestrin::platform::sdl::ReadOnlyDiscOpener(paths.disc_root));
  }

  const std::string game = paths.game_root.empty()
                               ? kestrin::platform::sdl::JoinPath(paths.storage_root, "game")
                               : paths.game_root;
  std::vector<std::string> readOnly{game, paths.disc_root};
  // A relative assets root is left out of the confinement folders.
  if (IsAbsoluteSystemPath(paths.assets_root)) readOnly.push_back(paths.assets_root);
  SetConfinementRoots(readOnly,
                      {paths.storage_root, paths.local_root, paths.sd_root, paths.data_root});
}

void ReleaseURLRoots() {
  // Cleared before the table is emptied, so code that asks for the default opener from now on does
  // not get a table that is losing its roots.
  DefaultFileOpener.store(nullptr);
  GetVirtualURLOpener().RemoveAllRoots();
  ClearConfinementRoots();
}

}  // namespace SSystem
