// Named byte records attached to a mesh block (the mesh editor's patch data), kept sorted by
// name so that they are written in one order whatever order they were read in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "system/string/s_string.h"

namespace MovenaGL {

class S3DMeshDataNameTable {
 public:
  struct Entry {
    SSystem::SString name;
    std::unique_ptr<SSystem::SByteArray> record;
  };

  // Stores the record under the name, replacing (and freeing) a record of that name. Names
  // compare as UTF-16 units; a wide name is converted with surrogate pairs first. Answers the
  // entry's position in the table.
  uint32_t Set(const SSystem::SString &name, std::unique_ptr<SSystem::SByteArray> record);
  uint32_t Set(const wchar_t *name, std::unique_ptr<SSystem::SByteArray> record);
  // The record of that name, or null.
  const SSystem::SByteArray *Find(const SSystem::SString &name) const;

  uint32_t GetCount() const { return static_cast<uint32_t>(entries_.size()); }
  const Entry &GetEntry(uint32_t i) const { return entries_[i]; }
  void Clear() { entries_.clear(); }

 private:
  std::vector<Entry> entries_;
};

}  // namespace MovenaGL
