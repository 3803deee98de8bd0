/*
 * Carries modal dialogs and open-URL requests from game threads to a host that polls for them.
 * RunHostDialog posts a dialog in the session and sleeps; the host reads it with
 * pdruxal_dialog_request, and pdruxal_answer_dialog stores the choice and wakes the sleeper. URLs
 * go one way, through a bounded queue that pdruxal_take_open_url empties. The dialog fields and
 * the queue are guarded by the session mutex, and exceptions are caught before they can cross into
 * C callers.
 */
#include "host/host_dialog.h"

#include <cctype>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include "host/engine_session.h"
#include "host/session_call_scope.h"
#include "host/include/pdruxal.h"
#include "host/json_escape.h"
#include "host/session_registry.h"
#include "system/platform/host_dialog.h"

namespace PDRuxalTez {

// The calling thread is blocked until the answer comes, so the host has to answer from another
// thread. A null button array posts a dialog without buttons.
int RunHostDialog(EngineSession *s, const char *title, const char *message,
                  const HostDialogButton *buttons, int count) {
  if (s == nullptr) return -1;
  std::unique_lock<std::mutex> lock(s->mutex);
  auto stopping = [s] { return s->stop_requested.load() != 0; };
  // One dialog at a time: a second poster waits until the first has taken its answer.
  while (s->dialog_pending) {
    if (stopping()) return -1;
    s->dialog_turn_cv.wait(lock);
  }
  // Checked again because the stop may have come while this thread waited for its turn.
  if (stopping()) return -1;

  s->dialog_buttons.clear();
  for (int i = 0; buttons != nullptr && i < count; ++i) {
    DialogButton b;
    b.id = buttons[i].id;
    b.label = buttons[i].label ? buttons[i].label : "";
    b.is_default = (buttons[i].flags & 1) != 0;
    b.is_cancel = (buttons[i].flags & 2) != 0;
    s->dialog_buttons.push_back(std::move(b));
  }
  s->dialog_title = title ? title : "";
  s->dialog_message = message ? message : "";
  s->dialog_pending = true;
  s->dialog_answered = false;

  int result = -1;
  for (;;) {
    if (stopping()) {
      result = s->dialog_answered ? s->dialog_answer : -1;
      break;
    }
    // Waiting releases the mutex, which lets the host read and answer the dialog. A wake-up
    // without an answer goes round the loop and tests for a stop again.
    s->dialog_cv.wait(lock);
    if (s->dialog_answered) {
      result = s->dialog_answer;
      break;
    }
  }
  // Cleared only once the answer is taken, so a waiting poster cannot overwrite it; the notify
  // then hands the turn to one of them.
  s->dialog_pending = false;
  s->dialog_answered = false;
  s->dialog_turn_cv.notify_one();
  return result;
}

std::string DialogRequestJson(const EngineSession &s) {
  std::string json = "{\"title\":\"" + EscapeJsonString(s.dialog_title) + "\",\"message\":\"" +
                     EscapeJsonString(s.dialog_message) + "\",\"buttons\":[";
  bool first = true;
  for (const DialogButton &b : s.dialog_buttons) {
    if (!first) json += ',';
    first = false;
    json += "{\"id\":" + std::to_string(b.id) + ",\"label\":\"" + EscapeJsonString(b.label) +
            "\",\"default\":" + (b.is_default ? "true" : "false") +
            ",\"cancel\":" + (b.is_cancel ? "true" : "false") + "}";
  }
  json += "]}";
  return json;
}

bool IsOpenableUrl(const std::string &url) {
  std::string scheme;
  for (char c : url) {
    if (c == ':') break;
    scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  // Equal sizes mean that no colon was found, which also rejects an empty string.
  if (scheme.size() == url.size()) return false;
  if (scheme == "mailto") return true;
  return (scheme == "http" || scheme == "https") && url.compare(scheme.size(), 3, "://") == 0;
}

namespace {

// The system library's dialogs (message boxes, save/load) reach the live session here.
int32_t HostDialogForLiveSession(const char *caption, const char *message,
                                 const SSystem::HostDialogButton *buttons, uint32_t count) {
  try {
    EngineSession *session = LiveSession();
    if (session == nullptr) return -1;
    std::vector<HostDialogButton> converted;
    for (uint32_t i = 0; buttons != nullptr && i < count; ++i) {
      // The mask keeps just the default and cancel bits that RunHostDialog tests.
      converted.push_back({static_cast<std::uint8_t>(buttons[i].flags & 3), buttons[i].id, buttons[i].label});
    }
    return RunHostDialog(session, caption, message, converted.data(), static_cast<int>(converted.size()));
  } catch (...) {
    return -1;
  }
}

}  // namespace

void InstallHostDialogHook() { SSystem::SetHostDialogHook(HostDialogForLiveSession); }

void QueueOpenUrl(void *user, const char *url) {
  auto *s = static_cast<EngineSession *>(user);
  if (s == nullptr || url == nullptr || url[0] == '\0') return;
  try {
    const std::string text = url;
    if (!IsOpenableUrl(text)) {
      s->Log(1, "Open-URL request dropped: only http, https and mailto URLs are opened");
      return;
    }
    bool dropped = false;
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      // A full queue gives up its oldest entry, so the newest request still gets in.
      if (s->open_url_queue.size() >= kOpenUrlQueueLimit) {
        s->open_url_queue.pop_front();
        dropped = true;
      }
      s->open_url_queue.push_back(text);
    }
    if (dropped) s->Log(1, "Open-URL queue is full; the oldest request is dropped");
  } catch (...) {
  }
}

}  // namespace PDRuxalTez

using PDRuxalTez::EngineSession;
using PDRuxalTez::SessionCallScope;

namespace {

// Copies text with its NUL when it fits: 1, else -2 (nothing copied).
int CopyOut(const std::string &text, char *buffer, std::size_t size) {
  // The NUL needs room too: "abc" takes a buffer of 4 bytes.
  if (buffer == nullptr || size < text.size() + 1) return -2;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 1;
}

}  // namespace

extern "C" {

PDRUXAL_API int pdruxal_dialog_request(pdruxal_session *handle, char *buffer, size_t size) {
  SessionCallScope scope(handle);
  EngineSession *s = scope.session();
  if (s == nullptr) return 0;
  try {
    std::lock_guard<std::mutex> lock(s->mutex);
    // An answered dialog stays pending until its poster wakes, so both flags are tested to avoid
    // showing it again. Reading does not consume the request: repeated polls get the same document
    // until it is answered.
    if (!s->dialog_pending || s->dialog_answered) return 0;
    return CopyOut(PDRuxalTez::DialogRequestJson(*s), buffer, size);
  } catch (...) {
    return -1;
  }
}

PDRUXAL_API int pdruxal_answer_dialog(pdruxal_session *handle, int button_id) {
  SessionCallScope scope(handle);
  EngineSession *s = scope.session();
  if (s == nullptr) return -1;
  try {
    std::lock_guard<std::mutex> lock(s->mutex);
    // A second answer is refused, so it cannot replace one the poster has yet to collect.
    if (!s->dialog_pending || s->dialog_answered) return -1;
    int answer = -1;
    for (const auto &b : s->dialog_buttons) {
      if (b.id == button_id) answer = button_id;
    }
    // An id of the host's own (a dismissed dialog) acts as the cancel button.
    if (answer < 0) {
      // With buttons 1 (default) and 2 (cancel), a host answer of 99 becomes 2; without a cancel
      // button it becomes 1.
      for (const auto &b : s->dialog_buttons) {
        if (b.is_cancel) answer = b.id;
      }
    }
    if (answer < 0) {
      for (const auto &b : s->dialog_buttons) {
        if (b.is_default) answer = b.id;
      }
    }
    // With neither kind of button the first one is taken, and a dialog without buttons answers -1.
    if (answer < 0 && !s->dialog_buttons.empty()) answer = s->dialog_buttons.front().id;
    s->dialog_answer = answer;
    s->dialog_answered = true;
    s->dialog_cv.notify_all();
    return 0;
  } catch (...) {
    return -1;
  }
}

PDRUXAL_API int pdruxal_take_open_url(pdruxal_session *handle, char *buffer, size_t size) {
  SessionCallScope scope(handle);
  EngineSession *s = scope.session();
  if (s == nullptr) return 0;
  try {
    std::lock_guard<std::mutex> lock(s->mutex);
    if (s->open_url_queue.empty()) return 0;
    const int rc = CopyOut(s->open_url_queue.front(), buffer, size);
    // Removed only after a successful copy, so a host whose buffer was too small can retry with a
    // larger one and get the same URL.
    if (rc == 1) s->open_url_queue.pop_front();
    return rc;
  } catch (...) {
    return -1;
  }
}

}  // extern "C"
