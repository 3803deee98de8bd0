#include "bindings/sorvath/window/script_lock_holds.h"

#include <mutex>
#include <unordered_map>

#include "sorvath/vm/l_context.h"
#include "system/thread/s_sharable_mutex.h"
#include "system/thread/system_locks.h"

namespace Sorvath {

namespace {

struct Holds {
  std::mutex mutex;
  // Contexts that ever locked, to the levels they hold now; an entry lives as long as its
  // context, so the context's end action is installed once.
  std::unordered_map<const LContext *, int> levels;
};

Holds &Table() {
  static Holds *table = new Holds();  // outlives every context, also at process exit
  return *table;
}

// The context's end: its levels go back on the thread that destroys it. The lock is the
// thread's, so from any other thread the unlocks change nothing.
void GiveBackAtEnd(const LContext *context) {
  int levels = 0;
  {
    Holds &table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    auto found = table.levels.find(context);
    if (found == table.levels.end()) return;
    levels = found->second;
    table.levels.erase(found);
  }
  for (; levels > 0; --levels) {
    if (SSystem::SystemLock != nullptr) SSystem::SystemLock->Unlock();
  }
}

}  // namespace

bool RecordScriptLock(LContext &context) {
  Holds &table = Table();
  std::lock_guard<std::mutex> hold(table.mutex);
  for (const auto &[holder, levels] : table.levels) {
    if (holder != &context && levels > 0) return false;
  }
  auto [entry, added] = table.levels.try_emplace(&context, 0);
  ++entry->second;
  if (added) context.m_vecAtEnd.push_back([key = &context] { GiveBackAtEnd(key); });
  return true;
}

bool ReleaseScriptLock(LContext &context) {
  Holds &table = Table();
  std::lock_guard<std::mutex> hold(table.mutex);
  auto found = table.levels.find(&context);
  if (found == table.levels.end() || found->second <= 0) return false;
  --found->second;
  return true;
}

int ScriptLockCount(const LContext &context) {
  Holds &table = Table();
  std::lock_guard<std::mutex> hold(table.mutex);
  auto found = table.levels.find(&context);
  return found != table.levels.end() ? found->second : 0;
}

}  // namespace Sorvath
