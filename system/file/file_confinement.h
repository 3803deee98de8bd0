// Confinement of game-chosen native paths. Every path that a game or script chooses reaches
// the file system through the URL roots; where the file layer would otherwise fall back to a
// plain native path (no root matched, the environment's last resort, a file opening paths
// relative to itself), the path is accepted only when, with symbolic links resolved, it lies
// inside one of the host's folders: the read-only ones (game folder, install disc, packaged
// assets) for reading, the writable ones (storage, local, sd, data) for anything. Before the
// folders are registered (and after system end) every such path is refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SSystem {

enum class NativeAccess { Read, Write };

// Installs the folders (UTF-8, absolute); empty entries are ignored. A folder inside another
// keeps the stricter rule: a read-only folder inside a writable one stays read-only.
void SetConfinementRoots(const std::vector<std::string> &readOnly,
                         const std::vector<std::string> &writable);
void ClearConfinementRoots();

// Whether a native path (as the file layer hands it to the system, UTF-8 with slashes) may be
// used for the access. Refusals set the SDL error text.
bool IsNativeAccessAllowed(const std::string &nativePath, NativeAccess access);
// The same for a path ResolveNativePath gave for the native path, so that the caller opens the
// very path that was checked.
bool IsResolvedAccessAllowed(const std::string &resolved, const std::string &nativePath, NativeAccess access);
// The same for an engine path (wide text), mapped with MakeNativePath first.
bool IsNativeAccessAllowed(const wchar_t *path, NativeAccess access);
// Whether a resolved path lies inside a writable folder (and in no read-only one inside it).
bool IsInWritableRoot(const std::string &resolved);
// RefuseSecondName (link_free_path.h) for a descriptor opened by a resolved path inside a
// writable folder, with the SDL error text set on a refusal; the descriptor as it is elsewhere.
int RefuseSecondNameInWritableRoot(int fd, const std::string &resolved);
// The access that open flags ask for.
NativeAccess AccessOfOpenFlags(uint64_t flags);

// The absolute path with every symbolic link resolved (the last element's too, whether or not
// its target exists) and the missing rest normalised; "" when it cannot be resolved
// (link_free_path.h).
std::string ResolveNativePath(const std::string &nativePath);
// Whether a resolved path is the folder or lies below it (the folder resolved as well).
bool IsResolvedPathWithin(const std::string &resolved, const std::string &resolvedFolder);

}  // namespace SSystem
