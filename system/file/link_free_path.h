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

// The descriptor, or -1 with errno EMLINK (the descriptor closed) when it is a regular file with
// more than one name. Where anyone may add names (a writable folder), a second name may be a hard
// link to a file outside, which no resolution of this path can see: such a file is refused,
// before anything reads or truncates it. -1 stays -1.
int RefuseSecondName(int fd);

// The absolute path with every link of its folder resolved and its last element kept as named:
// the entry a removal, a rename or a new folder acts on (the system never follows that last
// element). A last element "." or ".." is resolved with the rest. "" when it cannot be resolved.
std::string ResolveFolderLinks(const std::string &path);

// Changes to the entry a resolved absolute path names (as ResolveFolderLinks gives it, or a
// path with every link resolved), made from its folder opened with no link followed on the way:
// unlinkat, mkdirat, renameat. 0, or -1 with errno (ELOOP where a link stood on the way).
// RemoveEntryWithoutLinks removes a file, or an empty folder, as remove(3) does;
// RemoveFileWithoutLinks only what is not a folder, as unlink(2) does.
int RemoveEntryWithoutLinks(const std::string &resolvedEntry);
int RemoveFileWithoutLinks(const std::string &resolvedEntry);
int RemoveFolderWithoutLinks(const std::string &resolvedEntry);
int MakeFolderWithoutLinks(const std::string &resolvedEntry, mode_t mode);
int RenameWithoutLinks(const std::string &resolvedFrom, const std::string &resolvedTo);

}  // namespace SSystem
