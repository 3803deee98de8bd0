#include "system/file/s_replacing_stream.h"

namespace SSystem {

SReplacingStream::SReplacingStream(const wchar_t *path, bool append) : SReplacingFile(path) {
  if (IsOpen() && append) CopyTargetIn();
}

SReplacingStream::SReplacingStream(const std::string &target, bool makeFolders, bool append)
    : SReplacingFile(target, makeFolders) {
  if (IsOpen() && append) CopyTargetIn();
}

bool SReplacingStream::Keep() {
  if (!IsOpen()) return false;
  const uint64_t position = GetPosition();
  const bool kept = Commit();
  // Even after a failed commit the writers go on, into a temporary from the target's bytes.
  return ContinueFrom(position) && kept;
}

SReplacingStream::~SReplacingStream() {
  if (IsOpen()) Commit();
}

}  // namespace SSystem
