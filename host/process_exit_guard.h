// A host may give up on a session that did not stop and exit the process while the session's
// SDL thread still runs. The process's exit handlers then tear down the GL driver (Mesa
// terminates its EGL displays, glvnd destroys its locks) and static objects. The exit hook
// armed here runs before them and parks every session's SDL thread first.
#pragma once

namespace PDRuxalTez {

// Exit handlers run newest first, and the GL driver registers its own tear-down when it is
// first used (the display at SDL's start-up, its worker queues at the first frame). The hook
// is armed once per process after each, so that it runs before both.
enum class ExitHookPoint : unsigned { kVideoReady = 1u, kFirstFrame = 2u };
void ArmExitHook(ExitHookPoint point);

// Counts the calling thread as a running SDL thread for the scope's life.
class SessionThreadScope {
 public:
  SessionThreadScope();
  ~SessionThreadScope();
  SessionThreadScope(const SessionThreadScope &) = delete;
  SessionThreadScope &operator=(const SessionThreadScope &) = delete;
};

// On an SDL thread, at a point where it holds no lock and is in no GL call: once the process
// has begun to exit, blocks for good.
void ParkIfProcessExiting();

bool ProcessExiting();
// SDL threads parked by an exit so far.
int ParkedSessionThreads();

}  // namespace PDRuxalTez
