// The script value: the common head every Calmeth value carries and the operations the
// interpreter calls on it. A value never unwinds: a failing operation sets the context's
// pending exception and returns null or its failure code.
#pragma once

#include <atomic>
#include <cstdint>

#include "calmeth/values/object/cm_value_kind.h"
#include "system/object/s_object.h"
#include "system/string/s_string.h"

namespace SSystem {
class SFileInterface;
class SXMLDocument;
}  // namespace SSystem

namespace Calmeth {

class CMClass;
class CMContext;
class CMCycleMembership;
class CMFunctionObject;
class CMHeldVisitor;
class CMObject;

// What FindMethod fills: the routine that calls the function and the function itself,
// whose reference travels with the binding.
struct CMMethodBinding {
  CMObject *(*invoke)(CMContext *ctx, CMFunctionObject *function, CMObject *thisValue,
                      CMObject **arguments, uint32_t count) = nullptr;
  CMFunctionObject *function = nullptr;
};

// The record of a thread that holds an object's monitor; lives in the holder's frame.
struct CMMonitorOwner {
  const void *owner = nullptr;
  int32_t count = 0;
};

class CMObject : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(CMObject)

 public:
  class Monitor;
  struct MonitorRecord;

  explicit CMObject(int32_t kind, CMClass *cls = nullptr) : class_(cls), kind_(static_cast<int16_t>(kind)) {}
  CMObject(const CMObject &) = delete;
  CMObject &operator=(const CMObject &) = delete;
  ~CMObject() override {
    if (monitored_.load(std::memory_order_relaxed)) ForgetMonitor();
  }

  // Counting. Each change is one atomic step, so counts may move on any thread.
  void AddRef() { count_.fetch_add(1, std::memory_order_relaxed); }
  static void AddRef(CMObject *object) {
    if (object != nullptr) object->AddRef();
  }
  // A reference for a holder that does not count the object (an engine back link), taken only
  // while someone else still holds one: false once the count has reached 0 and the object is
  // on its way out.
  bool TryAddRef() {
    int32_t seen = count_.load(std::memory_order_relaxed);
    while (seen > 0) {
      if (count_.compare_exchange_weak(seen, seen + 1, std::memory_order_acquire, std::memory_order_relaxed)) return true;
    }
    return false;
  }
  // Release without a context: deleted at once below 1, neither finalized nor recycled.
  static void ReleaseDirect(CMObject *object);
  // True when this call dropped the last reference. The holder of the only reference is the
  // only one that can count the object, so it skips the atomic step most temporary values
  // would take; the acquire sees what other holders did before they let go.
  bool DropReference() {
    if (count_.load(std::memory_order_acquire) == 1) {
      count_.store(0, std::memory_order_relaxed);
      return true;
    }
    return count_.fetch_sub(1, std::memory_order_acq_rel) <= 1;
  }
  // Objects their host destroys directly (the machine): the last reference does not delete.
  virtual bool IsHostOwned() const { return false; }
  void ResetCount() { count_.store(1, std::memory_order_relaxed); }
  int32_t GetReferenceCount() const { return count_.load(std::memory_order_relaxed); }

  // Head fields.
  int32_t GetKind() const { return kind_; }
  CMClass *GetClassField() const { return class_; }
  void SetClassField(CMClass *cls) { class_ = cls; }
  uint32_t GetDeclarationFlags() const { return declarationFlags_ & ~kFinalizedMark; }
  const void *GetDeclarationNote() const { return declarationNote_; }
  void SetDeclaration(uint32_t flags, const void *note) {
    SetDeclarationFlags(flags);
    declarationNote_ = note;
  }
  void SetDeclarationFlags(uint32_t flags) {
    declarationFlags_ = (flags & ~kFinalizedMark) | (declarationFlags_ & kFinalizedMark);
  }

  // Class identity.
  virtual const wchar_t *GetScriptClassName();
  virtual CMObject *IsInstanceOfName(const wchar_t *className);
  virtual CMObject *IsInstanceOf(CMClass *cls);
  // Conversions.
  virtual bool IsInteger();
  virtual bool IsNumber();
  virtual bool IsString();
  virtual bool IsObject();
  virtual bool GetInteger(int64_t &out);
  virtual bool GetNumber(double &out);
  virtual bool GetBoolean();
  virtual bool ToText(SSystem::SString &out);
  virtual bool Equals(CMObject *other);
  virtual void DumpText(SSystem::SFileInterface *file, int64_t depth, const wchar_t *indent);
  virtual int32_t SetInteger(int64_t value);
  virtual int32_t SetNumber(double value);
  virtual int32_t SetText(const wchar_t *text);
  // Life.
  virtual void Finalize(CMContext *ctx);
  virtual void ResetForReuse(CMContext *ctx);
  // Each value this one holds a counted reference of, once per reference; none by default.
  // Values that can take part in a cycle list them, and carry a cycle membership.
  virtual void VisitHeld(CMHeldVisitor &visitor);
  virtual CMCycleMembership *GetCycleMembership() { return nullptr; }
  virtual CMObject *Clone(CMContext *ctx);
  virtual CMObject *CloneDeep(CMContext *ctx) = 0;
  virtual CMObject *Dereference();
  virtual CMClass *GetClass();
  // Elements and members.
  virtual CMObject *GetElement(CMContext *ctx, int32_t index);
  virtual const wchar_t *GetElementName(int32_t index);
  virtual CMObject *SetElement(CMContext *ctx, int32_t index, CMObject *value);
  virtual uint32_t GetElementCount();
  virtual uint32_t GetLength();
  virtual CMObject *GetMember(CMContext *ctx, const wchar_t *name);
  virtual CMObject *SetMember(CMContext *ctx, const wchar_t *name, CMObject *value);
  // What a plain store (`x.name = v`, `x["name"] = v`) goes to when GetMember found nothing:
  // a container that makes an entry when one is stored (a game-script hash) answers a
  // placeholder whose assignment adds it; everything else answers null and the store fails.
  virtual CMObject *GetMemberToStore(CMContext *ctx, const wchar_t *name);
  virtual CMObject *DefineMember(CMContext *ctx, const wchar_t *name, CMObject *value);
  virtual CMObject *RemoveMember(CMContext *ctx, const wchar_t *name);
  virtual CMMethodBinding *FindMethod(const wchar_t *name, CMMethodBinding &out);
  // Operators.
  virtual CMObject *UnaryPlus(CMContext *ctx);
  virtual CMObject *Negate(CMContext *ctx);
  virtual CMObject *BitNot(CMContext *ctx);
  virtual CMObject *Increment(CMContext *ctx);
  virtual CMObject *Decrement(CMContext *ctx);
  virtual CMObject *Multiply(CMContext *ctx, CMObject *other);
  virtual CMObject *Divide(CMContext *ctx, CMObject *other);
  virtual CMObject *Modulo(CMContext *ctx, CMObject *other);
  virtual CMObject *Add(CMContext *ctx, CMObject *other);
  virtual CMObject *Subtract(CMContext *ctx, CMObject *other);
  virtual CMObject *ShiftLeft(CMContext *ctx, CMObject *other);
  virtual CMObject *ShiftRight(CMContext *ctx, CMObject *other);
  virtual CMObject *ShiftRightUnsigned(CMContext *ctx, CMObject *other);
  virtual CMObject *BitAnd(CMContext *ctx, CMObject *other);
  virtual CMObject *BitOr(CMContext *ctx, CMObject *other);
  virtual CMObject *BitXor(CMContext *ctx, CMObject *other);
  virtual CMObject *Equal(CMContext *ctx, CMObject *other);
  virtual CMObject *NotEqual(CMContext *ctx, CMObject *other);
  virtual CMObject *GreaterOrEqual(CMContext *ctx, CMObject *other);
  virtual CMObject *Greater(CMContext *ctx, CMObject *other);
  virtual CMObject *LessOrEqual(CMContext *ctx, CMObject *other);
  virtual CMObject *Less(CMContext *ctx, CMObject *other);
  virtual CMObject *Assign(CMContext *ctx, CMObject *other);
  virtual CMObject *MultiplyAssign(CMContext *ctx, CMObject *other);
  virtual CMObject *DivideAssign(CMContext *ctx, CMObject *other);
  virtual CMObject *ModuloAssign(CMContext *ctx, CMObject *other);
  virtual CMObject *AddAssign(CMContext *ctx, CMObject *other);
  virtual CMObject *SubtractAssign(CMContext *ctx, CMObject *other);
  virtual CMObject *ShiftLeftAssign(CMContext *ctx, CMObject *other);
  virtual CMObject *ShiftRightAssign(CMContext *ctx, CMObject *other);
  virtual CMObject *ShiftRightUnsignedAssign(CMContext *ctx, CMObject *other);
  virtual CMObject *BitAndAssign(CMContext *ctx, CMObject *other);
  virtual CMObject *BitOrAssign(CMContext *ctx, CMObject *other);
  virtual CMObject *BitXorAssign(CMContext *ctx, CMObject *other);
  // Saved forms.
  virtual CMObject *Copy(CMContext *ctx);
  virtual int32_t WriteBinary(CMContext *ctx, SSystem::SFileInterface *file);
  virtual int32_t WriteXML(CMContext *ctx, SSystem::SXMLDocument *element);
  virtual int32_t AssignMembers(CMContext *ctx, CMObject *source);
  virtual int32_t ReadBinary(CMContext *ctx, SSystem::SFileInterface *file);
  virtual int32_t ReadXML(CMContext *ctx, SSystem::SXMLDocument *element);

  // Monitors: the holder is identified by its key (its context). Enter answers 0 once held,
  // else the failed wait's result; Exit is true when it released the monitor completely;
  // Wait answers 0 notified, 4 time-out, 2 stopping, or 1 after raising.
  static int32_t MonitorEnter(CMObject *object, CMMonitorOwner *record, const void *key);
  static bool MonitorExit(CMObject *object, const void *key);
  static int32_t MonitorWait(CMObject *object, CMContext *ctx, int64_t timeoutMs);
  static void MonitorNotify(CMObject *object);
  static void MonitorNotifyAll(CMObject *object);
  // Whether key holds the monitor, and how often (tests, diagnostics).
  static int32_t MonitorHoldCount(CMObject *object, const void *key);
  // The wait kinds of the waiter list, newest first, as digits ("01": an entry waiter, then
  // an older one in wait).
  static SSystem::SString MonitorWaiterKinds(CMObject *object);

  // Helpers for native code.
  static SSystem::SString GetMemberText(CMObject *object, CMContext *ctx, const wchar_t *name,
                                        const wchar_t *defaultText, bool *missing);
  static int32_t SetMemberInteger(CMObject *object, CMContext *ctx, const wchar_t *name,
                                  int64_t value);
  // Stores a wrapper of class cls borrowing the engine object; 0 stored, 1 refused (the
  // exception is dropped).
  static int32_t SetMemberNativeObject(CMObject *object, CMContext *ctx, const wchar_t *name,
                                       SSystem::SObject *engineObject, CMClass *cls);

 protected:
  // Raises message with the default exception class unless one is pending.
  static void Raise(CMContext *ctx, const wchar_t *message);
  // The compound assignments: the operation, then Assign of its result.
  CMObject *AssignResult(CMContext *ctx, CMObject *result);

 private:
  friend class Monitor;
  // Waiter list steps, with the monitor lock held.
  static void LinkWaiter(CMObject *object, Monitor *event);
  static void UnlinkWaiter(CMObject *object, Monitor *event);
  static void WakeEntryWaiters(CMObject *object);
  // The monitor table's record of the object, made when missing; with the monitor lock held.
  static MonitorRecord &RecordOf(CMObject *object);
  static MonitorRecord *FindRecord(CMObject *object);
  // Drops the record once the monitor is neither held nor waited on.
  static void TidyRecord(CMObject *object);
  // Drops the record of a value that goes while its monitor is held or waited on.
  void ForgetMonitor();

  // The words first and the 32-bit fields last: the head then ends in four bytes of padding
  // that a derived value's own 32-bit field fills (an Integer element of an array is 16
  // bytes smaller for it). A monitor's owner and waiters are kept aside, in the process's
  // monitor table, only while the monitor is held or waited on: few values ever are.
  CMClass *class_ = nullptr;
  const void *declarationNote_ = nullptr;
  int16_t kind_ = kKindOther;
  std::atomic<uint8_t> monitored_{0};  // 1 while the monitor table has a record of this value

 protected:
  // A byte of the head's padding for a derived value's own small field (a map's change mode).
  uint8_t headByte_ = 0;

 private:
  // A bit of the flags' word no declaration uses: set once the finalizer ran, so an object it
  // kept alive is not finalized again by its next last release. Never read or copied as a flag.
  static constexpr uint32_t kFinalizedMark = 0x80000000u;
  uint32_t declarationFlags_ = 0;
  std::atomic<int32_t> count_{1};
};

}  // namespace Calmeth
