/*
 * Sends a create-and-write open to a staged stream and leaves all other opens to the caller.
 */
#include "lindrel/runtime/files/replacing_write_open.h"

#include <memory>
#include <string>

#include "system/file/s_file_opener.h"
#include "system/file/s_replacing_stream.h"

bool OpenReplacingWrite(SSystem::SEnvironmentInterface *environment, const wchar_t *path, uint64_t flags,
                        SSystem::SFileInterface **file) {
  *file = nullptr;
  if (path == nullptr || path[0] == 0) return false;
  // Both flags are needed: opening an existing file for update must keep its bytes in place, which
  // is the caller's ordinary route.
  if ((flags & SSystem::OpenCreate) == 0 || (flags & SSystem::OpenWrite) == 0) return false;
  const std::string target = SSystem::SReplacingFile::ResolveTargetIn(environment, path);
  if (target.empty()) return false;
  auto stream = std::make_unique<SSystem::SReplacingStream>(
      target, (flags & SSystem::OpenCreateDirectories) != 0, false);
  // No fall-back to a plain open here: that would cut the target before a byte is written.
  if (!stream->IsOpen()) return true;
  // The permission bits travel inside the open flags; zero means none were asked for, so none are
  // set.
  if (const uint64_t mode = (flags & SSystem::OpenPermissionMask) >> SSystem::OpenPermissionShift; mode != 0) {
    stream->SetPermissions(static_cast<uint32_t>(mode));
  }
  *file = stream.release();
  return true;
}
