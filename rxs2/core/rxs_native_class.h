// Classes implemented natively, presented to scripts as class objects whose members are
// native methods, properties and a constructor.
#pragma once

#include <atomic>
#include <cstdint>
#include <typeinfo>

#include "rxs2/core/rxs_extendable_object.h"
#include "rxs2/core/rxs_member_template.h"

namespace RXS {

using NativeMethodFunction = int32_t (*)(tRXSVariant *result, int32_t numparams, tRXSVariant **params,
                                         iRXSDispatch2 *objthis);
using NativeGetterFunction = int32_t (*)(tRXSVariant *result, iRXSDispatch2 *objthis);
using NativeSetterFunction = int32_t (*)(const tRXSVariant *param, iRXSDispatch2 *objthis);

// The process-wide id of a native class name (its index in the list of names).
int32_t RegisterNativeClassName(const char16_t *name);

// A native class's member objects: the process-wide classes copy them into instances on every
// engine's thread, so their count is kept by atomic steps. The plain count stays at one until
// the last reference goes; they have nothing to finalize that could take a new one then.
class tRXSSharedMember : public tRXSDispatch {
 public:
  uint32_t AddRef() override { return uint32_t(extra_.fetch_add(1, std::memory_order_relaxed) + 2); }
  uint32_t Release() override {
    const int32_t before = extra_.fetch_sub(1, std::memory_order_acq_rel);
    if (before > 0) return uint32_t(before);
    extra_.store(0, std::memory_order_relaxed);
    return tRXSDispatch::Release();
  }

 private:
  // References beyond the first.
  std::atomic<int32_t> extra_{0};
};

class tRXSNativeClassMethod : public tRXSSharedMember {
 public:
  // How a call that asks for no result runs the callback: with a result of its own, so the
  // callback works and checks as when its value is kept; or, for a method whose only work is
  // making its value (Math.random draws nothing then), with none.
  enum class UnusedResult { kComputed, kSkipped };
  explicit tRXSNativeClassMethod(NativeMethodFunction method, UnusedResult unused = UnusedResult::kComputed)
      : method_(method), skipsUnused_(unused == UnusedResult::kSkipped) {}
  int32_t FuncCall(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result, int32_t numparams,
                   tRXSVariant **params, iRXSDispatch2 *objthis) override;
  int32_t IsInstanceOf(uint32_t flags, const char16_t *membername, uint32_t *hint, const char16_t *classname,
                       iRXSDispatch2 *objthis) override;
  NativeMethodFunction Function() const { return method_; }

 protected:
  int32_t Run(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis);

 private:
  NativeMethodFunction method_;
  bool skipsUnused_;
};

// A method whose call needs no instance.
class tRXSNativeClassConstructor : public tRXSNativeClassMethod {
 public:
  using tRXSNativeClassMethod::tRXSNativeClassMethod;
  int32_t FuncCall(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result, int32_t numparams,
                   tRXSVariant **params, iRXSDispatch2 *objthis) override;
};

class tRXSNativeClassProperty : public tRXSSharedMember {
 public:
  tRXSNativeClassProperty(NativeGetterFunction getter, NativeSetterFunction setter)
      : getter_(getter), setter_(setter) {}
  int32_t PropGet(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                  iRXSDispatch2 *objthis) override;
  int32_t PropSet(uint32_t flags, const char16_t *membername, uint32_t *hint, const tRXSVariant *param,
                  iRXSDispatch2 *objthis) override;
  int32_t IsInstanceOf(uint32_t flags, const char16_t *membername, uint32_t *hint, const char16_t *classname,
                       iRXSDispatch2 *objthis) override;
  // Whether a read runs `getter` (a caller that knows the getter may do its work itself).
  bool ReadsBy(NativeGetterFunction getter) const { return getter_ == getter; }

 private:
  NativeGetterFunction getter_;
  NativeSetterFunction setter_;
};

// A class may be shared by engines on several threads (one a host hands to several engines),
// unless kept to one, as an engine's own classes are: making its instances from any of them at
// once is safe. Changing its members is not, while
// another thread uses it: its own member table takes no lock either.
class tRXSNativeClass : public tRXSExtendableObject {
 public:
  explicit tRXSNativeClass(const tRXSString &className);
  ~tRXSNativeClass() override;

  // Kind 1 for functions, 2 for properties; flags 0 or StaticMember. Takes over the caller's
  // reference on the member.
  void RegisterNCM(const char16_t *name, iRXSDispatch2 *member, const char16_t *className, int kind, uint32_t flags);

  int32_t FuncCall(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result, int32_t numparams,
                   tRXSVariant **params, iRXSDispatch2 *objthis) override;
  int32_t CreateNew(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 **result,
                    int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) override;
  int32_t IsInstanceOf(uint32_t flags, const char16_t *membername, uint32_t *hint, const char16_t *classname,
                       iRXSDispatch2 *objthis) override;
  // Changing the class's members changes what later instances get.
  int32_t PropSet(uint32_t flags, const char16_t *membername, uint32_t *hint, const tRXSVariant *param,
                  iRXSDispatch2 *objthis) override;
  int32_t PropSetByString(uint32_t flags, tRXSVariantString *membername, const tRXSVariant *param,
                          iRXSDispatch2 *objthis) override;
  int32_t DeleteMember(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t Operation(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                    const tRXSVariant *param, iRXSDispatch2 *objthis) override;

  virtual iRXSNativeInstance *MakeNativeInstance() { return nullptr; }
  // The native part for `objthis`; a class whose instances carry room for their own gives that.
  virtual iRXSNativeInstance *MakeNativeInstanceFor(iRXSDispatch2 *) { return MakeNativeInstance(); }
  virtual iRXSDispatch2 *MakeBaseObject();

  // The class is used by one engine's thread alone (an engine's own classes, not the process's
  // shared ones): its member list is read and counted without a lock or atomic steps. Set
  // before the first instance.
  void KeepToOneThread() { oneThread_ = true; }

  int32_t ClassId() const { return classId_; }
  void SetClassId(int32_t id);
  const tRXSString &ClassName() const { return className_; }

 protected:
  // For a class whose instances are custom objects from MakeBaseObject that its own FuncCall
  // does nothing more to: while its members are as they were listed and its constructor is a
  // plain native function, `new` records the class on the instance and calls the constructor
  // directly, without the look-ups by name.
  void MakeInstancesDirectly() { directInstances_ = true; }
  // The native constructor that, given no argument, leaves a new instance as it was made: such
  // a `new` skips its call.
  void ConstructsNothingWithoutArguments(NativeMethodFunction construct) { idleConstructor_ = construct; }

 private:
  // The constructor found among the class's own members when it is a plain native one.
  NativeMethodFunction PlainConstructor();
  int32_t CreateDirectly(tRXSMemberTemplate *members, NativeMethodFunction construct, iRXSDispatch2 **result,
                         int32_t numparams, tRXSVariant **params);
  // Gives the instance the class's members: the list itself while it has none of its own. Takes
  // over the caller's reference on the list.
  static void GiveMembers(tRXSMemberTemplate *members, tRXSCustomObject *target, iRXSDispatch2 *objthis);

  bool directInstances_ = false;
  bool oneThread_ = false;
  NativeMethodFunction idleConstructor_ = nullptr;
  int32_t classId_ = -1;
  tRXSString className_;
  // The process's record of the class name, when the id names the class.
  tRXSVariantString *keptName_ = nullptr;
  // The members the last instance got, so the next one makes its table once.
  std::atomic<int32_t> instanceMemberHint_{0};
  // The members each instance gets, listed once; made again after the class's members change.
  // Answers with one reference for the caller, taken under the lock that guards the list
  // unless one thread alone uses the class.
  tRXSMemberTemplate *InstanceTemplate();
  // The same, the lock held: the list made first when it is missing or stale.
  tRXSMemberTemplate *HeldTemplateLocked();
  void DropTemplate();
  std::atomic<tRXSMemberTemplate *> template_{nullptr};
  // The custom object `object` is, or null; the last type found to be one is remembered, so
  // the instances of one class are told without a dynamic cast each.
  tRXSCustomObject *AsCustomObject(iRXSDispatch2 *object);
  std::atomic<const std::type_info *> customType_{nullptr};
};

}  // namespace RXS
