/*
 * Reads and writes a slot in one of two places: the LOwningReference itself, or, for any other
 * live reference, one process-wide table keyed by the target's address and the slot. A table entry
 * is not removed at the moment its target dies; KeptFor skips it, and the next KeepFor that
 * reaches the table sweeps it out. The list functions are built on that pair, and KeepsReach
 * follows the same slots as the edges of a graph.
 */
#include "bindings/sorvath/render/kept_objects.h"

#include <map>
#include <unordered_set>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/hosting/l_reference.h"

namespace Sorvath {

namespace {

// What lent engine objects keep, by object and slot, with the link that tells their death.
struct LentTable {
  struct Entry {
    std::shared_ptr<Object> link;
    std::shared_ptr<Object> kept;
  };
  std::mutex mutex;
  std::map<std::pair<const void *, size_t>, Entry> entries;
};

LentTable &Lent() {
  static LentTable *table = new LentTable();  // outlives every static wrapper
  return *table;
}

// Null for a null self, for an object that is no LReference and for a target that has died;
// callers treat the three alike.
const void *TargetOf(const std::shared_ptr<Object> &self) {
  auto *reference = dynamic_cast<LReference *>(self.get());
  return reference != nullptr ? reference->GetLockedTarget() : nullptr;
}

bool Dead(const std::shared_ptr<Object> &link) { return TargetOf(link) == nullptr; }

}  // namespace

std::shared_ptr<Object> KeptFor(const std::shared_ptr<Object> &self, size_t slot) {
  if (auto *owning = dynamic_cast<LOwningReference *>(self.get())) return owning->Kept(slot);
  const void *target = TargetOf(self);
  if (target == nullptr) return nullptr;
  LentTable &table = Lent();
  std::lock_guard<std::mutex> hold(table.mutex);
  auto found = table.entries.find({target, slot});
  // An address can be used again after its object has died, so an entry with a dead link must not
  // answer for the newcomer. The result is copied before the lock is let go.
  return found != table.entries.end() && !Dead(found->second.link) ? found->second.kept : nullptr;
}

void KeepFor(const std::shared_ptr<Object> &self, size_t slot, std::shared_ptr<Object> held) {
  if (auto *owning = dynamic_cast<LOwningReference *>(self.get())) {
    owning->Keep(slot, std::move(held));
    return;
  }
  const void *target = TargetOf(self);
  if (target == nullptr) return;
  // Declared before the lock's block, so it is destroyed after it: a destructor that came back
  // into KeepFor under the lock would block on this non-recursive mutex.
  std::vector<LentTable::Entry> dropped;  // released outside the lock: their ends may be anything
  LentTable &table = Lent();
  {
    std::lock_guard<std::mutex> hold(table.mutex);
    for (auto it = table.entries.begin(); it != table.entries.end();) {
      if (Dead(it->second.link)) {
        dropped.push_back(std::move(it->second));
        it = table.entries.erase(it);
      } else {
        ++it;
      }
    }
    auto key = std::make_pair(target, slot);
    auto found = table.entries.find(key);
    if (found != table.entries.end()) {
      dropped.push_back(std::move(found->second));
      table.entries.erase(found);
    }
    if (held) table.entries.emplace(key, LentTable::Entry{self, std::move(held)});
  }
}

namespace {

std::shared_ptr<LKeptObjects> ListFor(const std::shared_ptr<Object> &self, size_t slot) {
  // A slot that holds something other than a list is replaced by a new empty list. When self has
  // no live target, KeepFor stores nothing, and what is added goes away with the returned list.
  auto kept = std::dynamic_pointer_cast<LKeptObjects>(KeptFor(self, slot));
  if (!kept) {
    kept = std::make_shared<LKeptObjects>();
    KeepFor(self, slot, kept);
  }
  return kept;
}

}  // namespace

void AddKeptFor(const std::shared_ptr<Object> &self, size_t slot, std::shared_ptr<Object> held) {
  if (!held) return;
  ListFor(self, slot)->Add(std::move(held));
}

void AddEachKeptFor(const std::shared_ptr<Object> &self, size_t slot, const std::shared_ptr<Object> &kept) {
  auto *list = dynamic_cast<LKeptObjects *>(kept.get());
  if (list == nullptr) {
    AddKeptFor(self, slot, kept);
    return;
  }
  ListFor(self, slot)->AddEach(*list);
}

bool KeepsReach(const std::shared_ptr<Object> &from, std::initializer_list<size_t> slots, const std::shared_ptr<Object> &to) {
  const void *goal = TargetOf(to);
  if (goal == nullptr) return false;
  // Walked with a list of its own, not by recursion: a chain of buffers may be long.
  std::vector<std::shared_ptr<Object>> pending{from};
  std::unordered_set<const void *> seen;
  while (!pending.empty()) {
    std::shared_ptr<Object> node = std::move(pending.back());
    pending.pop_back();
    const void *target = TargetOf(node);
    // Wrappers are told apart by their engine object, so two wrappers of one object are walked
    // once and a ring already present ends the walk. Example: A keeps a list with B, and B keeps
    // C; asking from A for C visits A, B, then C and answers true.
    if (target == nullptr || !seen.insert(target).second) continue;
    if (target == goal) return true;
    for (size_t slot : slots) {
      std::shared_ptr<Object> kept = KeptFor(node, slot);
      if (auto *list = dynamic_cast<LKeptObjects *>(kept.get())) {
        for (std::shared_ptr<Object> &held : list->Snapshot()) pending.push_back(std::move(held));
      } else if (kept) {
        pending.push_back(std::move(kept));
      }
    }
  }
  return false;
}

}  // namespace Sorvath
