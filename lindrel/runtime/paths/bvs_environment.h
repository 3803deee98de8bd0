// The root object of the game-script runtime: the machine's environment joined with the
// description part and the native plug-in list. It turns script paths into full paths (the
// environment's strings, the disc drive), opens legacy files through the machine, mounts
// legacy archives and answers requests for Windows plug-in modules, which cannot be loaded
// here.
#pragma once

#include <cstdint>

#include "base/e_description.h"
#include "base/e_wide_string.h"
#include "vm/environment/environment_vm.h"

class LegacyFileAdapter;

class BVSEnvironment : public BVSMovena2::EnvironmentVM, public EDescription {
 public:
  BVSEnvironment();
  ~BVSEnvironment() override;

  int32_t AttachEnvironment() override;

  // The full path of a script path (the file layer already has a GetFullPath of its own).
  EWideString ResolveScriptPath(const wchar_t *path);
  // A file of the game (Shift-JIS path) wrapped for the runtime, owned by the caller; null
  // when it cannot be opened (reported as a miss unless the flags hold 4).
  LegacyFileAdapter *OpenLegacyFile(const char *path, uint32_t flags);
  // 0 mounted, 1 the archive cannot be opened, 3 no path. The archive's opener is named by its
  // full path, so that EnableLegacyArchive finds it.
  int32_t MountLegacyArchive(const wchar_t *path, const char *key, const wchar_t *directory);
  // Switches the files of the archive mounted from the path on or off: 0 when it is mounted, 1
  // (nothing changed) otherwise.
  int32_t EnableLegacyArchive(const wchar_t *path, bool enable);
  // Always -1 after its log line.
  int32_t LoadPluginModule(const wchar_t *name);

  bool GetAcceptOtherDirectories() const { return acceptOtherDirectories_; }
  void SetAcceptOtherDirectories(bool accept) { acceptOtherDirectories_ = accept; }

 private:
  bool acceptOtherDirectories_ = false;
};
