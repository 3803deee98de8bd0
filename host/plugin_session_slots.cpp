// Slots of the plug-in table that run the session's life: start, poll, lifecycle notices, flush,
// stop, destroy, dialog answers and the last error.
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/plugin_call_scope.h"
#include "host/plugin_instance.h"
#include "host/plugin_json.h"
#include "host/session_registry.h"

namespace PDRuxalTez {

namespace {

// Drives a session from start to destruction and passes its dialogs, state changes and end to the
// host. Polling compares the session's state with what the instance last reported, sends events
// for the differences and returns whether the game still runs. A dialog goes out once with its
// buttons remembered, and the answer slot turns the host's choice back into a button id. Host
// callbacks are made with no mutex held, so they may call other slots. Destruction waits until no
// other slot is inside the instance and takes a separate path on a game thread or when the game
// does not stop.
constexpr std::size_t kDialogBufferStart = 16384;
constexpr std::size_t kDialogBufferLimit = 1048576;

// Builds the host's request as JSON text, passing each string through the escaper. The "choices"
// array repeats the labels in the order of "buttons", so an index into either names the same entry
// when PluginAnswerDialog looks it up.
std::string DialogRequestObject(std::uint64_t id, int kind, const std::string &title,
                                const std::string &message, const std::vector<DialogButton> &buttons) {
  std::string out = "{\"request_id\":" + std::to_string(id) + ",\"kind\":\"";
  out += kind == 3 ? "choice" : kind == 2 ? "confirm" : "alert";
  out += "\",\"title\":\"" + PluginJsonEscape(title.c_str()) + "\",\"message\":\"" +
         PluginJsonEscape(message.c_str()) + "\",\"buttons\":[";
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"id\":" + std::to_string(buttons[i].id) + ",\"label\":\"" +
           PluginJsonEscape(buttons[i].label.c_str()) + "\",\"default\":" +
           (buttons[i].is_default ? "true" : "false") + ",\"cancel\":" +
           (buttons[i].is_cancel ? "true" : "false") + "}";
  }
  out += "],\"choices\":[";
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (i > 0) out += ',';
    out += "\"" + PluginJsonEscape(buttons[i].label.c_str()) + "\"";
  }
  out += "]}";
  return out;
}

// The caller holds the instance mutex. With the delivered flag cleared, the next pending dialog is
// sent as a new request.
void ForgetDialog(PluginInstance &instance) {
  instance.dialog_delivered = false;
  instance.dialog_kind = 0;
  instance.buttons.clear();
}

// Releases the held input of the instance and the session; the caller holds the instance mutex
// and it is released here.
}  // namespace

// The instance's flags are cleared under the lock, but the session is told after it is let go, by
// one release-all event instead of a key-up for each held key. The lock is not taken again, so a
// caller must not touch guarded fields afterwards.
void ReleaseHeldInput(PluginInstance &instance, std::unique_lock<std::mutex> &lock) {
  instance.axis_up = instance.axis_down = instance.axis_left = instance.axis_right = false;
  instance.wheel_remainder = 0.0f;
  lock.unlock();
  instance.session->skip_held.store(0);
  InputEvent release;
  release.type = kInputReleaseAll;
  instance.session->PushInputEvent(std::move(release));
}

// Tells whether a handle is live without reading through it: it must equal the log user of the
// live session, whose log callback must be PluginLog. A stale pointer is thus only compared. The
// call count is raised under the same lock, and PluginDestroy reads it to see whether other slots
// are at work.
PluginInstance *EnterLiveInstance(pd_plugin_instance *handle) {
  if (handle == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(CreationLock());
  const EngineSession *live = LiveSessionSlot();
  if (live == nullptr || live->log_callback != &PluginLog || live->log_user != handle) return nullptr;
  PluginInstance *instance = PluginInstance::From(handle);
  instance->calls.fetch_add(1, std::memory_order_acq_rel);
  return instance;
}

int PluginStart(pd_plugin_instance *handle) {
  try {
    PluginInstance *instance = PluginInstance::From(handle);
    if (instance == nullptr || instance->session == nullptr) return -1;
    // Applied before the start so that a rate asked for earlier holds from the first frame.
    ApplyPluginFrameRate(instance->session, instance->frame_rate_request);
    return pdruxal_start(instance->SessionHandle());
  } catch (...) {
    return -1;
  }
}

// Returns 1 while the game runs, 0 after a clean end and -1 after a failure or without a session.
// What to send is decided under the instance mutex and sent after it is released, since a callback
// may answer the dialog at once and PluginAnswerDialog takes that mutex.
int PluginPollHostRequests(pd_plugin_instance *handle) {
  try {
    PluginInstance *instance = PluginInstance::From(handle);
    if (instance == nullptr || instance->session == nullptr) return -1;
    EngineSession &session = *instance->session;
    pdruxal_session *session_handle = session.Handle();

    if (instance->callbacks.open_url != nullptr) {
      char url[2048];
      // Takes the waiting addresses one by one. The flag is checked each time because the callback
      // itself may ask for the instance to be destroyed.
      while (!instance->destroy_requested.load() && pdruxal_take_open_url(session_handle, url, sizeof url) == 1) {
        instance->callbacks.open_url(instance->callbacks.user, url);
      }
    }

    const int running = session.running.load();
    const int cursor_visible = session.cursor_visible.load();
    const int text_input = session.text_input_active.load();
    const int exit_code = session.exit_code.load();
    bool dialog_pending = false;
    {
      std::lock_guard<std::mutex> lock(session.mutex);
      dialog_pending = session.dialog_pending && !session.dialog_answered;
    }

    const bool has_event = instance->callbacks.event != nullptr;
    auto event = [instance](const char *name, const char *json) { instance->HostEvent(name, json); };
    if (!has_event) {
      // Without an event callback nobody could answer, so the dialog is cancelled and the game
      // does not wait for ever.
      if (dialog_pending) pdruxal_answer_dialog(session_handle, -1);
    } else {
      bool text_changed = false, cursor_changed = false, cancel = false;
      std::string request;
      {
        std::unique_lock<std::mutex> lock(instance->mutex);
        // Only a change is sent; the stored value is what the host was last told.
        if (text_input != instance->last_text_input) {
          instance->last_text_input = text_input;
          text_changed = true;
        }
        if (cursor_visible != instance->last_cursor_visible) {
          instance->last_cursor_visible = cursor_visible;
          cursor_changed = true;
        }
        // Once the dialog is gone or answered its buttons are dropped, so a late answer cannot be
        // matched to them.
        if (!dialog_pending) {
          ForgetDialog(*instance);
        } else if (!instance->dialog_delivered) {
          std::vector<char> buffer(kDialogBufferStart, '\0');
          for (;;) {
            const int result = pdruxal_dialog_request(session_handle, buffer.data(), buffer.size());
            // A result of -2 asks for a larger buffer. It doubles from 16384 and reaches 1048576
            // after six steps; if that is still too small, the dialog is cancelled below.
            if (result == -2 && buffer.size() < kDialogBufferLimit) {
              buffer.resize(std::min(buffer.size() * 2, kDialogBufferLimit), '\0');
              continue;
            }
            // Nothing was read and nothing is marked as delivered, so the next poll tries again.
            if (result == 0) break;
            if (result == 1) {
              instance->dialog_delivered = true;
              const std::uint64_t id = instance->next_request_id++;
              std::string title, message;
              PluginJsonString(buffer.data(), "title", title);
              PluginJsonString(buffer.data(), "message", message);
              PluginJsonButtons(buffer.data(), instance->buttons);
              const std::size_t count = instance->buttons.size();
              // The number of buttons sets the kind: none or one gives 1, two give 2, three or
              // more give 3. PluginAnswerDialog reads the host's choice by this kind.
              instance->dialog_kind = count >= 3 ? 3 : (count == 2 ? 2 : 1);
              request = DialogRequestObject(id, instance->dialog_kind, title, message, instance->buttons);
              break;
            }
            // The request could not be read. Answering waits until the mutex is released.
            ForgetDialog(*instance);
            cancel = true;
            break;
          }
        }
      }
      if (cancel) {
        instance->HostLog(2, "pdruxal_dialog_request could not be read; cancelling dialog to avoid deadlock");
        pdruxal_answer_dialog(session_handle, -1);
      }
      if (text_changed) event("text_input_state", text_input != 0 ? "{\"active\":true}" : "{\"active\":false}");
      if (cursor_changed) event("cursor_visible", cursor_visible != 0 ? "{\"visible\":true}" : "{\"visible\":false}");
      if (!request.empty()) event("host_request", request.c_str());
    }

    // Events come before this return, so changes are sent while the game runs and also on the poll
    // that finds it stopped.
    if (running != 0) return 1;
    // How the game stopped decides the end, not the session's error text: that text may be left
    // from an earlier host call (an unknown command) while the game itself ended cleanly.
    const bool stopped_with_error = session.stopped_with_error.load();
    const bool failed = stopped_with_error || exit_code != 0;
    std::string text;
    if (stopped_with_error) {
      const char *error_text = pdruxal_error(session_handle);
      if (error_text != nullptr) text = error_text;
    }
    // With no event callback the return value alone carries the outcome.
    if (!has_event) return failed ? -1 : 0;
    if (failed) {
      bool report = false;
      {
        std::lock_guard<std::mutex> lock(instance->mutex);
        // The error event goes out once, while later polls keep returning -1.
        report = !instance->error_reported;
        instance->error_reported = true;
      }
      if (report) {
        const std::string message =
            text.empty() ? "RuxalTez exited with error code " + std::to_string(exit_code) : text;
        const std::string json = "{\"message\":\"" + PluginJsonEscape(message.c_str()) + "\"}";
        event("error", json.c_str());
      }
      return -1;
    }
    bool report = false;
    {
      std::lock_guard<std::mutex> lock(instance->mutex);
      // As with errors, the exit request goes out once and later polls just return 0.
      report = !instance->exit_reported;
      instance->exit_reported = true;
    }
    if (report) event("request_exit", "{}");
    return 0;
  } catch (...) {
    return -1;
  }
}

// Keeps two separate reasons to pause: notices 2 and 3 set host_paused and 1 and 4 clear it, 6
// sets in_background and 7 clears it. The game resumes only when neither holds: after 2, 6 and 7
// it is still paused, and 1 lets it go on.
void PluginLifecycleNotice(pd_plugin_instance *handle, int type) {
  try {
    PluginInstance *instance = PluginInstance::From(handle);
    if (instance == nullptr || instance->session == nullptr || type < 1 || type > 7) return;
    if (type == 5) {
      if (instance->logging_enabled.load()) instance->HostLog(1, "Android low-memory notice received.");
      return;
    }
    std::unique_lock<std::mutex> lock(instance->mutex);
    if (type == 1 || type == 4) instance->host_paused = false;
    if (type == 2 || type == 3) instance->host_paused = true;
    if (type == 6) instance->in_background = 1;
    if (type == 7) instance->in_background = 0;
    const bool want = instance->host_paused || instance->in_background != 0;
    const bool pausing_notice = type == 2 || type == 3 || type == 6;
    pdruxal_session *session = instance->SessionHandle();
    // Each pausing notice releases held input again. A notice that lifts only one of two reasons
    // takes the next branch, which repeats the pause and leaves input alone.
    if (want && (pausing_notice || !instance->pause_applied)) {
      instance->pause_applied = true;
      // This lets the mutex go, so the session is paused without it, as in the other branches. The
      // flag above must be set before.
      ReleaseHeldInput(*instance, lock);
      pdruxal_set_paused(session, 1);
    } else if (want) {
      lock.unlock();
      pdruxal_set_paused(session, 1);
    } else {
      instance->pause_applied = false;
      lock.unlock();
      pdruxal_set_paused(session, 0);
    }
  } catch (...) {
  }
}

int PluginFlush(pd_plugin_instance *handle) {
  try {
    PluginInstance *instance = PluginInstance::From(handle);
    if (instance == nullptr || instance->session == nullptr) return -1;
    return pdruxal_flush(instance->SessionHandle());
  } catch (...) {
    return -1;
  }
}

void PluginStop(pd_plugin_instance *handle) {
  try {
    PluginInstance *instance = PluginInstance::From(handle);
    if (instance == nullptr || instance->session == nullptr) return;
    // Waits at most 250 ms and ignores the result. The instance stays whole, so the host can still
    // poll it or read its error before destroying it.
    pdruxal_shutdown(instance->SessionHandle(), 250);
  } catch (...) {
  }
}

void PluginDestroy(pd_plugin_instance *handle) {
  try {
    PluginInstance *instance = nullptr;
    {
      // Entered to tell a live instance from a destroyed one and, inside a callback of a slot
      // under way, to mark it: then the end of the outermost slot (this one, should the other
      // have ended meanwhile) destroys it.
      PluginCallScope scope(handle);
      if (scope.handle() == nullptr) return;
      instance = PluginInstance::From(scope.handle());
      // The scope above counts as one call, so a larger count means that another slot is still
      // inside the instance.
      if (instance->calls.load(std::memory_order_acquire) > 1) {
        instance->logging_enabled.store(false);
        instance->destroy_requested.store(true, std::memory_order_release);
        return;
      }
    }
    // Runs after the scope has closed, so that leaving the scope still finds the instance in
    // place.
    DestroyPluginInstance(instance);
  } catch (...) {
  }
}

// Ends in one of three ways: deferred when called on a game thread, complete when the game stops
// within 5 seconds, or abandoned with the session dropped and a restart asked for.
void DestroyPluginInstance(PluginInstance *instance) {
  try {
    // Abandoned by a destroy whose stop timed out: its session's threads may still log through
    // it, so it stays.
    if (instance->session == nullptr) return;
    pdruxal_session *session = instance->SessionHandle();
    bool on_game_thread = false;
    {
      std::lock_guard<std::mutex> lock(instance->session->mutex);
      // A game thread must not wait here for the game to stop, as it would be waiting for itself.
      on_game_thread = instance->session->started && !instance->session->sdl_thread_finished &&
                       instance->session->OnGameThread();
    }
    if (on_game_thread) {
      // From a log line on one of the game's threads: the session goes when its game has
      // stopped, and the instance (silent until then: a line under way on another game thread
      // may still read it) right after it.
      instance->logging_enabled.store(false);
      {
        std::lock_guard<std::mutex> lock(instance->session->mutex);
        // Stored before pdruxal_destroy is called, since the deferred destruction uses both the
        // function and its argument.
        instance->session->after_deferred_destroy = [](void *user) { delete static_cast<PluginInstance *>(user); };
        instance->session->after_deferred_destroy_user = instance;
      }
      pdruxal_destroy(session);
      return;
    }
    if (pdruxal_shutdown(session, 5000) == 0) {
      // The session goes first because it may still log through the instance until it is gone.
      pdruxal_destroy(session);
      instance->session = nullptr;
      delete instance;
      return;
    }
    const char *why = pdruxal_error(session);
    // Copied into a string, as it is used after the calls that follow. It is also what
    // PluginLastError gives for a null handle while a restart is pending.
    const std::string reason =
        why != nullptr && *why != '\0' ? std::string(why) : std::string("RuxalTez did not stop within 5 seconds");
    SetPluginRestart(reason);
    // Logged before logging is switched off below, or the host would not hear of it.
    instance->HostLog(3, ("Shutdown timed out; restart required: " + reason).c_str());
    // Engine threads may still log through this instance: it stays, with logging off.
    instance->logging_enabled.store(false);
    // With no session, the slots that check for one return early, and a second destruction stops
    // at the check at the top.
    instance->session = nullptr;
  } catch (...) {
  }
}

// Turns the host's choice into the id of a remembered button. The list is swapped out under the
// mutex, so a second answer finds it empty; with no buttons the choice is passed on unchanged. An
// answer of -1 cancels.
int PluginAnswerDialog(pd_plugin_instance *handle, void *, int choice, const char *answer_json) {
  try {
    PluginInstance *instance = PluginInstance::From(handle);
    if (instance == nullptr || instance->session == nullptr) return -1;
    std::vector<DialogButton> buttons;
    int kind = 0;
    {
      std::lock_guard<std::mutex> lock(instance->mutex);
      buttons.swap(instance->buttons);
      kind = instance->dialog_kind;
      instance->dialog_kind = 0;
      instance->dialog_delivered = false;
    }
    int answer = choice;
    if (!buttons.empty() && kind != 0) {
      if (kind == 1) {
        // One button: a positive choice accepts it, and 0 or less cancels.
        answer = choice > 0 ? buttons[0].id : -1;
      } else if (kind == 2) {
        // Two buttons with ids 7 and 9: choice 1 gives 7, choice 0 gives 9 and any other choice
        // gives -1.
        answer = choice == 1 ? buttons[0].id : (choice == 0 && buttons.size() > 1 ? buttons[1].id : -1);
      } else {
        std::int32_t index = choice;
        // An "index" in the answer replaces the choice; when it is missing or malformed the choice
        // stays as the index.
        if (answer_json != nullptr) PluginJsonInt(answer_json, "index", index);
        // The index counts from 0. Its sign is tested before the cast, which would turn a negative
        // value into a huge one.
        answer = index >= 0 && static_cast<std::size_t>(index) < buttons.size() ? buttons[index].id : -1;
      }
    }
    return pdruxal_answer_dialog(instance->SessionHandle(), answer);
  } catch (...) {
    return -1;
  }
}

const char *PluginLastErrorSlot(pd_plugin_instance *handle) {
  try {
    PluginCallScope scope(handle);
    // A null handle is allowed and asks for the general error; only a handle that is no longer
    // live gets this text.
    if (handle != nullptr && scope.handle() == nullptr) return "Not a live RuxalTez instance: the handle was destroyed";
    const char *text = PluginLastError(scope.handle());
    if (scope.handle() != nullptr && PluginInstance::From(scope.handle())->destroy_requested.load()) {
      // The instance goes with its session when the slot under way returns: the text is the
      // thread's own, valid until its next call.
      thread_local std::string outliving;
      outliving = text;
      return outliving.c_str();
    }
    return text;
  } catch (...) {
    return "";
  }
}

// Looks in order at the instance's session, the reason for a pending restart and the engine's
// error without a session.
const char *PluginLastError(pd_plugin_instance *handle) {
  try {
    PluginInstance *instance = PluginInstance::From(handle);
    if (instance != nullptr) return pdruxal_error(instance->SessionHandle());
    const PluginRestartState restart = PluginRestart();
    if (restart.pending && !restart.reason.empty()) {
      // The restart state is a local copy, so its text is kept per thread to outlive the return.
      // The next such call on that thread replaces it.
      thread_local std::string reason;
      reason = restart.reason;
      return reason.c_str();
    }
    return pdruxal_error(nullptr);
  } catch (...) {
    return "";
  }
}

}  // namespace PDRuxalTez
