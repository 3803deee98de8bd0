// Generic objects: named members with declared types. Object members are the map's elements;
// members held by value (numbers, structures) live in a byte buffer laid out by the class.
// Instances of script classes are clones of their class's prototype, which is one of these.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "sorvath/objects/l_map_obj.h"

namespace Sorvath {

class LArrayBufStorage;
class LPointerObj;

class LGenericObj : public LMapObj {
 public:
  // Only the data buffer comes from the class: a copy of its initial values.
  explicit LGenericObj(LClass *cls);
  // Elements shared, names, types and data bytes copied; the caller locks the source.
  LGenericObj(const LGenericObj &source);
  ~LGenericObj() override;

  LType GetElementTypeAt(uint64_t index) override;
  LType GetElementTypeAs(const char32_t *name) override;
  // Declares the type of an existing element; past the elements nothing happens.
  void SetElementTypeAt(uint64_t index, const LType &type) override;
  void SetElementTypeAs(const char32_t *name, const LType &type) override;
  // A pointer over the whole data buffer, made once and kept.
  LObject *GetBufferPointer() override;
  bool ToString(LString &text) override;
  bool ToExpression(LString &text, uint64_t flags) override;
  LObject *Clone() override;
  LObject *Duplicate() override;
  void Dispose() override;
  void RemoveAt(uint64_t index) override;
  void RemoveAll() override;
  // Assigns each named element of the source to the member of that name; false when a name
  // matches no member or a data member's store fails (the others are assigned all the same).
  bool AssignFrom(LObject *source) override;

  // `alsoCharged`: bytes of the copy charged with its members' (a clone's own size).
  void CloneMembersFrom(LGenericObj &source, uint64_t alsoCharged = 0);
  // Grows the data buffer to the class's data size, filling new bytes from its initial values.
  void ExpandBuffer();

 protected:
  // Clone's general way: the copy's members taken from this through CloneMembersFrom.
  LObject *CloneThroughMembers(bool hasData);
  // The copy of an object whose elements are all null (a class's prototype) into `made`, which
  // descends into nothing; false when it has elements, or no data where its class has some.
  // `hasData` tells the general way whether the object held data.
  bool CloneOfNullMembers(LObject **made, bool *hasData);
  // A clone's start: its data buffer is the source's copy, which CloneMembersFrom makes, so none
  // is made from the class here when `classData` is false, and nothing is charged (the clone
  // charges its size with its members).
  LGenericObj(LClass *cls, bool classData);

 public:
  // The declared types by element index, kept with the names (shared like them).
  const std::vector<LType> &Types() const { return m_mapNames->types; }
  std::shared_ptr<LArrayBufStorage> m_pBuf;
  std::atomic<LPointerObj *> m_pBufPointer{nullptr};
};

}  // namespace Sorvath
