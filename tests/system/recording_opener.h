// A file-opener double that records each request (operation and path) and answers from its
// settings.
#pragma once

#include <string>
#include <vector>

#include "system/file/s_file_interface.h"
#include "system/file/s_file_opener.h"
#include "system/file/s_memory_reference_file.h"

namespace ruxal_test {

class RecordingPathOpener : public SSystem::SFileOpener {
 public:
  std::vector<std::string> calls;  // "Operation path"
  bool opens = true;
  bool exists = true;
  // One value answers every operation that returns a status code. OpenFile and IsExisting have
  // their own switches above.
  int32_t result = 0;

  // Each successful call makes a new object and keeps no pointer to it, so deleting it is up to
  // the caller. The second argument is not recorded.
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t) override {
    Record("OpenFile", path);
    return opens ? new SSystem::SMemoryReferenceFile() : nullptr;
  }
  bool IsExisting(const wchar_t *path) override {
    Record("IsExisting", path);
    return exists;
  }
  // The status structure is left as the caller passed it, even when the result is 0.
  int32_t GetFileStatus(const wchar_t *path, SSystem::FileStatus &) override {
    Record("GetFileStatus", path);
    return result;
  }
  // Adds no names, so the caller's array keeps what it held.
  void EnumerateFiles(SSystem::SStringArray &, const wchar_t *path) override {
    Record("EnumerateFiles", path);
  }
  void EnumerateDirectories(SSystem::SStringArray &, const wchar_t *path) override {
    Record("EnumerateDirectories", path);
  }
  int32_t DeleteFile(const wchar_t *path) override {
    Record("DeleteFile", path);
    return result;
  }
  int32_t CreateDirectory(const wchar_t *path, uint64_t) override {
    Record("CreateDirectory", path);
    return result;
  }
  int32_t RemoveDirectory(const wchar_t *path) override {
    Record("RemoveDirectory", path);
    return result;
  }
  int32_t RenameFile(const wchar_t *from, const wchar_t *to) override {
    Record("RenameFile", from, to);
    return result;
  }
  // Only the call is recorded; the output string is not written.
  int32_t GetFullPath(SSystem::SString &, const wchar_t *path) override {
    Record("GetFullPath", path);
    return result;
  }

  // Gives an empty string when nothing has been recorded yet.
  std::string Last() const { return calls.empty() ? std::string() : calls.back(); }

 private:
  static std::string Text(const wchar_t *path) {
    // Keeps a null path apart from an empty one, which leaves just the operation and a space.
    if (path == nullptr) return "(null)";
    std::string out;
    for (; *path != 0; ++path) out += static_cast<char>(*path);
    return out;
  }
  void Record(const char *op, const wchar_t *path, const wchar_t *second = nullptr) {
    std::string line = std::string(op) + " " + Text(path);
    // A rename of "a" to "b" is recorded as "RenameFile a b". A null second path adds nothing,
    // unlike a null first one.
    if (second != nullptr) line += " " + Text(second);
    calls.push_back(line);
  }
};

}  // namespace ruxal_test
