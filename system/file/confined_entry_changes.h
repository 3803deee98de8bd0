// Changes to a folder's entries at a path a game chose: removing a file or a folder, making a
// folder, renaming. Each is made only when the path lies inside a writable root, checked with
// every link resolved (its last element's too) and again as the entry itself (its folder's
// links resolved, its name as given); and it is made from that folder opened with no link
// followed, so that a link put on the way since the check fails the change instead of leading
// it out of the root. 0 on success, 1 otherwise, as the file openers answer.
#pragma once

#include <cstdint>

namespace SSystem {

int32_t DeleteConfinedFile(const wchar_t *path);
int32_t RemoveConfinedDirectory(const wchar_t *path);
// `mode` holds the permission bits; 0 gives 0700.
int32_t CreateConfinedDirectory(const wchar_t *path, uint64_t mode);
int32_t RenameConfinedFile(const wchar_t *oldPath, const wchar_t *newPath);

}  // namespace SSystem
