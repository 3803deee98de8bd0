// Folders files are opened through. Scripts never open a file by path themselves: every open
// goes through a directory or the opener the host installs, which keep paths confined.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "sorvath/objects/object.h"
#include "sorvath/text/l_pure_file.h"

namespace Sorvath {

// The opener of paths no directory is given for; installed by the standard library (the
// default) or the host, null until then (nothing opens).
using OpenFileFn = std::shared_ptr<LPureFile> (*)(const char32_t *path, uint32_t mode);
extern std::atomic<OpenFileFn> g_pfnOpenFile;

// Opens through g_pfnOpenFile; null when none is installed or it cannot.
std::shared_ptr<LPureFile> OpenFileGlobal(const char32_t *path, uint32_t mode);

// The saver of whole files: replaces the file at a path by the bytes only once they are all
// written (beside it, then renamed over it), so a failure keeps the previous file. Installed
// as the opener is; true when the path now holds the bytes.
using ReplaceFileFn = bool (*)(const char32_t *path, const void *bytes, uint64_t size);
extern std::atomic<ReplaceFileFn> g_pfnReplaceFile;

// Replaces through g_pfnReplaceFile; false when none is installed or it cannot.
bool ReplaceFileGlobal(const char32_t *path, const void *bytes, uint64_t size);

// The folder part of a path: the text before its last slash or backslash, empty without one.
LString FolderOfPath(const LString &path);

struct LFileState;

// A folder of files. The queries answer false or nothing by default, so a directory that only
// opens files (an engine archive, a test's memory folder) overrides just OpenFile.
class LDirectory : public Object {
 public:
  ~LDirectory() override;
  virtual std::shared_ptr<LPureFile> OpenFile(const char32_t *path, uint32_t mode) = 0;
  virtual std::shared_ptr<LDirectory> Duplicate() const = 0;
  // Fills the fields it announces in state->fields; the others keep what the caller put there.
  virtual bool QueryFileState(LFileState *state, const char32_t *path);
  virtual void ListFiles(std::vector<LString> &names, const char32_t *path);
  virtual bool DeleteFile(const char32_t *path);
  virtual bool RenameFile(const char32_t *pathOld, const char32_t *pathNew);
  virtual bool CreateDirectory(const char32_t *path);
  virtual bool DeleteDirectory(const char32_t *path);

  // Through this object's own QueryFileState, so in a search list the first entry that knows
  // the path decides.
  bool IsExisting(const char32_t *path);
  bool IsDirectory(const char32_t *path);
};

// The root URL schemer, which a sub-directory without a parent hands its paths to.
LDirectory &RootDirectory();

// A base path put in front of every path, handed to a parent directory, or without one to the
// global opener (files) and the root schemer (queries). A prefix, not a sandbox: an absolute or
// schemed path replaces the base; confinement is the leaves' business.
class LSubDirectory : public LDirectory {
 public:
  LSubDirectory(std::shared_ptr<LDirectory> parent, LString folder)
      : m_pParent(std::move(parent)), m_strFolder(std::move(folder)) {}
  std::shared_ptr<LPureFile> OpenFile(const char32_t *path, uint32_t mode) override;
  std::shared_ptr<LDirectory> Duplicate() const override;
  bool QueryFileState(LFileState *state, const char32_t *path) override;
  void ListFiles(std::vector<LString> &names, const char32_t *path) override;
  bool DeleteFile(const char32_t *path) override;
  bool RenameFile(const char32_t *pathOld, const char32_t *pathNew) override;
  bool CreateDirectory(const char32_t *path) override;
  bool DeleteDirectory(const char32_t *path) override;

  const std::shared_ptr<LDirectory> &GetParent() const { return m_pParent; }
  const LString &GetFolder() const { return m_strFolder; }

 private:
  LString Join(const char32_t *path) const;
  LDirectory &Target() const { return m_pParent ? *m_pParent : RootDirectory(); }

  std::shared_ptr<LDirectory> m_pParent;
  LString m_strFolder;
};

// A search list: each folder in turn; the first file or true ends the search, names of every
// folder accumulate.
class LDirectories : public LDirectory {
 public:
  std::shared_ptr<LPureFile> OpenFile(const char32_t *path, uint32_t mode) override;
  std::shared_ptr<LDirectory> Duplicate() const override;
  bool QueryFileState(LFileState *state, const char32_t *path) override;
  void ListFiles(std::vector<LString> &names, const char32_t *path) override;
  bool DeleteFile(const char32_t *path) override;
  bool RenameFile(const char32_t *pathOld, const char32_t *pathNew) override;
  bool CreateDirectory(const char32_t *path) override;
  bool DeleteDirectory(const char32_t *path) override;

  std::vector<std::shared_ptr<LDirectory>> m_dirs;
};

}  // namespace Sorvath
