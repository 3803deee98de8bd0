/*
 * Routes file work given by path to whatever can carry it out: an installed process-wide hook, a
 * wrapper that joins its base folder and forwards, or a search list that asks its entries in
 * order. The base class answers the optional operations with false or nothing, so the wrappers can
 * forward them without first asking what a directory supports. Wrappers and lists may nest, and a
 * path is joined again at each wrapper on its way down. The hooks are atomics; the directory
 * objects take no lock.
 */
#include "sorvath/text/l_directory.h"

#include "sorvath/stdlib/file/l_file_state.h"
#include "sorvath/stdlib/file/l_url_schemer.h"

namespace Sorvath {

std::atomic<OpenFileFn> g_pfnOpenFile{nullptr};
std::atomic<ReplaceFileFn> g_pfnReplaceFile{nullptr};

LDirectory::~LDirectory() = default;

std::shared_ptr<LPureFile> OpenFileGlobal(const char32_t *path, uint32_t mode) {
  // Loaded once into a local, so the null test and the call use the same function even if another
  // thread swaps the hook in between.
  OpenFileFn open = g_pfnOpenFile.load(std::memory_order_acquire);
  if (open == nullptr || path == nullptr) return nullptr;
  return open(path, mode);
}

bool ReplaceFileGlobal(const char32_t *path, const void *bytes, uint64_t size) {
  ReplaceFileFn replace = g_pfnReplaceFile.load(std::memory_order_acquire);
  // A null buffer passes only with size 0, the request for an empty file.
  if (replace == nullptr || path == nullptr || (bytes == nullptr && size != 0)) return false;
  return replace(path, bytes, size);
}

LString FolderOfPath(const LString &path) {
  const std::u32string &text = path.Text();
  // "a/b.txt" gives "a", without the separator. "/x" finds it at 0 and gives an empty text, the
  // same answer as a plain "x".
  const size_t at = text.find_last_of(U"/\\");
  if (at == std::u32string::npos) return LString();
  return LString(text.substr(0, at));
}

bool LDirectory::QueryFileState(LFileState *, const char32_t *) { return false; }
void LDirectory::ListFiles(std::vector<LString> &, const char32_t *) {}
bool LDirectory::DeleteFile(const char32_t *) { return false; }
bool LDirectory::RenameFile(const char32_t *, const char32_t *) { return false; }
bool LDirectory::CreateDirectory(const char32_t *) { return false; }
bool LDirectory::DeleteDirectory(const char32_t *) { return false; }

bool LDirectory::IsExisting(const char32_t *path) {
  LFileState scratch;
  return QueryFileState(&scratch, path);
}

bool LDirectory::IsDirectory(const char32_t *path) {
  LFileState scratch;
  if (!QueryFileState(&scratch, path)) return false;
  // The flag comes first because a query may succeed without announcing attributes, and the
  // attribute bits then say nothing about the path.
  return (scratch.fields & LFileState::stateHasAttribute) != 0 &&
         (scratch.attributes & LFileState::attrDirectory) != 0;
}

LString LSubDirectory::Join(const char32_t *path) const {
  return LURLSchemer::CatenatePath(m_strFolder.Text().c_str(), path, U'/');
}

std::shared_ptr<LPureFile> LSubDirectory::OpenFile(const char32_t *path, uint32_t mode) {
  // Kept in a local because the pointer taken next points into its buffer, which has to live until
  // the open returns.
  const LString full = Join(path);
  const char32_t *text = full.Text().c_str();
  return m_pParent ? m_pParent->OpenFile(text, mode) : OpenFileGlobal(text, mode);
}

bool LSubDirectory::QueryFileState(LFileState *state, const char32_t *path) {
  // The joined text is a temporary that lives until the call returns, so the pointer is good for
  // the call and no longer.
  return Target().QueryFileState(state, Join(path).Text().c_str());
}
void LSubDirectory::ListFiles(std::vector<LString> &names, const char32_t *path) {
  Target().ListFiles(names, Join(path).Text().c_str());
}
bool LSubDirectory::DeleteFile(const char32_t *path) {
  return Target().DeleteFile(Join(path).Text().c_str());
}
bool LSubDirectory::RenameFile(const char32_t *pathOld, const char32_t *pathNew) {
  return Target().RenameFile(Join(pathOld).Text().c_str(), Join(pathNew).Text().c_str());
}
bool LSubDirectory::CreateDirectory(const char32_t *path) {
  return Target().CreateDirectory(Join(path).Text().c_str());
}
bool LSubDirectory::DeleteDirectory(const char32_t *path) {
  return Target().DeleteDirectory(Join(path).Text().c_str());
}

std::shared_ptr<LDirectory> LSubDirectory::Duplicate() const {
  return std::make_shared<LSubDirectory>(m_pParent, m_strFolder);
}

std::shared_ptr<LPureFile> LDirectories::OpenFile(const char32_t *path, uint32_t mode) {
  for (const std::shared_ptr<LDirectory> &entry : m_dirs) {
    // Holds a reference of its own, so the directory outlives the call even if its slot in the
    // list is reset meanwhile.
    std::shared_ptr<LDirectory> dir = entry;
    if (!dir) continue;
    if (auto file = dir->OpenFile(path, mode)) return file;
  }
  return nullptr;
}

bool LDirectories::QueryFileState(LFileState *state, const char32_t *path) {
  for (const std::shared_ptr<LDirectory> &entry : m_dirs) {
    std::shared_ptr<LDirectory> dir = entry;  // held while it answers
    if (dir && dir->QueryFileState(state, path)) return true;
  }
  return false;
}

void LDirectories::ListFiles(std::vector<LString> &names, const char32_t *path) {
  for (const std::shared_ptr<LDirectory> &entry : m_dirs) {
    std::shared_ptr<LDirectory> dir = entry;
    // Nothing is merged: a name that two entries add is listed twice.
    if (dir) dir->ListFiles(names, path);
  }
}

// Entries after the first success are left alone: if A refuses and B deletes, C is not asked. The
// last return has no semicolon because each use supplies it.
#define RUXAL_FIRST_TRUE(call)                                 \
  for (const std::shared_ptr<LDirectory> &entry : m_dirs) {    \
    std::shared_ptr<LDirectory> dir = entry;                   \
    if (dir && dir->call) return true;                         \
  }                                                            \
  return false

bool LDirectories::DeleteFile(const char32_t *path) { RUXAL_FIRST_TRUE(DeleteFile(path)); }
bool LDirectories::RenameFile(const char32_t *pathOld, const char32_t *pathNew) {
  RUXAL_FIRST_TRUE(RenameFile(pathOld, pathNew));
}
bool LDirectories::CreateDirectory(const char32_t *path) { RUXAL_FIRST_TRUE(CreateDirectory(path)); }
bool LDirectories::DeleteDirectory(const char32_t *path) { RUXAL_FIRST_TRUE(DeleteDirectory(path)); }

#undef RUXAL_FIRST_TRUE

std::shared_ptr<LDirectory> LDirectories::Duplicate() const {
  auto copy = std::make_shared<LDirectories>();
  // Copies the slots, not the directories: an entry added to one list later is missing from the
  // other, but both share the same directory objects.
  copy->m_dirs = m_dirs;
  return copy;
}

}  // namespace Sorvath
