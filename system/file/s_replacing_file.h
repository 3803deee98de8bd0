// A file that replaces a target only once it is whole: it writes a temporary beside the target,
// and Commit checks every write, syncs it, renames it over the target and syncs the folder.
// Until then (and when anything fails) the target keeps its previous content; a file that is
// not committed removes its temporary. Every step acts from the target's folder, opened once
// with no link followed: a folder on the way turned into a link later leads nothing elsewhere.
// Every writer that saves a whole file for a script (images, PSD, models, pose libraries, XML,
// scenes) writes through one of these; tests make a write fail half-way through the calls of
// posix_io.h.
#pragma once

#include <cstdint>
#include <string>

#include "system/file/s_file_interface.h"
#include "system/file/s_file_opener.h"

namespace SSystem {

class SEnvironmentInterface;

class SReplacingFile : public SFileInterface {
 public:
  // `target` is a native path (UTF-8) with every link of its folder resolved, as ResolveTarget
  // gives it; the file is open when IsOpen answers true. Missing folders on the way to the
  // target are made (mode 0700) when `makeFolders`.
  explicit SReplacingFile(const std::string &target, bool makeFolders = false);
  // An engine path (URL roots, the environment's routes), resolved as ResolveTarget resolves
  // it; missing folders are made, as the open flags of a save (133) make them.
  explicit SReplacingFile(const wchar_t *path);
  SReplacingFile(const SReplacingFile &) = delete;
  SReplacingFile &operator=(const SReplacingFile &) = delete;
  ~SReplacingFile() override;

  // The engine path of a target as the open chain's write route resolves it to a native path
  // (the environment's write target, else the process's routes), its folder's links resolved;
  // "" when it resolves to none or lies outside the folders that may be written.
  static std::string ResolveTarget(const wchar_t *path);
  // The same through a given environment (null: the process's routes alone).
  static std::string ResolveTargetIn(SEnvironmentInterface *environment, const wchar_t *path);
  // The same for a path an opener resolves (a save folder's records, the setup file): "" when
  // the opener names no native file for it, or one outside the folders that may be written.
  static std::string ResolveTargetThrough(SFileOpener *opener, const wchar_t *path);

  // Whether the opener names a native file for the path (its full path); one that does not (an
  // archive's, a memory folder's) keeps its files itself.
  static bool NamesNativeFile(SFileOpener *opener, const wchar_t *path);

  // A whole file saved in the file of an opener that names no native file for the path: the
  // output is made whole in memory, then written through the file the opener gives (open flags
  // 133). 0 once written; otherwise the writer's error, or 1, with `gaveNoFile` (when given)
  // telling whether the opener gave no file at all. A writer's error opens nothing.
  template <typename Write>
  static int32_t SaveInOpenerFile(SFileOpener *opener, const wchar_t *path, Write write, bool *gaveNoFile = nullptr) {
    return SaveInOpenerFileWith(
        opener, path, [](void *context, SFileInterface *file) { return (*static_cast<Write *>(context))(file); },
        &write, gaveNoFile);
  }

  // A whole file saved for the path an opener resolves, as Save saves an engine path; an opener
  // that names no native file for it gets the file through its own (SaveInOpenerFile).
  template <typename Write>
  static int32_t SaveThrough(SFileOpener *opener, const wchar_t *path, Write write) {
    if (opener != nullptr && path != nullptr && *path != 0 && !NamesNativeFile(opener, path)) {
      return SaveInOpenerFile(opener, path, write);
    }
    const std::string target = ResolveTargetThrough(opener, path);
    if (target.empty()) return 1;
    SReplacingFile file(target, true);
    if (!file.IsOpen()) return 1;
    const int32_t result = write(static_cast<SFileInterface *>(&file));
    if (result != 0) return result;
    return file.Commit() ? 0 : 1;
  }

  // A whole file saved for an engine path: `write` fills the file and answers 0 or its error.
  // 0 once the path holds what was written; otherwise the writer's error, or 1, and the path
  // as it was.
  template <typename Write>
  static int32_t Save(const wchar_t *path, Write write) {
    if (path == nullptr) return 1;
    SReplacingFile file(path);
    if (!file.IsOpen()) return 1;
    const int32_t result = write(static_cast<SFileInterface *>(&file));
    if (result != 0) return result;
    return file.Commit() ? 0 : 1;
  }

  // True when every write went through and the target now holds the bytes written.
  bool Commit();
  // Writes the bytes, then commits: true when the target now holds them.
  bool CommitBytes(const void *bytes, uint64_t size);
  bool HasFailed() const { return failed_; }
  // The permission bits the target gets (0644 unless set).
  void SetPermissions(uint32_t mode);

  // Names relative to the target's folder, for writers that put files beside their target
  // (a model's textures); confined as a plain file's are.
  SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override;
  bool IsExisting(const wchar_t *path) override;

  uint64_t Read(void *buffer, uint64_t count) override;
  uint64_t Write(const void *buffer, uint64_t count) override;
  SFileInterface *Duplicate() override { return nullptr; }
  bool IsOpen() override { return descriptor_ != -1; }
  uint64_t GetLength() override;
  uint64_t Seek(int64_t offset, int32_t origin) override;
  uint64_t GetPosition() override;
  int32_t SetEndOfFile() override;

 protected:
  // Starts the temporary with the target's present bytes, the position at their end (an
  // append). A missing target is nothing to copy; false when it cannot be read whole or is a
  // second name of another file, the file then failed.
  bool CopyTargetIn();
  // After a commit, a new temporary that starts from the target's bytes, at `position`: the
  // file goes on being written and replaces its target again at the next commit.
  bool ContinueFrom(uint64_t position);

 private:
  // A FIFO, a socket or a device under the target's name: a save never renames over one (it
  // would put a regular file where the device was), so the file refuses to open or commit.
  bool TargetIsSpecial() const;
  static int32_t SaveInOpenerFileWith(SFileOpener *opener, const wchar_t *path,
                                      int32_t (*write)(void *, SFileInterface *), void *context, bool *gaveNoFile);
  // A full path as an opener gives it, made native, its folder's links resolved; "" when it
  // lies outside the folders that may be written.
  static std::string ResolveFullPath(SString &full);
  void Discard();
  bool MakeTemporary();
  SString Beside(const wchar_t *path) const;

  std::string folderPath_;  // the target's folder, every link resolved
  std::string name_;       // the target's, in its folder
  std::string temporary_;  // the temporary's name in the folder
  int folder_ = -1;
  int descriptor_ = -1;
  bool failed_ = false;
  uint32_t mode_ = 0644;
};

}  // namespace SSystem
