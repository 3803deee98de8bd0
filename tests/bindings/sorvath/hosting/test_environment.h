// A stand-in application environment and URL opener: each opens the paths that begin with its
// own prefix, from memory, and counts the requests it saw.
#pragma once

#include <cwchar>
#include <string>

#include "system/environment/s_environment_interface.h"
#include "system/file/s_memory_reference_file.h"

namespace sorvath_hosting_test {

inline SSystem::SFileInterface *OpenIfPrefixed(const wchar_t *path, const wchar_t *prefix) {
  static char bytes[] = "data";
  if (path == nullptr || std::wcsncmp(path, prefix, std::wcslen(prefix)) != 0) return nullptr;
  return new SSystem::SMemoryReferenceFile(bytes, 4);
}

class TestOpener : public SSystem::SFileOpener {
 public:
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override {
    ++requests;
    // Holds the flags of the latest request only; an earlier value is overwritten even when this
    // open returns null.
    lastFlags = flags;
    return OpenIfPrefixed(path, L"url://");
  }
  bool IsExisting(const wchar_t *) override { return false; }
  int32_t GetFileStatus(const wchar_t *, SSystem::FileStatus &) override { return 1; }
  void EnumerateFiles(SSystem::SStringArray &, const wchar_t *) override {}
  void EnumerateDirectories(SSystem::SStringArray &, const wchar_t *) override {}
  int requests = 0;
  uint64_t lastFlags = 0;
};

class TestEnvironment : public SSystem::SEnvironmentInterface {
 public:
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override {
    ++requests;
    lastFlags = flags;
    return OpenIfPrefixed(path, L"env:");
  }
  bool CanOpenAllFileForWriting() override { return directAccess; }
  void AcceptAllFileForWriting(bool accept) override { directAccess = accept; }

  bool GetEnvironmentString(SSystem::SString &, const wchar_t *) override { return false; }
  void GetApplicationName(SSystem::SString &) override {}
  void SetApplicationName(const wchar_t *) override {}
  bool IsEnabledMovena2JITCompiler() override { return false; }
  void EnableMovena2JITCompiler(bool) override {}
  bool IsEnabledMovena2JITBoundary() override { return false; }
  void EnableMovena2JITBoundary(bool) override {}
  int64_t GetJITCompilerOption() override { return 0; }
  uint64_t GetMaxHeapBlock() override { return 0; }
  void SetMaxHeapBlock(uint64_t) override {}
  uint64_t GetHeapSize() override { return 0; }
  void SetHeapSize(uint64_t) override {}
  uint64_t GetInitStackSize() override { return 0; }
  void SetInitStackSize(uint64_t) override {}
  bool IsExisting(const wchar_t *) override { return false; }
  int32_t GetFileStatus(const wchar_t *, SSystem::FileStatus &) override { return 1; }
  int32_t EnumerateFiles(SSystem::SStringArray &, const wchar_t *) override { return 0; }
  uint32_t GetOpenerCount() override { return 0; }
  int64_t FindOpener(const wchar_t *) override { return -1; }
  SSystem::SFileOpenerHandle GetOpenerAt(uint32_t) override { return nullptr; }
  bool GetOpenerName(SSystem::SString &, uint32_t) override { return false; }
  // Takes ownership and ends it at once: the caller must not touch the opener afterwards, and
  // GetOpenerCount stays 0.
  void AddOpener(SSystem::SFileOpener *opener, const wchar_t *, const wchar_t *) override { delete opener; }
  void RemoveOpener(const wchar_t *) override {}
  void EnableOpener(const wchar_t *, bool) override {}
  SSystem::SFileOpenerHandle GetDefaultOpener() override { return nullptr; }
  // The opener is deleted although the answer is false, so a caller that sees the refusal must not
  // delete it again.
  bool SetDefaultOpener(SSystem::SFileOpener *opener) override {
    delete opener;
    return false;
  }
  // The reference is to the member, so it is valid only as long as this environment.
  // SetBaseDirectory ignores its argument and leaves the string as it was.
  SSystem::SString &GetBaseDirectory() override { return base; }
  void SetBaseDirectory(const wchar_t *) override {}
  // Gives the name back as it came, without joining it to the base directory.
  SSystem::SString MakeFullPath(const wchar_t *name) override { return SSystem::SString(name); }
  void InitializeEnvironment() override {}

  int requests = 0;
  uint64_t lastFlags = 0;
  bool directAccess = false;
  SSystem::SString base;
};

}  // namespace sorvath_hosting_test
