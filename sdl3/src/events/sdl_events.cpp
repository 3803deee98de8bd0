#include <SDL3/SDL_events.h>

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sdl3/internal/sdl_events_c.h"
#include "sdl3/internal/sdl_main_thread.h"
#include "sdl3/internal/sdl_subsystems.h"
#include "sdl3/internal/sdl_sysvideo.h"
#include "sdl3/src/events/sdl_input_private.h"

namespace {

constexpr size_t kMaxQueuedEvents = 65535;

struct Entry {
  SDL_Event event;
  std::unique_ptr<std::string> text;  // owns the text of a text event; its address never moves
};

// Process-wide state is made on first use and never destroyed: after a failed stop the host may
// exit while an engine thread still uses it, and no static destructor may pull it away.
std::mutex &QueueMutex() {
  static auto *state = new std::mutex();
  return *state;
}
std::deque<Entry> &Queue() {
  static auto *state = new std::deque<Entry>();
  return *state;
}
bool g_active = false;  // under QueueMutex
std::atomic<int> g_sentinel_pending{0};

// Texts of events that this thread took out of the queue; they live until its next pump.
thread_local std::vector<std::unique_ptr<std::string>> t_event_texts;

// One bit per event type up to SDL_EVENT_LAST: set = disabled.
std::array<std::atomic<Uint64>, 1024> g_disabled{};

struct Watcher {
  SDL_EventFilter callback;
  void *userdata;
  bool removed;
};

// Recursive: a watcher may push events or add and remove watchers.
std::recursive_mutex &WatchMutex() {
  static auto *state = new std::recursive_mutex();
  return *state;
}
SDL_EventFilter g_filter = nullptr;
void *g_filter_userdata = nullptr;
std::vector<Watcher> &Watchers() {
  static auto *state = new std::vector<Watcher>();
  return *state;
}
int g_dispatching = 0;

std::atomic<Uint32> g_next_user_event{SDL_EVENT_USER};

bool HasText(Uint32 type) { return type == SDL_EVENT_TEXT_INPUT || type == SDL_EVENT_TEXT_EDITING; }

// The text of a text event, moved to `entry` so that it outlives the caller's buffer.
void OwnText(Entry &entry) {
  if (!HasText(entry.event.type) || !entry.event.text.text) return;
  entry.text = std::make_unique<std::string>(entry.event.text.text);
  if (entry.event.type == SDL_EVENT_TEXT_INPUT)
    entry.event.text.text = entry.text->c_str();
  else
    entry.event.edit.text = entry.text->c_str();
}

bool InRange(Uint32 type, Uint32 min_type, Uint32 max_type) { return type >= min_type && type <= max_type; }

void CutEntry(std::deque<Entry>::iterator it) {
  if (it->event.type == SDL_EVENT_POLL_SENTINEL) --g_sentinel_pending;
}

// Queue access shared by SDL_PeepEvents and the poll; -1 with the error set when the event
// system is down. Callers hold no lock.
int Peep(SDL_Event *events, int numevents, SDL_EventAction action, Uint32 min_type, Uint32 max_type,
         bool include_sentinel) {
  std::lock_guard lock(QueueMutex());
  if (!g_active) {
    SDL_SetError("The event system has been shut down");
    return -1;
  }
  if (action == SDL_ADDEVENT) {
    if (!events) return SDL_InvalidParamError("events"), -1;
    int added = 0;
    for (int i = 0; i < numevents; ++i) {
      if (Queue().size() >= kMaxQueuedEvents) {
        SDL_SetError("Event queue is full (%d events)", static_cast<int>(Queue().size()));
        return added ? added : -1;
      }
      Entry entry{events[i], nullptr};
      OwnText(entry);
      if (entry.event.type == SDL_EVENT_POLL_SENTINEL) ++g_sentinel_pending;
      Queue().push_back(std::move(entry));
      ++added;
    }
    return added;
  }
  int found = 0;
  for (auto it = Queue().begin(); it != Queue().end() && (!events || found < numevents);) {
    const Uint32 type = it->event.type;
    if (!InRange(type, min_type, max_type) || (type == SDL_EVENT_POLL_SENTINEL && !include_sentinel)) {
      ++it;
      continue;
    }
    if (events) events[found] = it->event;
    ++found;
    if (action == SDL_GETEVENT) {
      if (it->text) t_event_texts.push_back(std::move(it->text));  // the copy handed out points at it
      CutEntry(it);
      it = Queue().erase(it);
    } else {
      ++it;
    }
  }
  return found;
}

void PumpEventsInternal(bool push_sentinel) {
  sdl3::FreeThreadEventTexts();
  sdl3::RunMainThreadCallbacks();
  if (SDL_IsMainThread()) {
    SDL_VideoDevice *video = SDL_GetVideoDevice();
    if (video && video->PumpEvents) video->PumpEvents(video);
  }
  if (push_sentinel && SDL_EventEnabled(SDL_EVENT_POLL_SENTINEL)) {
    std::lock_guard lock(QueueMutex());
    if (!g_active) return;
    for (auto it = Queue().begin(); it != Queue().end();) {
      if (it->event.type == SDL_EVENT_POLL_SENTINEL) {
        CutEntry(it);
        it = Queue().erase(it);
      } else {
        ++it;
      }
    }
    Entry sentinel{};
    sentinel.event.type = SDL_EVENT_POLL_SENTINEL;
    sentinel.event.common.timestamp = SDL_GetTicksNS();
    Queue().push_back(std::move(sentinel));
    ++g_sentinel_pending;
  }
}

void CompactWatchers() {
  if (g_dispatching) return;
  Watchers().erase(std::remove_if(Watchers().begin(), Watchers().end(), [](const Watcher &w) { return w.removed; }),
                   Watchers().end());
}

bool AppEventForWatchersOnly(Uint32 type) {
  switch (type) {
    case SDL_EVENT_TERMINATING:
    case SDL_EVENT_LOW_MEMORY:
    case SDL_EVENT_WILL_ENTER_BACKGROUND:
    case SDL_EVENT_DID_ENTER_BACKGROUND:
    case SDL_EVENT_WILL_ENTER_FOREGROUND:
    case SDL_EVENT_DID_ENTER_FOREGROUND:
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace sdl3 {

void FreeThreadEventTexts() { t_event_texts.clear(); }

}  // namespace sdl3

bool SDL_InitEvents() {
  {
    std::lock_guard lock(QueueMutex());
    g_active = true;
  }
  sdl3::AcceptMainThreadCallbacks();
  return true;
}

void SDL_QuitEvents() {
  sdl3::CancelMainThreadCallbacks();
  {
    std::lock_guard lock(QueueMutex());
    g_active = false;
    Queue().clear();
    g_sentinel_pending = 0;
  }
  {
    std::lock_guard lock(WatchMutex());
    g_filter = nullptr;
    g_filter_userdata = nullptr;
    if (g_dispatching) {
      for (Watcher &w : Watchers()) w.removed = true;
    } else {
      Watchers().clear();
    }
  }
  for (auto &word : g_disabled) word.store(0);
  g_next_user_event = SDL_EVENT_USER;
}

extern "C" {

bool SDL_CallEventWatchers(SDL_Event *event) {
  std::lock_guard lock(WatchMutex());
  if (g_filter && !g_filter(g_filter_userdata, event)) return false;
  ++g_dispatching;
  for (size_t i = 0; i < Watchers().size(); ++i) {  // watchers added meanwhile are called too
    Watcher w = Watchers()[i];
    if (!w.removed) w.callback(w.userdata, event);
  }
  --g_dispatching;
  CompactWatchers();
  return true;
}

void SDL_PumpEvents(void) { PumpEventsInternal(false); }

int SDL_PeepEvents(SDL_Event *events, int numevents, SDL_EventAction action, Uint32 minType, Uint32 maxType) {
  if (numevents < 0) return SDL_InvalidParamError("numevents"), -1;
  return Peep(events, numevents, action, minType, maxType, false);
}

bool SDL_HasEvent(Uint32 type) { return SDL_HasEvents(type, type); }

bool SDL_HasEvents(Uint32 minType, Uint32 maxType) {
  return Peep(nullptr, 0, SDL_PEEKEVENT, minType, maxType, false) > 0;
}

void SDL_FlushEvent(Uint32 type) { SDL_FlushEvents(type, type); }

void SDL_FlushEvents(Uint32 minType, Uint32 maxType) {
  std::lock_guard lock(QueueMutex());
  for (auto it = Queue().begin(); it != Queue().end();) {
    if (InRange(it->event.type, minType, maxType)) {
      CutEntry(it);
      it = Queue().erase(it);
    } else {
      ++it;
    }
  }
}

bool SDL_PollEvent(SDL_Event *event) {
  // One pump per pass: the pump leaves a sentinel behind the events it found, and the pass
  // ends when the poll reaches it, so a pump that keeps producing events cannot starve the
  // caller's loop.
  if (g_sentinel_pending.load() == 0) PumpEventsInternal(true);
  std::lock_guard lock(QueueMutex());
  if (!g_active || Queue().empty()) return false;
  auto it = Queue().begin();
  if (it->event.type == SDL_EVENT_POLL_SENTINEL) {
    CutEntry(it);
    Queue().erase(it);
    return false;
  }
  if (!event) return true;
  *event = it->event;
  if (it->text) t_event_texts.push_back(std::move(it->text));
  Queue().erase(it);
  return true;
}

static bool WaitEventTimeoutNS(SDL_Event *event, Sint64 timeout_ns) {
  const Uint64 start = SDL_GetTicksNS();
  for (;;) {
    PumpEventsInternal(false);
    int found = Peep(event, 1, event ? SDL_GETEVENT : SDL_PEEKEVENT, SDL_EVENT_FIRST, SDL_EVENT_LAST, false);
    if (found < 0) return false;
    if (found > 0) return true;
    if (timeout_ns == 0) return false;
    if (timeout_ns > 0 && SDL_GetTicksNS() - start >= static_cast<Uint64>(timeout_ns)) return false;
    SDL_DelayNS(SDL_NS_PER_MS);
  }
}

bool SDL_WaitEvent(SDL_Event *event) { return WaitEventTimeoutNS(event, -1); }

bool SDL_WaitEventTimeout(SDL_Event *event, Sint32 timeoutMS) {
  return WaitEventTimeoutNS(event, timeoutMS < 0 ? -1 : static_cast<Sint64>(SDL_MS_TO_NS(timeoutMS)));
}

bool SDL_PushEvent(SDL_Event *event) {
  if (!event) return SDL_InvalidParamError("event");
  if (!SDL_EventEnabled(event->type)) return false;
  if (!event->common.timestamp) event->common.timestamp = SDL_GetTicksNS();
  if (!SDL_CallEventWatchers(event)) {
    SDL_ClearError();
    return false;
  }
  return Peep(event, 1, SDL_ADDEVENT, 0, 0, false) > 0;
}

void SDL_SetEventFilter(SDL_EventFilter filter, void *userdata) {
  {
    std::lock_guard lock(WatchMutex());
    g_filter = filter;
    g_filter_userdata = userdata;
  }
  if (filter) SDL_FilterEvents(filter, userdata);
}

bool SDL_GetEventFilter(SDL_EventFilter *filter, void **userdata) {
  std::lock_guard lock(WatchMutex());
  if (filter) *filter = g_filter;
  if (userdata) *userdata = g_filter_userdata;
  return g_filter != nullptr;
}

bool SDL_AddEventWatch(SDL_EventFilter filter, void *userdata) {
  if (!filter) return SDL_InvalidParamError("filter");
  std::lock_guard lock(WatchMutex());
  Watchers().push_back({filter, userdata, false});
  return true;
}

void SDL_RemoveEventWatch(SDL_EventFilter filter, void *userdata) {
  std::lock_guard lock(WatchMutex());
  for (Watcher &w : Watchers()) {
    if (!w.removed && w.callback == filter && w.userdata == userdata) {
      w.removed = true;
      break;
    }
  }
  CompactWatchers();
}

void SDL_FilterEvents(SDL_EventFilter filter, void *userdata) {
  if (!filter) return;
  // The filter runs without the queue's lock, as it does when an event is pushed: it may push,
  // peek or flush events itself. The queued events are taken out for the pass and those kept go
  // back in front of any pushed meanwhile.
  std::deque<Entry> taken;
  {
    std::lock_guard lock(QueueMutex());
    taken.swap(Queue());
  }
  std::deque<Entry> kept;
  for (Entry &entry : taken) {
    if (entry.event.type == SDL_EVENT_POLL_SENTINEL || filter(userdata, &entry.event)) {
      kept.push_back(std::move(entry));
    }
  }
  std::lock_guard lock(QueueMutex());
  // Events the system was shut down under go with the rest of its queue.
  if (!g_active) return;
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) Queue().push_front(std::move(*it));
}

void SDL_SetEventEnabled(Uint32 type, bool enabled) {
  if (type > SDL_EVENT_LAST) return;
  const Uint64 bit = Uint64{1} << (type % 64);
  if (enabled)
    g_disabled[type / 64].fetch_and(~bit);
  else
    g_disabled[type / 64].fetch_or(bit);
  if (!enabled) SDL_FlushEvent(type);
}

bool SDL_EventEnabled(Uint32 type) {
  if (type > SDL_EVENT_LAST) return true;
  return (g_disabled[type / 64].load(std::memory_order_relaxed) & (Uint64{1} << (type % 64))) == 0;
}

Uint32 SDL_RegisterEvents(int numevents) {
  if (numevents <= 0) return 0;
  Uint32 base = g_next_user_event.load();
  do {
    if (base + static_cast<Uint32>(numevents) - 1 > SDL_EVENT_LAST) return 0;
  } while (!g_next_user_event.compare_exchange_weak(base, base + static_cast<Uint32>(numevents)));
  return base;
}

SDL_Window *SDL_GetWindowFromEvent(const SDL_Event *event) {
  if (!event) {
    SDL_InvalidParamError("event");
    return nullptr;
  }
  SDL_WindowID id;
  const Uint32 type = event->type;
  if (type >= SDL_EVENT_WINDOW_FIRST && type <= SDL_EVENT_WINDOW_LAST) {
    id = event->window.windowID;
  } else {
    switch (type) {
      case SDL_EVENT_KEY_DOWN:
      case SDL_EVENT_KEY_UP: id = event->key.windowID; break;
      case SDL_EVENT_TEXT_EDITING: id = event->edit.windowID; break;
      case SDL_EVENT_TEXT_EDITING_CANDIDATES: id = event->edit_candidates.windowID; break;
      case SDL_EVENT_TEXT_INPUT: id = event->text.windowID; break;
      case SDL_EVENT_MOUSE_MOTION: id = event->motion.windowID; break;
      case SDL_EVENT_MOUSE_BUTTON_DOWN:
      case SDL_EVENT_MOUSE_BUTTON_UP: id = event->button.windowID; break;
      case SDL_EVENT_MOUSE_WHEEL: id = event->wheel.windowID; break;
      case SDL_EVENT_FINGER_DOWN:
      case SDL_EVENT_FINGER_UP:
      case SDL_EVENT_FINGER_MOTION:
      case SDL_EVENT_FINGER_CANCELED: id = event->tfinger.windowID; break;
      default:
        if (type >= SDL_EVENT_USER && type <= SDL_EVENT_LAST) {
          id = event->user.windowID;
          break;
        }
        return nullptr;
    }
  }
  return SDL_GetWindowFromID(id);
}

bool SDL_SendAppEvent(SDL_EventType eventType) {
  if (!SDL_EventEnabled(eventType)) return false;
  SDL_Event event;
  SDL_zero(event);
  event.type = eventType;
  if (AppEventForWatchersOnly(eventType)) {
    // Handled in this call stack by the watchers; a queued copy would arrive too late.
    event.common.timestamp = SDL_GetTicksNS();
    return SDL_CallEventWatchers(&event);
  }
  return SDL_PushEvent(&event);
}

bool SDL_SendQuit(void) { return SDL_SendAppEvent(SDL_EVENT_QUIT); }

}  // extern "C"
