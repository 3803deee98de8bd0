// The one engine session behind the C interface's handle. Fields are grouped by the concern that
// owns them; each group names its lock. Atomics are read by any thread without a lock.
#pragma once

#include <pthread.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "host/frame_timing.h"
#include "host/include/pdruxal.h"
#include "host/input_event.h"
#include "host/text_layout_block.h"

namespace PDRuxalTez {

struct DialogButton {
  std::int32_t id = 0;
  std::string label;
  bool is_default = false;
  bool is_cancel = false;
};

struct MessageSpriteRecord {
  const void *sprite = nullptr;
  std::string last_text;
  std::int32_t changes_seen = 0;
  bool name_box = false;
};

// Bounds of the host-facing queues: a host that stops draining them loses the oldest entries
// rather than the process's memory.
inline constexpr std::size_t kInputQueueLimit = 4096;
inline constexpr std::size_t kOpenUrlQueueLimit = 64;
inline constexpr std::size_t kRecentLogLines = 64;
inline constexpr std::size_t kRecentLogLineBytes = 512;

// The last error of a shutdown whose time-out passed before the session stopped.
inline constexpr const char kStopTimedOutText[] = "The game did not stop in time";
inline constexpr const char kShutdownOnGameThreadText[] =
    "pdruxal_shutdown cannot wait for the game on one of its own threads (a callback); the stop is requested";

class EngineSession {
 public:
  EngineSession();
  ~EngineSession();
  EngineSession(const EngineSession &) = delete;
  EngineSession &operator=(const EngineSession &) = delete;

  static EngineSession *FromHandle(pdruxal_session *handle) {
    return reinterpret_cast<EngineSession *>(handle);
  }
  pdruxal_session *Handle() { return reinterpret_cast<pdruxal_session *>(this); }

  // --- Configuration (written before start; text scale under the mutex) ---
  std::string game_root, save_root, cache_root, assets_root, fallback_font_dir, config_name,
      disc_root;
  std::string custom_font_path, translation_font_path;
  bool custom_font_force = false;
  float text_scale = 1.0f;
  std::int32_t sample_rate = 0;
  std::int32_t canvas_width = 1920;
  std::int32_t canvas_height = 1080;
  std::uint32_t psb_key = 0;
  bool has_psb_key = false;
  pdruxal_log_fn log_callback = nullptr;
  void *log_user = nullptr;

  // --- Main lock and error texts ---
  std::mutex mutex;
  std::string last_error;
  // A shutdown that timed out left its text as the last error; the text it replaced comes
  // back once the session has stopped after all (under the mutex).
  bool stop_timed_out = false;
  std::string error_before_stop_timeout;
  void SetLastError(const std::string &text);

  // --- Frame hand-over (under the mutex; read-back and the GL frames SDL thread only) ---
  std::vector<std::uint8_t> front_buffer, back_buffer, readback_buffer;
  // The frame hook's frames as GL hands them over (bottom row first, RGBA or BGRA, alpha as
  // drawn): the newest read, and the read of the last published frame, for the
  // identical-frame test. Publishing exchanges the two instead of copying.
  std::vector<std::uint8_t> gl_frame, previous_gl_frame;
  std::int32_t previous_width = 0, previous_height = 0;
  bool previous_bgra = false;
  std::int32_t front_width = 0, front_height = 0, back_width = 0, back_height = 0;
  std::uint64_t front_sequence = 0, back_sequence = 0;
  // Makes a newer published frame the host's front frame; the caller holds the mutex.
  void TakeNewestFrame();

  // --- Host input and requests (under the mutex) ---
  std::deque<InputEvent> input_queue;
  bool input_overflow_warned = false;  // reset whenever the pump empties the queue
  std::deque<std::string> open_url_queue;
  bool dialog_pending = false;
  bool dialog_answered = false;
  std::int32_t dialog_answer = -1;
  std::vector<DialogButton> dialog_buttons;
  std::string dialog_title, dialog_message;
  std::condition_variable dialog_cv;
  // Posters waiting for their turn: only one dialog is shown at a time.
  std::condition_variable dialog_turn_cv;

  // --- Message tracking (under the mutex) ---
  std::vector<MessageSpriteRecord> message_sprites;
  bool message_pending = false;
  const void *pending_message_sprite = nullptr;
  std::string pending_message_text, pending_message_name;
  std::int64_t pending_message_time = 0;
  bool pending_message_short = false;
  std::int64_t next_message_time = 0;
  const void *committed_message_sprite = nullptr;
  std::uint64_t message_count = 0;
  std::string message_name, message_text;
  std::string pending_name;
  bool pending_name_set = false;

  // --- Text layout (under layout_mutex, which is never held together with the mutex) ---
  std::mutex layout_mutex;
  std::uint64_t layout_sequence = 0;
  std::uint64_t layout_fingerprint = 0;
  bool layout_valid = false;
  std::int32_t layout_canvas_width = 0, layout_canvas_height = 0;
  std::vector<TextLayoutBlock> layout_blocks;
  std::uint64_t layout_json_sequence = ~std::uint64_t{0};  // all ones: no document built
  std::string layout_json;
  std::atomic<bool> text_layout_tracking{true};
  // The last walk whose fingerprint the layout holds (painting thread only): an unchanged tree
  // of the same root, canvas and view is not walked again.
  struct LayoutWalkMark {
    bool valid = false;
    const void *root = nullptr;
    std::uint64_t posted_updates = 0;
    std::int32_t width = 0, height = 0, view = 0;
  } layout_walk_mark;

  // --- Game identity (written by the SDL thread under the mutex) ---
  std::string title, game_id, entry_script, config_source, compatibility_profile;

  // --- Log and renderer (under the mutex) ---
  std::string last_error_line, last_warning_line;
  std::string renderer_name;
  std::deque<std::string> recent_log;

  // --- Published state (atomics) ---
  std::atomic<std::int32_t> frame_width{0}, frame_height{0};
  std::atomic<std::int32_t> running{0};
  std::atomic<std::int32_t> paused{0};
  std::atomic<std::int32_t> skip_held{0};
  std::atomic<std::int32_t> pointer_x{0}, pointer_y{0};
  std::atomic<std::int32_t> cursor_visible{1};
  std::atomic<std::int32_t> text_input_active{0};
  std::atomic<std::int32_t> frame_rate_limit{60};
  std::atomic<std::int32_t> exit_code{0};
  std::atomic<std::int32_t> window_count{0};
  std::atomic<std::int32_t> script_running{0};
  std::atomic<bool> stopped_with_error{false};
  std::atomic<std::uint64_t> frames_read_back{0}, frames_published{0}, sequence_counter{0};
  std::atomic<std::uint64_t> save_generation{0};
  std::atomic<std::uint64_t> warnings{0}, errors{0};

  // --- Frame timing (own mutex inside) ---
  FrameTiming timing;
  std::atomic<std::uint8_t> interval_restart{0};

  // --- Thread and lifecycle (under the mutex unless atomic) ---
  pthread_t sdl_thread{};
  bool started = false;
  bool joined = false;
  bool joining = false;  // one call joins the finished thread; the others wait for joined
  std::atomic<std::uint8_t> stop_requested{0};
  std::condition_variable lifecycle_cv;
  std::int32_t start_state = 0;  // 0 pending, 1 started, -1 failed
  bool sdl_thread_finished = false;
  bool game_stopped = false;  // the game's run has ended; only the tear-down is left (under mutex)
  bool shutdown_done = false;
  // The host destroyed the session from a callback on one of the game's threads: the SDL
  // thread's end destroys it (or pdruxal_start's, while that call still waits).
  std::atomic<bool> destroy_when_finished{false};
  std::int32_t start_waiters = 0;  // pdruxal_start calls waiting for the SDL thread
  // --- C entries under way (under call_mutex, which is taken alone) ---
  // A destroy during an entry (from a callback it made, or from another thread) only marks the
  // session; the outermost entry's end destroys it. A deferred destroy's session goes once its
  // SDL thread is released and no entry is under way.
  std::mutex call_mutex;
  std::int32_t calls = 0;
  bool destroy_pending = false;  // a marked destroy not yet carried out
  // A destroy's work is under way (or waits for the game's end): a later destroy adds nothing.
  bool destroying = false;
  bool thread_released = false;  // the finished SDL thread is joined or detached
  bool deferred_claimed = false;
  std::atomic<bool> destroy_requested{false};  // the host hears nothing more once set
  void EnterCall();
  void LeaveCall();
  // Marks a destroy for the end of the outermost entry under way.
  void RequestDestroy();
  // A deferred destroy's SDL thread is finished and joined or detached: the session goes now,
  // or at the end of the last entry under way.
  void ReleaseFinishedThread();
  // Called once a deferred destroy has deleted the session (with its user word): what the log
  // callback's user needed to outlive the game's last line (the plug-in instance).
  void (*after_deferred_destroy)(void *) = nullptr;
  void *after_deferred_destroy_user = nullptr;

  // --- Event pump (SDL thread only) ---
  std::array<std::uint8_t, 6> held_buttons{};
  std::array<std::uint8_t, 512> held_keys{};
  std::uint64_t press_holdoff_deadline = 0;  // SDL_GetTicksNS
  float last_pointer_x = -1.0f, last_pointer_y = -1.0f;

  // Session log (any thread): levels 0 information, 1 warning, 2 error.
  void Log(int level, const std::string &text);
  // Appends one recent-log line; the caller holds the mutex.
  void AppendRecentLog(int level, const std::string &text);
  // Calls the host's log callback, if any; never under the mutex. Nothing once the host has
  // destroyed the session.
  void CallHostLog(int level, const std::string &text);
  // True on a thread of the game's (the SDL thread, or one inside a host callback of this
  // session), where nothing may wait for the game to end; the caller holds the mutex.
  bool OnGameThread() const;
  // The end of a destroy that the host asked for on a game thread: the SDL thread is finished,
  // nothing waits for it and no entry is under way; the session is deleted here.
  void FinishDeferredDestroy();

  // Appends an input record; drops the oldest (with a warning) when the queue is full.
  void PushInputEvent(InputEvent &&event);

  // Message tracking of the engine's text hooks.
  void TrackMessageText(const void *sprite, const std::uint32_t *text, std::size_t count);
  void NoteSpriteItemText(const std::uint32_t *text);
  // Makes a message the committed one; the caller holds the mutex.
  void CommitMessage(const void *sprite, const std::string &text, const std::string &name);
  // Commits the pending message when its delay has passed; the caller holds the mutex.
  void CommitDueMessage(std::int64_t now_ns);

  // The SDL thread body.
  void Run();
};

// The session with an entry of its begun, when it is the live one; null for any other (a handle
// already destroyed). Checked and entered under the creation lock, under which a destroy
// unregisters a session with no entry under way.
EngineSession *EnterLiveSession(EngineSession *session);

// The destroy's work once no entry is under way: on a game thread the game is stopped and the
// session goes when it has ended; elsewhere it is shut down and deleted now (kept alive, and
// every later game refused, when it does not stop in time).
void DestroySession(EngineSession *session);

}  // namespace PDRuxalTez
