#include "scene3d/composer/composition/s3d_object_id_index.h"

#include <iterator>
#include <string>
#include <utility>

namespace MovenaGL {
namespace {

std::u16string Units(const SSystem::SString &text) {
  const char16_t *u = text.GetText();
  return std::u16string(u != nullptr ? u : u"", text.GetLength());
}

// The id's length without its trailing digits, never less than one unit.
std::size_t BaseLength(const std::u16string &units) {
  std::size_t end = units.size();
  while (end > 1 && units[end - 1] >= u'0' && units[end - 1] <= u'9') --end;
  return end;
}

SSystem::SString FromUnits(const std::u16string &units) {
  SSystem::SString text;
  text.AssignUTF16(units.c_str(), static_cast<int64_t>(units.size()));
  return text;
}

}  // namespace

S3DSceneComposer::ObjectIDIndex::~ObjectIDIndex() {
  while (!entries_.empty()) delete Take(std::prev(entries_.end()));
}

void S3DSceneComposer::ObjectIDIndex::MakeUniqueID(SSystem::SString &id) const {
  if (!IsTaken(id)) return;
  const std::u16string units = Units(id);
  const std::u16string base = units.substr(0, BaseLength(units));
  uint64_t &from = searchFrom_[base];
  // Past the search limit the count goes on: a taken id is never handed out.
  for (uint64_t n = from > 1 ? from : 1;; ++n) {
    const std::string digits = std::to_string(n);
    SSystem::SString candidate = FromUnits(base + std::u16string(digits.begin(), digits.end()));
    if (!IsTaken(candidate)) {
      from = n;  // n itself may stay free when the caller does not register it
      id = candidate;
      return;
    }
  }
}

void S3DSceneComposer::ObjectIDIndex::ForgetNumberOf(const SSystem::SString &id) {
  const std::u16string units = Units(id);
  const std::size_t end = BaseLength(units);
  const auto found = searchFrom_.find(units.substr(0, end));
  if (found == searchFrom_.end()) return;
  uint64_t number = 0;
  for (std::size_t i = end; i < units.size() && number < found->second; ++i) number = number * 10 + (units[i] - u'0');
  // A base id or a number past the mark frees nothing below it; "x01" rescans from 1.
  if (end < units.size() && number < found->second) found->second = number > 0 ? number : 1;
}

SSystem::SString S3DSceneComposer::ObjectIDIndex::Register(const SSystem::SString &id, BSLObject *object) {
  SSystem::SString unique = id;
  MakeUniqueID(unique);
  // Only entries that hold an object take their id.
  if (object == nullptr) return unique;
  byObject_[object] = entries_.emplace(unique, std::unique_ptr<BSLObject>(object)).first;
  return unique;
}

BSLObject *S3DSceneComposer::ObjectIDIndex::Find(const wchar_t *id) const { return Find(ComposerId(id)); }

BSLObject *S3DSceneComposer::ObjectIDIndex::Find(const SSystem::SString &id) const {
  const auto at = entries_.find(id);
  return at != entries_.end() ? at->second.get() : nullptr;
}

BSLObject *S3DSceneComposer::ObjectIDIndex::Take(Entries::iterator at) {
  BSLObject *object = at->second.release();
  byObject_.erase(object);
  ForgetNumberOf(at->first);
  entries_.erase(at);
  return object;
}

bool S3DSceneComposer::ObjectIDIndex::Remove(const BSLObject *object) {
  // Out of the table first: a destructor that looks the index up finds it no more.
  BSLObject *owned = Release(object);
  if (owned == nullptr) return false;
  delete owned;
  return true;
}

BSLObject *S3DSceneComposer::ObjectIDIndex::Release(const BSLObject *object) {
  if (object == nullptr) return nullptr;
  const auto found = byObject_.find(object);
  return found != byObject_.end() ? Take(found->second) : nullptr;
}

void S3DSceneComposer::ObjectIDIndex::CollectObjectsOfClass(std::vector<BSLObject *> &objects,
                                                           const BSLClassRecord *cls) const {
  for (const auto &[id, object] : entries_) {
    if (object != nullptr && object->IsKindOf(cls)) objects.push_back(object.get());
  }
}

}  // namespace MovenaGL
