// A file a script writes as a stream (an output stream, a file opened to be written anew or
// appended to) that replaces its target only when it is closed, as a whole save does: the
// target keeps its previous bytes until then, and keeps them when a write or the commit fails.
// A stream released without a close commits too: the script counts its bytes as written.
#pragma once

#include <string>

#include "system/file/s_replacing_file.h"

namespace SSystem {

class SReplacingStream : public SReplacingFile {
 public:
  // An engine path, resolved as a save resolves it. `append` starts from the target's bytes.
  SReplacingStream(const wchar_t *path, bool append);
  // A native target as SReplacingFile takes it.
  SReplacingStream(const std::string &target, bool makeFolders, bool append);
  ~SReplacingStream() override;

  // Commits: true once the target holds every byte written. A second close answers false.
  bool Close() { return Commit(); }
  // Commits what was written so far and stays open, at the same position, for writers that
  // still hold the stream: their bytes replace the target at the next commit.
  bool Keep();
};

}  // namespace SSystem
