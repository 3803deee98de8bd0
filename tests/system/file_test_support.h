// Shared pieces of the file-layer tests: a temporary folder registered as a confinement root,
// byte helpers, and a configurable environment double.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "system/environment/s_environment_interface.h"
#include "system/file/file_confinement.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_file_opener.h"
#include "system/string/s_string.h"

namespace ruxal_test {

// Gives each caller its own folder, or an empty string when mkdtemp fails. The template is a local
// array because mkdtemp overwrites the X characters in place. The result is canonical, so if /tmp
// is itself a link the returned path already names the real folder.
inline std::string MakeTempFolder() {
  char tmpl[] = "/tmp/ruxal_files_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return std::string();
  return std::filesystem::canonical(tmpl).string();
}

// Replaces any earlier content of the file. The stream is a temporary that closes at the end of
// the statement, so the bytes are in the file when the function returns.
inline void WriteFileBytes(const std::filesystem::path &path, const std::string &bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, the same result as an empty file.
inline std::string ReadFileBytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::wstring W(const std::string &utf8) {
  return std::wstring(utf8.begin(), utf8.end());  // ASCII test paths only
}

// Keeps the low byte of each wide character, so only ASCII text survives unchanged. A null
// character array gives an empty string.
inline std::string Narrow(SSystem::SString text) {
  const wchar_t *wide = text.GetWideCharArray();
  std::string out;
  for (const wchar_t *p = wide; p != nullptr && *p != 0; ++p) out += static_cast<char>(*p);
  return out;
}

// Starts at the file's current position and leaves it at the end, without rewinding or deleting
// the file. A Read result of 0 ends the loop, so the text may be longer than the 256-byte buffer.
inline std::string ReadAll(SSystem::SFileInterface *file) {
  std::string out;
  char buffer[256];
  uint64_t got;
  while ((got = file->Read(buffer, sizeof buffer)) > 0) out.append(buffer, got);
  return out;
}

// A temporary folder that is the only writable confinement root while the fixture lives.
class TempFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempFolder();
    ASSERT_FALSE(root_.empty());
    SSystem::SetConfinementRoots({}, {root_});
  }
  // The roots, the default opener and the current environment are process-wide. Resetting them
  // keeps the next test from following a pointer to an object that lived in this one.
  void TearDown() override {
    SSystem::ClearConfinementRoots();
    SSystem::DefaultFileOpener.store(nullptr);
    SSystem::CurrentEnvironment.store(nullptr);
    std::filesystem::remove_all(root_);
  }
  std::string Path(const std::string &relative) const { return root_ + "/" + relative; }
  std::wstring WPath(const std::string &relative) const { return W(Path(relative)); }

  std::string root_;
};

// An environment whose file access is supplied by the test; everything else is inert.
class FakeEnvironment : public SSystem::SEnvironmentInterface {
 public:
  // Receives the path and flags of each OpenFile call unchanged. While it is unset, OpenFile
  // returns null.
  std::function<SSystem::SFileInterface *(const wchar_t *, uint64_t)> open;
  // Only stored and reported: OpenFile does not consult it.
  bool acceptAll = false;
  SSystem::SFileOpener *defaultOpener = nullptr;
  // Kept in the order of the AddOpener calls. RemoveOpener does nothing, so entries stay, and the
  // fake never deletes them.
  std::vector<SSystem::SFileOpener *> openers;
  // Counts OpenFile calls that return null too. It is a plain int, so several threads must not
  // open at once.
  int openCalls = 0;

  bool GetEnvironmentString(SSystem::SString &, const wchar_t *) override { return false; }
  void GetApplicationName(SSystem::SString &) override {}
  void SetApplicationName(const wchar_t *) override {}
  bool IsEnabledMovena2JITCompiler() override { return false; }
  void EnableMovena2JITCompiler(bool) override {}
  bool IsEnabledMovena2JITBoundary() override { return false; }
  void EnableMovena2JITBoundary(bool) override {}
  int64_t GetJITCompilerOption() override { return -1; }
  uint64_t GetMaxHeapBlock() override { return 0; }
  void SetMaxHeapBlock(uint64_t) override {}
  uint64_t GetHeapSize() override { return 0; }
  void SetHeapSize(uint64_t) override {}
  uint64_t GetInitStackSize() override { return 0; }
  void SetInitStackSize(uint64_t) override {}
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override {
    ++openCalls;
    return open ? open(path, flags) : nullptr;
  }
  bool IsExisting(const wchar_t *) override { return false; }
  int32_t GetFileStatus(const wchar_t *, SSystem::FileStatus &) override { return 1; }
  int32_t EnumerateFiles(SSystem::SStringArray &, const wchar_t *) override { return 0; }
  uint32_t GetOpenerCount() override { return static_cast<uint32_t>(openers.size()); }
  // Answers -1 even for an opener that was added, because AddOpener drops the names.
  int64_t FindOpener(const wchar_t *) override { return -1; }
  SSystem::SFileOpenerHandle GetOpenerAt(uint32_t index) override {
    return SSystem::UnownedOpener(index < openers.size() ? openers[index] : nullptr);
  }
  bool GetOpenerName(SSystem::SString &, uint32_t) override { return false; }
  void AddOpener(SSystem::SFileOpener *opener, const wchar_t *, const wchar_t *) override {
    openers.push_back(opener);
  }
  void RemoveOpener(const wchar_t *) override {}
  void EnableOpener(const wchar_t *, bool) override {}
  bool CanOpenAllFileForWriting() override { return acceptAll; }
  void AcceptAllFileForWriting(bool accept) override { acceptAll = accept; }
  SSystem::SFileOpenerHandle GetDefaultOpener() override { return SSystem::UnownedOpener(defaultOpener); }
  // Null is stored as well, which clears the default, and is answered with false.
  bool SetDefaultOpener(SSystem::SFileOpener *opener) override {
    defaultOpener = opener;
    return opener != nullptr;
  }
  // Hands out the member itself, so a caller can change it and the reference lives as long as the
  // fake. SetBaseDirectory leaves it alone.
  SSystem::SString &GetBaseDirectory() override { return base_; }
  void SetBaseDirectory(const wchar_t *) override {}
  SSystem::SString MakeFullPath(const wchar_t *name) override { return SSystem::SString(name); }
  void InitializeEnvironment() override {}

 private:
  SSystem::SString base_;
};

}  // namespace ruxal_test
