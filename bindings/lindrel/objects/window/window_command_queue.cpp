// The Window's command queue: highest priority first, arrival order within a priority.
#include <cwchar>
#include <limits>

#include "lindrel/runtime/objects/context_services.h"
#include "bindings/lindrel/objects/window/bvs_window.h"
#include "bindings/lindrel/objects/window/window_bridge.h"
#include "bindings/lindrel/objects/window/window_waiting_call.h"
#include "system/platform/port_log.h"

namespace {

// Keeps what follows the last slash or backslash, so "frame/menu\ID_OK" gives "ID_OK". An id with
// no separator is its own short id, and one that ends in a separator gives an empty one.
std::wstring CommandShortId(const std::wstring &fullId) {
  const size_t separator = fullId.find_last_of(L"/\\");
  return separator == std::wstring::npos ? fullId : fullId.substr(separator + 1);
}

bool NamesAnId(const std::wstring &id) { return id.find(L"ID_") != std::wstring::npos; }

}  // namespace

// The enabled switch is not consulted here; PostCommand does that before it calls. A null id is
// queued as an empty text.
void BVSWindow::QueueCommand(const wchar_t *id, int64_t notification, int64_t parameter, int32_t priority,
                             bool replace, bool matchParameter) {
  Command command;
  command.fullId = id != nullptr ? id : L"";
  command.shortId = CommandShortId(command.fullId);
  command.notification = notification;
  command.parameter = parameter;
  command.priority = priority;
  if (NamesAnId(command.fullId)) {
    kestrin::platform::sdl::LogMessage(
        1, "KestrinVantle", "Legacy Window queue id=%ls full=%ls notification=%lld parameter=%lld priority=%d",
        command.shortId.c_str(), command.fullId.c_str(), static_cast<long long>(notification),
        static_cast<long long>(parameter), priority);
  }
  InsertCommand(std::move(command), replace, matchParameter);
}

// With replace, the first match from the front goes and the new command is placed afresh, so it
// does not inherit the old one's position. At most one command is removed, even if several match.
void BVSWindow::InsertCommand(Command command, bool replace, bool matchParameter) {
  std::lock_guard<std::mutex> hold(queueMutex_);
  if (replace) {
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (it->fullId == command.fullId && (!matchParameter || it->parameter == command.parameter)) {
        queue_.erase(it);
        break;
      }
    }
  }
  // Passing equal priorities keeps arrival order: with 5, 3, 3, 1 queued, a new 3 lands between
  // the second 3 and the 1. Insertion relies on the queue being sorted already.
  auto place = queue_.begin();
  while (place != queue_.end() && place->priority >= command.priority) ++place;
  queue_.insert(place, std::move(command));
  queueSignal_.notify_all();
}

bool BVSWindow::PostCommand(const wchar_t *id, int64_t notification, int64_t parameter, int32_t priority,
                            bool replace) {
  bool enabled = false;
  {
    // The lock is released before QueueCommand is called, because InsertCommand takes the same
    // non-recursive mutex.
    std::lock_guard<std::mutex> hold(queueMutex_);
    enabled = queueEnabled_;
  }
  if (!enabled) {
    if (id == nullptr) return false;
    // With the queue disabled, only the exact id "ID_APP_EXIT" still gets through; a path that
    // merely ends in it is refused.
    if (std::wcscmp(id, L"ID_APP_EXIT") != 0) {
      if (std::wcsstr(id, L"ID_") != nullptr) {
        kestrin::platform::sdl::LogMessage(1, "KestrinVantle", "Legacy Window ignored disabled command queue: %ls", id);
      }
      return false;
    }
  }
  // A command posted from inside this Window's own mouse handling replaces only its own kind.
  const bool matchParameter = WindowBridge::CallbackWindow() == this;
  QueueCommand(id, notification, parameter, priority, replace, matchParameter);
  return true;
}

// Answers 0 with a command in out, 1 once closed, 2 when the context no longer runs and 4 on
// time-out; out is written only for 0. Without remove the command stays at the front for the next
// call.
int32_t BVSWindow::WaitCommand(BVSContextServices *context, Command &out, int32_t timeoutMs, bool remove) {
  // Declared ahead of the lock, so it is destroyed after the mutex has been released.
  WaitingCall waiting(*this);
  std::unique_lock<std::mutex> hold(queueMutex_);
  // A negative time-out becomes 2147483647 ms, about 24.8 days.
  const uint64_t limit = timeoutMs < 0 ? std::numeric_limits<int32_t>::max() : static_cast<uint64_t>(timeoutMs);
  const uint64_t deadline = NowNs() + limit * 1000000;
  for (;;) {
    // Looked at before the closed flag and the deadline, so commands left in a closed queue are
    // still handed out and a time-out of 0 works as a poll.
    if (!queue_.empty()) {
      out = queue_.front();
      if (remove) {
        queue_.pop_front();
        if (NamesAnId(out.fullId)) {
          kestrin::platform::sdl::LogMessage(1, "KestrinVantle",
                                             "Legacy Window dequeue id=%ls full=%ls notification=%lld parameter=%lld",
                                             out.shortId.c_str(), out.fullId.c_str(),
                                             static_cast<long long>(out.notification),
                                             static_cast<long long>(out.parameter));
        }
      }
      return 0;
    }
    if (closed_) return 1;
    if (context != nullptr && context->GetExecutionState() != BVSContextServices::kRunning) return 2;
    const uint64_t now = NowNs();
    if (now >= deadline) return 4;
    // Sliced, so that a stopped context is noticed without a signal.
    WaitUntil(queueSignal_, hold, std::min(deadline, now + 10000000));
  }
}

void BVSWindow::SetQueueEnabled(bool enabled) {
  std::lock_guard<std::mutex> hold(queueMutex_);
  queueEnabled_ = enabled;
}

bool BVSWindow::IsQueueEnabled() {
  std::lock_guard<std::mutex> hold(queueMutex_);
  return queueEnabled_;
}

// Sets the switch and drops the commands in one locked step, so no other thread sees one without
// the other. A threshold of 10 on priorities 20, 10, 0 leaves only the 20.
void BVSWindow::FlushCommands(bool enabled, int32_t threshold) {
  std::lock_guard<std::mutex> hold(queueMutex_);
  queueEnabled_ = enabled;
  std::erase_if(queue_, [threshold](const Command &command) { return command.priority <= threshold; });
}

std::vector<BVSWindow::Command> BVSWindow::CopyQueue() {
  std::lock_guard<std::mutex> hold(queueMutex_);
  return {queue_.begin(), queue_.end()};
}
