// References and pointers: values that designate another value and hand most operations on
// to it. A pointer may also restrict its targets to one class.
#pragma once

#include "calmeth/values/object/cm_cycle_registry.h"
#include "calmeth/values/object/cm_object.h"
#include "calmeth/values/object/cm_value_word.h"

namespace Calmeth {

class CMReference : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMReference)

 public:
  explicit CMReference(CMObject *target, int32_t kind = kKindReference)
      : CMObject(kind), target_(target), cycle_(this) {}
  ~CMReference() override;

  CMObject *GetTarget() const { return LoadValueWord(target_); }
  // Takes over the caller's reference of target; the old one is dropped directly.
  void SetTarget(CMObject *target);
  // Forgets the target without releasing it (the caller took it over).
  void ClearTarget() { StoreValueWord(target_, static_cast<CMObject *>(nullptr)); }

  const wchar_t *GetScriptClassName() override;
  CMObject *IsInstanceOfName(const wchar_t *className) override;
  CMObject *IsInstanceOf(CMClass *cls) override;
  bool IsInteger() override;
  bool IsNumber() override;
  bool IsString() override;
  bool IsObject() override;
  bool GetInteger(int64_t &out) override;
  bool GetNumber(double &out) override;
  bool GetBoolean() override;
  bool ToText(SSystem::SString &out) override;
  bool Equals(CMObject *other) override;
  int32_t SetInteger(int64_t value) override;
  int32_t SetNumber(double value) override;
  int32_t SetText(const wchar_t *text) override;
  void ResetForReuse(CMContext *ctx) override;
  void VisitHeld(CMHeldVisitor &visitor) override;
  CMCycleMembership *GetCycleMembership() override { return &cycle_; }
  CMObject *Clone(CMContext *ctx) override;
  CMObject *CloneDeep(CMContext *ctx) override;
  CMObject *Dereference() override;
  // Whether following references from start (itself included) reaches link.
  static bool LeadsTo(CMObject *start, const CMObject *link);
  // The kind of the value start leads to (-1 for none), read under the value lock: another
  // script thread may retarget a link and let go of its old value meanwhile, which an unheld
  // Dereference would then read.
  static int32_t KindLedTo(CMObject *start);
  static bool IsReferenceKind(const CMObject *object) {
    return object->GetKind() == kKindReference || object->GetKind() == kKindPointer;
  }
  CMObject *GetElement(CMContext *ctx, int32_t index) override;
  const wchar_t *GetElementName(int32_t index) override;
  CMObject *SetElement(CMContext *ctx, int32_t index, CMObject *value) override;
  uint32_t GetElementCount() override;
  uint32_t GetLength() override;
  CMObject *GetMember(CMContext *ctx, const wchar_t *name) override;
  CMObject *SetMember(CMContext *ctx, const wchar_t *name, CMObject *value) override;
  CMObject *DefineMember(CMContext *ctx, const wchar_t *name, CMObject *value) override;
  CMMethodBinding *FindMethod(const wchar_t *name, CMMethodBinding &out) override;
  CMObject *UnaryPlus(CMContext *ctx) override;
  CMObject *Negate(CMContext *ctx) override;
  CMObject *BitNot(CMContext *ctx) override;
  CMObject *Increment(CMContext *ctx) override;
  CMObject *Decrement(CMContext *ctx) override;
  CMObject *Multiply(CMContext *ctx, CMObject *other) override;
  CMObject *Divide(CMContext *ctx, CMObject *other) override;
  CMObject *Modulo(CMContext *ctx, CMObject *other) override;
  CMObject *Add(CMContext *ctx, CMObject *other) override;
  CMObject *Subtract(CMContext *ctx, CMObject *other) override;
  CMObject *ShiftLeft(CMContext *ctx, CMObject *other) override;
  CMObject *ShiftRight(CMContext *ctx, CMObject *other) override;
  CMObject *ShiftRightUnsigned(CMContext *ctx, CMObject *other) override;
  CMObject *BitAnd(CMContext *ctx, CMObject *other) override;
  CMObject *BitOr(CMContext *ctx, CMObject *other) override;
  CMObject *BitXor(CMContext *ctx, CMObject *other) override;
  CMObject *Equal(CMContext *ctx, CMObject *other) override;
  CMObject *NotEqual(CMContext *ctx, CMObject *other) override;
  CMObject *GreaterOrEqual(CMContext *ctx, CMObject *other) override;
  CMObject *Greater(CMContext *ctx, CMObject *other) override;
  CMObject *LessOrEqual(CMContext *ctx, CMObject *other) override;
  CMObject *Less(CMContext *ctx, CMObject *other) override;
  CMObject *Assign(CMContext *ctx, CMObject *other) override;
  CMObject *Copy(CMContext *ctx) override;
  // The target's record behind its byte length; a pointer's declared class is not saved.
  int32_t WriteBinary(CMContext *ctx, SSystem::SFileInterface *file) override;
  int32_t ReadBinary(CMContext *ctx, SSystem::SFileInterface *file) override;
  int32_t AssignMembers(CMContext *ctx, CMObject *source) override;
  int32_t WriteXML(CMContext *ctx, SSystem::SXMLDocument *element) override;
  int32_t ReadXML(CMContext *ctx, SSystem::SXMLDocument *element) override;
  // "--> ", then "null" or the target's class name and address; the target's own dump while
  // depth is not 0.
  void DumpText(SSystem::SFileInterface *file, int64_t depth, const wchar_t *indent) override;

 protected:
  // The target's element as the element's child; the element is tagged with tag.
  int32_t WriteTargetXML(CMContext *ctx, SSystem::SXMLDocument *element, const wchar_t *tag);
  void ReadTargetXML(CMContext *ctx, SSystem::SXMLDocument *element);

  // A member read through a const reference stays const.
  CMObject *KeepConst(CMContext *ctx, CMObject *result);

  CMObject *target_;

 private:
  CMCycleMembership cycle_;
};

class CMPointer : public CMReference {
  BSL_DECLARE_RUNTIME_CLASS(CMPointer)

 public:
  CMPointer(CMObject *target, CMClass *declaredClass)
      : CMReference(target, kKindPointer), declaredClass_(declaredClass) {}

  // A member of a typed map has no declared class of its own (the class is the map's).
  CMClass *GetDeclaredClass() const { return headByte_ == 0 ? declaredClass_ : nullptr; }
  void SetDeclaredClass(CMClass *cls) {
    declaredClass_ = cls;
    headByte_ = 0;
  }
  // A member of a typed map: a value assigned through the pointer is converted to the map's
  // class (refused when it cannot be), as the map converts a value stored into a new member.
  void ConvertAssignedValuesTo(CMClass *cls) {
    declaredClass_ = cls;
    headByte_ = 1;
  }
  // Assign's store of a value the caller has found to be null or an instance of the declared
  // class itself (no reference, so no chain can form and nothing is copied): a reference of
  // it taken, the old target let go.
  void PointAtInstance(CMContext *ctx, CMObject *instance);
  // The same store for a caller that keeps the old target: it comes back with the reference
  // the pointer held on it.
  CMObject *RetargetKeeping(CMObject *instance);
  // The same with the caller's reference of the instance handed over.
  CMObject *RetargetTaking(CMObject *instance);

  bool GetBoolean() override;
  bool ToText(SSystem::SString &out) override;
  CMObject *Clone(CMContext *ctx) override;
  CMObject *CloneDeep(CMContext *ctx) override;
  CMClass *GetClass() override;
  int32_t WriteXML(CMContext *ctx, SSystem::SXMLDocument *element) override;
  int32_t ReadXML(CMContext *ctx, SSystem::SXMLDocument *element) override;
  CMObject *Equal(CMContext *ctx, CMObject *other) override;
  CMObject *NotEqual(CMContext *ctx, CMObject *other) override;
  CMObject *Assign(CMContext *ctx, CMObject *other) override;
  CMObject *AddAssign(CMContext *ctx, CMObject *other) override;

 private:
  CMClass *declaredClass_;
};

}  // namespace Calmeth
