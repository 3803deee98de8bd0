// Text layout of the C interface: the tracking switch and the layout document.
#include <cstring>
#include <exception>
#include <mutex>
#include <string>

#include "host/engine_session.h"
#include "host/session_call_scope.h"
#include "host/include/pdruxal.h"
#include "host/text_layout_document.h"

using PDRuxalTez::EngineSession;
using PDRuxalTez::SessionCallScope;

namespace {

// Switches layout tracking and hands out the latest text layout as JSON. The document is cached in
// the session and rebuilt only when the layout sequence has moved on, all under layout_mutex
// rather than the session mutex. With no blocks or no canvas size the answer is 0 and an empty
// string.
void WriteEmpty(char *buffer, size_t size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
}

}  // namespace

extern "C" {

PDRUXAL_API int pdruxal_set_text_layout_tracking(pdruxal_session *handle, int32_t enabled) {
  SessionCallScope scope(handle);
  EngineSession *s = scope.session();
  if (s == nullptr) return -1;
  s->text_layout_tracking.store(enabled != 0, std::memory_order_relaxed);
  return 0;
}

PDRUXAL_API int pdruxal_copy_text_layout_json(pdruxal_session *handle, uint64_t *sequence, char *buffer,
                                              size_t size) {
  SessionCallScope scope(handle);
  EngineSession *s = scope.session();
  if (s == nullptr) return -1;
  try {
    std::lock_guard<std::mutex> lock(s->layout_mutex);
    // Written before the outcome is known, so the caller learns the current sequence even when the
    // result is 0 or -2.
    if (sequence != nullptr) *sequence = s->layout_sequence;
    if (s->layout_blocks.empty() || s->layout_canvas_width <= 0 || s->layout_canvas_height <= 0) {
      WriteEmpty(buffer, size);
      return 0;
    }
    // Built once per sequence; a failed build leaves the cached document as it was.
    if (s->layout_json_sequence != s->layout_sequence) {
      std::string doc = PDRuxalTez::BuildTextLayoutDocument(s->layout_sequence, s->layout_canvas_width,
                                                           s->layout_canvas_height, s->layout_blocks);
      // The sequence is marked as built only after the new document is in place.
      s->layout_json.swap(doc);
      s->layout_json_sequence = s->layout_sequence;
    }
    const std::string &json = s->layout_json;
    if (json.empty()) {
      WriteEmpty(buffer, size);
      return 0;
    }
    // A null buffer asks for the length, which leaves out the terminator; allocate one byte more.
    if (buffer == nullptr) return static_cast<int>(json.size());
    // Strictly less keeps room for the terminator: 99 bytes of JSON fit a size of 100 but not 99.
    // A buffer that is too small is left untouched.
    if (json.size() < size) {
      std::memcpy(buffer, json.c_str(), json.size() + 1);
      return static_cast<int>(json.size());
    }
    return -2;
  } catch (...) {
    return -1;
  }
}

}  // extern "C"
