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

// The folder part of a path: the text before its last slash or backslash, empty without one.
LString FolderOfPath(const LString &path);

class LDirectory : public Object {
 public:
  ~LDirectory() override;
  virtual std::shared_ptr<LPureFile> OpenFile(const char32_t *path, uint32_t mode) = 0;
  virtual std::shared_ptr<LDirectory> Duplicate() const = 0;
};

// A folder relative to a parent directory, or to the global opener without one.
class LSubDirectory : public LDirectory {
 public:
  LSubDirectory(std::shared_ptr<LDirectory> parent, LString folder)
      : m_pParent(std::move(parent)), m_strFolder(std::move(folder)) {}
  std::shared_ptr<LPureFile> OpenFile(const char32_t *path, uint32_t mode) override;
  std::shared_ptr<LDirectory> Duplicate() const override;

  const std::shared_ptr<LDirectory> &GetParent() const { return m_pParent; }
  const LString &GetFolder() const { return m_strFolder; }

 private:
  std::shared_ptr<LDirectory> m_pParent;
  LString m_strFolder;
};

// A search list: each folder in turn.
class LDirectories : public LDirectory {
 public:
  std::shared_ptr<LPureFile> OpenFile(const char32_t *path, uint32_t mode) override;
  std::shared_ptr<LDirectory> Duplicate() const override;

  std::vector<std::shared_ptr<LDirectory>> m_dirs;
};

}  // namespace Sorvath
