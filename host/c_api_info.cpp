// State, diagnostics and error texts of the C interface.
#include <cstring>
#include <exception>
#include <string>

#include "host/engine_session.h"
#include "host/session_call_scope.h"
#include "host/host_clock.h"
#include "host/include/pdruxal.h"
#include "sdl3/drivers/pdsdl.h"
#include "host/session_registry.h"
#include "host/sync_directory.h"
#include "host/utf8_text.h"

using PDRuxalTez::CopyUtf8Field;
using PDRuxalTez::EngineSession;
using PDRuxalTez::SessionCallScope;

// Gives the host a session's state: a short record of live values, a longer one with texts and
// counters, the last error text, and a call that syncs the save folder. The calls that take a
// handle open a SessionCallScope first and work only with the session it yields, and exceptions
// stop at the C boundary. Atomic values are read without the session mutex and texts under it, so
// a record is not a picture of one instant. The two asserts stop the build when a record changes
// size.
static_assert(sizeof(pdruxal_info_record) == 88);
static_assert(sizeof(pdruxal_diagnostics_record) == 4488);

extern "C" {

// Has no way to report failure: without a session or a record to fill, out stays unwritten, so its
// contents are then no answer. Width and height are separate atomic loads and may belong to
// different moments.
PDRUXAL_API void pdruxal_info(pdruxal_session *handle, pdruxal_info_record *out) {
  SessionCallScope scope(handle);
  EngineSession *s = scope.session();
  if (s == nullptr || out == nullptr) return;
  try {
    std::memset(out, 0, sizeof *out);
    out->frameWidth = s->frame_width.load();
    out->frameHeight = s->frame_height.load();
    out->running = s->running.load();
    out->paused = s->paused.load();
    out->skipHeld = s->skip_held.load();
    out->pointerX = s->pointer_x.load();
    out->pointerY = s->pointer_y.load();
    out->cursorVisible = s->cursor_visible.load();
    out->textInputActive = s->text_input_active.load();
    out->frameRateLimit = s->frame_rate_limit.load();
    out->exitCode = s->exit_code.load();
    out->framesReadBack = s->frames_read_back.load();
    out->frameSequence = s->sequence_counter.load();
    out->saveGeneration = s->save_generation.load();
    out->warnings = s->warnings.load();
    out->errors = s->errors.load();
    std::lock_guard<std::mutex> lock(s->mutex);
    out->dialogPending = s->dialog_pending ? 1 : 0;
  } catch (...) {
  }
}

PDRUXAL_API void pdruxal_diagnostics(pdruxal_session *handle, pdruxal_diagnostics_record *out) {
  SessionCallScope scope(handle);
  EngineSession *s = scope.session();
  if (s == nullptr || out == nullptr) return;
  try {
    std::memset(out, 0, sizeof *out);
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      CopyUtf8Field(out->title, sizeof out->title, s->title);
      CopyUtf8Field(out->gameId, sizeof out->gameId, s->game_id);
      CopyUtf8Field(out->entryScript, sizeof out->entryScript, s->entry_script);
      CopyUtf8Field(out->configSource, sizeof out->configSource, s->config_source);
      CopyUtf8Field(out->compatibilityProfile, sizeof out->compatibilityProfile, s->compatibility_profile);
      CopyUtf8Field(out->lastError, sizeof out->lastError, s->last_error_line);
      CopyUtf8Field(out->lastWarning, sizeof out->lastWarning, s->last_warning_line);
      CopyUtf8Field(out->rendererName, sizeof out->rendererName, s->renderer_name);
      // A held message reaches the record after its delay even when the game says nothing more.
      s->CommitDueMessage(PDRuxalTez::MonotonicNs());
      // Count, name and text are taken after the commit and under the same lock, so they show a
      // message it has just let through.
      out->messageCount = s->message_count;
      CopyUtf8Field(out->messageName, sizeof out->messageName, s->message_name);
      CopyUtf8Field(out->messageText, sizeof out->messageText, s->message_text);
    }
    out->windowCount = s->window_count.load();
    out->exitCode = s->exit_code.load();
    out->scriptRunning = s->script_running.load();
    out->framesReadBack = s->frames_read_back.load();
    out->framesPublished = s->frames_published.load();
    // Takes no session, so this figure is not tied to the handle as its neighbours are.
    out->audibleFramesPulled = PDSDL_GetAudibleFrames();
    out->saveGeneration = s->save_generation.load();
    out->warnings = s->warnings.load();
    out->errors = s->errors.load();
  } catch (...) {
  }
}

// Runs the same sync that pdruxal_shutdown does at its end, but without stopping the game. A
// missing session and an exception both give -1.
PDRUXAL_API int pdruxal_flush(pdruxal_session *handle) {
  SessionCallScope scope(handle);
  EngineSession *s = scope.session();
  if (s == nullptr) return -1;
  try {
    return PDRuxalTez::SyncDirectory(s->save_root + "/savedata");
  } catch (...) {
    return -1;
  }
}

PDRUXAL_API const char *pdruxal_error(pdruxal_session *handle) {
  SessionCallScope scope(handle);
  try {
    EngineSession *s = scope.session();
    // pdruxal_create and pdruxal_inspect_game can fail with no session to hold the reason, so a
    // null handle reads the calling thread's own text. That pointer is good only until the
    // thread's next such call clears or replaces the text.
    if (handle == nullptr) return PDRuxalTez::ThreadErrorText().c_str();
    if (s == nullptr) return "Not a live RuxalTez session: the handle was destroyed";
    // The copy handed out is the calling thread's own, valid until its next pdruxal_error: a
    // copy kept in the session would be rewritten under one thread's reader by another
    // thread's call, and would go with the session when a destroy ends it.
    thread_local std::string returned;
    std::lock_guard<std::mutex> lock(s->mutex);
    returned = s->last_error;
    return returned.c_str();
  } catch (...) {
    // Each path out of this function gives a string, so callers need no null check.
    return "";
  }
}

PDRUXAL_API const char *pdruxal_version(void) {
  return "PDRuxalTez 1.0 (RuxalTez-SDL3 8235a2a, SDL 3.4, Android EGL/GLES 3)";
}

}  // extern "C"
