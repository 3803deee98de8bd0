// GL names whose owners are gone, waiting for the render thread of their context. A release
// only appends its deleting procedure here and never waits for a frame; the render thread runs
// everything waiting at once the next time it takes the context (a frame's paint, a posted
// task), so thousands of textures freed together cost one pass, not one frame each.
#pragma once

#include <cstddef>
#include <vector>

#include "system/thread/s_critical_section.h"
#include "system/thread/s_procedure.h"

namespace MovenaGL {

class GLReleaseQueue {
 public:
  GLReleaseQueue() = default;
  // Procedures never run are deleted: their names went with the GL context.
  ~GLReleaseQueue();
  GLReleaseQueue(const GLReleaseQueue &) = delete;
  GLReleaseQueue &operator=(const GLReleaseQueue &) = delete;

  // Takes the procedure (it deletes itself in OnEnd); the number waiting afterwards.
  size_t Append(SSystem::SProcedure *procedure);
  // Runs every waiting procedure on the calling thread, the ones appended meanwhile included;
  // the number run.
  size_t RunAll();
  size_t GetCount();
  // Deletes every waiting procedure without running it (its context's GL context is gone).
  void DiscardAll();

 private:
  SSystem::SCriticalSection lock_;
  std::vector<SSystem::SProcedure *> waiting_;
};

}  // namespace MovenaGL
