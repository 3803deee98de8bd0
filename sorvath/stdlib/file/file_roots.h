// The folders the host lets scripts reach on the system's file system. A script-chosen path
// is used only when, with links and ".." resolved, it lies inside one of them; writes need a
// writable root. No roots: nothing is reached.
#pragma once

#include <string>

namespace Sorvath {

// Adds a root (UTF-8; resolved now, so it must exist). False when it cannot be resolved.
bool AddFileRoot(const std::string &folder, bool writable);
void ClearFileRoots();

// The resolved absolute path of `path` (UTF-8, relative to the working directory) when it lies
// inside a root (a writable one for `forWrite`); false otherwise. Every link is resolved, a
// last element whose target is missing too; a missing file resolves through its nearest
// existing folder. Open the result with SSystem::OpenWithoutLinks, so that a link put on it
// since is not followed.
bool ConfinePath(const std::string &path, bool forWrite, std::string &resolved);

// Whether a path ConfinePath resolved lies inside a writable root, where a file with a second
// name is refused (SSystem::RefuseSecondName).
bool IsInWritableFileRoot(const std::string &resolved);

}  // namespace Sorvath
