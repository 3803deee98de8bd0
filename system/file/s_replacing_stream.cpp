#include "system/file/s_replacing_stream.h"

namespace SSystem {

SReplacingStream::SReplacingStream(const wchar_t *path, bool append) : SReplacingFile(path) {
  if (append) CopyTargetIn();
}

SReplacingStream::SReplacingStream(const std::string &target, bool makeFolders, bool append)
    : SReplacingFile(target, makeFolders) {
  if (append) CopyTargetIn();
}

SReplacingStream::~SReplacingStream() {
  if (IsOpen()) Commit();
}

}  // namespace SSystem
