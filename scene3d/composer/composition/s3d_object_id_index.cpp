#include "scene3d/composer/composition/s3d_object_id_index.h"

#include <string>
#include <utility>

#include "scene3d/composer/s3d_id_order.h"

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
  while (!entries_.empty()) entries_.pop_back();
}

bool S3DSceneComposer::ObjectIDIndex::IsTaken(const SSystem::SString &id) const {
  bool found = false;
  uint64_t at = LowerBoundComposerId(
      entries_.size(), id, [this](uint64_t i) -> const SSystem::SString & { return entries_[i].id; }, found);
  // Entries of one id sit together; any of them holding an object takes it.
  for (; at < entries_.size() && CompareComposerIds(entries_[at].id, id) == 0; ++at) {
    if (entries_[at].object != nullptr) return true;
  }
  return false;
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
  bool found = false;
  const uint64_t at = LowerBoundComposerId(
      entries_.size(), unique, [this](uint64_t i) -> const SSystem::SString & { return entries_[i].id; },
      found);
  Entry entry;
  entry.id = unique;
  entry.object.reset(object);
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
  return unique;
}

BSLObject *S3DSceneComposer::ObjectIDIndex::Find(const wchar_t *id) const { return Find(ComposerId(id)); }

BSLObject *S3DSceneComposer::ObjectIDIndex::Find(const SSystem::SString &id) const {
  bool found = false;
  const uint64_t at = LowerBoundComposerId(
      entries_.size(), id, [this](uint64_t i) -> const SSystem::SString & { return entries_[i].id; }, found);
  return found ? entries_[at].object.get() : nullptr;
}

int64_t S3DSceneComposer::ObjectIDIndex::IndexOf(const BSLObject *object) const {
  if (object == nullptr) return -1;
  for (uint64_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].object.get() == object) return static_cast<int64_t>(i);
  }
  return -1;
}

bool S3DSceneComposer::ObjectIDIndex::Remove(const BSLObject *object) {
  const int64_t at = IndexOf(object);
  if (at < 0) return false;
  // Out of the table first: a destructor that looks the index up finds it no more.
  std::unique_ptr<BSLObject> owned = std::move(entries_[static_cast<uint64_t>(at)].object);
  ForgetNumberOf(entries_[static_cast<uint64_t>(at)].id);
  entries_.erase(entries_.begin() + at);
  owned.reset();
  return true;
}

BSLObject *S3DSceneComposer::ObjectIDIndex::Release(const BSLObject *object) {
  const int64_t at = IndexOf(object);
  if (at < 0) return nullptr;
  BSLObject *released = entries_[static_cast<uint64_t>(at)].object.release();
  ForgetNumberOf(entries_[static_cast<uint64_t>(at)].id);
  entries_.erase(entries_.begin() + at);
  return released;
}

void S3DSceneComposer::ObjectIDIndex::CollectObjectsOfClass(std::vector<BSLObject *> &objects,
                                                           const BSLClassRecord *cls) const {
  for (const Entry &entry : entries_) {
    if (entry.object != nullptr && entry.object->IsKindOf(cls)) objects.push_back(entry.object.get());
  }
}

}  // namespace MovenaGL
