// Script calls that engine threads make into a machine (a sprite's timer, a listener, a
// command, a script-drawn sprite's drawing, a scene item's or controller's handler): each runs
// on a context that is counted here while it runs, so that the machine's stop reaches it
// wherever its script loops, and the machine's end waits for it instead of releasing its
// classes under it. Once stopped or ending, the machine takes no new call.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Sorvath {

class LContext;

class LEngineCallGate {
 public:
  // Whether a call may begin on the context; counted when it may.
  bool Enter(LContext *context);
  // True when this was the context's outermost call (no other call of it is counted).
  bool Leave(LContext *context);
  // Aborts every counted call (request 3) and takes none afterwards, until Open.
  void RequestStop();
  bool StopRequested();
  // The machine's end: no call begins from now on; those running are aborted and waited for,
  // at most limitMs by the machine's clock. False when one still runs then.
  bool Close(int64_t limitMs);
  // A machine set up again takes calls again.
  void Open();

 private:
  std::mutex m_mutex;
  std::condition_variable m_cvLeft;
  std::vector<LContext *> m_vecRunning;
  bool m_bStopped = false;
  bool m_bClosed = false;
};

// One engine call on a context of the caller's (a callback's task): counted by the context's
// machine while it lives. Test it before use: a stopped or ending machine takes none. At the
// outermost call's end, what its script still holds (a window or item lock it did not give
// back) goes back on this thread, the one that took it.
class LEngineCall {
 public:
  explicit LEngineCall(LContext &context);
  ~LEngineCall();
  LEngineCall(const LEngineCall &) = delete;
  LEngineCall &operator=(const LEngineCall &) = delete;

  explicit operator bool() const { return m_pContext != nullptr; }

 private:
  LContext *m_pContext = nullptr;
};

}  // namespace Sorvath
