#include "bindings/sorvath/scene/script_section_holds.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "sorvath/vm/l_context.h"
#include "system/thread/s_critical_section.h"

namespace Sorvath {

namespace {

struct SectionHold {
  int levels = 0;
  std::shared_ptr<Object> held;
  SectionOfHeld sectionOf = nullptr;
};

using HoldKey = std::pair<const LContext *, const SSystem::SCriticalSection *>;

struct SectionHolds {
  std::mutex mutex;
  std::map<HoldKey, SectionHold> holds;
  // Contexts whose end action is installed; they leave the set when they end.
  std::set<const LContext *> watched;
};

SectionHolds &Table() {
  static SectionHolds *table = new SectionHolds();  // outlives every context, also at process exit
  return *table;
}

// The context's end: its levels go back on the thread that ends it (the section is that
// thread's; elsewhere the unlocks change nothing), for objects that still live.
void GiveBackAtEnd(const LContext *context) {
  std::vector<SectionHold> ended;
  std::vector<SSystem::SCriticalSection *> sections;
  {
    SectionHolds &table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    table.watched.erase(context);
    for (auto at = table.holds.lower_bound(HoldKey(context, nullptr));
         at != table.holds.end() && at->first.first == context;) {
      sections.push_back(const_cast<SSystem::SCriticalSection *>(at->first.second));
      ended.push_back(std::move(at->second));
      at = table.holds.erase(at);
    }
  }
  for (size_t i = 0; i < ended.size(); ++i) {
    if (ended[i].sectionOf(ended[i].held) != sections[i]) continue;
    for (; ended[i].levels > 0; --ended[i].levels) sections[i]->Unlock();
  }
  // The kept references go here, outside the table's lock: an owned object may die with them.
}

}  // namespace

void HoldSectionForContext(LContext &context, SSystem::SCriticalSection &section, std::shared_ptr<Object> held,
                           SectionOfHeld sectionOf) {
  section.Lock();
  std::shared_ptr<Object> replaced;
  SectionHolds &table = Table();
  std::lock_guard<std::mutex> hold(table.mutex);
  SectionHold &entry = table.holds[HoldKey(&context, &section)];
  // An entry left by an object that died at this address counts nothing of the new one's.
  if (entry.held != nullptr && entry.sectionOf(entry.held) != &section) {
    entry.levels = 0;
    replaced = std::move(entry.held);
  }
  ++entry.levels;
  if (entry.held == nullptr) entry.held = std::move(held);
  entry.sectionOf = sectionOf;
  if (table.watched.insert(&context).second) {
    context.m_vecAtEnd.push_back([key = &context] { GiveBackAtEnd(key); });
  }
}

bool ReleaseSectionForContext(LContext &context, SSystem::SCriticalSection &section) {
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
  return true;
}

int SectionHoldsOfContext(const LContext &context, const SSystem::SCriticalSection &section) {
  SectionHolds &table = Table();
  std::lock_guard<std::mutex> hold(table.mutex);
  auto found = table.holds.find(HoldKey(&context, &section));
  return found != table.holds.end() ? found->second.levels : 0;
}

}  // namespace Sorvath
