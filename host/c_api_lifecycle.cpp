// Session lifecycle of the C interface: create, font and scale setters, start, shutdown, destroy.
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

#include "host/engine_services.h"
#include "host/engine_session.h"
#include "host/host_dialog.h"
#include "host/include/pdruxal.h"
#include "host/root_containment.h"
#include "host/session_call_scope.h"
#include "host/session_registry.h"
#include "host/start_thread.h"
#include "host/sync_directory.h"

using PDRuxalTez::EngineSession;
using PDRuxalTez::SessionCallScope;

namespace {

constexpr std::size_t kSdlThreadStack = 8u * 1024u * 1024u;

bool IsAbsolute(const char *path) { return path != nullptr && path[0] == '/'; }

pdruxal_session *Fail(const char *text) {
  PDRuxalTez::ThreadErrorText() = text;
  return nullptr;
}

void MakeFolders(const std::string &path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
}

}  // namespace

namespace PDRuxalTez {

// A finite positive scale clamped to 0.5 .. 2.0; anything else 1.0.
float ClampTextScale(float scale) {
  if (!std::isfinite(scale) || !(scale > 0.0f)) return 1.0f;
  return scale < 0.5f ? 0.5f : scale > 2.0f ? 2.0f : scale;
}

// With the SDL thread finished, under the session mutex: joins it unless it is joined (or
// detached itself) already. Two calls may get here at once (shutdowns on two host threads, a
// failed start and a shutdown): one joins, the others wait for it, since a second join of the
// same thread is undefined.
void JoinFinishedSdlThread(EngineSession *s, std::unique_lock<std::mutex> &lock) {
  if (s->joined) return;
  if (s->joining) {
    s->lifecycle_cv.wait(lock, [s] { return s->joined; });
    return;
  }
  s->joining = true;
  lock.unlock();
  pthread_join(s->sdl_thread, nullptr);
  lock.lock();
  s->joined = true;
  s->lifecycle_cv.notify_all();
}

}  // namespace PDRuxalTez

extern "C" {

PDRUXAL_API pdruxal_session *pdruxal_create(const pdruxal_config *config, pdruxal_log_fn log, void *user) {
  try {
    // The thread's text answers for this call only: an earlier failure must not outlive a success.
    PDRuxalTez::ThreadErrorText().clear();
    if (config == nullptr || !IsAbsolute(config->game_root) || !IsAbsolute(config->save_root) ||
        !IsAbsolute(config->cache_root)) {
      return Fail("absolute game_root, save_root and cache_root are required");
    }
    // A root that cannot be resolved could hide a way into the game folder: refuse it.
    for (const char *candidate : {config->save_root, config->cache_root}) {
      if (PDRuxalTez::PathContainment(config->game_root, candidate) != PDRuxalTez::Containment::kOutside) {
        return Fail("save_root and cache_root must stay outside game_root");
      }
    }
    std::lock_guard<std::mutex> lock(PDRuxalTez::CreationLock());
    if (PDRuxalTez::RestartRequiredSlot()) {
      return Fail("An earlier RuxalTez game did not stop; restart the app to play another");
    }
    if (PDRuxalTez::LiveSessionSlot() != nullptr) return Fail("Another RuxalTez game is running");

    auto session = std::make_unique<EngineSession>();
    session->game_root = config->game_root;
    session->save_root = config->save_root;
    session->cache_root = config->cache_root;
    if (config->assets_root) session->assets_root = config->assets_root;
    if (config->fallback_font_dir) session->fallback_font_dir = config->fallback_font_dir;
    if (config->config_name) session->config_name = config->config_name;
    if (config->disc_root && config->disc_root[0] != '\0') session->disc_root = config->disc_root;
    session->sample_rate = config->sample_rate > 0 ? config->sample_rate : 0;
    if (config->canvas_width > 0 && config->canvas_height > 0) {
      session->canvas_width = config->canvas_width;
      session->canvas_height = config->canvas_height;
    }
    if (config->has_psb_key != 0) {
      session->psb_key = config->psb_key;
      session->has_psb_key = true;
    }
    session->log_callback = log;
    session->log_user = user;
    MakeFolders(session->save_root);
    MakeFolders(session->cache_root);

    PDRuxalTez::InstallHostDialogHook();
    EngineSession *raw = session.release();
    PDRuxalTez::LiveSessionSlot() = raw;
    return raw->Handle();
  } catch (const std::exception &e) {
    return Fail(e.what());
  } catch (...) {
    return Fail("pdruxal_create: unexpected exception");
  }
}

PDRUXAL_API int pdruxal_set_custom_font(pdruxal_session *handle, const char *path, int force,
                                        const char *translation_font_path) {
  SessionCallScope scope(handle);
  EngineSession *s = scope.session();
  if (s == nullptr) return -1;
  try {
    std::lock_guard<std::mutex> lock(s->mutex);
    if (s->started) {
      s->last_error = "custom font must be configured before pdruxal_start";
      return -1;
    }
    s->custom_font_path = path ? path : "";
    s->custom_font_force = force != 0;
    s->translation_font_path = translation_font_path ? translation_font_path : "";
    return 0;
  } catch (...) {
    return -1;
  }
}

PDRUXAL_API int pdruxal_set_text_scale(pdruxal_session *handle, float scale) {
  SessionCallScope scope(handle);
  EngineSession *s = scope.session();
  if (s == nullptr) return -1;
  try {
    const float value = PDRuxalTez::ClampTextScale(scale);
    std::lock_guard<std::mutex> lock(s->mutex);
    s->text_scale = value;
    PDRuxalTez::Services().set_process_text_scale(value);
    return 0;
  } catch (...) {
    return -1;
  }
}

PDRUXAL_API int pdruxal_start(pdruxal_session *handle) {
  SessionCallScope scope(handle);
  EngineSession *s = scope.session();
  if (s == nullptr) return -1;
  try {
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      if (s->started) {
        s->last_error = "The game already started";
        return -1;
      }
      if (s->stop_requested.load() != 0) {
        // No later shutdown would wait for the game (the one asked for is done): its destroy
        // would free the session under it.
        s->last_error = "The session was shut down; it cannot start again";
        return -1;
      }
      s->started = true;
    }
    if (!PDRuxalTez::StartThread(&s->sdl_thread, kSdlThreadStack, [s] { s->Run(); })) {
      std::lock_guard<std::mutex> lock(s->mutex);
      s->started = false;
      s->last_error = "Cannot start the SDL thread";
      return -1;
    }
    std::unique_lock<std::mutex> lock(s->mutex);
    ++s->start_waiters;
    s->lifecycle_cv.wait(lock, [s] { return s->start_state != 0; });
    if (s->start_state == 1 && !s->destroy_when_finished.load()) {
      --s->start_waiters;
      return 0;
    }
    s->lifecycle_cv.wait(lock, [s] { return s->sdl_thread_finished; });
    --s->start_waiters;
    PDRuxalTez::JoinFinishedSdlThread(s, lock);
    if (s->destroy_when_finished.load()) {
      // Destroyed by the host from a callback while this call waited: it ends with this call.
      lock.unlock();
      s->ReleaseFinishedThread();
    }
    return -1;
  } catch (const std::exception &e) {
    s->SetLastError(e.what());
    return -1;
  } catch (...) {
    s->SetLastError("pdruxal_start: unexpected exception");
    return -1;
  }
}

PDRUXAL_API int pdruxal_shutdown(pdruxal_session *handle, int timeout_ms) {
  SessionCallScope scope(handle);
  EngineSession *s = scope.session();
  if (s == nullptr) return -1;
  try {
    std::unique_lock<std::mutex> lock(s->mutex);
    if (s->shutdown_done) return 0;
    s->stop_requested.exchange(1);
    s->dialog_cv.notify_all();
    s->dialog_turn_cv.notify_all();
    if (s->started && !s->sdl_thread_finished && s->OnGameThread()) {
      // The game cannot end while this thread waits for it: the stop stays requested.
      s->last_error = PDRuxalTez::kShutdownOnGameThreadText;
      return -1;
    }
    if (s->started && !s->joined) {
      const auto deadline =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : 0);
      if (!s->lifecycle_cv.wait_until(lock, deadline, [s] { return s->sdl_thread_finished; })) {
        // Only a game still running failed to stop; one that stopped is still tearing down.
        if (!s->game_stopped) {
          if (!s->stop_timed_out) s->error_before_stop_timeout = s->last_error;
          s->stop_timed_out = true;
          s->last_error = PDRuxalTez::kStopTimedOutText;
        }
        return -1;
      }
      PDRuxalTez::JoinFinishedSdlThread(s, lock);
    }
    s->shutdown_done = true;
    lock.unlock();
    PDRuxalTez::SyncDirectory(s->save_root + "/savedata");
    return 0;
  } catch (const std::exception &e) {
    try {
      s->SetLastError(e.what());
    } catch (...) {
    }
    return -1;
  } catch (...) {
    return -1;
  }
}

PDRUXAL_API void pdruxal_destroy(pdruxal_session *handle) {
  try {
    SessionCallScope scope(handle);
    if (EngineSession *s = scope.session()) s->RequestDestroy();
  } catch (...) {
  }
}

}  // extern "C"

namespace PDRuxalTez {

void DestroySession(EngineSession *s) {
  try {
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      if (s->started && !s->sdl_thread_finished && s->OnGameThread()) {
        // From a callback on one of the game's threads: the game is stopped and the session
        // goes when its SDL thread ends; the host hears nothing more from it.
        s->destroy_when_finished.store(true, std::memory_order_release);
        s->stop_requested.exchange(1);
        s->dialog_cv.notify_all();
        s->dialog_turn_cv.notify_all();
        return;
      }
    }
    if (pdruxal_shutdown(s->Handle(), 5000) != 0) {
      // Its threads may still use it: keep it alive and refuse every later game. A later
      // destroy may try again.
      {
        std::lock_guard<std::mutex> lock(CreationLock());
        RestartRequiredSlot() = true;
      }
      std::lock_guard<std::mutex> lock(s->call_mutex);
      s->destroying = false;
      return;
    }
    {
      // Under the creation lock no entry can begin once the session is unregistered.
      std::lock_guard<std::mutex> lock(CreationLock());
      {
        // A call begun on another thread while the game stopped (the destroy had not returned)
        // is under way: the session goes when the last such call ends (its stop is done by then).
        std::lock_guard<std::mutex> calls_lock(s->call_mutex);
        if (s->calls != 0) {
          s->destroy_pending = true;  // the last call's end carries it out
          s->destroying = false;
          return;
        }
      }
      if (LiveSessionSlot() == s) LiveSessionSlot() = nullptr;
    }
    // A plug-in instance that asked to outlive a deferred destroy goes with this one instead.
    void (*after)(void *) = s->after_deferred_destroy;
    void *user = s->after_deferred_destroy_user;
    delete s;
    if (after != nullptr) after(user);
  } catch (...) {
  }
}

}  // namespace PDRuxalTez
