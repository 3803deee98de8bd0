// The id-sorted table of the texture and material libraries. Each entry holds its id and a
// synchronised reference to what it holds; when that object dies the reference is cleared and
// the entry stays, holding nothing. Equal ids may repeat: a new one goes in front of the equal
// entry the search meets.
#pragma once

#include <cstdint>
#include <vector>

#include "system/object/s_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

struct S3DLibraryEntry {
  SSystem::SString id;
  SSystem::SSyncReference reference;
};

class S3DLibraryEntryTable {
 public:
  S3DLibraryEntryTable() = default;
  S3DLibraryEntryTable(const S3DLibraryEntryTable &) = delete;
  S3DLibraryEntryTable &operator=(const S3DLibraryEntryTable &) = delete;
  ~S3DLibraryEntryTable() { RemoveRange(0, GetCount()); }

  uint32_t GetCount() const { return static_cast<uint32_t>(entries_.size()); }
  S3DLibraryEntry *GetAt(uint32_t index) const {
    return index < entries_.size() ? entries_[index] : nullptr;
  }
  // Binary search (null is the empty id): an index holding the id, or -1 with the place it
  // would go in *insertAt.
  int64_t Find(const wchar_t *id, uint32_t *insertAt = nullptr) const;
  // An entry {id, reference to object} at its sorted place; answers its index.
  uint32_t Insert(const wchar_t *id, SSystem::SObject *object);
  // Removes [index, index + count) clipped to the table; an index past the end changes nothing.
  void RemoveRange(uint32_t index, uint32_t count);
  // The first entry whose object, cast to the class, is `object` (null matches an entry that
  // holds nothing of that class), or -1.
  int64_t IndexOfObject(const void *object, const BSLClassRecord *cls) const;

  // The entry's object as the class, or null.
  static void *ObjectAs(const S3DLibraryEntry *entry, const BSLClassRecord *cls);

 private:
  std::vector<S3DLibraryEntry *> entries_;  // owned
};

}  // namespace MovenaGL
