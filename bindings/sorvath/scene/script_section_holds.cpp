#include "bindings/sorvath/scene/script_section_holds.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "bindings/sorvath/hosting/l_reference.h"
#include "sorvath/objects/sorvath_clock.h"
#include "sorvath/vm/l_context.h"
#include "system/thread/s_critical_section.h"

namespace Sorvath {

namespace {

struct SectionHold {
  int levels = 0;
  // When the section was first taken for this entry: a lapse takes them back in this order.
  uint64_t order = 0;
  // The thread that took it: only that thread can leave it.
  std::thread::id thread;
  std::shared_ptr<Object> held;
  SectionOfHeld sectionOf = nullptr;
};

using HoldKey = std::pair<const LContext *, const SSystem::SCriticalSection *>;

struct SectionHolds {
  std::mutex mutex;
  uint64_t nextOrder = 0;
  std::map<HoldKey, SectionHold> holds;
  // Contexts whose end action is installed; they leave the set when they end.
  std::set<const LContext *> watched;
  // Sections let go for a scene-lock wait, and the thread that takes them back: no other
  // context's lock call may take one meanwhile.
  std::map<const SSystem::SCriticalSection *, std::thread::id> lapsed;
  // Counts holds given back; waiters for a lock sleep on it.
  uint64_t releases = 0;
  std::condition_variable released;
};

SectionHolds &Table() {
  static SectionHolds *table = new SectionHolds();  // outlives every context, also at process exit
  return *table;
}

// Levels taken by a thread whose context has ended meanwhile on another one: given back by
// the taking thread itself, at its next hold or release or when it exits.
struct OrphanHold {
  std::thread::id thread;
  SSystem::SCriticalSection *section;
  SectionHold hold;
};
std::vector<OrphanHold> &Orphans() {
  static auto *orphans = new std::vector<OrphanHold>();  // under the table's mutex
  return *orphans;
}

// Leaves the levels, for objects that still live; on the taking thread only (elsewhere the
// unlocks would change nothing). The kept reference goes with the hold, outside the table's
// lock: an owned object may die with it.
// Whether this thread ever took a section for a script: the many threads that never did (and
// every sprite native of theirs asks) answer without the table.
thread_local bool t_bEverHeld = false;

// Releases this thread made itself: its own waits do not count them (a try that takes one lock
// and gives it back when the next stays taken would wake its own wait at once).
thread_local uint64_t t_ownReleases = 0;

void NoteReleased() {
  SectionHolds &table = Table();
  {
    std::lock_guard<std::mutex> hold(table.mutex);
    ++table.releases;
  }
  ++t_ownReleases;
  table.released.notify_all();
}

void GiveBack(SSystem::SCriticalSection *section, SectionHold &hold) {
  if (hold.sectionOf(hold.held) != section || hold.levels <= 0) return;
  for (; hold.levels > 0; --hold.levels) section->Unlock();
  NoteReleased();
}

void GiveBackOrphansOfThisThread() {
  std::vector<OrphanHold> mine;
  {
    SectionHolds &table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    std::vector<OrphanHold> &orphans = Orphans();
    for (auto at = orphans.begin(); at != orphans.end();) {
      if (at->thread == std::this_thread::get_id()) {
        mine.push_back(std::move(*at));
        at = orphans.erase(at);
      } else {
        ++at;
      }
    }
  }
  for (OrphanHold &orphan : mine) GiveBack(orphan.section, orphan.hold);
}

// A script thread's context may end on the thread that joins it: what this thread still
// holds for any context goes back when it exits.
struct ThreadExitGiveBack {
  ~ThreadExitGiveBack() {
    std::vector<OrphanHold> mine;
    {
      SectionHolds &table = Table();
      std::lock_guard<std::mutex> hold(table.mutex);
      for (auto at = table.holds.begin(); at != table.holds.end();) {
        if (at->second.thread == std::this_thread::get_id()) {
          mine.push_back({at->second.thread, const_cast<SSystem::SCriticalSection *>(at->first.second),
                          std::move(at->second)});
          at = table.holds.erase(at);
        } else {
          ++at;
        }
      }
    }
    for (OrphanHold &held : mine) GiveBack(held.section, held.hold);
    GiveBackOrphansOfThisThread();
  }
};

void WatchThisThread() {
  static thread_local ThreadExitGiveBack watch;
  (void)&watch;
}

// The context's end: its levels go back now when this thread took them, else by their thread.
void GiveBackAtEnd(const LContext *context) {
  std::vector<OrphanHold> ended;
  {
    SectionHolds &table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    table.watched.erase(context);
    for (auto at = table.holds.lower_bound(HoldKey(context, nullptr));
         at != table.holds.end() && at->first.first == context;) {
      OrphanHold orphan{at->second.thread, const_cast<SSystem::SCriticalSection *>(at->first.second),
                        std::move(at->second)};
      at = table.holds.erase(at);
      if (orphan.thread == std::this_thread::get_id()) {
        ended.push_back(std::move(orphan));
      } else {
        Orphans().push_back(std::move(orphan));
      }
    }
  }
  for (OrphanHold &held : ended) GiveBack(held.section, held.hold);
}

}  // namespace

bool TryHoldSectionForContext(LContext &context, SSystem::SCriticalSection &section, std::shared_ptr<Object> held,
                              SectionOfHeld sectionOf, int64_t milliseconds) {
  GiveBackOrphansOfThisThread();
  WatchThisThread();
  if (!section.TryLock(milliseconds)) return false;
  t_bEverHeld = true;
  std::shared_ptr<Object> replaced;
  SectionHolds &table = Table();
  {
    std::lock_guard<std::mutex> hold(table.mutex);
    // Free only because its holder waits for the scene lock: it stays the holder's. The mark
    // is set before the section is let go and cleared after it is taken back, so a take that
    // met it free sees the mark.
    auto lapse = table.lapsed.find(&section);
    if (lapse == table.lapsed.end() || lapse->second == std::this_thread::get_id()) {
      SectionHold &entry = table.holds[HoldKey(&context, &section)];
      // An entry left by an object that died at this address counts nothing of the new one's.
      if (entry.held != nullptr && entry.sectionOf(entry.held) != &section) {
        entry.levels = 0;
        replaced = std::move(entry.held);
      }
      if (entry.levels == 0) entry.order = ++table.nextOrder;
      ++entry.levels;
      entry.thread = std::this_thread::get_id();
      if (entry.held == nullptr) entry.held = std::move(held);
      entry.sectionOf = sectionOf;
      if (table.watched.insert(&context).second) {
        context.m_vecAtEnd.push_back([key = &context] { GiveBackAtEnd(key); });
      }
      return true;
    }
  }
  section.Unlock();
  return false;
}

bool ReleaseSectionForContext(LContext &context, SSystem::SCriticalSection &section) {
  GiveBackOrphansOfThisThread();
  std::shared_ptr<Object> released;
  {
    SectionHolds &table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    auto found = table.holds.find(HoldKey(&context, &section));
    if (found == table.holds.end() || found->second.levels <= 0) return false;
    if (--found->second.levels == 0) {
      released = std::move(found->second.held);
      table.holds.erase(found);
    }
  }
  section.Unlock();
  NoteReleased();
  return true;
}

int SectionHoldsOfContext(const LContext &context, const SSystem::SCriticalSection &section) {
  SectionHolds &table = Table();
  std::lock_guard<std::mutex> hold(table.mutex);
  auto found = table.holds.find(HoldKey(&context, &section));
  return found != table.holds.end() ? found->second.levels : 0;
}

namespace {

// A hold on an object that died meanwhile (an item removed while a script held its lock) holds
// nothing: no other thread can wait on that lock any more. Read without touching the object.
bool HeldStillLives(const std::shared_ptr<Object> &held) {
  auto *reference = dynamic_cast<LReference *>(held.get());
  return reference == nullptr || reference->GetLockedTarget() != nullptr;
}

}  // namespace

bool ThisThreadHoldsScriptSections() {
  if (!t_bEverHeld) return false;
  SectionHolds &table = Table();
  const std::thread::id self = std::this_thread::get_id();
  std::lock_guard<std::mutex> hold(table.mutex);
  for (const auto &entry : table.holds) {
    if (entry.second.levels > 0 && entry.second.thread == self && HeldStillLives(entry.second.held)) return true;
  }
  return false;
}

namespace {

SSystem::SObject *TargetOf(const std::shared_ptr<Object> &held) {
  auto *reference = dynamic_cast<LReference *>(held.get());
  return reference != nullptr ? reference->GetLockedTarget() : nullptr;
}

}  // namespace

bool ThisThreadHoldsLockOf(const std::shared_ptr<Object> &reference) {
  if (!t_bEverHeld) return false;
  SectionHolds &table = Table();
  const std::thread::id self = std::this_thread::get_id();
  std::lock_guard<std::mutex> hold(table.mutex);
  // Most threads hold nothing: the reference is read only once this one holds something.
  SSystem::SObject *target = nullptr;
  for (const auto &entry : table.holds) {
    if (entry.second.levels <= 0 || entry.second.thread != self) continue;
    if (target == nullptr) target = TargetOf(reference);
    if (target == nullptr) return false;
    if (TargetOf(entry.second.held) == target) return true;
  }
  return false;
}

// The objects behind this thread's holds cannot end while it keeps their locks, so the sections
// are read and let go without the scene lock; one that ended on this thread itself reads null.
ScriptHoldsLapse::ScriptHoldsLapse() {
  GiveBackOrphansOfThisThread();
  struct Found {
    uint64_t order;
    LetGo letGo;
  };
  std::vector<Found> found;
  {
    SectionHolds &table = Table();
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> hold(table.mutex);
    for (const auto &entry : table.holds) {
      const SectionHold &held = entry.second;
      if (held.levels <= 0 || held.thread != self) continue;
      auto *section = const_cast<SSystem::SCriticalSection *>(entry.first.second);
      if (held.sectionOf(held.held) != section) continue;
      table.lapsed[section] = self;
      // Two contexts of this thread may hold one section: one entry with both counts.
      auto same = std::find_if(found.begin(), found.end(), [section](const Found &f) { return f.letGo.section == section; });
      if (same != found.end()) {
        same->letGo.levels += held.levels;
        same->order = std::min(same->order, held.order);
      } else {
        found.push_back({held.order, {section, held.levels, held.held, held.sectionOf}});
      }
    }
  }
  std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.order < b.order; });
  for (Found &each : found) m_letGo.push_back(std::move(each.letGo));
  // Let go in the reverse order, as the holder's own unlocks would.
  for (auto at = m_letGo.rbegin(); at != m_letGo.rend(); ++at) {
    for (int i = 0; i < at->levels; ++i) at->section->Unlock();
  }
}

ScriptHoldsLapse::~ScriptHoldsLapse() { GiveUp(); }

void ScriptHoldsLapse::GiveUp() {
  if (m_letGo.empty()) return;
  {
    SectionHolds &table = Table();
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> hold(table.mutex);
    for (const LetGo &each : m_letGo) {
      table.lapsed.erase(each.section);
      // The levels were let go already: a later release or the context's end leaves none.
      for (auto &entry : table.holds) {
        if (entry.first.second == each.section && entry.second.thread == self) entry.second.levels = 0;
      }
    }
  }
  m_letGo.clear();
  NoteReleased();
}

// All or nothing, without a wait: a section waited for here would keep the scene lock from the
// frame's update for as long as its taker keeps it.
bool ScriptHoldsLapse::TakeBack() {
  size_t taken = 0;
  bool missing = false;
  for (; taken < m_letGo.size(); ++taken) {
    LetGo &each = m_letGo[taken];
    if (each.sectionOf(each.held) != each.section) continue;
    if (!each.section->TryLock(0)) {
      missing = true;
      break;
    }
    for (int i = 1; i < each.levels; ++i) each.section->Lock();  // the caller's already: no wait
  }
  if (missing) {
    while (taken > 0) {
      LetGo &each = m_letGo[--taken];
      if (each.sectionOf(each.held) != each.section) continue;
      for (int i = 0; i < each.levels; ++i) each.section->Unlock();
    }
    return false;
  }
  bool gone = false;
  {
    SectionHolds &table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    for (const LetGo &each : m_letGo) {
      table.lapsed.erase(each.section);
      gone = gone || each.sectionOf(each.held) != each.section;
    }
  }
  m_letGo.clear();
  // A waiter for an object that ended finds it gone at once.
  if (gone) NoteReleased();
  return true;
}

void ScriptHoldsLapse::WaitBeforeRetry() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

uint64_t ScriptHoldReleases() {
  SectionHolds &table = Table();
  std::lock_guard<std::mutex> hold(table.mutex);
  return table.releases - t_ownReleases;
}

void WaitForScriptHoldRelease(uint64_t seen, int64_t milliseconds) {
  if (milliseconds <= 0) return;
  // The script clock may be a test's: it is looked at again at least this often.
  constexpr int64_t kClockLookMicros = 2000;
  const int64_t until = SorvathNowMicros() + milliseconds * 1000;
  SectionHolds &table = Table();
  std::unique_lock<std::mutex> hold(table.mutex);
  while (table.releases - t_ownReleases == seen) {
    const int64_t left = until - SorvathNowMicros();
    if (left <= 0) return;
    table.released.wait_for(hold, std::chrono::microseconds(std::min(left, kClockLookMicros)));
  }
}

}  // namespace Sorvath
