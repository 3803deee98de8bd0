// Paths with no symbolic link left in them, and opens that follow none. A path a script chose is
// checked against the host's folders once every link in it is resolved, the last element's too
// (a link whose target is still missing would otherwise pass as a plain new name inside a
// folder and create its target outside). The open then walks that resolved path element by
// element from "/", refusing a link wherever one appears, so a link put in place after the
// check cannot lead the open elsewhere.
#pragma once

#include <sys/types.h>

#include <string>

namespace SSystem {

// The absolute, normalised path with every symbolic link resolved, the missing rest kept as
// plain names; "" when it cannot be resolved (a loop of links, an unreadable folder).
std::string ResolveEveryLink(const std::string &path);

// open(2) of a resolved absolute path with no link followed anywhere on it (O_NOFOLLOW on each
// element, close-on-exec); folders missing on the way are made first when `makeFolders`
// (mode 0700). The descriptor, or -1 with errno (ELOOP where a link stood).
int OpenWithoutLinks(const std::string &resolvedPath, int flags, mode_t mode, bool makeFolders);

}  // namespace SSystem
