// A file object composed of an opener (any object that answers as a file opener, held through
// a weak system reference) and an inner file (owned or not): path requests go to the opener,
// stream requests to the inner file. Archive entries and buffered files stand on it, so a file
// opened inside a container keeps answering path requests relative to that container.
#pragma once

#include "system/file/s_file_interface.h"
#include "system/object/s_reference.h"

namespace SSystem {

class SSmartFile : public SFileInterface {
  BSL_DECLARE_RUNTIME_CLASS(SSmartFile)

 public:
  SSmartFile() = default;
  // The opener is attached as AttachOpener does; file and flag are stored directly.
  SSmartFile(SObject *opener, SFileInterface *file, bool ownsFile);
  ~SSmartFile() override;
  SSmartFile(const SSmartFile &) = delete;
  SSmartFile &operator=(const SSmartFile &) = delete;

  // With an opener its answer is final (also a null file); without one the file-object
  // defaults apply (the process's open chain and default opener).
  SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override;
  bool IsExisting(const wchar_t *path) override;
  int32_t GetFileStatus(const wchar_t *path, FileStatus &status) override;
  void EnumerateFiles(SStringArray &files, const wchar_t *path) override;
  void EnumerateDirectories(SStringArray &directories, const wchar_t *path) override;
  int32_t DeleteFile(const wchar_t *path) override;
  int32_t CreateDirectory(const wchar_t *path, uint64_t mode) override;
  int32_t RemoveDirectory(const wchar_t *path) override;
  int32_t RenameFile(const wchar_t *oldPath, const wchar_t *newPath) override;
  int32_t GetFullPath(SString &fullPath, const wchar_t *path) override;

  // Always a plain SSmartFile (also for derived classes) with this opener over a duplicate of
  // the inner file, which it owns; null without an inner file.
  SFileInterface *Duplicate() override;
  uint64_t Read(void *buffer, uint64_t count) override;
  uint64_t Write(const void *buffer, uint64_t count) override;
  bool IsOpen() override;
  uint64_t GetLength() override;
  uint64_t Seek(int64_t offset, int32_t origin) override;
  uint64_t GetPosition() override;
  int32_t SetEndOfFile() override;

  // Points the opener reference at the object (null detaches); the same object changes nothing.
  virtual void AttachOpener(SObject *opener);
  // Detaches the current inner file first (through the virtual DetachFile), then stores.
  // Never pass the file this smart file currently owns.
  virtual void AttachFile(SFileInterface *file, bool ownsFile);
  // Destroys the inner file when owned, then forgets it.
  virtual void DetachFile();

  // The attached object as a file opener, or null (none, dead, or not an opener).
  SFileOpener *GetOpener() const;
  SFileInterface *GetInnerFile() const { return file_; }

 protected:
  SSyncReference opener_;
  SFileInterface *file_ = nullptr;
  bool ownsFile_ = false;
};

}  // namespace SSystem
