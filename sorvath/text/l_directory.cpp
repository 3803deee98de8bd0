#include "sorvath/text/l_directory.h"

namespace Sorvath {

std::atomic<OpenFileFn> g_pfnOpenFile{nullptr};

LPureFile::~LPureFile() = default;
LDirectory::~LDirectory() = default;

std::shared_ptr<LPureFile> OpenFileGlobal(const char32_t *path, uint32_t mode) {
  OpenFileFn open = g_pfnOpenFile.load(std::memory_order_acquire);
  if (open == nullptr || path == nullptr) return nullptr;
  return open(path, mode);
}

LString FolderOfPath(const LString &path) {
  const std::u32string &text = path.Text();
  const size_t at = text.find_last_of(U"/\\");
  if (at == std::u32string::npos) return LString();
  return LString(text.substr(0, at));
}

std::shared_ptr<LPureFile> LSubDirectory::OpenFile(const char32_t *path, uint32_t mode) {
  if (path == nullptr) return nullptr;
  std::u32string full = m_strFolder.Text();
  if (!full.empty()) full += U'/';
  full += path;
  return m_pParent ? m_pParent->OpenFile(full.c_str(), mode) : OpenFileGlobal(full.c_str(), mode);
}

std::shared_ptr<LDirectory> LSubDirectory::Duplicate() const {
  return std::make_shared<LSubDirectory>(m_pParent, m_strFolder);
}

std::shared_ptr<LPureFile> LDirectories::OpenFile(const char32_t *path, uint32_t mode) {
  for (const std::shared_ptr<LDirectory> &dir : m_dirs) {
    if (!dir) continue;
    if (auto file = dir->OpenFile(path, mode)) return file;
  }
  return nullptr;
}

std::shared_ptr<LDirectory> LDirectories::Duplicate() const {
  auto copy = std::make_shared<LDirectories>();
  copy->m_dirs = m_dirs;
  return copy;
}

}  // namespace Sorvath
