// The abstract application environment as the file layer and the script machine see it: the
// script-machine settings, the file access that walks the environment's openers, and the
// opener list (the engine's mount table). SEnvironment implements it.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/bsl_object.h"
#include "system/file/s_file_opener_handle.h"
#include "system/file/s_file_status.h"
#include "system/string/s_string.h"
#include "system/string/s_string_array.h"

namespace SSystem {

class SFileInterface;
class SFileOpener;

class SEnvironmentInterface : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(SEnvironmentInterface)

 public:
  // The value at a '\'-separated path of the configuration document, expanded.
  virtual bool GetEnvironmentString(SString &value, const wchar_t *valuePath) = 0;
  virtual void GetApplicationName(SString &name) = 0;
  virtual void SetApplicationName(const wchar_t *name) = 0;
  virtual bool IsEnabledMovena2JITCompiler() = 0;
  virtual void EnableMovena2JITCompiler(bool enable) = 0;
  virtual bool IsEnabledMovena2JITBoundary() = 0;
  virtual void EnableMovena2JITBoundary(bool enable) = 0;
  virtual int64_t GetJITCompilerOption() = 0;
  virtual uint64_t GetMaxHeapBlock() = 0;
  virtual void SetMaxHeapBlock(uint64_t value) = 0;
  virtual uint64_t GetHeapSize() = 0;
  virtual void SetHeapSize(uint64_t bytes) = 0;
  virtual uint64_t GetInitStackSize() = 0;
  virtual void SetInitStackSize(uint64_t bytes) = 0;

  // File access through the environment's own default opener and its opener list.
  virtual SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) = 0;
  virtual bool IsExisting(const wchar_t *path) = 0;
  virtual int32_t GetFileStatus(const wchar_t *path, FileStatus &status) = 0;
  // Fills `files` with the names that match the pattern's last element; returns 0.
  virtual int32_t EnumerateFiles(SStringArray &files, const wchar_t *pattern) = 0;

  // The opener list.
  virtual uint32_t GetOpenerCount() = 0;
  virtual int64_t FindOpener(const wchar_t *name) = 0;
  // Null past the end; the handle keeps the opener alive while it is held.
  virtual SFileOpenerHandle GetOpenerAt(uint32_t index) = 0;
  virtual bool GetOpenerName(SString &name, uint32_t index) = 0;
  // The list takes ownership of the opener.
  virtual void AddOpener(SFileOpener *opener, const wchar_t *name, const wchar_t *baseDirectory) = 0;
  virtual void RemoveOpener(const wchar_t *name) = 0;
  virtual void EnableOpener(const wchar_t *name, bool enable) = 0;

  // Where OpenFile would create `path` for writing: the full path its opener gives (a native
  // path for a folder on disc), for a save that writes beside it and renames over it. 0 when
  // there is one; the default has none (1), so that the process's routes decide.
  virtual int32_t GetWriteTargetPath(SString &fullPath, const wchar_t *path);

  // Whether writes may go elsewhere than the environment's default opener.
  virtual bool CanOpenAllFileForWriting() = 0;
  virtual void AcceptAllFileForWriting(bool accept) = 0;
  // The environment's own default opener (the save directory). The handle keeps it alive
  // while it is held, so a script that sets another folder meanwhile frees it only after.
  virtual SFileOpenerHandle GetDefaultOpener() = 0;
  // Takes ownership; true when an opener is now set.
  virtual bool SetDefaultOpener(SFileOpener *opener) = 0;
  virtual SString &GetBaseDirectory() = 0;
  virtual void SetBaseDirectory(const wchar_t *path) = 0;
  virtual SString MakeFullPath(const wchar_t *name) = 0;
  virtual void InitializeEnvironment() = 0;
};

// The environment through which every file of the engine is opened: the first environment
// object to start registers itself here (only while this is null) and removes itself in its
// destructor; system end clears it.
extern std::atomic<SEnvironmentInterface *> CurrentEnvironment;

}  // namespace SSystem
