// A file opener that names no native file (as an archive's or a memory folder's): its files
// are buffers, kept by name.
#pragma once

#include <map>
#include <string>

#include "system/file/s_file_opener.h"
#include "system/file/s_smart_buffer.h"

namespace ruxal_test {

// A buffer that leaves what it holds in its folder's entry when it is closed.
class BufferFolderEntry : public SSystem::SSmartBuffer {
 public:
  explicit BufferFolderEntry(SSystem::SSmartBuffer &entry) : entry_(entry) { ShareBuffer(entry); }
  ~BufferFolderEntry() override { entry_.ShareBuffer(*this); }

 private:
  SSystem::SSmartBuffer &entry_;
};

// An opener that names no native file (a packed or in-memory folder): files are buffers.
class BufferFolder : public SSystem::SFileOpener {
 public:
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override {
    const std::wstring key(path != nullptr ? path : L"");
    if ((flags & SSystem::OpenCreate) != 0) files_[key].FreeBuffer();
    auto found = files_.find(key);
    if (found == files_.end()) return nullptr;
    auto *file = new BufferFolderEntry(found->second);
    file->Seek(0, SSystem::SeekBegin);
    return file;
  }
  bool IsExisting(const wchar_t *path) override { return files_.count(path) != 0; }
  int32_t GetFileStatus(const wchar_t *, SSystem::FileStatus &) override { return 1; }
  void EnumerateFiles(SSystem::SStringArray &, const wchar_t *) override {}
  void EnumerateDirectories(SSystem::SStringArray &, const wchar_t *) override {}
  std::map<std::wstring, SSystem::SSmartBuffer> files_;
};

}  // namespace ruxal_test
