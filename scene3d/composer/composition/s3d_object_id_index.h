// The id index of a composition: the objects of its tree that have an id, owned here and kept
// sorted by id (the composer's id order), with the making of unique ids for new objects.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/bsl_object.h"
#include "scene3d/composer/s3d_id_order.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DSceneComposer::ObjectIDIndex {
 public:
  ObjectIDIndex() = default;
  ObjectIDIndex(const ObjectIDIndex &) = delete;
  ObjectIDIndex &operator=(const ObjectIDIndex &) = delete;
  // Destroys every object, the last first.
  ~ObjectIDIndex();

  // Makes the id unique among the entries that hold an object: taken, its trailing digits
  // (never its first character) give the base, and base1, base2, ... are tried until one is
  // free (past 65535 as well: a taken id is never handed out).
  void MakeUniqueID(SSystem::SString &id) const;
  // Takes the object under the id made unique; returns the id it got (a null object is not
  // kept).
  SSystem::SString Register(const SSystem::SString &id, BSLObject *object);

  // The object of the id, or null (a null id finds the empty one).
  BSLObject *Find(const wchar_t *id) const;
  BSLObject *Find(const SSystem::SString &id) const;
  bool Holds(const BSLObject *object) const { return byObject_.count(object) != 0; }
  // Removes the entry of the object and destroys it; false when no entry holds it.
  bool Remove(const BSLObject *object);
  // Removes the entry of the object and hands the object back to the caller; null when no
  // entry holds it.
  BSLObject *Release(const BSLObject *object);

  uint64_t GetCount() const { return entries_.size(); }
  // Calls visit(id, object) for every entry in id order. The visit may add entries (they may
  // or may not be visited) but must not remove any.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (const auto &[id, object] : entries_) visit(id, object.get());
  }
  // Appends every object that is of the class, in index order.
  void CollectObjectsOfClass(std::vector<BSLObject *> &objects, const BSLClassRecord *cls) const;

 private:
  struct IdLess {
    bool operator()(const SSystem::SString &a, const SSystem::SString &b) const {
      return CompareComposerIds(a, b) < 0;
    }
  };
  // A tree: a scene file's many objects each land at their sorted place without moving the
  // others.
  using Entries = std::map<SSystem::SString, std::unique_ptr<BSLObject>, IdLess>;

  bool IsTaken(const SSystem::SString &id) const { return entries_.count(id) != 0; }
  // Takes the entry out of both tables and hands its object back.
  BSLObject *Take(Entries::iterator at);
  // Lowers the number a base's search starts from when an id of that base leaves.
  void ForgetNumberOf(const SSystem::SString &id);

  Entries entries_;
  std::unordered_map<const BSLObject *, Entries::iterator> byObject_;
  // Per base, where its numbered search starts: every number below it was found taken, so
  // many objects of one id cost no rescan from 1 each. Lowered again when such an id leaves.
  mutable std::unordered_map<std::u16string, uint64_t> searchFrom_;
};

}  // namespace MovenaGL
