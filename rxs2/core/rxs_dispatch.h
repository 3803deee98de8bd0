// The member protocol every RXS2 object answers, and its reference-counted base. Operations
// return result codes and never throw on their own account.
#pragma once

#include <cstddef>
#include <cstdint>

namespace RXS {

class tRXSVariant;
struct tRXSVariantString;

enum ResultCode : int32_t {
  Ok = 0,
  True = 1,
  False = 2,
  Fail = -1,
  MemberNotFound = -1001,
  NotImplemented = -1002,
  InvalidParam = -1003,
  BadParamCount = -1004,
  InvalidType = -1005,
  InvalidObject = -1006,
  AccessDenied = -1007,
  NativeClassCrash = -1008,
};

namespace MemberFlag {
constexpr uint32_t OperationMask = 0x1F;
constexpr uint32_t MemberEnsure = 0x200;
constexpr uint32_t IgnoreProperty = 0x800;
constexpr uint32_t HiddenMember = 0x1000;
constexpr uint32_t StaticMember = 0x10000;
constexpr uint32_t EnumNoValue = 0x100000;
}  // namespace MemberFlag

class iRXSDispatch2;

// The object part of a value: the object, and the object acting as "this" when it is called.
struct ObjectClosure {
  iRXSDispatch2 *Object;
  iRXSDispatch2 *Context;
};

// The native part of a script object, registered into it by class id.
class iRXSNativeInstance {
 public:
  virtual int32_t Construct(int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) = 0;
  virtual void Invalidate() = 0;
  // The owner is being destroyed: the instance deletes itself.
  virtual void Destroy() = 0;
  virtual ~iRXSNativeInstance() = default;
};

class iRXSDispatch2 {
 public:
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  virtual int32_t FuncCall(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                           int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) = 0;
  virtual int32_t FuncCallByNum(uint32_t flags, int32_t num, tRXSVariant *result, int32_t numparams,
                                tRXSVariant **params, iRXSDispatch2 *objthis) = 0;
  virtual int32_t PropGet(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                          iRXSDispatch2 *objthis) = 0;
  virtual int32_t PropGetByNum(uint32_t flags, int32_t num, tRXSVariant *result, iRXSDispatch2 *objthis) = 0;
  virtual int32_t PropSet(uint32_t flags, const char16_t *membername, uint32_t *hint, const tRXSVariant *param,
                          iRXSDispatch2 *objthis) = 0;
  virtual int32_t PropSetByNum(uint32_t flags, int32_t num, const tRXSVariant *param, iRXSDispatch2 *objthis) = 0;
  virtual int32_t GetCount(int32_t *result, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) = 0;
  virtual int32_t GetCountByNum(int32_t *result, int32_t num, iRXSDispatch2 *objthis) = 0;
  virtual int32_t PropSetByString(uint32_t flags, tRXSVariantString *membername, const tRXSVariant *param,
                                  iRXSDispatch2 *objthis) = 0;
  virtual int32_t EnumMembers(uint32_t flags, ObjectClosure *callback, iRXSDispatch2 *objthis) = 0;
  virtual int32_t DeleteMember(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) = 0;
  virtual int32_t DeleteMemberByNum(uint32_t flags, int32_t num, iRXSDispatch2 *objthis) = 0;
  virtual int32_t Invalidate(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) = 0;
  virtual int32_t InvalidateByNum(uint32_t flags, int32_t num, iRXSDispatch2 *objthis) = 0;
  virtual int32_t IsValid(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) = 0;
  virtual int32_t IsValidByNum(uint32_t flags, int32_t num, iRXSDispatch2 *objthis) = 0;
  virtual int32_t CreateNew(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 **result,
                            int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) = 0;
  virtual int32_t CreateNewByNum(uint32_t flags, int32_t num, iRXSDispatch2 **result, int32_t numparams,
                                 tRXSVariant **params, iRXSDispatch2 *objthis) = 0;
  virtual int32_t Reserved1() = 0;
  virtual int32_t IsInstanceOf(uint32_t flags, const char16_t *membername, uint32_t *hint, const char16_t *classname,
                               iRXSDispatch2 *objthis) = 0;
  virtual int32_t IsInstanceOfByNum(uint32_t flags, int32_t num, const char16_t *classname,
                                    iRXSDispatch2 *objthis) = 0;
  virtual int32_t Operation(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                            const tRXSVariant *param, iRXSDispatch2 *objthis) = 0;
  virtual int32_t OperationByNum(uint32_t flags, int32_t num, tRXSVariant *result, const tRXSVariant *param,
                                 iRXSDispatch2 *objthis) = 0;
  virtual int32_t NativeInstanceSupport(uint32_t flags, int32_t classid, iRXSNativeInstance **pointer) = 0;
  virtual int32_t ClassInstanceInfo(uint32_t flags, uint32_t num, tRXSVariant *value) = 0;
  virtual int32_t Reserved2() = 0;
  virtual int32_t Reserved3() = 0;

 protected:
  virtual ~iRXSDispatch2() = default;
};

// True for an operation code (flags & OperationMask) that the operation accepts with `param`.
bool IsValidOperation(uint32_t flags, const tRXSVariant *param);
// Applies the variant operator of the code to `value`; codes outside 1..16 do nothing.
void ApplyOperation(uint32_t code, tRXSVariant &value, const tRXSVariant *param);

class tRXSDispatch : public iRXSDispatch2 {
 public:
  tRXSDispatch() = default;
  tRXSDispatch(const tRXSDispatch &) = delete;
  // Every object made with new counts against the heap total, at its own size.
  static void *operator new(std::size_t bytes);
  static void operator delete(void *p, std::size_t bytes) noexcept;
  tRXSDispatch &operator=(const tRXSDispatch &) = delete;

  uint32_t AddRef() override { return uint32_t(++refCount_); }
  uint32_t Release() override {
    if (refCount_ != 1) return uint32_t(--refCount_);
    return ReleaseLast();
  }
  int32_t FuncCall(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result, int32_t numparams,
                   tRXSVariant **params, iRXSDispatch2 *objthis) override;
  int32_t FuncCallByNum(uint32_t flags, int32_t num, tRXSVariant *result, int32_t numparams, tRXSVariant **params,
                        iRXSDispatch2 *objthis) override;
  int32_t PropGet(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                  iRXSDispatch2 *objthis) override;
  int32_t PropGetByNum(uint32_t flags, int32_t num, tRXSVariant *result, iRXSDispatch2 *objthis) override;
  int32_t PropSet(uint32_t flags, const char16_t *membername, uint32_t *hint, const tRXSVariant *param,
                  iRXSDispatch2 *objthis) override;
  int32_t PropSetByNum(uint32_t flags, int32_t num, const tRXSVariant *param, iRXSDispatch2 *objthis) override;
  int32_t GetCount(int32_t *result, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t GetCountByNum(int32_t *result, int32_t num, iRXSDispatch2 *objthis) override;
  int32_t PropSetByString(uint32_t flags, tRXSVariantString *membername, const tRXSVariant *param,
                          iRXSDispatch2 *objthis) override;
  int32_t EnumMembers(uint32_t flags, ObjectClosure *callback, iRXSDispatch2 *objthis) override;
  int32_t DeleteMember(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t DeleteMemberByNum(uint32_t flags, int32_t num, iRXSDispatch2 *objthis) override;
  int32_t Invalidate(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t InvalidateByNum(uint32_t flags, int32_t num, iRXSDispatch2 *objthis) override;
  int32_t IsValid(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t IsValidByNum(uint32_t flags, int32_t num, iRXSDispatch2 *objthis) override;
  int32_t CreateNew(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 **result,
                    int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) override;
  int32_t CreateNewByNum(uint32_t flags, int32_t num, iRXSDispatch2 **result, int32_t numparams, tRXSVariant **params,
                         iRXSDispatch2 *objthis) override;
  int32_t Reserved1() override { return NotImplemented; }
  int32_t IsInstanceOf(uint32_t flags, const char16_t *membername, uint32_t *hint, const char16_t *classname,
                       iRXSDispatch2 *objthis) override;
  int32_t IsInstanceOfByNum(uint32_t flags, int32_t num, const char16_t *classname, iRXSDispatch2 *objthis) override;
  int32_t Operation(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                    const tRXSVariant *param, iRXSDispatch2 *objthis) override;
  int32_t OperationByNum(uint32_t flags, int32_t num, tRXSVariant *result, const tRXSVariant *param,
                         iRXSDispatch2 *objthis) override;
  int32_t NativeInstanceSupport(uint32_t, int32_t, iRXSNativeInstance **) override { return NotImplemented; }
  int32_t ClassInstanceInfo(uint32_t, uint32_t, tRXSVariant *) override { return NotImplemented; }
  int32_t Reserved2() override { return NotImplemented; }
  int32_t Reserved3() override { return NotImplemented; }

  // Called once when the last reference is about to go; may take new references. A last release
  // made while another one is being carried out on the same thread waits in a list that the
  // outermost one works through, so a long chain of objects, each holding the next, is let go of
  // without the native stack growing with the chain: the objects go in the order their last
  // references went.
  virtual void PrepareDestruction() {}
  ~tRXSDispatch() override { preDestructionDone_ = true; }

  int32_t RefCount() const { return refCount_; }
  // Set once the last release has begun (the object may still live on when its pre-destruction
  // step took a hold).
  bool PreDestructionDone() const { return preDestructionDone_; }
  // Lets go of n references at once where none of them is the last; false, with nothing let
  // go of, otherwise.
  bool ReleaseUnlessLast(int32_t n) {
    if (refCount_ <= n) return false;
    refCount_ -= n;
    return true;
  }

 private:
  uint32_t ReleaseLast();
  // The body of a last release: the pre-destruction step, then the delete unless it took a hold;
  // answers the count left.
  uint32_t FinishLastRelease();

  // Ordered so that a derived object's first small fields fit behind the flag.
  tRXSDispatch *pendingNext_ = nullptr;
  int32_t refCount_ = 1;
  bool preDestructionDone_ = false;
};

}  // namespace RXS
