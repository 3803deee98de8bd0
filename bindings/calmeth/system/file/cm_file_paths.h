// The file-system changes a script's File may make, each through the opener that answers for
// the path: the URL roots (game read-only, save, cache) and the confined native folders, so
// a game-chosen path never reaches the file system outside them.
#pragma once

#include <cstdint>

#include "system/file/s_file_opener_handle.h"

namespace Calmeth {

// The opener that has the path, else the process's URL opener (which refuses paths outside
// the roots). Hold it while using the opener: a mounted one may be unmounted meanwhile.
SSystem::SFileOpenerHandle OpenerOfPath(const wchar_t *path);

// Each answers 0 on success.
int32_t RemoveDirectoryPath(const wchar_t *path);
int32_t RenamePath(const wchar_t *from, const wchar_t *to);
// Creates the one directory; an existing one is left as it is (and answers 1).
int32_t CreateDirectoryPath(const wchar_t *path);
// Creates the directory and every missing parent, top down; 0 when it exists afterwards.
int32_t CreateDirectoryTreePath(const wchar_t *path);

}  // namespace Calmeth
