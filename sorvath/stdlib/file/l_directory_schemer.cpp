/*
 * Sends file operations to one of several directories, chosen by the text before the first
 * separator of the path. Each operation calls Route for the directory and an index, then passes on
 * what Rest leaves from that index. An unknown scheme ends in a null file, false or an untouched
 * name list. The map must be filled before the first call, and it keeps the directories alive.
 */
#include "sorvath/stdlib/file/l_directory_schemer.h"

namespace Sorvath {

LString LDirectorySchemer::ParseScheme(const char32_t *path, size_t &index) {
  if (path == nullptr) return LString();
  for (size_t i = 0; path[i] != 0; ++i) {
    if (path[i] == U'/' || path[i] == U'\\') {
      // "mem/a/b" gives "mem" and index 4, leaving "a/b". "/a" gives the empty scheme and index 1.
      index = i + 1;
      return LString(std::u32string(path, i));
    }
  }
  return LString();
}

LString LDirectorySchemer::SplitScheme(const char32_t *path, size_t &index) const {
  return ParseScheme(path, index);
}

LDirectory *LDirectorySchemer::Route(const char32_t *path, size_t &index) const {
  // Reset here because ParseScheme leaves index alone when it finds no separator; the whole path
  // is then passed on.
  index = 0;
  const LString scheme = SplitScheme(path, index);
  auto found = m_schemes.find(scheme.Text());
  if (found == m_schemes.end()) return nullptr;
  // The pointer is borrowed from the map and holds while the entry stays.
  return found->second.get();
}

namespace {
const char32_t *Rest(const char32_t *path, size_t index) { return path == nullptr ? U"" : path + index; }
}  // namespace

std::shared_ptr<LPureFile> LDirectorySchemer::OpenFile(const char32_t *path, uint32_t mode) {
  size_t index = 0;
  LDirectory *dir = Route(path, index);
  return dir ? dir->OpenFile(Rest(path, index), mode) : nullptr;
}

std::shared_ptr<LDirectory> LDirectorySchemer::Duplicate() const {
  auto copy = std::make_shared<LDirectorySchemer>();
  // Copies the map but shares the directories: a scheme added later to one object is not seen by
  // the other.
  copy->m_schemes = m_schemes;
  return copy;
}

bool LDirectorySchemer::QueryFileState(LFileState *state, const char32_t *path) {
  size_t index = 0;
  LDirectory *dir = Route(path, index);
  return dir != nullptr && dir->QueryFileState(state, Rest(path, index));
}

void LDirectorySchemer::ListFiles(std::vector<LString> &names, const char32_t *path) {
  size_t index = 0;
  if (LDirectory *dir = Route(path, index)) dir->ListFiles(names, Rest(path, index));
}

bool LDirectorySchemer::DeleteFile(const char32_t *path) {
  size_t index = 0;
  LDirectory *dir = Route(path, index);
  return dir != nullptr && dir->DeleteFile(Rest(path, index));
}

bool LDirectorySchemer::RenameFile(const char32_t *pathOld, const char32_t *pathNew) {
  size_t k = 0;
  LDirectory *dir = Route(pathOld, k);
  if (dir == nullptr) return false;
  // The new path must begin with the very same scheme text and separator.
  const std::u32string newText = pathNew == nullptr ? std::u32string() : std::u32string(pathNew);
  // "mem/a" to "mem/b" has k = 4 and passes on "a" and "b"; "mem\b" is refused for its separator.
  // The size test also keeps the offset below inside newText. With k = 0 there is no prefix to
  // compare.
  if (k > 0 && (newText.size() < k || newText.compare(0, k, pathOld, k) != 0)) return false;
  return dir->RenameFile(Rest(pathOld, k), newText.c_str() + k);
}

bool LDirectorySchemer::CreateDirectory(const char32_t *path) {
  size_t index = 0;
  LDirectory *dir = Route(path, index);
  return dir != nullptr && dir->CreateDirectory(Rest(path, index));
}

bool LDirectorySchemer::DeleteDirectory(const char32_t *path) {
  size_t index = 0;
  LDirectory *dir = Route(path, index);
  return dir != nullptr && dir->DeleteDirectory(Rest(path, index));
}

}  // namespace Sorvath
