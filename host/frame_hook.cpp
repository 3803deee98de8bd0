// The frame hook: reads each presented frame back and publishes it for the host.
#include <GLES3/gl3.h>
#include <SDL3/SDL_video.h>
#include <time.h>

#include <cstdio>
#include <exception>

#include "host/engine_session.h"
#include "host/frame_pixels.h"
#include "host/host_clock.h"
#include "sdl3/drivers/pdsdl.h"
#include "host/session_hooks.h"

namespace PDRuxalTez {

namespace {

// Counts processor time of the calling thread only, so time spent blocked does not appear; 0
// stands for a failed reading.
std::uint64_t ThreadCpuNs() {
  struct timespec ts;
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0;
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

}  // namespace

// Reads the main window's picture, records its timing, and publishes it through back_buffer only
// if it differs from the last published one. The large pixel work runs without the mutex, on
// buffers that belong to the SDL thread; the lock covers just the final swap. An exception ends
// the frame here and does not reach the caller.
void OnFrameRendered(void *user, SDL_Window *window) {
  auto *s = static_cast<EngineSession *>(user);
  if (s == nullptr || window == nullptr || window != PDSDL_GetMainWindow()) return;
  try {
    int width = 0, height = 0;
    if (!SDL_GetWindowSizeInPixels(window, &width, &height) || width <= 0 || height <= 0) return;
    bool need_renderer = false;
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      need_renderer = s->renderer_name.empty();
    }
    if (need_renderer) {
      const auto *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
      std::lock_guard<std::mutex> lock(s->mutex);
      // A null answer is stored as "unknown", so the name is no longer empty and is not queried
      // again.
      s->renderer_name = renderer ? renderer : "unknown";
    }

    const std::int64_t t0 = MonotonicNs();
    // Widened before multiplying, so the product is not formed in int; 1920 x 1080 gives 8,294,400
    // bytes.
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    s->gl_frame.resize(bytes);
    bool bgra = false;
    if (!PDSDL_ReadPixelsNative(window, width, height, s->gl_frame.data(), &bgra)) return;
    s->frames_read_back.fetch_add(1);
    const double readback_ms = static_cast<double>(MonotonicNs() - t0) / 1e6;

    // The exchange also clears the request, so one request restarts one interval.
    const bool restart = s->interval_restart.exchange(0) != 0;
    const auto interval = s->timing.RecordFrame(t0, readback_ms, ThreadCpuNs(), restart, s->paused.load() != 0);
    if (interval && *interval > 100.0) {
      char line[160];
      std::snprintf(line, sizeof line, "Frame stall: %.0f ms since the previous frame (read-back %.1f ms) at %.2f s",
                    *interval, readback_ms, static_cast<double>(t0 - s->timing.SessionStart()) / 1e9);
      {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->AppendRecentLog(0, line);
      }
      s->CallHostLog(0, line);
    }

    s->frame_width.exchange(width);
    s->frame_height.exchange(height);
    s->readback_buffer.resize(bytes);  // first: a failure here publishes nothing
    const GlFrame frame{s->gl_frame.data(), width, height, bgra};
    // Equal byte counts do not prove equal shape: 100 x 200 and 200 x 100 both take 80,000 bytes,
    // so the dimensions go into the comparison too. A repeated frame counts as read back but gets
    // no new sequence number.
    if (s->previous_gl_frame.size() == bytes &&
        SameHostPixels(frame, {s->previous_gl_frame.data(), s->previous_width, s->previous_height, s->previous_bgra},
                       s->readback_buffer.data())) {
      return;
    }
    ToHostPixels(frame, s->readback_buffer.data());
    // The read becomes the published frame's: exchanged, not copied.
    s->previous_gl_frame.swap(s->gl_frame);
    s->previous_width = width;
    s->previous_height = height;
    s->previous_bgra = bgra;
    s->frames_published.fetch_add(1);
    // The first published frame gets 1, which sets it apart from the initial back_sequence of 0.
    const std::uint64_t sequence = s->sequence_counter.fetch_add(1) + 1;
    std::lock_guard<std::mutex> lock(s->mutex);
    // The old back buffer returns for reuse and may have another size, which the resize on the
    // next frame corrects.
    s->readback_buffer.swap(s->back_buffer);
    s->back_width = width;
    s->back_height = height;
    s->back_sequence = sequence;
  } catch (...) {
  }
}

}  // namespace PDRuxalTez
