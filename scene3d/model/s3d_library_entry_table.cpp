/*
 * Keeps heap-allocated entries in id order, so that look-ups by id are binary searches while
 * look-ups by object go through the entries one by one. Indices shift with each insertion or
 * removal before them.
 */
#include "scene3d/model/s3d_library_entry_table.h"

#include <algorithm>

#include "common/movenagl/render/sorted_names.h"

namespace MovenaGL {

int64_t S3DLibraryEntryTable::Find(const wchar_t *id, uint32_t *insertAt) const {
  return FindSortedName(entries_.data(), GetCount(), id, [](const S3DLibraryEntry *e) -> const SSystem::SString & { return e->id; },
                        insertAt);
}

uint32_t S3DLibraryEntryTable::Insert(const wchar_t *id, SSystem::SObject *object) {
  uint32_t at = 0;
  const int64_t found = Find(id, &at);
  if (found >= 0) at = static_cast<uint32_t>(found);
  auto *entry = new S3DLibraryEntry;
  entry->id.AssignWide(id != nullptr ? id : L"");
  entry->reference.Attach(object);
  // Until the vector has taken the pointer nothing else owns the entry, so a failed growth must
  // delete it here.
  try {
    entries_.insert(entries_.begin() + at, entry);
  } catch (...) {
    delete entry;
    throw;
  }
  return at;
}

void S3DLibraryEntryTable::RemoveRange(uint32_t index, uint32_t count) {
  if (index >= entries_.size()) return;
  // Clipping by subtraction cannot overflow: index 2 with the largest count in a table of 5 gives
  // 3.
  const uint32_t n = std::min<uint32_t>(count, GetCount() - index);
  // Taken out first: an owned object's destruction may look at the table.
  std::vector<S3DLibraryEntry *> removed(entries_.begin() + index, entries_.begin() + index + n);
  entries_.erase(entries_.begin() + index, entries_.begin() + index + n);
  for (S3DLibraryEntry *entry : removed) delete entry;
}

void *S3DLibraryEntryTable::ObjectAs(const S3DLibraryEntry *entry, const BSLClassRecord *cls) {
  if (entry == nullptr) return nullptr;
  SSystem::SObject *target = entry->reference.GetTarget();
  return target != nullptr ? target->DynamicCast(cls) : nullptr;
}

// Addresses are compared after the cast, so `object` must be a pointer to the class that `cls`
// describes, not to one of its bases.
int64_t S3DLibraryEntryTable::IndexOfObject(const void *object, const BSLClassRecord *cls) const {
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    if (ObjectAs(entries_[i], cls) == object) return i;
  }
  return -1;
}

}  // namespace MovenaGL
