/*
 * Maps small indexes to contexts' object lists, with one table per image. Of finds or makes the
 * table, Take and Claim store a list pointer and return its index, EntryAt and ObjectAt read it
 * back, and Release clears it. The lists are only borrowed, so an entry must be released before
 * its list is destroyed.
 */
#include "lindrel/runtime/context/context_segment_table.h"

#include <map>
#include <memory>

#include "lindrel/runtime/objects/object_list.h"

namespace {

std::map<const BVSExecutionImage *, std::unique_ptr<ContextSegmentTable>> &SegmentTables() {
  // Never deleted, so code that runs during static destruction can still reach it.
  static auto *tables = new std::map<const BVSExecutionImage *, std::unique_ptr<ContextSegmentTable>>;
  return *tables;
}

}  // namespace

ContextSegmentTable &ContextSegmentTable::Of(const BVSExecutionImage *image) {
  std::lock_guard<std::recursive_mutex> hold(Mutex());
  auto &slot = SegmentTables()[image];
  if (!slot) slot = std::make_unique<ContextSegmentTable>();
  return *slot;
}

void ContextSegmentTable::Forget(const BVSExecutionImage *image) {
  std::lock_guard<std::recursive_mutex> hold(Mutex());
  // Destroys the table, so references obtained from Of dangle afterwards.
  SegmentTables().erase(image);
}

std::recursive_mutex &ContextSegmentTable::Mutex() {
  static auto *mutex = new std::recursive_mutex;
  return *mutex;
}

uint32_t ContextSegmentTable::Take(const ObjectList *elements) {
  std::lock_guard<std::recursive_mutex> hold(Mutex());
  for (uint32_t i = kFirstContextEntry; i < kEntryCount; ++i) {
    if (entries_[i] == nullptr) {
      entries_[i] = elements;
      return i;
    }
  }
  // Cannot be mistaken for an entry, since the search starts at 16.
  return 0;
}

uint32_t ContextSegmentTable::Claim(uint32_t index, const ObjectList *elements) {
  std::lock_guard<std::recursive_mutex> hold(Mutex());
  if (index >= kFirstContextEntry && index < kEntryCount &&
      (entries_[index] == nullptr || entries_[index] == elements)) {
    entries_[index] = elements;
    return index;
  }
  // Take locks again, which the recursive mutex allows. With 20 held by another list and 16 free,
  // Claim(20) gives 16.
  return Take(elements);
}

void ContextSegmentTable::Release(uint32_t index, const ObjectList *elements) {
  std::lock_guard<std::recursive_mutex> hold(Mutex());
  // The pointer comparison keeps a late release from clearing an entry another list has since
  // taken.
  if (index >= kFirstContextEntry && index < kEntryCount && entries_[index] == elements) {
    entries_[index] = nullptr;
  }
}

const ObjectList *ContextSegmentTable::EntryAt(uint32_t index) const {
  std::lock_guard<std::recursive_mutex> hold(Mutex());
  return index < kEntryCount ? entries_[index] : nullptr;
}

BVSObject *ContextSegmentTable::ObjectAt(uint32_t index, uint32_t slot) const {
  std::lock_guard<std::recursive_mutex> hold(Mutex());
  const ObjectList *list = index < kEntryCount ? entries_[index] : nullptr;
  return list != nullptr ? list->GetAt(slot) : nullptr;
}
