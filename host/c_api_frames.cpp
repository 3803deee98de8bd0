// Frame hand-over and frame timing of the C interface.
#include <atomic>
#include <cstring>
#include <exception>

#include "host/engine_session.h"
#include "host/session_call_scope.h"
#include "host/frame_interval.h"
#include "host/include/pdruxal.h"

using PDRuxalTez::EngineSession;
using PDRuxalTez::SessionCallScope;

// The struct crosses the C interface, so a change of its size has to stop the build.
static_assert(sizeof(pdruxal_frame_timing_stats) == 152);

namespace PDRuxalTez {

namespace {
// One sixtieth of a second, rounded, and shared by all sessions in the process.
std::atomic<std::int64_t> g_frame_interval_ns{16'666'667};
}  // namespace

std::int64_t FrameIntervalNs() { return g_frame_interval_ns.load(std::memory_order_relaxed); }
void SetFrameIntervalNs(std::int64_t ns) { g_frame_interval_ns.store(ns, std::memory_order_relaxed); }

void EngineSession::TakeNewestFrame() {
  // The caller holds the session's mutex. Without a newer frame the front buffer stays put, so a
  // pointer handed out earlier keeps its contents.
  if (back_sequence <= front_sequence) return;
  front_buffer.swap(back_buffer);
  front_width = back_width;
  front_height = back_height;
  front_sequence = back_sequence;
}

}  // namespace PDRuxalTez

extern "C" {

PDRUXAL_API const void *pdruxal_frame(pdruxal_session *handle, int *width, int *height, int *stride,
                                      uint64_t *sequence) {
  SessionCallScope scope(handle);
  EngineSession *s = scope.session();
  if (s == nullptr) return nullptr;
  try {
    std::lock_guard<std::mutex> lock(s->mutex);
    s->TakeNewestFrame();
    if (width) *width = s->front_width;
    if (height) *height = s->front_height;
    if (stride) *stride = s->front_width * 4;
    if (sequence) *sequence = s->front_sequence;
    // Sequence 0 means no frame has been taken yet. The pointer outlives the lock, but a later
    // call may swap that buffer to the back.
    return s->front_sequence != 0 ? s->front_buffer.data() : nullptr;
  } catch (...) {
    return nullptr;
  }
}

PDRUXAL_API void pdruxal_set_frame_rate_limit(pdruxal_session *handle, int fps) {
  SessionCallScope scope(handle);
  // 0 and negative rates become 60, and 500 becomes 240.
  const int limit = fps <= 0 ? 60 : (fps > 240 ? 240 : fps);
  if (EngineSession *s = scope.session()) s->frame_rate_limit.exchange(limit);
  // Set even without a session; the division truncates, so 240 gives 4,166,666 ns.
  PDRuxalTez::SetFrameIntervalNs(1'000'000'000LL / limit);
}

PDRUXAL_API void pdruxal_frame_timing(pdruxal_session *handle, pdruxal_frame_timing_stats *out) {
  SessionCallScope scope(handle);
  if (out == nullptr) return;
  // Cleared first, so a missing session leaves zeros.
  std::memset(out, 0, sizeof *out);
  EngineSession *s = scope.session();
  if (s == nullptr) return;
  try {
    s->timing.Fill(out);
  } catch (...) {
  }
}

}  // extern "C"
