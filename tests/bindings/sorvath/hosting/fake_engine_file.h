// An engine file over memory whose opener side answers from tables: names, statuses, and the
// flags the last OpenFile was asked with.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "system/file/s_memory_reference_file.h"
#include "system/string/s_string_array.h"

namespace sorvath_hosting_test {

// Answers the engine's file calls from fields a test fills in beforehand and writes down what it
// was asked. Lookups read the tables, while the four changing calls go through Note, which records
// their text and returns the one shared answer. A change is only noted, never carried out: after
// DeleteFile the path is still listed in files and statuses.
class FakeEngineFile : public SSystem::SMemoryReferenceFile {
 public:
  FakeEngineFile(void *memory, uint64_t length) : SMemoryReferenceFile(memory, length) {}

  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override {
    lastOpenPath = path;
    lastOpenFlags = flags;
    // The opened file gets the same memory and length but starts with empty tables and default
    // answers, so names and statuses set on the opener are not found through it.
    return opens ? new FakeEngineFile(memory_, length_) : nullptr;
  }
  int32_t GetFileStatus(const wchar_t *path, SSystem::FileStatus &status) override {
    auto found = statuses.find(path);
    // A path missing from the table gives 1 and leaves the caller's status untouched.
    if (found == statuses.end()) return 1;
    status = found->second;
    return 0;
  }
  void EnumerateFiles(SSystem::SStringArray &names, const wchar_t *) override { Fill(names, files); }
  void EnumerateDirectories(SSystem::SStringArray &names, const wchar_t *) override { Fill(names, folders); }
  // The changes: each call is noted as "name path[ path]" and answers `answer`.
  int32_t DeleteFile(const wchar_t *path) override { return Note(L"delete " + std::wstring(path)); }
  int32_t CreateDirectory(const wchar_t *path, uint64_t mode) override {
    return Note(L"mkdir " + std::wstring(path) + L" " + std::to_wstring(mode));
  }
  int32_t RemoveDirectory(const wchar_t *path) override { return Note(L"rmdir " + std::wstring(path)); }
  int32_t RenameFile(const wchar_t *oldPath, const wchar_t *newPath) override {
    return Note(L"rename " + std::wstring(oldPath) + L" " + newPath);
  }

  std::vector<std::wstring> files, folders;
  std::map<std::wstring, SSystem::FileStatus> statuses;
  bool opens = true;
  std::wstring lastOpenPath;
  uint64_t lastOpenFlags = 0;
  std::vector<std::wstring> changes;
  int32_t answer = 0;

 private:
  int32_t Note(std::wstring call) {
    changes.push_back(std::move(call));
    return answer;
  }
  static void Fill(SSystem::SStringArray &names, const std::vector<std::wstring> &from) {
    // Names are appended to what the array already holds.
    for (const auto &name : from) names.AddCopy(SSystem::SString(name.c_str()));
  }
};

}  // namespace sorvath_hosting_test
