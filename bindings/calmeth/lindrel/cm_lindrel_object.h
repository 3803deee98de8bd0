// `Calmeth::CMLindrelObject`: a game-script (Lindrel) object as a Calmeth value. Calmeth code
// reads and writes its elements and members, converts it, applies operators to it and calls
// its member functions; every Lindrel step runs in the execution context that made the
// wrapper, on that context's thread. Results that are Lindrel objects come back as new
// wrappers; numbers, booleans and text only where a value operation asks for them.
#pragma once

#include <cstdint>
#include <thread>

#include "calmeth/values/object/cm_object.h"

class BVSContextServices;
class BVSObject;
class BVSReference;

namespace Calmeth {

// A reference temporary of the context aimed at the end of object's reference chain (left
// empty when that end is null); null only without memory.
BVSReference *AimedLindrelTemporary(BVSContextServices *context, BVSObject *object);

class CMLindrelObject : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMLindrelObject)

 public:
  // Raised when a wrapper is used off the thread of its context: the context's pools are
  // that thread's alone.
  static constexpr const wchar_t *kWrongThreadMessage =
      L"Lindrel オブジェクトは作成したスレッド以外から使用できません";
  // Nesting of Lindrel containers that copies, comparisons and dumps go through.
  static constexpr uint32_t kMaxNesting = 256;

  // Takes over `object` (a temporary of `context`, or null) and returns it to the context
  // when the wrapper ends.
  CMLindrelObject(CMClass *cls, BVSContextServices *context, BVSObject *object);
  ~CMLindrelObject() override;

  BVSContextServices *GetContext() const { return context_; }
  BVSObject *GetObject() const { return object_; }
  // The host takes the object out: the wrapper no longer returns it.
  BVSObject *TakeObject();
  // True on the thread that runs the wrapper's context.
  bool OnOwnThread() const { return std::this_thread::get_id() == thread_; }

  // A new wrapper of this class and context on a new reference temporary aimed at the end of
  // object's reference chain (empty when that end is null). Null only without memory.
  CMLindrelObject *WrapObject(BVSObject *object);
  // A Lindrel temporary of the context for a Calmeth value, or null when it has none.
  BVSObject *ToLindrelValue(CMObject *value);
  // Raises a Lindrel operation's failure (a message or a small code) in ctx.
  static void RaiseLindrelFailure(CMContext *ctx, const char *failure);
  // Gives back the temporaries of wrappers that ended off their context's thread; called on
  // that thread (the evaluation does so before it returns).
  static void ReleaseDeferred(BVSContextServices *context);
  // Gives a temporary back to its context now on the context's thread (owner), else later.
  static void ReleaseTemporaryOf(BVSContextServices *context, BVSObject *object, std::thread::id owner);

  const wchar_t *GetScriptClassName() override;
  CMObject *IsInstanceOfName(const wchar_t *className) override;
  bool IsInteger() override;
  bool IsNumber() override;
  bool IsString() override;
  bool IsObject() override;
  bool GetInteger(int64_t &out) override;
  bool GetNumber(double &out) override;
  bool GetBoolean() override;
  bool ToText(SSystem::SString &out) override;
  bool Equals(CMObject *other) override;
  void DumpText(SSystem::SFileInterface *file, int64_t depth, const wchar_t *indent) override;
  CMObject *CloneDeep(CMContext *ctx) override;
  CMObject *GetElement(CMContext *ctx, int32_t index) override;
  const wchar_t *GetElementName(int32_t index) override;
  CMObject *SetElement(CMContext *ctx, int32_t index, CMObject *value) override;
  uint32_t GetElementCount() override;
  uint32_t GetLength() override;
  CMObject *GetMember(CMContext *ctx, const wchar_t *name) override;
  CMObject *SetMember(CMContext *ctx, const wchar_t *name, CMObject *value) override;
  // A missing key of a wrapped hash, as the target of a store: the store adds it.
  CMObject *GetMemberToStore(CMContext *ctx, const wchar_t *name) override;
  // Adds name to the wrapped hash holding value's game-script form; a wrapper of the new
  // element, or null with the failure raised and no entry left behind.
  CMObject *AddHashKey(CMContext *ctx, const wchar_t *name, CMObject *value);
  CMObject *DefineMember(CMContext *ctx, const wchar_t *name, CMObject *value) override;
  CMObject *RemoveMember(CMContext *ctx, const wchar_t *name) override;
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

 private:
  // False (with the thread message raised in ctx) off the context's thread.
  bool Usable(CMContext *ctx);
  CMObject *ApplyUnary(CMContext *ctx, uint32_t code);
  CMObject *StepInPlace(CMContext *ctx, uint32_t code);
  CMObject *ApplyBinary(CMContext *ctx, uint32_t code, CMObject *operand);
  CMObject *CompareWith(CMContext *ctx, uint32_t code, CMObject *operand);
  // Stores value (a wrapper) into the element at elementIndex; see SetElement.
  CMObject *StoreInto(CMContext *ctx, const char *resolved, int32_t elementIndex, CMObject *value);

  BVSContextServices *context_;
  BVSObject *object_;
  bool ownsObject_ = true;
  std::thread::id thread_;

  friend CMObject *CallLindrelMethod(CMContext *, void *, CMObject *, CMObject **, uint32_t);
};

}  // namespace Calmeth
