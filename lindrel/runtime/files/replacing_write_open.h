// A file a script makes anew for writing, opened so that its target keeps its previous bytes
// until the file is closed whole: a failed write or commit leaves the target as it was.
#pragma once

#include <cstdint>

namespace SSystem {
class SEnvironmentInterface;
class SFileInterface;
}  // namespace SSystem

// A create-and-write open of `path` through the environment's write route (null: the process's
// routes). True when it is answered here: `file` is the staged file, or null when the target's
// folder could not be opened. False when the flags make no file anew or the route names no
// native file the host lets be written; the caller's own chain then answers the open.
bool OpenReplacingWrite(SSystem::SEnvironmentInterface *environment, const wchar_t *path, uint64_t flags,
                        SSystem::SFileInterface **file);
