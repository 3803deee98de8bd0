// The opener of "assets://": files that come with the application package, below the
// configured assets folder, read through SDL's file streams. Read-only, and every path stays
// inside the assets folder.
#pragma once

#include <string>

#include "system/file/s_file_opener.h"

namespace kestrin::platform::sdl {

// Joins the path's elements below `assets_root` ('/' and '\' separate; empty elements and "."
// vanish). False, with the SDL error "Asset paths must stay within their configured root",
// for an element ".." or one containing ':'.
bool NormalizeAssetPath(const std::string &assetsRoot, const wchar_t *path, std::string &out);

class AssetOpener : public SSystem::SFileOpener {
  BSL_DECLARE_RUNTIME_CLASS(AssetOpener)

 public:
  // `assetsRoot`: the configured assets folder (UTF-8); empty for the top level of the
  // packaged assets. When it is a folder of the file system, paths that resolve outside it
  // (through symbolic links) are refused as well.
  explicit AssetOpener(std::string assetsRoot);

  // Only (flags & 0x87) == 0x02 opens; anything else fails with "Packaged assets only support
  // reading".
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override;
  bool IsExisting(const wchar_t *path) override;
  // Flags 0x03, attributes 0x100 (readable, no write permission), the size.
  int32_t GetFileStatus(const wchar_t *path, SSystem::FileStatus &status) override;
  // Names in the order SDL reports them; the path names a directory, it is not a pattern.
  void EnumerateFiles(SSystem::SStringArray &files, const wchar_t *path) override;
  void EnumerateDirectories(SSystem::SStringArray &directories, const wchar_t *path) override;
  // Delete, create and remove directories, rename and full path keep the opener defaults (1).

 private:
  void Enumerate(SSystem::SStringArray &names, const wchar_t *path, bool directories);
  // The full path of an asset, or false (SDL error set).
  bool Resolve(const wchar_t *path, std::string &full) const;

  std::string assetsRoot_;
  std::string resolvedRoot_;  // empty when the root is not a folder of the file system
};

}  // namespace kestrin::platform::sdl
