// The host's audio pull.
#include <cstring>

#include "host/engine_session.h"
#include "host/session_call_scope.h"
#include "host/include/pdruxal.h"
#include "sdl3/drivers/pdsdl.h"

using PDRuxalTez::EngineSession;
using PDRuxalTez::SessionCallScope;

extern "C" {

PDRUXAL_API void pdruxal_mix_audio(pdruxal_session *handle, int16_t *out, int frames) {
  SessionCallScope scope(handle);
  if (out == nullptr || frames <= 0) return;
  EngineSession *s = scope.session();
  if (s == nullptr || s->sample_rate == 0 || s->paused.load() != 0 || s->running.load() == 0) {
    // A frame is four bytes, two 16-bit samples, so 480 frames clear 1920 bytes. Without this the
    // caller would be left with whatever its buffer held before.
    std::memset(out, 0, static_cast<std::size_t>(frames) * 4);
    return;
  }
  PDSDL_PullAudio(out, frames);
}

}  // extern "C"
