/*
 * Carries out directory and rename requests as opener calls. Null or empty paths answer 1 before
 * an opener is asked, and OpenerOfPath supplies a fallback so its callers need no null test.
 */
#include "bindings/calmeth/system/file/cm_file_paths.h"

#include <string>
#include <vector>

#include "system/file/s_file_opener.h"
#include "system/file/s_virtual_url_opener.h"

namespace Calmeth {

namespace {

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

}  // namespace

SSystem::SFileOpenerHandle OpenerOfPath(const wchar_t *path) {
  if (SSystem::SFileOpenerHandle opener = SSystem::FindFileOpener(path, false)) return opener;
  return SSystem::UnownedOpener(&SSystem::GetVirtualURLOpener());
}

int32_t RemoveDirectoryPath(const wchar_t *path) {
  if (path == nullptr || path[0] == 0) return 1;
  return OpenerOfPath(path)->RemoveDirectory(path);
}

int32_t RenamePath(const wchar_t *from, const wchar_t *to) {
  if (from == nullptr || from[0] == 0 || to == nullptr || to[0] == 0) return 1;
  // The source path alone selects the opener, which receives both names.
  return OpenerOfPath(from)->RenameFile(from, to);
}

int32_t CreateDirectoryPath(const wchar_t *path) {
  if (path == nullptr || path[0] == 0) return 1;
  const SSystem::SFileOpenerHandle opener = OpenerOfPath(path);
  if (opener->IsExisting(path)) return 1;
  return opener->CreateDirectory(path, 0);
}

int32_t CreateDirectoryTreePath(const wchar_t *path) {
  if (path == nullptr || path[0] == 0) return 1;
  SSystem::SFileOpener *opener = &SSystem::GetVirtualURLOpener();
  // Up to the first part that exists, then down again creating; a loop, since a game may give
  // any number of parts.
  std::wstring dir(path);
  std::vector<std::wstring> missing;
  for (;;) {
    while (!dir.empty() && IsSeparator(dir.back())) dir.pop_back();
    // Stops at an existing part, at nothing left, or at a bare root such as "x:", which must not
    // be created.
    if (dir.empty() || dir.back() == L':' || opener->IsExisting(dir.c_str())) break;
    missing.push_back(dir);
    const size_t cut = dir.find_last_of(L"/\\");
    if (cut == std::wstring::npos) break;
    dir.resize(cut);
  }
  // The deepest part was stored first, so going backwards creates parents before children: with
  // "a" existing, "a/b/c" stores "a/b/c" and "a/b", then creates "a/b" and "a/b/c".
  for (size_t i = missing.size(); i-- > 0;) {
    if (opener->CreateDirectory(missing[i].c_str(), 0) != 0) return 1;
  }
  return opener->IsExisting(path) ? 0 : 1;
}

}  // namespace Calmeth
