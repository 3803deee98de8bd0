/*
 * Keeps named records in a vector ordered by name, so that lookup is a binary search and the
 * result does not depend on the order of calls. Set and Find search with the same comparison, and
 * a change to it has to keep that order strict, or existing names would be missed and stored
 * twice.
 */
#include "scene3d/items/meshes/data/s3d_mesh_data_name_table.h"

#include <algorithm>

namespace MovenaGL {

namespace {

int CompareUnits(const SSystem::SString &a, const SSystem::SString &b) {
  const uint32_t n = std::min(a.GetLength(), b.GetLength());
  for (uint32_t i = 0; i < n; ++i) {
    if (a.GetText()[i] != b.GetText()[i]) return a.GetText()[i] < b.GetText()[i] ? -1 : 1;
  }
  // A name that is the start of another sorts first, so "ab" comes before "abc".
  return a.GetLength() == b.GetLength() ? 0 : (a.GetLength() < b.GetLength() ? -1 : 1);
}

}  // namespace

uint32_t S3DMeshDataNameTable::Set(const SSystem::SString &name, std::unique_ptr<SSystem::SByteArray> record) {
  auto at = std::lower_bound(entries_.begin(), entries_.end(), name,
                             [](const Entry &e, const SSystem::SString &key) { return CompareUnits(e.name, key) < 0; });
  if (at != entries_.end() && CompareUnits(at->name, name) == 0) {
    at->record = std::move(record);
    return static_cast<uint32_t>(at - entries_.begin());
  }
  Entry entry;
  entry.name = name;
  entry.record = std::move(record);
  // Taken before the insert, which may move the entries and leave the iterator invalid.
  const auto position = at - entries_.begin();
  entries_.insert(at, std::move(entry));
  return static_cast<uint32_t>(position);
}

uint32_t S3DMeshDataNameTable::Set(const wchar_t *name, std::unique_ptr<SSystem::SByteArray> record) {
  SSystem::SString key;
  key.AssignWide(name != nullptr ? name : L"");
  return Set(key, std::move(record));
}

const SSystem::SByteArray *S3DMeshDataNameTable::Find(const SSystem::SString &name) const {
  auto at = std::lower_bound(entries_.begin(), entries_.end(), name,
                             [](const Entry &e, const SSystem::SString &key) { return CompareUnits(e.name, key) < 0; });
  return at != entries_.end() && CompareUnits(at->name, name) == 0 ? at->record.get() : nullptr;
}

}  // namespace MovenaGL
