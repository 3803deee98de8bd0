// Host input calls of the C interface: each turns into queued input records.
#include <exception>
#include <string>
#include <utility>

#include "host/engine_session.h"
#include "host/session_call_scope.h"
#include "host/include/pdruxal.h"
#include "host/virtual_key_map.h"

using PDRuxalTez::EngineSession;
using PDRuxalTez::SessionCallScope;
using PDRuxalTez::InputEvent;

namespace {

// Turns host input calls into InputEvent records and hands them to the session's PushInputEvent;
// nothing here acts on the game directly. Record fills the plain fields, and text is added by the
// one call that needs it. Pointer position, held skip and the paused state are also stored in
// session atomics before their records are pushed, so pdruxal_info can report them while the
// records still wait. Without a live session a call queues nothing.
InputEvent Record(std::int32_t type, std::int32_t code = 0, bool down = false, float x = 0.0f,
                  float y = 0.0f) {
  InputEvent e;
  e.type = type;
  e.code = code;
  e.down = down;
  e.x = x;
  e.y = y;
  return e;
}

}  // namespace

extern "C" {

PDRUXAL_API void pdruxal_pointer(pdruxal_session *handle, int x, int y) {
  SessionCallScope scope(handle);
  EngineSession *s = scope.session();
  if (s == nullptr) return;
  try {
    s->pointer_x.exchange(x);
    // Stored apart from x, so a reader on another thread can briefly see the new x with the old y;
    // the queued record carries both together.
    s->pointer_y.exchange(y);
    s->PushInputEvent(Record(PDRuxalTez::kInputPointerMove, 0, false, static_cast<float>(x),
                             static_cast<float>(y)));
  } catch (...) {
  }
}

PDRUXAL_API int pdruxal_input(pdruxal_session *handle, unsigned virtual_key, int down) {
  SessionCallScope scope(handle);
  EngineSession *s = scope.session();
  if (s == nullptr) return -1;
  try {
    PDRuxalTez::MappedKey key;
    // A key with no mapping is refused before anything is queued, so -1 means the game sees no
    // event.
    if (!PDRuxalTez::MapVirtualKey(virtual_key, &key)) return -1;
    s->PushInputEvent(Record(key.is_button ? PDRuxalTez::kInputMouseButton : PDRuxalTez::kInputKey,
                             key.code, down != 0));
    return 0;
  } catch (...) {
    return -1;
  }
}

PDRUXAL_API void pdruxal_wheel(pdruxal_session *handle, int amount) {
  SessionCallScope scope(handle);
  EngineSession *s = scope.session();
  if (s == nullptr || amount == 0) return;
  try {
    // The amount travels in y with its sign: -2 becomes y = -2.0. Zero was turned away above,
    // since it would be a record without movement.
    s->PushInputEvent(Record(PDRuxalTez::kInputWheel, 0, false, 0.0f, static_cast<float>(amount)));
  } catch (...) {
  }
}

PDRUXAL_API void pdruxal_text(pdruxal_session *handle, const char *utf8) {
  SessionCallScope scope(handle);
  EngineSession *s = scope.session();
  if (s == nullptr || utf8 == nullptr || utf8[0] == '\0') return;
  try {
    // The whole string goes into one record, not one per character.
    InputEvent e = Record(PDRuxalTez::kInputText);
    e.text = utf8;
    s->PushInputEvent(std::move(e));
  } catch (...) {
  }
}

PDRUXAL_API void pdruxal_reset_input(pdruxal_session *handle) {
  SessionCallScope scope(handle);
  EngineSession *s = scope.session();
  if (s == nullptr) return;
  try {
    // Clears what command 1 may have set; otherwise pdruxal_info would go on reporting a held skip
    // after the reset.
    s->skip_held.exchange(0);
    s->PushInputEvent(Record(PDRuxalTez::kInputReleaseAll));
  } catch (...) {
  }
}

PDRUXAL_API int pdruxal_command(pdruxal_session *handle, int command, int flag) {
  SessionCallScope scope(handle);
  EngineSession *s = scope.session();
  if (s == nullptr) return -1;
  try {
    switch (command) {
      case 0:
        // A click is two records, press before release; command 2 does the same with button 3. The
        // flag argument matters to command 1 alone.
        s->PushInputEvent(Record(PDRuxalTez::kInputMouseButton, 1, true));
        s->PushInputEvent(Record(PDRuxalTez::kInputMouseButton, 1, false));
        return 0;
      case 1:
        s->skip_held.exchange(flag != 0 ? 1 : 0);
        s->PushInputEvent(Record(PDRuxalTez::kInputKey, 224, flag != 0));
        return 0;
      case 2:
        s->PushInputEvent(Record(PDRuxalTez::kInputMouseButton, 3, true));
        s->PushInputEvent(Record(PDRuxalTez::kInputMouseButton, 3, false));
        return 0;
      case 3:
        // Equals pdruxal_wheel with an amount of 1.
        s->PushInputEvent(Record(PDRuxalTez::kInputWheel, 0, false, 0.0f, 1.0f));
        return 0;
      case 4:
        s->PushInputEvent(Record(PDRuxalTez::kInputWindowCode, 4));
        return 0;
      default:
        // Leaves a text for pdruxal_error, which the -1 for a missing session does not.
        s->SetLastError("Unknown command " + std::to_string(command));
        return -1;
    }
  } catch (...) {
    return -1;
  }
}

PDRUXAL_API void pdruxal_set_paused(pdruxal_session *handle, int paused) {
  SessionCallScope scope(handle);
  EngineSession *s = scope.session();
  if (s == nullptr) return;
  try {
    const int value = paused != 0 ? 1 : 0;
    // Only a change goes further. With paused = 7 the value becomes 1; a second call with 1 finds
    // 1 already stored and returns, so repeated calls queue no duplicate window codes.
    if (s->paused.exchange(value) == value) return;
    s->interval_restart.exchange(1);
    if (value) {
      // Queued ahead of the window codes, so held keys and buttons are let go before the game is
      // told of the pause. Resuming needs no release and sends only codes 2 and 3.
      s->PushInputEvent(Record(PDRuxalTez::kInputReleaseAll));
      s->PushInputEvent(Record(PDRuxalTez::kInputWindowCode, 0));
      s->PushInputEvent(Record(PDRuxalTez::kInputWindowCode, 1));
    } else {
      s->PushInputEvent(Record(PDRuxalTez::kInputWindowCode, 2));
      s->PushInputEvent(Record(PDRuxalTez::kInputWindowCode, 3));
    }
  } catch (...) {
  }
}

}  // extern "C"
