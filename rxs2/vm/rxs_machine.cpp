// The bytecode machine: frames, the dispatch loop over one handler table, and the handlers of
// the instructions that stay inside the frame. Calls and member access are in
// rxs_member_access.cpp.
#include <spdlog/spdlog.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <typeinfo>

#include "rxs2/classes/rxs_array.h"
#include "rxs2/classes/rxs_dictionary.h"
#include "rxs2/core/rxs_call_stack_trace.h"
#include "rxs2/core/rxs_custom_object.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_global_string_map.h"
#include "rxs2/core/rxs_heap_account.h"
#include "rxs2/core/rxs_hooks.h"
#include "rxs2/core/rxs_hot_code.h"
#include "rxs2/core/rxs_limits.h"
#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs2/vm/rxs_code_checker.h"
#include "rxs2/vm/rxs_machine_state.h"
#include "rxs2/vm/rxs_object_proxy.h"
#include "rxs2/vm/rxs_run_fusion.h"
#include "rxs2/vm/rxs_string_methods.h"

namespace RXS {

namespace {

constexpr int32_t kHeapFrameValues = 1024;

#if defined(__GNUC__)
#define RXS_ALWAYS_INLINE __attribute__((always_inline))
#else
#define RXS_ALWAYS_INLINE
#endif

// In line everywhere: the loop is past the size where the compiler inlines on its own.
RXS_ALWAYS_INLINE inline bool HoldsReferences(const tRXSVariant &v) {
  // Objects, strings and octets are the tags 1 to 3: one compare.
  static_assert(tRXSVariant::kObject == 1 && tRXSVariant::kString == 2 && tRXSVariant::kOctet == 3);
  return uint32_t(v.Type()) - 1u < 3u;
}

// No count held: a number, void, or the null object (as a test against null leaves its
// register).
RXS_ALWAYS_INLINE inline bool HoldsNoCount(const tRXSVariant &v) {
  return !HoldsReferences(v) || (v.Type() == tRXSVariant::kObject && !v.Object() && !v.Context());
}

// An object value held as itself (its own context, as `new` gives it and a variable keeps it).
RXS_ALWAYS_INLINE inline bool HoldsItself(const tRXSVariant &v, const iRXSDispatch2 *object) {
  return v.Type() == tRXSVariant::kObject && v.Object() == object && v.Context() == object;
}

// The element an integer key reaches inside an Array of the class itself held as itself, of any
// kind; null for anything else. The loop reads and writes numbers there in line, as the Array's
// in-place reads and writes (ReadArrayElementInPlace, WriteArrayElementInPlace) would.
RXS_ALWAYS_INLINE inline tRXSVariant *ArrayElementInline(const tRXSVariant &target, const tRXSVariant &key) {
  iRXSDispatch2 *o = target.Object();
  if (key.Type() != tRXSVariant::kInteger || !HoldsItself(target, o) || !o ||
      &typeid(*o) != &typeid(tRXSArrayObject))
    return nullptr;
  return static_cast<tRXSArrayObject *>(o)->OwnElementInside(int32_t(key.Integer()));
}

// An Array, class instance or Dictionary held as itself read into a register that holds it already or holds
// no reference, counted in line as ReadGlobalObjectInPlace counts it; false, with nothing
// written, for anything else.
RXS_ALWAYS_INLINE inline bool ReadOwnObjectInline(const tRXSVariant &value, tRXSVariant &out) {
  iRXSDispatch2 *o = value.Object();
  if (!HoldsItself(value, o) || !o) return false;
  // A register that holds the object as itself already (a loop's temporary reading its Array
  // each round) is left as it is, whatever the object's class: the copy would change nothing.
  if (HoldsItself(out, o)) return true;
  const std::type_info *type = &typeid(*o);
  if (type != &typeid(tRXSArrayObject) && type != &typeid(tRXSClassInstance) && type != &typeid(tRXSDictionaryObject))
    return false;
  if (HoldsReferences(out)) return false;
  auto *custom = static_cast<tRXSCustomObject *>(o);
  custom->AddRef();
  custom->AddRef();
  out.AdoptObject(o, o);
  return true;
}

// A number or void written over a register that holds an Array or class instance as itself,
// whose counts there are not its last (a temporary a loop reuses for the Array it reads, then
// for a number): the counts let go of in line, as ReplaceRegisterValue lets go of them. False,
// with nothing changed, for anything else. A call in a sanitized build, where each copy in
// line would give the loop's frame slots of its own (deep script recursion then runs out of
// stack).
#if defined(RUXAL_SANITIZED_BUILD) && defined(__GNUC__)
__attribute__((noinline)) bool ReplaceHeldObjectByNumber(
#else
RXS_ALWAYS_INLINE inline bool ReplaceHeldObjectByNumber(
#endif
    tRXSVariant &out, const tRXSVariant &value) {
  iRXSDispatch2 *o = out.Object();
  if (HoldsReferences(value) || !HoldsItself(out, o) || !o) return false;
  const std::type_info *type = &typeid(*o);
  if (type != &typeid(tRXSArrayObject) && type != &typeid(tRXSClassInstance)) return false;
  if (!static_cast<tRXSCustomObject *>(o)->ReleaseUnlessLast(2)) return false;
  out.ForgetObject();
  out.AssignInline(value);
  return true;
}

// The member of a class instance, itself (`o`, of class `type`) or behind a method's this-proxy,
// that its name record names among its bucket's first links (HeadMemberOf): the member
// ReadMemberInPlace and WriteMemberInPlace find first, found here without their call. Null for
// anything else, which they take.
RXS_ALWAYS_INLINE inline tRXSCustomObject::Member *InstanceHeadMember(iRXSDispatch2 *o, const std::type_info *type,
                                                                     const tRXSVariant &name) {
  if (type != &typeid(tRXSClassInstance)) {
    if (type != &typeid(tRXSObjectProxy)) return nullptr;
    o = static_cast<tRXSObjectProxy *>(o)->GetFirstObject();
    if (!o || &typeid(*o) != &typeid(tRXSClassInstance)) return nullptr;
  }
  auto *instance = static_cast<tRXSClassInstance *>(o);
  const tRXSVariantString *record = name.Type() == tRXSVariant::kString ? name.StringRecord() : nullptr;
  return record && !instance->IsInvalidated() ? instance->HeadMemberOf(record) : nullptr;
}
RXS_ALWAYS_INLINE inline tRXSCustomObject::Member *InstanceHeadMember(const tRXSVariant &target,
                                                                     const tRXSVariant &name) {
  iRXSDispatch2 *o = target.Object();
  return target.Type() == tRXSVariant::kObject && o ? InstanceHeadMember(o, &typeid(*o), name) : nullptr;
}

// A copy into a register where neither it nor the value holds a reference, in line; false,
// with nothing done, for the rest.
RXS_ALWAYS_INLINE inline bool CopyPlainValue(tRXSVariant &out, const tRXSVariant &value) {
  if (HoldsReferences(out) || HoldsReferences(value)) return false;
  out.AssignInline(value);
  return true;
}

// A number or void stored by name into a class instance's member found as InstanceHeadMember
// finds it, where the member holds no reference and no flag: what the in-place store without
// the flag (StorePlainInto) does there, in line. The value is looked at first, so a store of an
// object pays nothing for the look. False, with nothing done, for the rest.
RXS_ALWAYS_INLINE inline bool StorePlainNumberInline(const tRXSVariant &target, const tRXSVariant &name,
                                                     const tRXSVariant &value) {
  if (HoldsReferences(value)) return false;
  tRXSCustomObject::Member *m = InstanceHeadMember(target, name);
  return m && !(m->Flags & (tRXSCustomObject::kHidden | tRXSCustomObject::kStatic)) && CopyPlainValue(m->Value, value);
}

// CopyPlainValue, and the null object too (a constant of a test against null) where neither
// side holds a count: nothing to let go of or count.
RXS_ALWAYS_INLINE inline bool CopyUncounted(tRXSVariant &out, const tRXSVariant &value) {
  if (CopyPlainValue(out, value)) return true;
  if (!HoldsNoCount(out) || !HoldsNoCount(value)) return false;
  if (value.Type() == tRXSVariant::kObject) {
    if (out.Type() != tRXSVariant::kObject) out.AdoptObject(nullptr, nullptr);
    return true;
  }
  out.ForgetObject();
  out.AssignInline(value);
  return true;
}

// The loop's copy of a value into a register: numbers and voids in line, as AssignInline copies
// them; an object on either side takes ReplaceRegisterValue, which lets go of and counts the
// objects it knows without a call of theirs; texts and octets go as Assign takes them.
RXS_ALWAYS_INLINE inline void AssignRegister(tRXSVariant &out, const tRXSVariant &value) {
  if ((!HoldsReferences(out) && !HoldsReferences(value)) ||
      (out.Type() != tRXSVariant::kObject && value.Type() != tRXSVariant::kObject)) [[likely]] {
    out.AssignInline(value);
    return;
  }
  if (ReplaceHeldObjectByNumber(out, value)) return;
  ReplaceRegisterValue(out, value);
}

// The number steps of fused groups, inlined into the loop at each of their many labels. A
// sanitized build gives every inlined value a stack slot of its own, which would make the
// loop's frame three times larger (and deep script recursion run out of stack): there they
// stay calls.
#if defined(RUXAL_SANITIZED_BUILD) && defined(__GNUC__)
#define RXS_NUMBER_STEP __attribute__((noinline))
#else
#define RXS_NUMBER_STEP RXS_ALWAYS_INLINE inline
#endif

// A frame from the engine's segments, or from the heap when it is large or the stack is
// being torn down.
class tFrame {
 public:
  tFrame(tRXSRegisterFrameStack *stack, int32_t n) : stack_(stack), n_(n) {
    if (n >= kHeapFrameValues || stack->Busy()) {
      heap_.reset(new tRXSVariant[size_t(n)]);
      values_ = heap_.get();
      return;
    }
    if (tRXSRegisterFrameStack::Segment *s = stack->TopWithRoom(n)) {
      values_ = s->Values + s->Used;
      s->Used += n;
      return;
    }
    values_ = stack->PushSegment(n).Values;
  }
  // Frames let go of their references on release, so what a call held dies when it returns.
  // A finalizer may throw as its object goes: the rest are let go of all the same, and the
  // first error goes on to the caller, unless the frame goes while another error unwinds.
  RXS_ALWAYS_INLINE ~tFrame() noexcept(false) {
    std::exception_ptr error;
    // Only references need letting go; integers, reals and voids may stay as they are.
    for (int32_t i = 0; i < n_; ++i)
      if (HoldsReferences(values_[i])) LetGo(values_[i], error);
    if (!heap_) stack_->Release(n_);
    if (error && std::uncaught_exceptions() == 0) [[unlikely]] std::rethrow_exception(error);
  }
  tRXSVariant *Values() const { return values_; }

 private:
  static void LetGo(tRXSVariant &v, std::exception_ptr &error) {
    try {
      v.Clear();
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }

  tRXSRegisterFrameStack *stack_;
  int32_t n_;
  std::unique_ptr<tRXSVariant[]> heap_;
  tRXSVariant *values_ = nullptr;
};

// The loop reads no word past the end: the last instruction must leave or jump.
bool EndsWithoutFallingOff(const std::vector<int32_t> &code) {
  size_t at = 0, last = 0;
  while (at < code.size()) {
    const size_t n = InstructionLength(code.data() + at, code.size() - at);
    if (n == 0) return false;
    last = at;
    at += n;
  }
  const int32_t op = code[last];
  return op == VM_RET || op == VM_EXTRY || op == VM_JMP || op == VM_THROW;
}

class tNesting {
 public:
  explicit tNesting(tRXS *engine) : engine_(engine) {
    if (engine->CallNesting >= MaxCallNesting()) ThrowError(u"Script calls nested too deeply");
    ++engine->CallNesting;
  }
  ~tNesting() { --engine_->CallNesting; }

 private:
  tRXS *engine_;
};

// Lets go of whatever the code left in a this register; the global object's counts are taken
// inline, as its class is known. Both of an object value's references go even when the first
// one's finalizer throws; the first error lands in `error`.
RXS_ALWAYS_INLINE inline void LetGoOfRegister(tRXSVariant &v, tRXSCustomObject *global, std::exception_ptr &error) {
  const ObjectClosure c = v.DetachObject();
  for (iRXSDispatch2 *o : {c.Object, c.Context}) {
    try {
      if (o == global) global->Release();
      else if (o) o->Release();
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
}

// A call's this and this-proxy registers on the global object: every count on it at once,
// before any register is written, so the three become one step.
RXS_ALWAYS_INLINE inline void AdoptGlobalRegisters(tRXSVariant *base, tRXSCustomObject *global) {
  global->AddRef();
  global->AddRef();
  global->AddRef();
  base[kThisProxyRegister].AdoptObject(global, nullptr);
  base[kThisRegister].AdoptObject(global, global);
}

// The this and this-proxy registers of a call, set before the code runs and let go of after.
// Names are looked up on this and then on the global object; with no this, or the global object
// itself as this, the global object alone answers and no proxy is made. The global object's
// class is known, so its counts are taken inline; every call counts it.
class tCallRegisters {
 public:
  tCallRegisters(tRXSVariant *base, iRXSDispatch2 *objthis, tRXSCustomObject *global)
      : base_(base), global_(global) {
    if (!base) return;
    if (objthis == global) {
      AdoptGlobalRegisters(base, global);
      return;
    }
    if (objthis) {
      proxy_.emplace();
      proxy_->SetObjects(objthis, global);
      base[kThisProxyRegister].SetObject(&*proxy_, nullptr);
    } else {
      // No context: an operation on it then runs with this, or with the global object when
      // there is none, as a context of the global object would give.
      Take(global);
      base[kThisProxyRegister].AdoptObject(global, nullptr);
    }
    Take(objthis);
    Take(objthis);
    base[kThisRegister].AdoptObject(objthis, objthis);
  }
  // The proxy register goes before the proxy does. Any of them may hold the last reference to
  // this: every one is let go of, and a finalizer's error goes on as the frame's release lets
  // it.
  ~tCallRegisters() noexcept(false) {
    if (!base_) return;
    std::exception_ptr error;
    LetGo(base_[kThisProxyRegister], error);
    LetGo(base_[kThisRegister], error);
    if (proxy_) {
      iRXSDispatch2 *first = nullptr, *second = nullptr;
      proxy_->TakeObjects(first, second);
      ReleaseKeepingError(first, error);
      ReleaseKeepingError(second, error);
    }
    if (error && std::uncaught_exceptions() == 0) [[unlikely]] std::rethrow_exception(error);
  }
  tCallRegisters(const tCallRegisters &) = delete;
  tCallRegisters &operator=(const tCallRegisters &) = delete;

 private:
  void Take(iRXSDispatch2 *o) const {
    if (o == global_) global_->AddRef();
    else if (o) o->AddRef();
  }
  void LetGo(tRXSVariant &v, std::exception_ptr &error) const { LetGoOfRegister(v, global_, error); }

  tRXSVariant *base_;
  tRXSCustomObject *global_;
  std::optional<tRXSObjectProxy> proxy_;
};

// True for a register holding the object and context given.
RXS_ALWAYS_INLINE inline bool HoldsObject(const tRXSVariant &v, const iRXSDispatch2 *object,
                                          const iRXSDispatch2 *context) {
  return v.Type() == tRXSVariant::kObject && v.Object() == object && v.Context() == context;
}

// A plain call of a script function on the global object, on a frame from the top segment:
// RunAsFunction's steps less the checks the caller has made (the callee's code checked and of
// the caller's engine, no collected arguments, the stop seen, the nesting below its limit) and
// the cases it does not have.

// The nesting counted, the this registers set (or left as they are for code that never
// reaches them) and the result register cleared; the arguments are the caller's to copy. The
// frame comes from the free part of a segment, whose values hold no references (a frame lets go
// of every reference as it goes), so its registers become void without a release, and a this
// register nothing reads may keep the number or void it holds.
RXS_ALWAYS_INLINE inline void EnterPlainFrame(tRXS *engine, const tRXSInterCodeContext &callee, tRXSVariant *base) {
  ++engine->CallNesting;
  if (callee.ReadsThisRegisters) AdoptGlobalRegisters(base, engine->GetGlobal());
  base[0].ForgetObject();
}

// The object as a custom object when its class is one whose counts the machine takes inline
// (a class instance or a plain custom object, told by the address of the type's record); null
// for any other.
RXS_ALWAYS_INLINE inline tRXSCustomObject *CountedInline(iRXSDispatch2 *o) {
  const std::type_info *type = &typeid(*o);
  return type == &typeid(tRXSClassInstance) || type == &typeid(tRXSCustomObject) ? static_cast<tRXSCustomObject *>(o)
                                                                                 : nullptr;
}

// EnterPlainFrame for a this other than the global object, for code that reaches its this
// registers: the registers a call's own set-up gives, its this-proxy the one given (which holds
// no objects). The proxy holds this and the global object, and the this register holds this
// twice: three counts on this, taken inline where its class is known.
RXS_ALWAYS_INLINE inline void EnterMethodFrame(tRXS *engine, tRXSVariant *base, iRXSDispatch2 *objthis,
                                               tRXSObjectProxy &proxy) {
  ++engine->CallNesting;
  tRXSCustomObject *global = engine->GetGlobal();
  if (tRXSCustomObject *custom = CountedInline(objthis)) [[likely]] {
    custom->AddRef();
    custom->AddRef();
    custom->AddRef();
    global->AddRef();
    proxy.AdoptObjects(objthis, global);
  } else {
    proxy.SetObjects(objthis, global);
    objthis->AddRef();
    objthis->AddRef();
  }
  // The proxy counts nothing: its register holds it without a count.
  base[kThisProxyRegister].AdoptObject(&proxy, nullptr);
  base[kThisRegister].AdoptObject(objthis, objthis);
  base[0].ForgetObject();
}

// EnterMethodFrame where the caller lends this (tRXSMachineRun::ThisLent): the this registers
// and the proxy hold it with no count of their own, the proxy's count on the global object
// taken as ever.
RXS_ALWAYS_INLINE inline void EnterLentMethodFrame(tRXS *engine, tRXSVariant *base, iRXSDispatch2 *objthis,
                                                   tRXSObjectProxy &proxy) {
  ++engine->CallNesting;
  tRXSCustomObject *global = engine->GetGlobal();
  global->AddRef();
  proxy.AdoptObjects(objthis, global);
  base[kThisProxyRegister].AdoptObject(&proxy, nullptr);
  base[kThisRegister].AdoptObject(objthis, objthis);
  base[0].ForgetObject();
}

// Whether a call's caller holds `objthis` in a register for the whole call: the call's holder
// or function register (a result into it takes the handler) or the caller's own this register,
// neither of which the callee can reach. A result into the this register (code the compiler
// never makes) would be written there before the callee's frame goes: no lending through it.
RXS_ALWAYS_INLINE inline bool CallerHoldsThis(const tRXSVariant *base, const tRXSVariant &holder,
                                              const iRXSDispatch2 *objthis, const tRXSVariant *result) {
  const tRXSVariant &self = base[kThisRegister];
  return (holder.Type() == tRXSVariant::kObject && (holder.Object() == objthis || holder.Context() == objthis)) ||
         (self.Type() == tRXSVariant::kObject && self.Object() == objthis && result != &self);
}

// The this registers and proxy of a frame whose caller lent this, as its code left them (it
// never writes them: BorrowsThis): forgotten, with the proxy's count on the global object
// given back inline. False, with nothing done, where that count is the global object's last.
RXS_ALWAYS_INLINE inline bool ForgetLentThis(tRXSVariant *base, tRXSObjectProxy &proxy, tRXSCustomObject *global) {
  if (!global->ReleaseUnlessLast(1)) return false;
  iRXSDispatch2 *first = nullptr, *second = nullptr;
  proxy.TakeObjects(first, second);
  base[kThisProxyRegister].ForgetObject();
  base[kThisRegister].ForgetObject();
  return true;
}

// What a method's code left in its this registers and proxy is nearly always what its entry
// set: let go of here, inline, where this is of a class whose counts are known and none of the
// counts is its last or the global object's. False, with nothing changed, for anything else.
RXS_ALWAYS_INLINE inline bool LetGoOfMethodRegisters(tRXSVariant &proxyRegister, tRXSVariant &self,
                                                     tRXSObjectProxy &proxy, tRXSCustomObject *global) {
  iRXSDispatch2 *objthis = proxy.GetFirstObject();
  if (!objthis || proxy.GetSecondObject() != global || !HoldsObject(proxyRegister, &proxy, nullptr) ||
      !HoldsObject(self, objthis, objthis))
    return false;
  tRXSCustomObject *custom = CountedInline(objthis);
  if (!custom || custom->RefCount() <= 3 || global->RefCount() <= 1) return false;
  custom->ReleaseUnlessLast(3);
  global->ReleaseUnlessLast(1);
  iRXSDispatch2 *first = nullptr, *second = nullptr;
  proxy.TakeObjects(first, second);
  proxyRegister.ForgetObject();
  self.ForgetObject();
  return true;
}

RXS_HOT_CODE __attribute__((noinline)) void LetGoOfValue(tRXSVariant &v, std::exception_ptr &error) {
  try {
    v.Clear();
  } catch (...) {
    if (!error) error = std::current_exception();
  }
}

// The object as a custom object where a count of it that is not its last goes inline in a
// frame's release: the classes ForgetCountedInline takes, a Dictionary, and a function or class
// (its code context); null for any other.
inline tRXSCustomObject *CountedAtRelease(iRXSDispatch2 *o) {
  const std::type_info *type = &typeid(*o);
  return type == &typeid(tRXSClassInstance) || type == &typeid(tRXSCustomObject) ||
                 type == &typeid(tRXSDictionaryObject) || type == &typeid(tRXSInterCodeContext)
             ? static_cast<tRXSCustomObject *>(o)
             : nullptr;
}

// A frame's value that ForgetCountedInline leaves: a text (letting go of one only frees it), or
// a Dictionary, a function or a class (as a method's frame holds what it was handed, or
// `new global.Vec` reads), bound to nothing, itself or an object of those classes, whose counts
// there are not the last, go inline; anything else takes the value's own release. Kept out of
// the loop over the frame, whose instances' and Arrays' path stays as short as it was.
RXS_HOT_CODE __attribute__((noinline)) void LetGoOfOtherValue(tRXSVariant &v, std::exception_ptr &error) {
  if (v.Type() == tRXSVariant::kString) {
    if (tRXSVariantString *text = v.StringRecord()) text->Release();
    v.ForgetObject();
    return;
  }
  iRXSDispatch2 *o = v.Object(), *context = v.Context();
  if (v.Type() == tRXSVariant::kObject && o) {
    if (tRXSCustomObject *object = CountedAtRelease(o)) {
      if (!context || context == o) {
        if (object->ReleaseUnlessLast(context ? 2 : 1)) {
          v.ForgetObject();
          return;
        }
      } else if (tRXSCustomObject *bound = CountedAtRelease(context);
                 bound && object->RefCount() > 1 && bound->RefCount() > 1) {
        object->ReleaseUnlessLast(1);
        bound->ReleaseUnlessLast(1);
        v.ForgetObject();
        return;
      }
    }
  }
  LetGoOfValue(v, error);
}

// Where the first value holding references lies, n for none. A leaf out of line: in the loop
// function its few steps would take registers the loop needs, and with no call in it the
// common case of a frame of numbers saves no registers either.
RXS_HOT_CODE __attribute__((noinline)) int32_t FirstReference(const tRXSVariant *values, int32_t n) {
  // Objects, strings and octets are the tags 1 to 3: four values at a time with one branch, as
  // a frame of numbers and voids, the usual one, is passed over whole.
  const auto held = [](const tRXSVariant &v) { return uint32_t(uint32_t(v.Type()) - 1u < 3u); };
  int32_t i = 0;
  for (; i + 4 <= n; i += 4)
    if ((held(values[i]) | held(values[i + 1]) | held(values[i + 2]) | held(values[i + 3])) != 0) break;
  for (; i < n; ++i)
    if (held(values[i])) return i;
  return n;
}

// A value holding an instance, a plain custom object or an Array as its own value (no context,
// or itself), whose counts there are not its last: they are taken back inline, as nothing runs
// for them, and the value is left void. False, with nothing changed, for anything else.
RXS_ALWAYS_INLINE inline bool ForgetCountedInline(tRXSVariant &v) {
  iRXSDispatch2 *o = v.Object();
  if (v.Type() != tRXSVariant::kObject || !o) return false;
  const std::type_info *type = &typeid(*o);
  if (type != &typeid(tRXSClassInstance) && type != &typeid(tRXSArrayObject) && type != &typeid(tRXSCustomObject))
    return false;
  iRXSDispatch2 *context = v.Context();
  if ((context && context != o) || !static_cast<tRXSCustomObject *>(o)->ReleaseUnlessLast(context ? 2 : 1))
    return false;
  v.ForgetObject();
  return true;
}

// Only references need letting go; integers, reals and voids may stay as they are. A frame's
// objects are mostly held elsewhere too (a method's locals read from members and elements):
// those counts go inline; a last one, and anything else, the value's own release.
RXS_HOT_CODE __attribute__((noinline)) void LetGoOfReferencesFrom(tRXSVariant *values, int32_t n, std::exception_ptr &error) {
  for (int32_t i = 0; i < n; ++i)
    if (HoldsReferences(values[i]) && !ForgetCountedInline(values[i])) LetGoOfOtherValue(values[i], error);
}

RXS_ALWAYS_INLINE inline void LetGoOfReferences(tRXSVariant *values, int32_t n, std::exception_ptr &error) {
  const int32_t first = FirstReference(values, n);
  if (first < n) [[unlikely]] LetGoOfReferencesFrom(values + first, n - first, error);
}

// The same for a frame of numbers but for what its reads may have left in the values of
// FrameReadSlots: those alone, in frame order, as the whole frame's walk meets them.
RXS_HOT_CODE __attribute__((noinline)) void LetGoOfReadSlots(const tRXSInterCodeContext &callee, tRXSVariant *values,
                                                            std::exception_ptr &error) {
  for (const int32_t slot : callee.FrameReadSlots) {
    tRXSVariant &v = values[slot];
    if (HoldsReferences(v) && !ForgetCountedInline(v)) LetGoOfOtherValue(v, error);
  }
}

__attribute__((noinline)) void LetGoOfThisRegisters(tRXSVariant &proxy, tRXSVariant &self, tRXSCustomObject *global,
                                                    std::exception_ptr &error) {
  for (tRXSVariant *v : {&proxy, &self}) LetGoOfRegister(*v, global, error);
}

// The frame's values given back to the top segment, and the nesting.
RXS_ALWAYS_INLINE inline void PopPlainFrame(tRXS *engine, const tRXSInterCodeContext &callee) {
  engine->GetFrameStack()->Release(callee.PlainFrameValues);
  --engine->CallNesting;
}

// The this registers first (as the full entry lets go of them before the frame), then the
// frame's references, the segment's values and the nesting; a finalizer's error lands in
// `error` with every step still taken.
RXS_ALWAYS_INLINE inline void LeavePlainFrame(tRXS *engine, const tRXSInterCodeContext &callee, tRXSVariant *base,
                                              std::exception_ptr &error,
                                              uint8_t holds = tRXSInterCodeContext::kFrameHoldsAny,
                                              tRXSObjectProxy *thisProxy = nullptr, bool thisLent = false) {
  if (callee.ReadsThisRegisters) {
    tRXSCustomObject *global = engine->GetGlobal();
    tRXSVariant &proxy = base[kThisProxyRegister], &self = base[kThisRegister];
    // Lent by the caller (`thisLent` means nothing without a proxy): nothing of this is the
    // frame's, but the proxy's count on the global object.
    if (thisProxy && thisLent) {
      iRXSDispatch2 *first = nullptr, *second = nullptr;
      thisProxy->TakeObjects(first, second);
      proxy.ForgetObject();
      self.ForgetObject();
      thisProxy = nullptr;
      ReleaseKeepingError(second, error);
      // What the code left in them is nearly always what was set: three counts of the global
      // object, none of them its last.
    } else if (HoldsObject(proxy, global, nullptr) && HoldsObject(self, global, global) && global->ReleaseUnlessLast(3))
        [[likely]] {
      proxy.ForgetObject();
      self.ForgetObject();
    } else if (thisProxy && LetGoOfMethodRegisters(proxy, self, *thisProxy, global)) {
      thisProxy = nullptr;
    } else {
      // A finalizer's error must not strand the frame, the segment count or the nesting.
      LetGoOfThisRegisters(proxy, self, global, error);
    }
    // A method's proxy goes after its register, as a call's own set-up lets go of it.
    if (thisProxy) {
      iRXSDispatch2 *first = nullptr, *second = nullptr;
      thisProxy->TakeObjects(first, second);
      ReleaseKeepingError(first, error);
      ReleaseKeepingError(second, error);
    }
  }
  if (holds == tRXSInterCodeContext::kFrameHoldsAny) LetGoOfReferences(base - callee.PlainFrameBelow, callee.PlainFrameValues, error);
  else if (holds == tRXSInterCodeContext::kFrameOfNumbersButReads) LetGoOfReadSlots(callee, base - callee.PlainFrameBelow, error);
  PopPlainFrame(engine, callee);
}

// A plain call's frame for RunPlainCall; a finalizer's error goes on as the frame's release
// lets it.
class tPlainCall {
 public:
  RXS_ALWAYS_INLINE tPlainCall(tRXS *engine, const tRXSInterCodeContext &callee, tRXSVariant *base)
      : engine_(engine), callee_(callee), base_(base) {
    EnterPlainFrame(engine, callee, base);
  }
  RXS_ALWAYS_INLINE ~tPlainCall() noexcept(false) {
    std::exception_ptr error;
    LeavePlainFrame(engine_, callee_, base_, error);
    if (error && std::uncaught_exceptions() == 0) [[unlikely]] std::rethrow_exception(error);
  }
  tPlainCall(const tPlainCall &) = delete;
  tPlainCall &operator=(const tPlainCall &) = delete;

 private:
  tRXS *engine_;
  const tRXSInterCodeContext &callee_;
  tRXSVariant *base_;
};

// The base of a plain or method call's frame, taken from the free part of the top segment; null
// where the frame needs a new segment or the heap, the nesting is at its limit or calls are
// traced, which RunAsFunction then takes.
RXS_ALWAYS_INLINE inline tRXSVariant *TakeSegmentFrame(tRXS *engine, const tRXSInterCodeContext &callee) {
  tRXSRegisterFrameStack *stack = engine->GetFrameStack();
  const int32_t n = callee.PlainFrameValues;
  tRXSRegisterFrameStack::Segment *segment = stack ? stack->TopWithRoom(n) : nullptr;
  if (!segment || engine->CallNesting >= MaxCallNesting() || engine->CallStackTrace()) [[unlikely]] return nullptr;
  tRXSVariant *values = segment->Values + segment->Used;
  segment->Used += n;
  return values + callee.PlainFrameBelow;
}

// The arguments copied into the frame's first locals, as RunAsFunction copies them.
RXS_ALWAYS_INLINE inline void CopyArguments(tRXSVariant *base, const tRXSInterCodeContext &callee, tRXSVariant **args,
                                            int32_t numargs) {
  const int32_t copied = numargs < callee.ArgumentCount ? numargs : callee.ArgumentCount;
  for (int32_t i = 0; i < copied; ++i) base[kFirstLocalRegister - i].AssignInline(*args[i]);
  for (int32_t i = copied; i < callee.ArgumentCount; ++i) base[kFirstLocalRegister - i].Clear();
}

// The call on a C++ entry of its own, for a caller that cannot run the callee in its loop. A
// frame that needs a new segment or the heap, and the nesting limit, take RunAsFunction, which
// gives the same frame and error.
__attribute__((noinline)) void RunPlainCall(tRXSInterCodeContext &callee, tRXS *engine, tRXSVariant **args,
                                            int32_t numargs, tRXSVariant *result) {
  tRXSVariant *base = TakeSegmentFrame(engine, callee);
  if (!base) [[unlikely]] {
    callee.RunAsFunction(engine->GetGlobal(), args, numargs, result, 0);
    return;
  }
  tPlainCall call(engine, callee, base);
  CopyArguments(base, callee, args, numargs);
  callee.RunCode(base, 0, args, numargs, result, false);
}

// A method's frame for RunMethodCall: RunAsFunction's this registers on a frame of the top
// segment, the proxy on the caller's stack.
class tMethodCall {
 public:
  RXS_ALWAYS_INLINE tMethodCall(tRXS *engine, const tRXSInterCodeContext &callee, tRXSVariant *base,
                                iRXSDispatch2 *objthis)
      : engine_(engine), callee_(callee), base_(base) {
    if (callee.ReadsThisRegisters) EnterMethodFrame(engine, base, objthis, proxy_);
    else EnterPlainFrame(engine, callee, base);
  }
  RXS_ALWAYS_INLINE ~tMethodCall() noexcept(false) {
    std::exception_ptr error;
    LeavePlainFrame(engine_, callee_, base_, error, tRXSInterCodeContext::kFrameHoldsAny, callee_.ReadsThisRegisters ? &proxy_ : nullptr);
    if (error && std::uncaught_exceptions() == 0) [[unlikely]] std::rethrow_exception(error);
  }
  tMethodCall(const tMethodCall &) = delete;
  tMethodCall &operator=(const tMethodCall &) = delete;

 private:
  tRXS *engine_;
  const tRXSInterCodeContext &callee_;
  tRXSVariant *base_;
  tRXSObjectProxy proxy_;
};

// RunPlainCall on a this other than the global object (a new instance's class body and
// constructor): RunAsFunction's steps less the checks the caller made (the code checked and of
// this engine, the stop seen). A frame that needs a new segment, the nesting limit and a
// call-stack trace take RunAsFunction, which gives the same frame and error.
__attribute__((noinline)) void RunMethodCall(tRXSInterCodeContext &callee, tRXS *engine, iRXSDispatch2 *objthis,
                                             tRXSVariant **args, int32_t numargs, tRXSVariant *result) {
  tRXSVariant *base = TakeSegmentFrame(engine, callee);
  if (!base) [[unlikely]] {
    callee.RunAsFunction(objthis, args, numargs, result, 0);
    return;
  }
  tMethodCall call(engine, callee, base, objthis);
  CopyArguments(base, callee, args, numargs);
  callee.RunCode(base, 0, args, numargs, result, false);
}

}  // namespace

// An allocation that failed, or that the heap total refused, is the language's out-of-memory
// error.
// The code's text constants are the process's records of their texts (names are found by their
// address), so each copy of one into a register is counted by atomic steps. A constant load
// gets a record of the same text that this code alone holds, behind the constants the code
// words name, and its copies count plainly; names stay the process's. The listing and every
// check read the code words, which keep the constants' own places.
void GiveTextLoadsRecordsOfTheirOwn(tRXSInterCodeContext &code) {
  const std::vector<int32_t> &words = code.CodeWords;
  std::vector<int32_t> &run = code.RunWords;
  const size_t constants = code.Constants.size();
  // Every place stays an operand word of bytes.
  if (constants > size_t(INT32_MAX) / sizeof(tRXSVariant) / 2) return;
  std::vector<int32_t> own(constants, -1);
  std::vector<tRXSVariant> made;
  for (size_t at = 0; at < words.size();) {
    const size_t length = InstructionLength(words.data() + at, words.size() - at);
    if (length == 0) return;
    if (words[at] == VM_CONST) {
      const int32_t k = words[at + 2] / kOperandScale;
      const tRXSVariant *value = k >= 0 && size_t(k) < constants ? &code.Constants[size_t(k)] : nullptr;
      if (value && value->Type() == tRXSVariant::kString && value->StringRecord() &&
          value->StringRecord()->IsProcessWide()) {
        if (own[size_t(k)] < 0) {
          own[size_t(k)] = int32_t(constants + made.size());
          made.emplace_back().SetStringRecord(CopyTextRecord(value->StringRecord()));
        }
        run[at + 2] = own[size_t(k)] * int32_t(sizeof(tRXSVariant));
      }
    }
    at += length;
  }
  if (made.empty()) return;
  code.Constants.reserve(constants + made.size());
  for (tRXSVariant &value : made) code.Constants.emplace_back().SwapWith(value);
}

tRXSString NativeErrorMessage(const std::exception &e) {
  if (dynamic_cast<const std::bad_alloc *>(&e)) return tRXSString(RXSInsufficientMem().GetText());
  return tRXSString(std::string(e.what() ? e.what() : ""));
}

void tRXSInterCodeContext::RunAsFunction(iRXSDispatch2 *objthis, tRXSVariant **args, int32_t numargs,
                                         tRXSVariant *result, int32_t start) {
  tRXS *engine = OwnerBlock ? OwnerBlock->Owner() : nullptr;
  if (!engine || !engine->GetGlobal() || !engine->GetFrameStack()) ThrowError(RXSInternalError().GetText());
  // A context that was never given code (one still being built) has nothing to run.
  if (CodeWords.empty()) return;
  if (!CodeChecked) {
    // Compiled code is ours, but a fault in the generator must stop here, not in the loop.
    if (!CheckFinishedCode(*this).empty() || !EndsWithoutFallingOff(CodeWords))
      ThrowError(RXSInvalidOpecode().GetText());
    RunWords = ScaleOperandsToBytes(CodeWords, int32_t(sizeof(tRXSVariant)));
    if (RunWords.empty()) ThrowError(RXSInvalidOpecode().GetText());
    GiveTextLoadsRecordsOfTheirOwn(*this);
    GlobalSites.assign(Constants.size(), {});
    MethodSites.assign(Constants.size(), {});
    std::vector<bool> realConstants(Constants.size());
    for (size_t i = 0; i < Constants.size(); ++i) realConstants[i] = Constants[i].Type() == tRXSVariant::kReal;
    FuseRunWords(CodeWords, RunWords, realConstants);
    const int32_t below = ReservedRegisterCount + VariableCount;
    if (CollectedArgumentsBase < 0 && ReservedRegisterCount >= 2 && below + 1 + MaxTempRegister < kHeapFrameValues &&
        (ContextKind == kContextFunction || ContextKind == kContextExpressionFunction)) {
      PlainCallEngine = engine;
      PlainFrameValues = below + 1 + MaxTempRegister;
      PlainFrameBelow = below;
      ReadsThisRegisters = UsesThisRegisters(CodeWords);
      LoopCallEngine = PassesOnItsArguments(CodeWords) ? nullptr : engine;
      // A frame whose reads may leave references in too many of its values is looked at whole.
      FrameKeepsToScalars = KeepsToScalarsBut(*this, FrameReadSlots) &&
                            FrameReadSlots.size() * 3 <= size_t(PlainFrameValues) * 2;
      if (!FrameKeepsToScalars) FrameReadSlots.clear();
      FrameReadSlots.shrink_to_fit();
      FrameScalarKind = !FrameKeepsToScalars     ? kFrameHoldsAny
                        : FrameReadSlots.empty() ? kFrameOfNumbers
                                                 : kFrameOfNumbersButReads;
      BorrowsArguments = OnlyReadsItsArguments(*this);
      BorrowsThis = ReadsThisRegisters && OnlyReadsItsThis(*this);
    }
    // A class's body runs once for every instance, on the instance: the same frame serves it.
    if (CollectedArgumentsBase < 0 && ReservedRegisterCount >= 2 && below + 1 + MaxTempRegister < kHeapFrameValues &&
        ContextKind == kContextClass) {
      PlainFrameValues = below + 1 + MaxTempRegister;
      PlainFrameBelow = below;
      ReadsThisRegisters = UsesThisRegisters(CodeWords);
    }
    MethodCallEngine = PlainFrameValues > 0 ? engine : nullptr;
    SomeCallResultIsAnArgument = ResultGoesIntoAnArgument(CodeWords);
    ThisProxyStays = ReservedRegisterCount >= 2 && !MayWriteThisProxy(CodeWords);
    // A plain call's entry puts the global object there; a method's, its proxy.
    ProxyOnGlobalCall = ThisProxyStays ? kProxyHoldsGlobal : kProxyHoldsUnknown;
    ProxyInMethodCall = ThisProxyStays ? kProxyHoldsOther : kProxyHoldsUnknown;
    CodeChecked = true;
  }
  // A super class's routine starts inside the code: never between an instruction's words.
  if (start != 0 && !IsInstructionStart(CodeWords, start)) ThrowError(RXSInvalidOpecode().GetText());
  if (engine->ScriptStopRequested()) throw eRXSSilent();
  tNesting nesting(engine);
  // What the code makes is this engine's, whoever called it.
  tRXSListingScope listing(engine->Objects());
  tRXSCallStackEntry traced(engine->CallStackTrace(), this, false);

  const int32_t below = ReservedRegisterCount + VariableCount;
  tFrame frame(engine->GetFrameStack(), below + 1 + MaxTempRegister);
  tRXSVariant *base = frame.Values() + below;
  tCallRegisters registers(ReservedRegisterCount >= 2 ? base : nullptr, objthis, engine->GetGlobal());
  base[0].Clear();

  const int32_t copied = numargs < ArgumentCount ? numargs : ArgumentCount;
  for (int32_t i = 0; i < copied; ++i) base[kFirstLocalRegister - i].AssignInline(*args[i]);
  for (int32_t i = copied; i < ArgumentCount; ++i) base[kFirstLocalRegister - i].Clear();
  if (CollectedArgumentsBase >= 0) {
    if (!Hooks().CreateArrayObject) ThrowError(RXSInternalError().GetText());
    iRXSDispatch2 *array = Hooks().CreateArrayObject();
    tRXSVariant &reg = base[kFirstLocalRegister - CollectedArgumentsBase];
    reg.SetObject(array, array);
    array->Release();
    for (int32_t i = CollectedArgumentsBase; i < numargs; ++i)
      ThrowFromErrorCode(array->PropSetByNum(0, i - CollectedArgumentsBase, args[i], array));
  }
  RunCode(base, start, args, numargs, result, false);
}

void tRXSInterCodeContext::RunAsMethod(iRXSDispatch2 *objthis, tRXSVariant **args, int32_t numargs,
                                       tRXSVariant *result) {
  tRXS *engine = OwnerBlock ? OwnerBlock->Owner() : nullptr;
  if (!CodeChecked || !engine || MethodCallEngine != engine || !objthis || objthis == engine->GetGlobal())
      [[unlikely]] {
    RunAsFunction(objthis, args, numargs, result, 0);
    return;
  }
  if (engine->ScriptStopRequested()) throw eRXSSilent();
  RunMethodCall(*this, engine, objthis, args, numargs, result);
}

namespace {

// Truth of a value for tt, tf and lnot.
inline bool Truth(const tRXSVariant &v) {
  if (v.Type() == tRXSVariant::kInteger) return v.Integer() != 0;
  return v.AsBoolean();
}

inline tRXSVariant &Reg(tRXSVariant *base, int32_t word) { return RegisterAt(base, word); }

// Two integers or two reals compare here as the variant operations compare them (a real
// NaN is unequal to everything and neither less nor greater).
inline bool BothIntegers(const tRXSVariant &a, const tRXSVariant &b) {
  return a.Type() == tRXSVariant::kInteger && b.Type() == tRXSVariant::kInteger;
}
inline bool BothReals(const tRXSVariant &a, const tRXSVariant &b) {
  return a.Type() == tRXSVariant::kReal && b.Type() == tRXSVariant::kReal;
}
inline bool NumbersOfOneKind(const tRXSVariant &a, const tRXSVariant &b) {
  return BothIntegers(a, b) || BothReals(a, b);
}
RXS_NUMBER_STEP bool LessFast(const tRXSVariant &a, const tRXSVariant &b) {
  if (BothIntegers(a, b)) [[likely]] return a.Integer() < b.Integer();
  if (BothReals(a, b)) [[likely]] return a.Real() < b.Real();
  return tRXSVariant::LessThan(a, b);
}
RXS_NUMBER_STEP bool GreaterFast(const tRXSVariant &a, const tRXSVariant &b) {
  if (BothIntegers(a, b)) [[likely]] return a.Integer() > b.Integer();
  if (BothReals(a, b)) [[likely]] return a.Real() > b.Real();
  return tRXSVariant::GreaterThan(a, b);
}
RXS_NUMBER_STEP bool LooseEqualsFast(const tRXSVariant &a, const tRXSVariant &b) {
  if (BothIntegers(a, b)) [[likely]] return a.Integer() == b.Integer();
  if (BothReals(a, b)) [[likely]] return a.Real() == b.Real();
  // Two objects (p != null, loan.member == member): the same object, whatever the contexts,
  // as LooseEquals compares one tag with itself.
  if (a.Type() == tRXSVariant::kObject && b.Type() == tRXSVariant::kObject) return a.Object() == b.Object();
  return tRXSVariant::LooseEquals(a, b);
}
RXS_NUMBER_STEP bool StrictEqualsFast(const tRXSVariant &a, const tRXSVariant &b) {
  if (BothIntegers(a, b)) [[likely]] return a.Integer() == b.Integer();
  if (BothReals(a, b)) [[likely]] return a.Real() == b.Real();
  // Two objects, as a test against null meets them: the same object in the same context.
  if (a.Type() == tRXSVariant::kObject && b.Type() == tRXSVariant::kObject)
    return a.Object() == b.Object() && a.Context() == b.Context();
  return tRXSVariant::StrictEquals(a, b);
}

// Integers wrap at 64 bits, as in the variant operations; reals step by 1.0.
RXS_NUMBER_STEP void IncrementValue(tRXSVariant &v) {
  if (v.Type() == tRXSVariant::kInteger) [[likely]] v.SetInteger(int64_t(uint64_t(v.Integer()) + 1));
  else if (v.Type() == tRXSVariant::kReal) [[likely]] v.SetReal(v.Real() + 1.0);
  else v.Increment();
}
RXS_NUMBER_STEP void DecrementValue(tRXSVariant &v) {
  if (v.Type() == tRXSVariant::kInteger) [[likely]] v.SetInteger(int64_t(uint64_t(v.Integer()) - 1));
  else if (v.Type() == tRXSVariant::kReal) [[likely]] v.SetReal(v.Real() - 1.0);
  else v.Decrement();
}
// The number a real operation reads from an integer or a real (as AsReal gives it).
inline bool PlainNumber(const tRXSVariant &v) {
  return v.Type() == tRXSVariant::kInteger || v.Type() == tRXSVariant::kReal;
}
inline double NumberAsReal(const tRXSVariant &v) {
  return v.Type() == tRXSVariant::kInteger ? double(v.Integer()) : v.Real();
}
// An integer with a real is a real sum, difference or product, as the value operations make it.
RXS_NUMBER_STEP void AddValues(tRXSVariant &a, const tRXSVariant &b) {
  if (BothIntegers(a, b)) [[likely]] a.SetInteger(int64_t(uint64_t(a.Integer()) + uint64_t(b.Integer())));
  else if (BothReals(a, b)) [[likely]] a.SetReal(a.Real() + b.Real());
  else if (PlainNumber(a) && PlainNumber(b)) a.SetReal(NumberAsReal(a) + NumberAsReal(b));
  else a.AddAssign(b);
}
RXS_NUMBER_STEP void SubtractValues(tRXSVariant &a, const tRXSVariant &b) {
  if (BothIntegers(a, b)) [[likely]] a.SetInteger(int64_t(uint64_t(a.Integer()) - uint64_t(b.Integer())));
  else if (BothReals(a, b)) [[likely]] a.SetReal(a.Real() - b.Real());
  else if (PlainNumber(a) && PlainNumber(b)) a.SetReal(NumberAsReal(a) - NumberAsReal(b));
  else a.SubtractAssign(b);
}
RXS_NUMBER_STEP void MultiplyValues(tRXSVariant &a, const tRXSVariant &b) {
  if (BothIntegers(a, b)) [[likely]] a.SetInteger(int64_t(uint64_t(a.Integer()) * uint64_t(b.Integer())));
  else if (BothReals(a, b)) [[likely]] a.SetReal(a.Real() * b.Real());
  else if (PlainNumber(a) && PlainNumber(b)) a.SetReal(NumberAsReal(a) * NumberAsReal(b));
  else a.MultiplyAssign(b);
}

RXS_NUMBER_STEP void DivideValues(tRXSVariant &a, const tRXSVariant &b) {
  if (PlainNumber(a) && PlainNumber(b)) [[likely]] a.SetReal(NumberAsReal(a) / NumberAsReal(b));
  else a.DivideAssign(b);
}
// Two integers and a divisor other than 0 take the variant operations' integer steps
// directly; a zero divisor goes to them to raise.
inline void ModuloValues(tRXSVariant &a, const tRXSVariant &b) {
  if (BothIntegers(a, b) && b.Integer() != 0) [[likely]]
    a.SetInteger(b.Integer() == -1 ? 0 : a.Integer() % b.Integer());
  else
    a.ModuloAssign(b);
}
inline void IntDivideValues(tRXSVariant &a, const tRXSVariant &b) {
  if (BothIntegers(a, b) && b.Integer() != 0) [[likely]]
    a.SetInteger(b.Integer() == -1 ? int64_t(0 - uint64_t(a.Integer())) : a.Integer() / b.Integer());
  else
    a.IntDivideAssign(b);
}
RXS_NUMBER_STEP void ShiftRightValues(tRXSVariant &a, const tRXSVariant &b) {
  if (BothIntegers(a, b)) [[likely]] a.SetInteger(a.Integer() >> (b.Integer() & 63));
  else a.ShiftRightAssign(b);
}

// Two integers take the variant operations' integer result directly.
RXS_NUMBER_STEP void BitAndValues(tRXSVariant &a, const tRXSVariant &b) {
  if (BothIntegers(a, b)) [[likely]] a.SetInteger(a.Integer() & b.Integer());
  else a.BitAndAssign(b);
}
RXS_NUMBER_STEP void BitOrValues(tRXSVariant &a, const tRXSVariant &b) {
  if (BothIntegers(a, b)) [[likely]] a.SetInteger(a.Integer() | b.Integer());
  else a.BitOrAssign(b);
}
RXS_NUMBER_STEP void BitXorValues(tRXSVariant &a, const tRXSVariant &b) {
  if (BothIntegers(a, b)) [[likely]] a.SetInteger(a.Integer() ^ b.Integer());
  else a.BitXorAssign(b);
}

void Nop(tRXSMachineRun &r) { r.Ip += 1; }
void Invalid(tRXSMachineRun &) { ThrowError(RXSInvalidOpecode().GetText()); }

// The table's forms of the instructions the loop runs inline.
void Const(tRXSMachineRun &r) {
  r.R(1) = r.K(2);
  r.Ip += 3;
}
void Copy(tRXSMachineRun &r) {
  r.R(1) = r.R(2);
  r.Ip += 3;
}
void ClearOne(tRXSMachineRun &r) {
  r.R(1).Clear();
  r.Ip += 2;
}
void TestTrue(tRXSMachineRun &r) {
  r.Flag = Truth(r.R(1));
  r.Ip += 2;
}
void TestFalse(tRXSMachineRun &r) {
  r.Flag = !Truth(r.R(1));
  r.Ip += 2;
}
template <bool (*Compare)(const tRXSVariant &, const tRXSVariant &)>
void CompareRegisters(tRXSMachineRun &r) {
  r.Flag = Compare(r.R(1), r.R(2));
  r.Ip += 3;
}
void SetFlag(tRXSMachineRun &r) {
  r.R(1).SetInteger(r.Flag ? 1 : 0);
  r.Ip += 2;
}
void SetNotFlag(tRXSMachineRun &r) {
  r.R(1).SetInteger(r.Flag ? 0 : 1);
  r.Ip += 2;
}
void LogicalNot(tRXSMachineRun &r) {
  tRXSVariant &v = r.R(1);
  v.SetInteger(Truth(v) ? 0 : 1);
  r.Ip += 2;
}
void NotFlag(tRXSMachineRun &r) {
  r.Flag = !r.Flag;
  r.Ip += 1;
}
// A backward jump (or one onto itself) is where a loop comes round: the stop is seen there.
void JumpBy(tRXSMachineRun &r) {
  int32_t distance = r.Ip[1];
  if (distance <= 0) CheckStop(r);
  r.Ip += distance / kCodeWordBytes;
}
void JumpIfFlag(tRXSMachineRun &r) {
  if (r.Flag) JumpBy(r); else r.Ip += 2;
}
void JumpIfNotFlag(tRXSMachineRun &r) {
  if (!r.Flag) JumpBy(r); else r.Ip += 2;
}
template <void (*Op)(tRXSVariant &)>
void Unary(tRXSMachineRun &r) {
  Op(r.R(1));
  r.Ip += 2;
}
template <void (*Op)(tRXSVariant &, const tRXSVariant &)>
void Arithmetic(tRXSMachineRun &r) {
  Op(r.R(1), r.R(2));
  r.Ip += 3;
}

void ClearMany(tRXSMachineRun &r) {
  tRXSVariant *first = &r.R(1);
  for (int32_t i = 0; i < r.Ip[2]; ++i) first[i].Clear();
  r.Ip += 3;
}
template <uint32_t Code>
void MemberOperator(tRXSMachineRun &r) { RunMemberOperator(r, Code); }

using AssignOperation = void (tRXSVariant::*)(const tRXSVariant &);
template <AssignOperation Op>
void Binary(tRXSMachineRun &r) {
  (r.R(1).*Op)(r.R(2));
  r.Ip += 3;
}

void BitNot(tRXSMachineRun &r) {
  tRXSVariant &v = r.R(1);
  v.SetInteger(~v.AsInteger());
  r.Ip += 2;
}
void TypeOf(tRXSMachineRun &r) {
  tRXSVariant &v = r.R(1);
  tRXSString name = TypeNameOf(v);
  v.SetStringRecord(name.Detach());
  r.Ip += 2;
}
void Evaluate(tRXSMachineRun &r, bool keep) {
  tRXSVariant &v = r.R(1);
  iRXSDispatch2 *self = RequireObject(r.Base[kThisRegister]);
  tRXSString text = v.AsStringValue();
  if (text.Length() == 0) {
    if (keep) v.Clear();
    r.Ip += 2;
    return;
  }
  self->AddRef();
  struct Hold {
    iRXSDispatch2 *o;
    ~Hold() { o->Release(); }
  } hold{self};
  tRXSVariant out;
  r.Engine->GetScriptCache()->EvaluateExpression(text, keep ? &out : nullptr, self, nullptr, 0);
  if (keep) v = out;
  r.Ip += 2;
}
void Eval(tRXSMachineRun &r) { Evaluate(r, true); }
void EvalNoResult(tRXSMachineRun &r) { Evaluate(r, false); }
void CheckInstance(tRXSMachineRun &r) {
  tRXSVariant &v = r.R(1);
  const tRXSVariant &cls = r.R(2);
  if (cls.Type() == tRXSVariant::kOctet) ThrowVariantConvertError(cls, tRXSVariant::kString);
  tRXSString name = cls.AsStringValue();
  if (name.Length() == 0) {
    v.SetInteger(0);
  } else {
    int32_t hr = ValueIsInstanceOf(0, v, name.c_str(), nullptr);
    if (hr < 0) ThrowFromErrorCode(hr);
    v.SetInteger(hr == True ? 1 : 0);
  }
  r.Ip += 3;
}
void CharacterCode(tRXSMachineRun &r) {
  tRXSVariant &v = r.R(1);
  if (v.Type() == tRXSVariant::kString) {
    // The text's first unit read where the register holds it: no holder more taken and given
    // back (a one-unit text from charAt is the process's, counted by locked steps).
    const tRXSVariantString *record = v.StringRecord();
    v.SetInteger(record && record->Length ? record->Text()[0] : 0);
    r.Ip += 2;
    return;
  }
  tRXSString text = v.AsStringValue();
  v.SetInteger(text.Length() ? text.c_str()[0] : 0);
  r.Ip += 2;
}
void Character(tRXSMachineRun &r) {
  tRXSVariant &v = r.R(1);
  char16_t unit[2] = {char16_t(uint64_t(v.AsInteger()) & 0xFFFF), 0};
  v.SetString(unit);
  r.Ip += 2;
}
void ToNumber(tRXSMachineRun &r) {
  r.R(1).ToNumber();
  r.Ip += 2;
}
void ChangeSign(tRXSMachineRun &r) {
  tRXSVariant &v = r.R(1);
  if (v.Type() == tRXSVariant::kInteger) v.SetInteger(int64_t(0 - uint64_t(v.Integer())));
  else v.Negate();
  r.Ip += 2;
}
void InvalidateObject(tRXSMachineRun &r) {
  tRXSVariant &v = r.R(1);
  if (v.Type() == tRXSVariant::kObject) {
    iRXSDispatch2 *o = RequireObject(v);
    int32_t hr = o->Invalidate(0, nullptr, nullptr, r.EffectiveThis(v));
    v.SetInteger(hr == True ? 1 : 0);
  } else {
    v.SetInteger(0);
  }
  r.Ip += 2;
}
void CheckValid(tRXSMachineRun &r) {
  tRXSVariant &v = r.R(1);
  if (v.Type() == tRXSVariant::kObject) {
    iRXSDispatch2 *o = RequireObject(v);
    int32_t hr = o->IsValid(0, nullptr, nullptr, r.EffectiveThis(v));
    v.SetInteger(hr == True || hr == NotImplemented ? 1 : 0);
  } else {
    v.SetInteger(1);
  }
  r.Ip += 2;
}
void ToInteger(tRXSMachineRun &r) {
  tRXSVariant &v = r.R(1);
  v.SetInteger(v.AsInteger());
  r.Ip += 2;
}
void ToReal(tRXSMachineRun &r) {
  tRXSVariant &v = r.R(1);
  v.SetReal(v.AsReal());
  r.Ip += 2;
}
void ToText(tRXSMachineRun &r) {
  r.R(1).ToString();
  r.Ip += 2;
}
void ToOctet(tRXSMachineRun &r) {
  tRXSVariant &v = r.R(1);
  if (v.Type() == tRXSVariant::kVoid) v.SetOctet(nullptr);
  else if (v.Type() != tRXSVariant::kOctet) ThrowVariantConvertError(v, tRXSVariant::kOctet);
  r.Ip += 2;
}
void Call(tRXSMachineRun &r) {
  CheckStop(r);
  RunCallInstruction(r);
}
void GetByName(tRXSMachineRun &r) { RunGetByName(r); }
void SetByName(tRXSMachineRun &r) { RunSetByName(r); }
void GetByKey(tRXSMachineRun &r) { RunGetByKey(r); }
void SetByKey(tRXSMachineRun &r) { RunSetByKey(r); }
void SetPropertyValue(tRXSMachineRun &r) { RunSetProperty(r); }
void GetPropertyValue(tRXSMachineRun &r) { RunGetProperty(r); }
void Delete(tRXSMachineRun &r) { RunDelete(r); }
void TypeOfMember(tRXSMachineRun &r) { RunTypeOfMember(r); }
void SetReturnValue(tRXSMachineRun &r) {
  if (r.Result) *r.Result = r.R(1);
  r.Ip += 2;
}
void Return(tRXSMachineRun &r) {
  r.Ip += 1;
  r.Done = true;
}


// The catch has its value: an out-of-memory error's reserve is closed again.
void CaughtHere(tRXSMachineRun &r, int32_t catchAt) {
  EndHeapLimitError();
  r.Ip = r.Code + catchAt;
}

void EnterTry(tRXSMachineRun &r) {
  const int32_t p = r.Position();
  const int32_t catchAt = p + r.Ip[1] / kCodeWordBytes;
  const int32_t exceptionWord = r.Ip[2];
  int32_t next;
  try {
    tRXSCallStackEntry traced(r.Engine->CallStackTrace(), r.Context, true);
    next = r.Context->RunCode(r.Base, p + 3, r.Args, r.ArgCount, r.Result, true);
  } catch (const eRXSSilent &) {
    throw;
  } catch (const eRXSScriptException &e) {
    if (exceptionWord) RegisterAt(r.Base, exceptionWord) = e.GetValue();
    CaughtHere(r, catchAt);
    return;
  } catch (const eRXSScriptError &e) {
    if (exceptionWord) {
      tRXSVariant message, trace, out;
      message.SetStringRecord(tRXSString(e.GetMessageText()).Detach());
      trace.SetStringRecord(tRXSString(e.GetTrace()).Detach());
      CreateExceptionObject(r.Engine, &out, message, &trace);
      RegisterAt(r.Base, exceptionWord) = out;
    }
    CaughtHere(r, catchAt);
    return;
  } catch (const eRXSError &e) {
    if (exceptionWord) {
      tRXSVariant message, out;
      message.SetStringRecord(tRXSString(e.GetMessageText()).Detach());
      CreateExceptionObject(r.Engine, &out, message, nullptr);
      RegisterAt(r.Base, exceptionWord) = out;
    }
    CaughtHere(r, catchAt);
    return;
  } catch (const std::exception &e) {
    if (exceptionWord) {
      tRXSVariant message, out;
      message.SetStringRecord(NativeErrorMessage(e).Detach());
      CreateExceptionObject(r.Engine, &out, message, nullptr);
      RegisterAt(r.Base, exceptionWord) = out;
    }
    CaughtHere(r, catchAt);
    return;
  } catch (...) {
    if (exceptionWord) RegisterAt(r.Base, exceptionWord).Clear();
    CaughtHere(r, catchAt);
    return;
  }
  r.Ip = r.Code + next;
}

void Throw(tRXSMachineRun &r) {
  const tRXSVariant &v = r.R(1);
  tRXSString message(u"script exception");
  if (v.Type() == tRXSVariant::kObject && v.Object()) {
    try {
      tRXSVariant member;
      iRXSDispatch2 *self = v.Context() ? v.Context() : v.Object();
      if (v.Object()->PropGet(0, u"message", nullptr, &member, self) >= 0) {
        tRXSString text(u"script exception : ");
        text.Append(member.AsStringValue());
        message = text;
      }
    } catch (...) {
    }
  }
  tRXSVariant value(v);
  ThrowScriptExceptionAtCode(message, r.Context, r.Position(), value);
}

void ChangeThis(tRXSMachineRun &r) {
  tRXSVariant &target = r.R(1);
  const tRXSVariant &context = r.R(2);
  if (context.Type() != tRXSVariant::kObject) ThrowVariantConvertError(context, tRXSVariant::kObject);
  if (target.Type() != tRXSVariant::kObject) ThrowVariantConvertError(target, tRXSVariant::kObject);
  target.SetObject(target.Object(), context.Object());
  r.Ip += 3;
}
void Global(tRXSMachineRun &r) {
  r.R(1).SetObject(r.Engine->GetGlobal(), nullptr);
  r.Ip += 2;
}
void AddClassName(tRXSMachineRun &r) {
  const tRXSVariant &target = r.R(1);
  if (target.Type() != tRXSVariant::kObject) ThrowVariantConvertError(target, tRXSVariant::kObject);
  if (target.Object()) target.Object()->ClassInstanceInfo(1, 0, &r.R(2));
  r.Ip += 3;
}
void RegisterMembers(tRXSMachineRun &r) {
  r.Context->RegisterObjectMember(RequireObject(r.Base[kThisRegister]));
  r.Ip += 1;
}

constexpr uint32_t kBand = 1, kBor = 2, kBxor = 3, kSub = 4, kAdd = 5, kMod = 6, kDiv = 7, kIdiv = 8, kMul = 9,
                   kLor = 10, kLand = 11, kSar = 12, kSal = 13, kSr = 14, kInc = 15, kDec = 16;

#define RXS_MEMBER_FORMS(code) MemberOperator<code>, MemberOperator<code>, MemberOperator<code>
#define RXS_BINARY_FAMILY(op, code) Binary<&tRXSVariant::op>, RXS_MEMBER_FORMS(code)

const tRXSHandler kHandlers[kOpcodeCount] = {
    Nop, Const, Copy, ClearOne, ClearMany, TestTrue, TestFalse,
    CompareRegisters<LooseEqualsFast>, CompareRegisters<StrictEqualsFast>,
    CompareRegisters<LessFast>, CompareRegisters<GreaterFast>,
    SetFlag, SetNotFlag, LogicalNot, NotFlag, JumpIfFlag, JumpIfNotFlag, JumpBy,
    Unary<IncrementValue>, RXS_MEMBER_FORMS(kInc),
    Unary<DecrementValue>, RXS_MEMBER_FORMS(kDec),
    RXS_BINARY_FAMILY(LogicalOrAssign, kLor),
    RXS_BINARY_FAMILY(LogicalAndAssign, kLand),
    Arithmetic<BitOrValues>, RXS_MEMBER_FORMS(kBor),
    Arithmetic<BitXorValues>, RXS_MEMBER_FORMS(kBxor),
    Arithmetic<BitAndValues>, RXS_MEMBER_FORMS(kBand),
    Arithmetic<ShiftRightValues>, RXS_MEMBER_FORMS(kSar),
    RXS_BINARY_FAMILY(ShiftLeftAssign, kSal),
    RXS_BINARY_FAMILY(ShiftRightUnsignedAssign, kSr),
    Arithmetic<AddValues>, RXS_MEMBER_FORMS(kAdd),
    Arithmetic<SubtractValues>, RXS_MEMBER_FORMS(kSub),
    Arithmetic<ModuloValues>, RXS_MEMBER_FORMS(kMod),
    Arithmetic<DivideValues>, RXS_MEMBER_FORMS(kDiv),
    Arithmetic<IntDivideValues>, RXS_MEMBER_FORMS(kIdiv),
    Arithmetic<MultiplyValues>, RXS_MEMBER_FORMS(kMul),
    BitNot, TypeOf, TypeOfMember, TypeOfMember, Eval, EvalNoResult, CheckInstance, CharacterCode, Character,
    ToNumber, ChangeSign, InvalidateObject, CheckValid, ToInteger, ToReal, ToText, ToOctet,
    Call, Call, Call, Call,
    GetByName, SetByName, SetByName, SetByName, GetByKey, SetByKey, SetByKey, GetByName, SetByName, GetByKey,
    SetByKey, SetPropertyValue, GetPropertyValue, Delete, Delete, SetReturnValue, Return, EnterTry, Return, Throw,
    ChangeThis, Global, AddClassName, RegisterMembers, Nop,
};

#undef RXS_BINARY_FAMILY
#undef RXS_MEMBER_FORMS

// GCC otherwise merges the loop's jumps to the next instruction into one shared jump, which
// the processor predicts far worse (about twice the time on integer loops). The loop and the
// places its jumps reach are aligned so that the time of a loop does not hang on where a change
// elsewhere in the function moved its code (the integer loop ran 1.1 or 1.5 times Lua's as the
// call path changed size, with the same instructions). Only places reached by jumps alone:
// padding before every label also runs where code falls through (about 30 instructions a call,
// 15 an iteration of the float loop). The loop starts on a page of its own: with the same
// instructions, a change elsewhere in the library that moved its start within a page made the
// bubble sort and knapsack programs 40 % slower.
#if defined(__GNUC__) && !defined(__clang__)
// A label's address is kept past the run (a callee's first instruction): one copy of the loop.
#define RXS_KEEP_DISPATCH_JUMPS                                                                    \
  __attribute__((noinline, noclone,                                                               \
                 optimize("no-gcse", "no-crossjumping", "align-functions=4096", "align-jumps=32")))
#else
#define RXS_KEEP_DISPATCH_JUMPS __attribute__((noinline))
#endif

// An argument copied into a register of a frame the loop pushed, which holds no references
// yet (see EnterPlainFrame), so nothing is let go of; true when the copy holds references.
RXS_ALWAYS_INLINE inline bool CopyArgument(tRXSVariant *slot, const tRXSVariant &argument) {
  // Told before the copy, whose store might otherwise make the compiler read the kind again.
  const bool references = HoldsReferences(argument);
  new (slot) tRXSVariant(argument);
  return references;
}

// The same for a call given more or fewer arguments than the function declares: the extra
// ones dropped, the missing ones void.
__attribute__((noinline)) bool CopyOtherArgumentCount(tRXSVariant *first, tRXSVariant *base, const int32_t *words,
                                                      int32_t count, int32_t declared) {
  const int32_t copied = count < declared ? count : declared;
  bool references = false;
  for (int32_t i = 0; i < copied; ++i) references |= CopyArgument(first - i, RegisterAt(base, words[i]));
  for (int32_t i = copied; i < declared; ++i) first[-i].ForgetObject();
  return references;
}

// An argument holding references copied into a frame the loop pushed, or, where `lends` (a
// callee that only reads its arguments in place, BorrowsArguments, called by code none of whose
// calls puts its result into a register of its arguments), lent: it goes in uncounted, as the caller's register holds it, unchanged, until
// the call returns. Answers the frame's kind: no longer one of numbers for a counted copy,
// marked as lent to for a lent one (kFrameLendsArguments, below).
RXS_ALWAYS_INLINE inline uint8_t CopyOrLendReference(tRXSVariant *slot, const tRXSVariant &argument, bool lends,
                                                     uint8_t kind);

// Beside a frame's kind in tRXSMachineRun::ScalarFrame: the caller lent the argument registers
// their values (CopyOrLendArgument). A frame that holds any kind with it is not the usual one of
// numbers, so the return's own leave leaves it to LeaveLoopCallFrame.
constexpr uint8_t kFrameLendsArguments = 0x80;
// The frame's kind alone: a frame that holds any kind needs no look at what its handlers leave.
constexpr uint8_t kFrameKindBits = 0x7f;

RXS_ALWAYS_INLINE inline uint8_t CopyOrLendReference(tRXSVariant *slot, const tRXSVariant &argument, bool lends,
                                                     uint8_t kind) {
  if (lends) {
    std::memcpy(static_cast<void *>(slot), &argument, sizeof(tRXSVariant));
    return kind | kFrameLendsArguments;
  }
  new (slot) tRXSVariant(argument);
  return kind & kFrameLendsArguments;
}

// The argument registers of a frame that goes, where the caller lent them: forgotten, as no
// count of theirs is the frame's (a number or void among them needs nothing either), and the
// frame's kind left alone.
RXS_ALWAYS_INLINE inline void ForgetLentArguments(tRXSMachineRun &run) {
  if (!(run.ScalarFrame & kFrameLendsArguments)) [[likely]] return;
  for (int32_t i = 0; i < run.Context->ArgumentCount; ++i) run.Base[kFirstLocalRegister - i].ForgetObject();
  run.ScalarFrame &= uint8_t(~kFrameLendsArguments);
}

// The arithmetic opcode `op` (one of kFusedArithmetic) on two integers, as its inline case
// gives it; on two reals for +, - and * (IsRealArithmetic).
RXS_ALWAYS_INLINE inline uint64_t IntegerArithmetic(int32_t op, uint64_t a, uint64_t b) {
  switch (op) {
    case VM_ADD: return a + b;
    case VM_SUB: return a - b;
    case VM_MUL: return a * b;
    case VM_BAND: return a & b;
    case VM_BOR: return a | b;
    default: return a ^ b;
  }
}
constexpr bool IsRealArithmetic(int32_t op) { return op == VM_ADD || op == VM_SUB || op == VM_MUL; }
RXS_ALWAYS_INLINE inline double RealArithmetic(int32_t op, double a, double b) {
  return op == VM_ADD ? a + b : op == VM_SUB ? a - b : a * b;
}

// A number into a register known to hold no reference: it becomes void first, so that the
// compiler sees there is nothing to let go of rather than testing the register again.
RXS_ALWAYS_INLINE inline void PutInteger(tRXSVariant &v, int64_t x) {
  v.ForgetObject();
  v.SetInteger(x);
}
RXS_ALWAYS_INLINE inline void PutReal(tRXSVariant &v, double x) {
  v.ForgetObject();
  v.SetReal(x);
}

// An integer into a register that holds no reference or holds `o` as itself where another
// holder keeps `o` as itself too (a temporary that read a member's Array before): its counts
// there are never the last, so they go in line.
RXS_ALWAYS_INLINE inline void PutIntegerOverCopy(tRXSVariant &v, int64_t x, iRXSDispatch2 *o) {
  if (v.Type() == tRXSVariant::kObject) {
    if (static_cast<tRXSCustomObject *>(o)->ReleaseUnlessLast(2)) v.ForgetObject();
    else v.Clear();
  }
  PutInteger(v, x);
}

// A fused constant operation on numbers, every value held in processor registers: x op k for
// two integers, or two reals under +, - and *, as the operation's inline case gives it; the
// constant's register r set to k, then the result written to `out` (and `also`). None of the
// three may hold a reference; false, with nothing written, for anything else. The fusion
// keeps r apart from `out`.
template <int32_t Index>
RXS_NUMBER_STEP bool NumberOperation(const tRXSVariant &x, const tRXSVariant &k, tRXSVariant &r,
                                              tRXSVariant &out, tRXSVariant *also) {
  constexpr int32_t op = kFusedArithmetic[Index];
  const tRXSVariant::Tag tag = x.Type();
  if (tag != k.Type()) [[unlikely]] {
    if constexpr (IsRealArithmetic(op)) {
      // An integer with a real under +, - and * is a real, as the value operations make it.
      if (PlainNumber(x) && PlainNumber(k) && !HoldsReferences(r) && !HoldsReferences(out) &&
          !(also && HoldsReferences(*also))) {
        const double v = RealArithmetic(op, NumberAsReal(x), NumberAsReal(k));
        if (k.Type() == tRXSVariant::kInteger) PutInteger(r, k.Integer());
        else PutReal(r, k.Real());
        PutReal(out, v);
        if (also) PutReal(*also, v);
        return true;
      }
    }
    return false;
  }
  if (HoldsReferences(r) || HoldsReferences(out) || (also && HoldsReferences(*also))) return false;
  if (tag == tRXSVariant::kInteger) {
    const uint64_t a = uint64_t(x.Integer()), b = uint64_t(k.Integer());
    const uint64_t v = IntegerArithmetic(op, a, b);
    PutInteger(r, int64_t(b));
    PutInteger(out, int64_t(v));
    if (also) PutInteger(*also, int64_t(v));
    return true;
  }
  if constexpr (IsRealArithmetic(op)) {
    if (tag == tRXSVariant::kReal) {
      const double a = x.Real(), b = k.Real();
      const double v = RealArithmetic(op, a, b);
      PutReal(r, b);
      PutReal(out, v);
      if (also) PutReal(*also, v);
      return true;
    }
  }
  return false;
}

// NumberOperation as a function's last step: x op k goes to the caller's register `out` (none
// when the call drops it) and nowhere else, as the frame's own registers are let go of with
// the return and nothing reads them again. False, with nothing written, for anything but two
// numbers of the inline case or an `out` holding a reference.
template <int32_t Index>
RXS_NUMBER_STEP bool NumberResult(const tRXSVariant &x, const tRXSVariant &k, tRXSVariant *out) {
  constexpr int32_t op = kFusedArithmetic[Index];
  const tRXSVariant::Tag tag = x.Type();
  if (tag != k.Type()) [[unlikely]] {
    // An integer with a real under +, - and *: a real, as in NumberOperation.
    if constexpr (IsRealArithmetic(op)) {
      if (!PlainNumber(x) || !PlainNumber(k)) return false;
      if (!out) return true;
      if (HoldsReferences(*out)) return false;
      PutReal(*out, RealArithmetic(op, NumberAsReal(x), NumberAsReal(k)));
      return true;
    }
    return false;
  }
  // A dropped result is told once, not again at the store.
  if (!out) [[unlikely]] return tag == tRXSVariant::kInteger || (IsRealArithmetic(op) && tag == tRXSVariant::kReal);
  if (HoldsReferences(*out)) return false;
  if (tag == tRXSVariant::kInteger) {
    PutInteger(*out, int64_t(IntegerArithmetic(op, uint64_t(x.Integer()), uint64_t(k.Integer()))));
    return true;
  }
  if constexpr (IsRealArithmetic(op)) {
    if (tag == tRXSVariant::kReal) {
      PutReal(*out, RealArithmetic(op, x.Real(), k.Real()));
      return true;
    }
  }
  return false;
}

// x / k for two numbers, the constant's register r set to k, the real quotient to `out` (the
// fusion keeps r apart from it). False, with nothing written, for anything else or a register
// that holds a reference.
RXS_NUMBER_STEP bool DivideByConstant(const tRXSVariant &x, const tRXSVariant &k, tRXSVariant &r, tRXSVariant &out) {
  if (!PlainNumber(x) || !PlainNumber(k) || HoldsReferences(r) || HoldsReferences(out)) return false;
  const double v = NumberAsReal(x) / NumberAsReal(k);
  if (k.Type() == tRXSVariant::kInteger) PutInteger(r, k.Integer());
  else PutReal(r, k.Real());
  PutReal(out, v);
  return true;
}

// x % k (Modulo) or x \ k for two integers and a divisor other than 0, as the operations'
// integer steps give them, the constant's register r set to k, the result to `out` (the fusion
// keeps r apart from it). False, with nothing written, for anything else (a zero divisor raises
// in the operation itself) or a register that holds a reference.
template <bool Modulo>
RXS_NUMBER_STEP bool IntegerByConstant(const tRXSVariant &x, const tRXSVariant &k, tRXSVariant &r, tRXSVariant &out) {
  if (!BothIntegers(x, k) || k.Integer() == 0 || HoldsReferences(r) || HoldsReferences(out)) return false;
  const int64_t a = x.Integer(), b = k.Integer();
  const int64_t v = Modulo ? (b == -1 ? 0 : a % b) : (b == -1 ? int64_t(0 - uint64_t(a)) : a / b);
  PutInteger(r, b);
  PutInteger(out, v);
  return true;
}

// The chained form of NumberOperation: (x op k) op' j with op and op' the words of the group at
// `ip`, the constants' registers r and q set, then the result in `out` (and `also`). None of
// them may hold a reference; false, with nothing written, for anything but numbers of one kind.
RXS_NUMBER_STEP bool ChainedNumberOperations(const int32_t *ip, const tRXSVariant &x, const tRXSVariant &k,
                                                      const tRXSVariant &j, tRXSVariant &out, tRXSVariant &r,
                                                      tRXSVariant &q, tRXSVariant *also) {
  const tRXSVariant::Tag tag = x.Type();
  if (tag != k.Type() || tag != j.Type() || HoldsReferences(out) || HoldsReferences(r) || HoldsReferences(q) ||
      (also && HoldsReferences(*also)))
    return false;
  const int32_t first = ip[6], second = ip[12];
  if (tag == tRXSVariant::kReal && IsRealArithmetic(first) && IsRealArithmetic(second)) {
    const double a = x.Real(), b = k.Real(), c = j.Real();
    const double v = RealArithmetic(second, RealArithmetic(first, a, b), c);
    PutReal(r, b);
    PutReal(q, c);
    PutReal(out, v);
    if (also) PutReal(*also, v);
    return true;
  }
  if (tag == tRXSVariant::kInteger) {
    const uint64_t a = uint64_t(x.Integer()), b = uint64_t(k.Integer()), c = uint64_t(j.Integer());
    const int64_t v = int64_t(IntegerArithmetic(second, IntegerArithmetic(first, a, b), c));
    PutInteger(r, int64_t(b));
    PutInteger(q, int64_t(c));
    PutInteger(out, v);
    if (also) PutInteger(*also, v);
    return true;
  }
  return false;
}

// ChainedNumberOperations with both constants reals (the fusion saw them) and the operations
// known.
template <int32_t First, int32_t Second>
RXS_NUMBER_STEP bool RealChain(const tRXSVariant &x, const tRXSVariant &k, const tRXSVariant &j,
                                        tRXSVariant &out, tRXSVariant &r, tRXSVariant &q, tRXSVariant *also) {
  if (x.Type() != tRXSVariant::kReal || HoldsReferences(out) || HoldsReferences(r) || HoldsReferences(q) ||
      (also && HoldsReferences(*also)))
    return false;
  const double b = k.Real(), c = j.Real();
  const double v = RealArithmetic(Second, RealArithmetic(First, x.Real(), b), c);
  PutReal(r, b);
  PutReal(q, c);
  PutReal(out, v);
  if (also) PutReal(*also, v);
  return true;
}

// GCC keeps the frame base in a register for the whole loop only when told: otherwise it
// leaves it on the stack, a load in nearly every instruction (calls ran about a tenth faster
// with it held in r14). The register is one a call keeps, so nothing else changes.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define RXS_DECLARE_LOOP_REGISTER(type, name, value, reg) register type name asm(reg) = (value)
#else
#define RXS_DECLARE_LOOP_REGISTER(type, name, value, reg) type name = (value)
#endif

// Calls of this many arguments at most may enter a script function directly.
constexpr int32_t kDirectCallArguments = 8;

// A code context a call instruction may enter itself: the code context's own class (told by
// the address of its type's record; a "no" only takes the handler) and valid. Its kind is the
// caller's to check (IsFunctionKind): a context with PlainCallEngine set is of one.
inline tRXSInterCodeContext *DirectCallee(const tRXSVariant &target) {
  iRXSDispatch2 *o = target.Object();
  if (target.Type() != tRXSVariant::kObject || !o || &typeid(*o) != &typeid(tRXSInterCodeContext)) return nullptr;
  auto *callee = static_cast<tRXSInterCodeContext *>(o);
  return callee->IsInvalidated() ? nullptr : callee;
}
// The kinds whose FuncCall runs the code as a function.
inline bool IsFunctionKind(const tRXSInterCodeContext &callee) {
  return callee.ContextKind == kContextFunction || callee.ContextKind == kContextExpressionFunction;
}


// Plain calls the loop runs itself, on frames it pushes, before a call takes a C++ entry of
// its own again: a few, as each run of the loop keeps their records on the C++ stack.
constexpr int32_t kLoopCallDepth = 6;

// A plain call the loop ran, left as it returns: its frame let go of, a finalizer's error
// there passed on. No value with a destructor may live in the loop function where its computed
// jumps leave a scope.
RXS_HOT_CODE __attribute__((noinline)) void LeaveLoopCallFrameFully(const tRXSMachineRun &run) {
  std::exception_ptr error;
  LeavePlainFrame(run.Engine, *run.Context, run.Base, error, run.ScalarFrame, run.Proxy, run.ThisLent);
  // The function's count is nearly never its last: taken back inline.
  if (run.Held && !run.Held->ReleaseUnlessLast(1)) [[unlikely]] ReleaseKeepingError(run.Held, error);
  if (error) [[unlikely]] std::rethrow_exception(error);
}

// A plain call the loop ran, left while an error passes: its frame let go of, a finalizer's
// error there dropped, as a frame unwinding drops it.
__attribute__((noinline)) void DropLoopCallFrame(tRXSMachineRun &run) {
  ForgetLentArguments(run);
  std::exception_ptr dropped;
  LeavePlainFrame(run.Engine, *run.Context, run.Base, dropped, run.ScalarFrame, run.Proxy, run.ThisLent);
  ReleaseKeepingError(run.Held, dropped);
}

// A frame of scalars (ScalarFrame) holds numbers and voids but for its calls' results: one
// that holds anything else ends it.
RXS_ALWAYS_INLINE inline void KeepTrackOfResult(tRXSMachineRun &run, const tRXSVariant *result) {
  if (result && HoldsReferences(*result)) [[unlikely]] run.ScalarFrame &= kFrameLendsArguments;
}
// The same after a handler ran the instruction at `at`.
__attribute__((noinline)) void KeepTrackOfCall(tRXSMachineRun &run, const int32_t *at) {
  if (HasArgumentList(*at) && at[1]) KeepTrackOfResult(run, &RegisterAt(run.Base, at[1]));
}

// A frame of scalars on code that reaches its this registers (its calls by name on this) holds
// the global object there, as EnterPlainFrame put it: its three counts let go of, none its last.
// False, with nothing done, where they hold anything else, which the full leave takes.
RXS_ALWAYS_INLINE inline bool ForgetGlobalThis(tRXS *engine, const tRXSInterCodeContext &callee, tRXSVariant *base) {
  if (!callee.ReadsThisRegisters) return true;
  tRXSCustomObject *global = engine->GetGlobal();
  tRXSVariant &proxy = base[kThisProxyRegister], &self = base[kThisRegister];
  if (!HoldsObject(proxy, global, nullptr) || !HoldsObject(self, global, global) || !global->ReleaseUnlessLast(3))
    return false;
  proxy.ForgetObject();
  self.ForgetObject();
  return true;
}

// The rest of a frame's read values from the `from`th, once one needed more than a count taken
// back inline: in frame order, then the segment and the function's count, a finalizer's error
// passed on, as the full leave takes them.
__attribute__((noinline)) void LeaveReadSlotsFrom(const tRXSMachineRun &run, size_t from) {
  std::exception_ptr error;
  const tRXSInterCodeContext &callee = *run.Context;
  tRXSVariant *values = run.Base - callee.PlainFrameBelow;
  for (size_t i = from; i < callee.FrameReadSlots.size(); ++i) {
    tRXSVariant &v = values[callee.FrameReadSlots[i]];
    if (HoldsReferences(v) && !ForgetCountedInline(v)) LetGoOfOtherValue(v, error);
  }
  PopPlainFrame(run.Engine, callee);
  if (run.Held && !run.Held->ReleaseUnlessLast(1)) [[unlikely]] ReleaseKeepingError(run.Held, error);
  if (error) [[unlikely]] std::rethrow_exception(error);
}

// The values a frame of numbers but for its reads may hold references in hold none: the usual
// read of a number member or element.
RXS_ALWAYS_INLINE inline bool ReadSlotsHoldNoReferences(const tRXSInterCodeContext &callee, const tRXSVariant *values) {
  for (const int32_t slot : callee.FrameReadSlots)
    if (HoldsReferences(values[slot])) return false;
  return true;
}

// The this registers a frame's entry set let go of inline, none of their counts the last (the
// method's proxy too); false, with nothing done, for anything else.
RXS_ALWAYS_INLINE inline bool ForgetEntryThis(const tRXSMachineRun &run) {
  if (!run.Proxy) return ForgetGlobalThis(run.Engine, *run.Context, run.Base);
  if (run.ThisLent) return ForgetLentThis(run.Base, *run.Proxy, run.Engine->GetGlobal());
  return LetGoOfMethodRegisters(run.Base[kThisProxyRegister], run.Base[kThisRegister], *run.Proxy,
                                run.Engine->GetGlobal());
}

// A frame of numbers but for reads that left objects: where its this registers hold what the
// call's entry put there and none of the counts to give back is the last, those go inline in
// the full leave's order (this registers, the read values in frame order, the segment, the
// function); from the first read value that needs its own release, the rest as the full leave
// takes them. Anything else takes the full leave.
__attribute__((noinline)) void LeaveLoopCallFrameOfReads(const tRXSMachineRun &run) {
  const tRXSInterCodeContext &callee = *run.Context;
  if ((!run.Held || run.Held->RefCount() > 1) && ForgetEntryThis(run)) [[likely]] {
    tRXSVariant *values = run.Base - callee.PlainFrameBelow;
    const size_t n = callee.FrameReadSlots.size();
    for (size_t i = 0; i < n; ++i) {
      tRXSVariant &v = values[callee.FrameReadSlots[i]];
      if (HoldsReferences(v) && !ForgetCountedInline(v)) [[unlikely]] {
        LeaveReadSlotsFrom(run, i);
        return;
      }
    }
    if (run.Held) run.Held->ReleaseUnlessLast(1);
    PopPlainFrame(run.Engine, callee);
    return;
  }
  LeaveLoopCallFrameFully(run);
}

// The leave of a frame of numbers, or of numbers but for reads that left numbers: where its
// this registers hold what the call's entry put there and neither their counts nor the
// function's is the last, nothing runs and nothing can fail, so it goes with no error kept and
// no call made (sparing the full leave's saved registers). Reads that left objects take the
// leave above; anything else, the full leave.
RXS_HOT_CODE __attribute__((noinline)) void LeaveLoopCallFrameOfNumbers(const tRXSMachineRun &run) {
  const tRXSInterCodeContext &callee = *run.Context;
  if (run.ScalarFrame != tRXSInterCodeContext::kFrameOfNumbers &&
      !ReadSlotsHoldNoReferences(callee, run.Base - callee.PlainFrameBelow)) {
    LeaveLoopCallFrameOfReads(run);
    return;
  }
  if ((!run.Held || run.Held->RefCount() > 1) && ForgetEntryThis(run)) [[likely]] {
    if (run.Held) run.Held->ReleaseUnlessLast(1);
    PopPlainFrame(run.Engine, callee);
    return;
  }
  LeaveLoopCallFrameFully(run);
}

// A plain call the loop ran, left as it returns: a frame of numbers, or of numbers but for its
// reads, by the leave above, any other by the full one. Both are its tail calls, so the loop's
// own code for a return stays one call.
RXS_HOT_CODE __attribute__((noinline)) void LeaveLoopCallFrame(tRXSMachineRun &run) {
  ForgetLentArguments(run);
  if (run.ScalarFrame != tRXSInterCodeContext::kFrameHoldsAny) LeaveLoopCallFrameOfNumbers(run);
  else LeaveLoopCallFrameFully(run);
}

// The global object's member a top-level variable's constant name reaches, through the site
// its constant keeps (tGlobalSite) while the global's remembered layout stands, else found as
// FindRemembered finds it and kept there.
__attribute__((noinline)) tRXSCustomObject::Member *FindGlobalSite(tRXSInterCodeContext::tGlobalSite &site,
                                                                   tRXSCustomObject *global,
                                                                   tRXSVariantString *name) {
  tRXSCustomObject::Member *m = global->FindRemembered(name, &name->HashHint);
  const uint32_t *layout = global->RememberedLayout();
  if (m && layout) site = {layout, m, *layout};
  else site = {};
  return m;
}
RXS_ALWAYS_INLINE inline tRXSInterCodeContext::tGlobalSite &GlobalSiteAt(const tRXSMachineRun &run, int32_t nameWord) {
  return *reinterpret_cast<tRXSInterCodeContext::tGlobalSite *>(
      reinterpret_cast<char *>(run.Context->GlobalSites.data()) + nameWord);
}
// A site is good while the layout it saw stands: the global's layout count also moves when it
// is invalidated, and an invalidated global binds no site.
RXS_ALWAYS_INLINE inline tRXSCustomObject::Member *GlobalMember(const tRXSMachineRun &run, tRXSCustomObject *global,
                                                                int32_t nameWord, tRXSVariantString *name) {
  auto &site = GlobalSiteAt(run, nameWord);
  if (*site.Layout == site.Seen) [[likely]] return site.Record;
  return FindGlobalSite(site, global, name);
}
// The global object as a top-level frame's this-proxy register holds it (no context).
RXS_ALWAYS_INLINE inline bool HoldsGlobalObject(const tRXSVariant &holder, const tRXSCustomObject *global) {
  return holder.Type() == tRXSVariant::kObject && holder.Object() == global && !holder.Context();
}
// The this-proxy register as a run word names it.
constexpr int32_t kThisProxyWord = kThisProxyRegister * int32_t(sizeof(tRXSVariant));
// Whether a member access by name on the holder register (its operand word) reaches the global
// object's members by their sites: the this-proxy register holding the global object as a
// top-level frame's holds it, told by what the run knows it holds for the whole run
// (ProxyHolds), else by a look at it. Any other register (`global.x`) takes the general path.
RXS_ALWAYS_INLINE inline bool GlobalHolder(const tRXSMachineRun &run, tRXS *engine, tRXSVariant *base,
                                           int32_t holderWord) {
  if (holderWord != kThisProxyWord) return false;
  if (run.ProxyHolds == tRXSInterCodeContext::kProxyHoldsGlobal) [[likely]] return true;
  if (run.ProxyHolds == tRXSInterCodeContext::kProxyHoldsOther) return false;
  return HoldsGlobalObject(RegisterAt(base, holderWord), engine->GetGlobal());
}
// The record of a top-level variable a read or write by the constant name (its operand word)
// reaches when the name's site is bound and good, for a holder known to be the global object:
// no name looked at, nothing found; else null, which the full path takes.
RXS_ALWAYS_INLINE inline tRXSCustomObject::Member *BoundSiteRecord(const tRXSMachineRun &run, int32_t nameWord) {
  const auto &site = GlobalSiteAt(run, nameWord);
  return *site.Layout == site.Seen ? site.Record : nullptr;
}

// ScalarMember, a top-level variable's through its site (GlobalMember).
RXS_ALWAYS_INLINE inline tRXSVariant *MemberSlot(const tRXSMachineRun &run, tRXS *engine, tRXSVariant *base,
                                                 const int32_t *ip) {
  const tRXSVariant &name = RegisterAt(run.Constants, ip[3]);
  if (GlobalHolder(run, engine, base, ip[2]) && name.Type() == tRXSVariant::kString && name.StringRecord()) {
    tRXSCustomObject::Member *m = GlobalMember(run, engine->GetGlobal(), ip[3], name.StringRecord());
    return m && m->Value.Type() != tRXSVariant::kObject ? &m->Value : nullptr;
  }
  return ScalarMember(base, run.Constants, ip);
}

// The value of the member the gpd at `ip` (operands at ip[1..3], the name a constant) reads,
// where the loop may read it in place: a top-level variable through its site (GlobalMember), a
// member of another object as MemberValueInPlace finds it; else null.
RXS_ALWAYS_INLINE inline const tRXSVariant *FusedMemberValue(const tRXSMachineRun &run, tRXS *engine,
                                                             tRXSVariant *base, const int32_t *ip) {
  if (GlobalHolder(run, engine, base, ip[2])) {
    if (const tRXSCustomObject::Member *m = BoundSiteRecord(run, ip[3])) return &m->Value;
    const tRXSVariant &name = RegisterAt(run.Constants, ip[3]);
    if (name.Type() == tRXSVariant::kString && name.StringRecord()) {
      const tRXSCustomObject::Member *m = GlobalMember(run, engine->GetGlobal(), ip[3], name.StringRecord());
      return m ? &m->Value : nullptr;
    }
  }
  return MemberValueInPlace(base, run.Constants, ip);
}

// The fused gpd %t, %h.*n and the compare-jump pair on %t and %y after it (ip[4] the pair's run
// word, ip[6] %y) where %t is written over before any read: the compare's result (0 or 1) on
// the member where the member read's first look finds it (HeadMemberValueInPlace), as the copy
// in %t would give it, where the compare runs nothing and raises nothing: numbers ordered, any
// two values but objects, or an instance or Array as itself (or the null) and an object, told
// equal or not. %t must hold no count, a text, or an instance or Array as itself whose counts
// there are not its last (a loop's test leaves its Array there): that is let go of in line, as
// the read would let go of it, and %t is left void, so nothing there lives longer. -1 for
// anything else, with nothing done (the read and the pair then run one by one). Out of line, so
// the run loop's own code and frame stay as they were.
__attribute__((noinline)) int32_t CompareMemberInPlace(const tRXSMachineRun &run, tRXSVariant *base, const int32_t *ip) {
  auto instanceOrArray = [](const iRXSDispatch2 *o) {
    return &typeid(*o) == &typeid(tRXSClassInstance) || &typeid(*o) == &typeid(tRXSArrayObject);
  };
  tRXSVariant &held = Reg(base, ip[1]);
  iRXSDispatch2 *heldObject = held.Object();
  const bool heldObjectCounted = held.Type() == tRXSVariant::kObject && !HoldsNoCount(held);
  if (heldObjectCounted && !(heldObject && HoldsItself(held, heldObject) && instanceOrArray(heldObject))) return -1;
  if (held.Type() == tRXSVariant::kOctet) return -1;
  const tRXSVariant *value = HeadMemberValueInPlace(base, run.Constants, ip);
  if (!value) return -1;
  const tRXSVariant &other = Reg(base, ip[6]);
  const int32_t compare = (ip[4] - kFusedCompareJump) >> 1;
  bool result;
  if (compare < 2) {
    // Ordering anything but two numbers may raise: the compare's own step tells it.
    auto number = [](const tRXSVariant &v) {
      return v.Type() == tRXSVariant::kInteger || v.Type() == tRXSVariant::kReal;
    };
    if (!number(*value) || !number(other)) return -1;
    result = compare == 0 ? LessFast(*value, other) : GreaterFast(*value, other);
  } else if (value->Type() == tRXSVariant::kObject || other.Type() == tRXSVariant::kObject) {
    // An object member may read as something else (a property), and an object against a text
    // is read as a text.
    if (value->Type() != tRXSVariant::kObject || other.Type() != tRXSVariant::kObject) return -1;
    const iRXSDispatch2 *o = value->Object();
    if (o ? !(HoldsItself(*value, o) && instanceOrArray(o)) : value->Context() != nullptr) return -1;
    result = compare == 2 ? LooseEqualsFast(*value, other) : StrictEqualsFast(*value, other);
  } else {
    result = compare == 2 ? LooseEqualsFast(*value, other) : StrictEqualsFast(*value, other);
  }
  if (heldObjectCounted) {
    if (!static_cast<tRXSCustomObject *>(heldObject)->ReleaseUnlessLast(2)) return -1;
    held.ForgetObject();
  } else if (held.Type() == tRXSVariant::kString) {
    // Letting go of a text runs nothing.
    held.Clear();
  }
  return result ? 1 : 0;
}

// The last count on a function a call held, after its code has run.
__attribute__((noinline)) void ReleaseHeldFunction(tRXSInterCodeContext *function) { function->Release(); }

// The function a member value of a call by name holds when it is a plain function of the loop's
// engine, with the this it runs on: `boundTo`, else the value's context, else the holder's
// objthis. Null for anything else, which the handler takes.
RXS_ALWAYS_INLINE inline tRXSInterCodeContext *CalleeOfMember(tRXS *engine, const tRXSVariant *base,
                                                              const tRXSVariant &holder, const tRXSVariant *value,
                                                              iRXSDispatch2 *boundTo, iRXSDispatch2 *&objthis) {
  tRXSInterCodeContext *callee = value ? DirectCallee(*value) : nullptr;
  if (!callee || callee->LoopCallEngine != engine) return nullptr;
  objthis = boundTo ? boundTo : value->Context() ? value->Context() : EffectiveThisOf(base, holder);
  return callee;
}

// A constant name's method site (tMethodSite), by its operand word.
RXS_ALWAYS_INLINE inline tRXSInterCodeContext::tMethodSite &MethodSiteAt(const tRXSMachineRun &run, int32_t nameWord) {
  return *reinterpret_cast<tRXSInterCodeContext::tMethodSite *>(reinterpret_cast<char *>(run.Context->MethodSites.data()) +
                                                                nameWord);
}

// What MethodByName finds: the function and the this it runs on, given back in registers (the
// loop's own this stays in one).
struct tMethodFound {
  tRXSInterCodeContext *Callee = nullptr;
  iRXSDispatch2 *This = nullptr;
};

// MethodByName's look-up of the member, for anything its site does not answer: as
// MemberValueByName finds it, and kept in the site for the next call where it is the function
// of an entry of the instance's class list not bound yet.
__attribute__((noinline)) tMethodFound MethodByNameFully(const tRXSMachineRun &run, tRXS *engine, const tRXSVariant *base,
                                                         const tRXSVariant &holder, tRXSClassInstance *instance,
                                                         int32_t nameWord) {
  iRXSDispatch2 *objthis = nullptr;
  iRXSDispatch2 *boundTo = nullptr;
  const tRXSVariant *value = MemberValueByName(holder, RegisterAt(run.Constants, nameWord), boundTo);
  tRXSInterCodeContext *callee = CalleeOfMember(engine, base, holder, value, boundTo, objthis);
  if (!callee && instance && boundTo == instance) {
    // A method of the class list never run yet: its first run prepares it for the loop. Given
    // back unprepared, it runs as a held call (RunHeldCall), as the handler would run it, and
    // the instance's entry stays unbound, so its next calls take the site.
    tRXSInterCodeContext *first = DirectCallee(*value);
    if (first && !first->CodeChecked && !first->LoopCallEngine && IsFunctionKind(*first) && first->OwnerBlock &&
        first->OwnerBlock->Owner() == engine) {
      return {first, instance};
    }
    return {};
  }
  uint64_t serial = 0;
  const int32_t index = callee && instance && boundTo == instance ? instance->UnboundEntryOf(value, serial) : -1;
  if (index >= 0) MethodSiteAt(run, nameWord) = {serial, callee, index};
  return {callee, objthis};
}

// FunctionByName on any holder but the global object. A class instance (in the register or
// first behind a this-proxy) that holds the class list its name's method site saw, the site's
// entry not bound into it yet, calls the entry's function bound to itself, as MemberValueByName
// answers it there, with no name looked for (a list with an override among its super classes'
// methods too, whose names are not unique and give no hint); anything else takes the full
// look-up, which may give a method not prepared for the loop yet (its caller runs it held). Out
// of line, so the loop's own code stays as small as it was, and a leaf.
__attribute__((noinline)) tMethodFound MethodByName(const tRXSMachineRun &run, tRXS *engine, const tRXSVariant *base,
                                                    const tRXSVariant &holder, int32_t nameWord) {
  iRXSDispatch2 *o = holder.Type() == tRXSVariant::kObject ? holder.Object() : nullptr;
  const std::type_info *type = o ? &typeid(*o) : nullptr;
  if (type == &typeid(tRXSObjectProxy)) {
    o = static_cast<tRXSObjectProxy *>(o)->GetFirstObject();
    type = o ? &typeid(*o) : nullptr;
  }
  if (type != &typeid(tRXSClassInstance)) {
    // MemberValueByName reads no other holder's table but a plain custom object's.
    if (type != &typeid(tRXSCustomObject)) return {};
    return MethodByNameFully(run, engine, base, holder, nullptr, nameWord);
  }
  auto *instance = static_cast<tRXSClassInstance *>(o);
  const tRXSInterCodeContext::tMethodSite &site = MethodSiteAt(run, nameWord);
  if (!instance->HoldsUnboundEntry(site.Serial, site.Index)) return MethodByNameFully(run, engine, base, holder, instance, nameWord);
  tRXSInterCodeContext *callee = site.Callee;
  // The list holds its function; one invalidated since answers nothing, as DirectCallee.
  if (callee->IsInvalidated() || callee->LoopCallEngine != engine) return {};
  return {callee, instance};
}

// The function a call by the constant `name` on `holder` reaches when it is a plain function of
// the loop's engine and the machine may read the holder's member table (MemberValueByName), with
// the this it runs on: the member's context, else the holder's objthis. Null for anything else,
// which the handler takes.
RXS_ALWAYS_INLINE inline tRXSInterCodeContext *FunctionByName(const tRXSMachineRun &run, tRXS *engine,
                                                              const tRXSVariant *base, const tRXSVariant &holder,
                                                              int32_t nameWord, iRXSDispatch2 *&objthis) {
  // The global object, which most calls by name reach, is told apart first, by its address; its
  // member is the record the name's site keeps (GlobalMember: the one MemberValueOf finds), so
  // no name is looked for while the site stands.
  tRXSCustomObject *global = engine->GetGlobal();
  const tRXSVariant &name = RegisterAt(run.Constants, nameWord);
  if (holder.Type() == tRXSVariant::kObject && holder.Object() == global && name.Type() == tRXSVariant::kString &&
      name.StringRecord()) {
    const tRXSCustomObject::Member *m = GlobalMember(run, global, nameWord, name.StringRecord());
    return CalleeOfMember(engine, base, holder, m ? &m->Value : nullptr, nullptr, objthis);
  }
  const tMethodFound found = MethodByName(run, engine, base, holder, nameWord);
  objthis = found.This;
  return found.Callee;
}

// FunctionByName for the global object as a run's this-proxy register holds it: the member
// through its name's site (GlobalMember finds the record MemberValueOf would).
RXS_ALWAYS_INLINE inline tRXSInterCodeContext *GlobalFunctionBySite(const tRXSMachineRun &run, tRXS *engine,
                                                                    const tRXSVariant *base, const int32_t *ip,
                                                                    iRXSDispatch2 *&objthis) {
  const tRXSCustomObject::Member *m = BoundSiteRecord(run, ip[3]);
  if (!m) [[unlikely]] {
    const tRXSVariant &name = RegisterAt(run.Constants, ip[3]);
    if (name.Type() != tRXSVariant::kString || !name.StringRecord()) return nullptr;
    m = GlobalMember(run, engine->GetGlobal(), ip[3], name.StringRecord());
    if (!m) return nullptr;
  }
  const tRXSVariant &value = m->Value;
  tRXSInterCodeContext *callee = DirectCallee(value);
  if (!callee || callee->LoopCallEngine != engine) return nullptr;
  objthis = value.Context() ? value.Context() : EffectiveThisOf(base, RegisterAt(base, ip[2]));
  return callee;
}

// An element of a member's Array at a key made by a copy and + or - of a constant or of another
// variable (a[i + 1], up[row + c]), where the member read's register is a temporary written over
// before any read (kFusedMemberKeyElement's groups, `ip` at the member read): an integer key made
// from integers, a number element read or written over a number, the registers written holding
// no reference or the Array itself, all in line with the Array left where the member holds it
// (so long as the register holds no count or the Array itself). Every test is made before
// anything is written. The words the group takes, or 0, with nothing written, for anything
// else. The key's group starts 4 words on: cp %t, %x (words 5, 6), then either const %c, *k (8,
// 9) and the operation, the access's operands from word 14, or the operation with %y (word 9),
// the access's from word 11.
template <bool WithVariable, bool Store>
RXS_NUMBER_STEP int32_t MemberKeyElement(const tRXSMachineRun &run, tRXS *engine, tRXSVariant *base,
                                         const int32_t *ip) {
  const tRXSVariant *value = FusedMemberValue(run, engine, base, ip);
  const tRXSVariant &x = Reg(base, ip[6]), &y = WithVariable ? Reg(base, ip[9]) : RegisterAt(run.Constants, ip[9]);
  if (!value || !BothIntegers(x, y)) return 0;
  const uint64_t a = uint64_t(x.Integer()), b = uint64_t(y.Integer());
  const int64_t at = int64_t(((ip[0] - kFusedMemberKeyElement) & 1) ? a - b : a + b);
  iRXSDispatch2 *o = value->Object();
  tRXSVariant *element = HoldsItself(*value, o) && o && &typeid(*o) == &typeid(tRXSArrayObject)
                             ? static_cast<tRXSArrayObject *>(o)->OwnElementInside(int32_t(at))
                             : nullptr;
  constexpr int32_t access = WithVariable ? 11 : 14;
  tRXSVariant &held = Reg(base, ip[1]), &key = Reg(base, ip[5]), &other = Reg(base, ip[access + (Store ? 2 : 0)]);
  tRXSVariant *constant = WithVariable ? nullptr : &Reg(base, ip[8]);
  if (Store && element && (HoldsReferences(*element) || HoldsReferences(other))) {
    // An object stored, or a store over one (a sort's or a heap's elements moved about): the
    // store as the element store makes it where that lets go of no last count, what the
    // member read's register held let go of as the read would, the Array left where the
    // member holds it.
    if ((HoldsReferences(key) && !HoldsItself(key, o)) ||
        (constant && HoldsReferences(*constant) && !HoldsItself(*constant, o)) ||
        !(HoldsItself(held, o) || LetGoOfDeadRegister(held)) ||
        !StoreOverArraySlot(*static_cast<tRXSArrayObject *>(o), *element, other, o))
      return 0;
    if (constant) PutIntegerOverCopy(*constant, int64_t(b), o);
    PutIntegerOverCopy(key, at, o);
    return access + 3;
  }
  if (!element || HoldsReferences(*element) ||
      !(Store ? !HoldsReferences(other) : (!HoldsReferences(other) || HoldsItself(other, o))) ||
      (HoldsReferences(key) && !HoldsItself(key, o)) ||
      (constant && HoldsReferences(*constant) && !HoldsItself(*constant, o)) ||
      !(HoldsNoCount(held) || HoldsItself(held, o) || ReadOwnObjectInline(*value, held)))
    return 0;
  if (constant) PutIntegerOverCopy(*constant, int64_t(b), o);
  PutIntegerOverCopy(key, at, o);
  if (Store) AssignRegister(*element, other);
  else AssignRegister(other, *element);
  return access + 3;
}

// A call by name the loop cannot run on a frame of its own: the plain call's C++ entry, or the
// function's own, with a count held on the function for the call.
__attribute__((noinline)) void RunHeldCall(tRXSInterCodeContext &callee, tRXS *engine, iRXSDispatch2 *objthis,
                                           tRXSVariant **args, int32_t numargs, tRXSVariant *result) {
  tRXSVariant held;
  held.SetObject(&callee, nullptr);
  if (objthis == engine->GetGlobal() && callee.PlainCallEngine == engine)
    RunPlainCall(callee, engine, args, numargs, result);
  else
    callee.RunAsFunction(objthis, args, numargs, result, 0);
}

// A call by name (operands at ip[1..4], its arguments from ip[5]) of a method not prepared for
// the loop yet, run held, as the loop's calls fall back to running it; its result tracked.
__attribute__((noinline)) void RunFirstCallByName(tRXSMachineRun &run, tRXSVariant *base, tRXSInterCodeContext &callee,
                                                  iRXSDispatch2 *objthis, const int32_t *ip) {
  const int32_t count = ip[4];
  tRXSVariant *list[kDirectCallArguments];
  for (int32_t i = 0; i < count; ++i) list[i] = &Reg(base, ip[5 + i]);
  tRXSVariant *result = ip[1] ? &Reg(base, ip[1]) : nullptr;
  RunHeldCall(callee, run.Engine, objthis, list, count, result);
  KeepTrackOfResult(run, result);
}

}  // namespace

RXS_HOT_CODE RXS_KEEP_DISPATCH_JUMPS int32_t tRXSInterCodeContext::RunCode(tRXSVariant *frameBase, int32_t start,
                                                               tRXSVariant **args, int32_t numargs,
                                                               tRXSVariant *result, bool inTry) {
  // Where each opcode goes, in opcode order: the instructions of loops and arithmetic have a
  // label of their own below, which applies the same operation as their handler in
  // kHandlers; `table` runs the handler of every other one. Each label ends in its own jump
  // to the next instruction's label, so the processor predicts each jump by where it is.
#define RXS_TABLE &&table
#define RXS_TABLE3 &&table, &&table, &&table
  static const void *const kLabels[] = {
      &&nop, &&constant, &&copy, &&clear, RXS_TABLE, &&testTrue, &&testFalse, &&looseEquals, &&strictEquals,
      &&less, &&greater, &&setFlag, &&setNotFlag, RXS_TABLE, &&notFlag, &&jumpIfFlag, &&jumpIfNotFlag, &&jump,
      &&increment, &&memberIncrement, &&elementIncrement, RXS_TABLE, &&decrement, &&memberDecrement,
      &&elementDecrement, RXS_TABLE,
      RXS_TABLE, RXS_TABLE3, RXS_TABLE, RXS_TABLE3,                        // lor, land
      // The by-key form (the family's opcode + 2) of these: a compound assignment to an element.
      &&bitOr, &&memberBitOrAssign, &&elementBitOrAssign, RXS_TABLE, &&bitXor, &&memberBitXorAssign,
      &&elementBitXorAssign, RXS_TABLE, &&bitAnd, &&memberBitAndAssign, &&elementBitAndAssign, RXS_TABLE,  // bor, bxor, band
      &&shiftRight, RXS_TABLE3, RXS_TABLE, RXS_TABLE3, RXS_TABLE, RXS_TABLE3,  // sar, sal, sr
      &&add, &&memberAddAssign, &&elementAddAssign, RXS_TABLE, &&subtract, &&memberSubtractAssign,
      &&elementSubtractAssign, RXS_TABLE,
      &&modulo, RXS_TABLE3, &&divide, RXS_TABLE3, &&intDivide, RXS_TABLE3,  // mod, div, idiv
      &&multiply, &&memberMultiplyAssign, &&elementMultiplyAssign, RXS_TABLE,
      // bnot to octet, call, calld to deli
      RXS_TABLE3, RXS_TABLE3, RXS_TABLE3, RXS_TABLE3, RXS_TABLE3, RXS_TABLE, RXS_TABLE,
      &&call,
      &&callByName, RXS_TABLE, RXS_TABLE, &&getGlobal, &&setGlobal, &&setEnsured, RXS_TABLE, &&getByKey, &&setByKey,
      &&setByKey,  // calld to spie
      RXS_TABLE, &&setEnsured, &&getByKey, &&setByKey, RXS_TABLE3, RXS_TABLE,    // gpds to deli
      &&returnValue, &&leave, RXS_TABLE, &&leave, RXS_TABLE3, RXS_TABLE, RXS_TABLE, &&nop,
      &&invalid,  // any word above 127
      // the run-only opcodes of fused instructions
      &&lessJumpIfFlag, &&lessJumpIfNotFlag, &&greaterJumpIfFlag, &&greaterJumpIfNotFlag,
      &&looseEqualsJumpIfFlag, &&looseEqualsJumpIfNotFlag, &&strictEqualsJumpIfFlag, &&strictEqualsJumpIfNotFlag,
      &&incrementJump,
      &&constantAdd, &&constantSubtract, &&constantMultiply, &&constantBitAnd, &&constantBitOr, &&constantBitXor,
      &&copyConstantAdd, &&copyConstantSubtract, &&copyConstantMultiply, &&copyConstantBitAnd,
      &&copyConstantBitOr, &&copyConstantBitXor,
      &&constantAddCopy, &&constantSubtractCopy, &&constantMultiplyCopy, &&constantBitAndCopy,
      &&constantBitOrCopy, &&constantBitXorCopy,
      &&elementAdd, &&elementSubtract, &&elementMultiply, &&elementBitAnd, &&elementBitOr, &&elementBitXor,
      &&returnValueLeave,
      &&incrementLessJumpIfFlag, &&incrementLessJumpIfNotFlag, &&incrementGreaterJumpIfFlag,
      &&incrementGreaterJumpIfNotFlag, &&incrementLooseEqualsJumpIfFlag, &&incrementLooseEqualsJumpIfNotFlag,
      &&incrementStrictEqualsJumpIfFlag, &&incrementStrictEqualsJumpIfNotFlag,
      &&copyConstantChain, &&copyConstantChainCopy,
      &&realChainAddAdd, &&realChainAddSubtract, &&realChainAddMultiply,
      &&realChainSubtractAdd, &&realChainSubtractSubtract, &&realChainSubtractMultiply,
      &&realChainMultiplyAdd, &&realChainMultiplySubtract, &&realChainMultiplyMultiply,
      &&realChainAddAddCopy, &&realChainAddSubtractCopy, &&realChainAddMultiplyCopy,
      &&realChainSubtractAddCopy, &&realChainSubtractSubtractCopy, &&realChainSubtractMultiplyCopy,
      &&realChainMultiplyAddCopy, &&realChainMultiplySubtractCopy, &&realChainMultiplyMultiplyCopy,
      &&copyConstantAddReturn, &&copyConstantSubtractReturn, &&copyConstantMultiplyReturn,
      &&copyConstantBitAndReturn, &&copyConstantBitOrReturn, &&copyConstantBitXorReturn,
      &&copyConstantDivide, &&constantDivide, &&memberElementRead, &&memberElementWrite,
      &&constantLessJumpIfFlag, &&constantLessJumpIfNotFlag, &&constantGreaterJumpIfFlag,
      &&constantGreaterJumpIfNotFlag, &&constantLooseEqualsJumpIfFlag, &&constantLooseEqualsJumpIfNotFlag,
      &&constantStrictEqualsJumpIfFlag, &&constantStrictEqualsJumpIfNotFlag,
      &&incrementConstantLessJumpIfFlag, &&incrementConstantLessJumpIfNotFlag,
      &&incrementConstantGreaterJumpIfFlag, &&incrementConstantGreaterJumpIfNotFlag,
      &&incrementConstantLooseEqualsJumpIfFlag, &&incrementConstantLooseEqualsJumpIfNotFlag,
      &&incrementConstantStrictEqualsJumpIfFlag, &&incrementConstantStrictEqualsJumpIfNotFlag,
      &&lessOrEqual, &&greaterOrEqual, &&constantLessOrEqual, &&constantGreaterOrEqual,
      &&memberElementReadDead, &&memberElementWriteDead, &&memberReadCopyDead,
      &&memberConstantAdd, &&memberConstantSubtract, &&memberConstantMultiply, &&memberConstantBitAnd,
      &&memberConstantBitOr, &&memberConstantBitXor,
      &&memberConstantAddCopy, &&memberConstantSubtractCopy, &&memberConstantMultiplyCopy,
      &&memberConstantBitAndCopy, &&memberConstantBitOrCopy, &&memberConstantBitXorCopy,
      &&constantModulo, &&constantIntDivide, &&copyConstantModulo, &&copyConstantIntDivide,
      &&memberConstantModulo, &&memberConstantIntDivide,
      &&copyAdd, &&copySubtract, &&copyMultiply, &&copyBitAnd, &&copyBitOr, &&copyBitXor, &&copyModulo,
      &&copyIntDivide, &&trueJumpIfFlag, &&trueJumpIfNotFlag, &&falseJumpIfFlag, &&falseJumpIfNotFlag,
      &&copyJump,
      // + and - share a step (the loop's code is large enough: each copy costs every step)
      &&memberKeyElementRead, &&memberKeyElementRead, &&memberKeyElementWrite, &&memberKeyElementWrite,
      &&memberPairKeyElementRead, &&memberPairKeyElementRead, &&memberPairKeyElementWrite,
      &&memberPairKeyElementWrite,
      &&elementMemberRead, &&memberElementMemberReadDead, &&elementReadCopyDead, &&memberElementReadCopyDead,
      &&memberCompareJumpDead,
  };
#undef RXS_TABLE3
#undef RXS_TABLE
  static_assert(sizeof(kLabels) / sizeof(kLabels[0]) == kFusedOpcodeEnd);

  // The run of this code, then one record for each plain call the loop runs itself on a frame
  // it pushes above the caller's: `run` names the record of the code running now, whose code,
  // frame, constants and result only it and `base` give past the start.
  tRXSMachineRun runs[1 + kLoopCallDepth];
  RXS_DECLARE_LOOP_REGISTER(tRXSVariant *, base, frameBase, "r14");
  runs[0] = {this, OwnerBlock->Owner(), base, RunWords.data(), RunWords.data() + start,
             args, numargs, result, inTry, false, false, false,
             uint8_t(!ThisProxyStays ? kProxyHoldsUnknown
                     : HoldsGlobalObject(base[kThisProxyRegister], OwnerBlock->Owner()->GetGlobal()) ? kProxyHoldsGlobal
                                                                                                     : kProxyHoldsOther),
             false, Constants.data(), nullptr, 0, nullptr};
  // The record is read by nearly every call, return and stop check: kept in a register too.
  RXS_DECLARE_LOOP_REGISTER(tRXSMachineRun *, run, runs, "r13");
  // The last record a call the loop ran has used.
  tRXSMachineRun *prepared = runs;
  // The this-proxies of calls the loop runs on a this other than the global object, one for
  // each record past the first, made as the record is first used. Each call takes its objects
  // back as it returns, so nothing is left for a destructor.
  alignas(tRXSObjectProxy) unsigned char proxyRoom[kLoopCallDepth][sizeof(tRXSObjectProxy)];
  // Every record's engine: the loop runs only calls of its own engine's code. Read from here the
  // stop check and the frame stack need no record loaded first.
  tRXS *const engine = runs[0].Engine;
  if (tRXSCallStackTrace *calls = runs[0].Engine->CallStackTrace(); calls && !calls->Records().empty()) {
    calls->Records().back().Code = run->Code;
    calls->Records().back().Ip = &run->Ip;
  }
  // The instruction pointer lives here; the table's handlers see it in `run`. The flag's home is
  // the record: a call, its return and a handler then have no copy of it to move.
  const int32_t *ip = run->Ip;
  tRXSString message;
  // On an error passing out of this run: each call the loop runs let go of and, for a script
  // error, its caller named in the trace, as each caller's own catch would name it.
#define RXS_POP_CALLS_PASSING_ERROR(trace)                                                   \
  while (run != runs) {                                                                      \
    DropLoopCallFrame(*run);                                                                 \
    --run;                                                                                   \
    ip = run->Ip;                                                                            \
    if (eRXSScriptError *t = (trace)) t->AppendTrace(run->Context, int32_t(ip - run->Code)); \
  }
  try {
// Short enough for the compiler to keep one copy per label rather than one shared jump.
#define RXS_NEXT(words)                                                   \
  do {                                                                    \
    ip += (words);                                                        \
    const uint32_t next = uint32_t(*ip);                                  \
    if (next >= uint32_t(kFusedOpcodeEnd)) goto invalid;                 \
    goto *kLabels[next];                                                  \
  } while (0)
#define RXS_R(k) Reg(base, ip[k])
#define RXS_K(k) RegisterAt(run->Constants, ip[k])
    RXS_NEXT(0);
  nop:
    RXS_NEXT(1);
  constant:
    AssignRegister(RXS_R(1), RXS_K(2));
    RXS_NEXT(3);
  copy:
    AssignRegister(RXS_R(1), RXS_R(2));
    RXS_NEXT(3);
  clear:
    RXS_R(1).Clear();
    RXS_NEXT(2);
  testTrue:
    run->Flag = Truth(RXS_R(1));
    RXS_NEXT(2);
  testFalse:
    run->Flag = !Truth(RXS_R(1));
    RXS_NEXT(2);
  looseEquals:
    run->Flag = LooseEqualsFast(RXS_R(1), RXS_R(2));
    RXS_NEXT(3);
  strictEquals:
    run->Flag = StrictEqualsFast(RXS_R(1), RXS_R(2));
    RXS_NEXT(3);
  less:
    run->Flag = LessFast(RXS_R(1), RXS_R(2));
    RXS_NEXT(3);
  greater:
    run->Flag = GreaterFast(RXS_R(1), RXS_R(2));
    RXS_NEXT(3);
  setFlag:
    RXS_R(1).SetInteger(run->Flag ? 1 : 0);
    RXS_NEXT(2);
  setNotFlag:
    RXS_R(1).SetInteger(run->Flag ? 0 : 1);
    RXS_NEXT(2);
  notFlag:
    run->Flag = !run->Flag;
    RXS_NEXT(1);
  jumpIfFlag:
    if (!run->Flag) RXS_NEXT(2);
    goto jump;
  jumpIfNotFlag:
    if (run->Flag) RXS_NEXT(2);
  jump:
    // A backward jump (or one onto itself) is where a loop comes round: the stop is seen
    // there.
    if (ip[1] <= 0) CheckStop(engine);
    // The checker passed only distances of whole words: step by the bytes, with no division.
    ip = reinterpret_cast<const int32_t *>(reinterpret_cast<const char *>(ip) + ip[1]);
    RXS_NEXT(0);
  increment:
    IncrementValue(RXS_R(1));
    RXS_NEXT(2);
  decrement:
    DecrementValue(RXS_R(1));
    RXS_NEXT(2);
  bitOr:
    BitOrValues(RXS_R(1), RXS_R(2));
    RXS_NEXT(3);
  bitXor:
    BitXorValues(RXS_R(1), RXS_R(2));
    RXS_NEXT(3);
  bitAnd:
    BitAndValues(RXS_R(1), RXS_R(2));
    RXS_NEXT(3);
  add:
    AddValues(RXS_R(1), RXS_R(2));
    RXS_NEXT(3);
  subtract:
    SubtractValues(RXS_R(1), RXS_R(2));
    RXS_NEXT(3);
  multiply:
    MultiplyValues(RXS_R(1), RXS_R(2));
    RXS_NEXT(3);
  shiftRight:
    ShiftRightValues(RXS_R(1), RXS_R(2));
    RXS_NEXT(3);
  modulo:
    ModuloValues(RXS_R(1), RXS_R(2));
    RXS_NEXT(3);
  divide:
    DivideValues(RXS_R(1), RXS_R(2));
    RXS_NEXT(3);
  intDivide:
    IntDivideValues(RXS_R(1), RXS_R(2));
    RXS_NEXT(3);
  // Fused groups: each instruction in turn, `ip` on the one running, with no dispatch
  // between them. A constant read as the operation's source is the value its const just
  // stored in that register.
  // The branch tests the comparison's own result, not the flag read back.
#define RXS_COMPARE_JUMP(label, test, jumpWhen)      \
  label: {                                           \
    const bool result = test(RXS_R(1), RXS_R(2));    \
    run->Flag = result;                              \
    ip += 3;                                         \
    if (result != (jumpWhen)) RXS_NEXT(2);           \
    goto jump;                                       \
  }
    RXS_COMPARE_JUMP(lessJumpIfFlag, LessFast, true)
    RXS_COMPARE_JUMP(lessJumpIfNotFlag, LessFast, false)
    RXS_COMPARE_JUMP(greaterJumpIfFlag, GreaterFast, true)
    RXS_COMPARE_JUMP(greaterJumpIfNotFlag, GreaterFast, false)
    RXS_COMPARE_JUMP(looseEqualsJumpIfFlag, LooseEqualsFast, true)
    RXS_COMPARE_JUMP(looseEqualsJumpIfNotFlag, LooseEqualsFast, false)
    RXS_COMPARE_JUMP(strictEqualsJumpIfFlag, StrictEqualsFast, true)
    RXS_COMPARE_JUMP(strictEqualsJumpIfNotFlag, StrictEqualsFast, false)
#undef RXS_COMPARE_JUMP
  incrementJump:
    IncrementValue(RXS_R(1));
    ip += 2;
    goto jump;
  // The same onto a compare-jump pair (a jump back: the fusion takes no other): the jump's own
  // steps, then straight into the pair's label rather than through a dispatch. An integer
  // counter tested first against an integer, a for loop's own case, is tested with the value
  // just stepped, with no read back of the register. `bound_` is the test's second operand (a
  // register, or the constant a group's const puts in its register: `setUp` does that step
  // where it can in line, else the pair runs as the jump would reach it); `words` are the words
  // from the jump's target to the test's branch.
#define RXS_STEP_JUMP_TEST(label, pair, integerTest, jumpWhen, bound_, setUp, words)              \
  label: {                                                                                      \
    tRXSVariant &counter = RXS_R(1);                                                            \
    if (counter.Type() == tRXSVariant::kInteger) [[likely]] {                                   \
      const int64_t stepped = int64_t(uint64_t(counter.Integer()) + 1);                         \
      counter.SetInteger(stepped);                                                              \
      ip += 2;                                                                                  \
      CheckStop(engine);                                                                        \
      ip = reinterpret_cast<const int32_t *>(reinterpret_cast<const char *>(ip) + ip[1]);      \
      const tRXSVariant &bound = bound_;                                                        \
      if (bound.Type() == tRXSVariant::kInteger && (setUp)) [[likely]] {                        \
        const bool result = stepped integerTest bound.Integer();                                \
        run->Flag = result;                                                                     \
        ip += (words);                                                                          \
        if (result != (jumpWhen)) RXS_NEXT(2);                                                  \
        goto jump;                                                                              \
      }                                                                                         \
      goto pair;                                                                                \
    }                                                                                           \
    IncrementValue(counter);                                                                    \
    ip += 2;                                                                                    \
    CheckStop(engine);                                                                          \
    ip = reinterpret_cast<const int32_t *>(reinterpret_cast<const char *>(ip) + ip[1]);        \
    goto pair;                                                                                  \
  }
#define RXS_INCREMENT_COMPARE_JUMP(label, pair, integerTest, jumpWhen) \
  RXS_STEP_JUMP_TEST(label, pair, integerTest, jumpWhen, RXS_R(2), true, 3)
    RXS_INCREMENT_COMPARE_JUMP(incrementLessJumpIfFlag, lessJumpIfFlag, <, true)
    RXS_INCREMENT_COMPARE_JUMP(incrementLessJumpIfNotFlag, lessJumpIfNotFlag, <, false)
    RXS_INCREMENT_COMPARE_JUMP(incrementGreaterJumpIfFlag, greaterJumpIfFlag, >, true)
    RXS_INCREMENT_COMPARE_JUMP(incrementGreaterJumpIfNotFlag, greaterJumpIfNotFlag, >, false)
    RXS_INCREMENT_COMPARE_JUMP(incrementLooseEqualsJumpIfFlag, looseEqualsJumpIfFlag, ==, true)
    RXS_INCREMENT_COMPARE_JUMP(incrementLooseEqualsJumpIfNotFlag, looseEqualsJumpIfNotFlag, ==, false)
    RXS_INCREMENT_COMPARE_JUMP(incrementStrictEqualsJumpIfFlag, strictEqualsJumpIfFlag, ==, true)
    RXS_INCREMENT_COMPARE_JUMP(incrementStrictEqualsJumpIfNotFlag, strictEqualsJumpIfNotFlag, ==, false)
#undef RXS_INCREMENT_COMPARE_JUMP
  // Numbers take NumberOperation, with no register read back after it is written (a value
  // stored and loaded again at once waits for the store: the float loop's chain); the rest run
  // their instructions in turn.
#define RXS_CONSTANT_OPERATION(label, copyLabel, labelCopy, copyLabelReturn, operation, index) \
  copyLabelReturn:                                                                             \
    /* Then srv and ret: the result goes straight to the caller's register. */                 \
    if (NumberResult<index>(RXS_R(2), RXS_K(5), run->Result)) {                                \
      ip += 11;                                                                                \
      goto leave;                                                                              \
    }                                                                                          \
    goto copyLabel;                                                                            \
  copyLabel:                                                                                   \
    if (NumberOperation<index>(RXS_R(2), RXS_K(5), RXS_R(4), RXS_R(1), nullptr)) RXS_NEXT(9);  \
    AssignRegister(RXS_R(1), RXS_R(2));                                                        \
    ip += 3;                                                                                   \
    goto label;                                                                                \
  label:                                                                                       \
    if (NumberOperation<index>(RXS_R(4), RXS_K(2), RXS_R(1), RXS_R(4), nullptr)) RXS_NEXT(6);  \
    AssignRegister(RXS_R(1), RXS_K(2));                                                        \
    ip += 3;                                                                                   \
    operation(RXS_R(1), RXS_K(-1));                                                            \
    RXS_NEXT(3);                                                                               \
  labelCopy:                                                                                   \
    if (NumberOperation<index>(RXS_R(4), RXS_K(2), RXS_R(1), RXS_R(4), &RXS_R(7))) RXS_NEXT(9); \
    AssignRegister(RXS_R(1), RXS_K(2));                                                        \
    ip += 3;                                                                                   \
    operation(RXS_R(1), RXS_K(-1));                                                            \
    ip += 3;                                                                                   \
    AssignRegister(RXS_R(1), RXS_R(2));                                                        \
    RXS_NEXT(3);
    RXS_CONSTANT_OPERATION(constantAdd, copyConstantAdd, constantAddCopy, copyConstantAddReturn, AddValues,
                           0)
    RXS_CONSTANT_OPERATION(constantSubtract, copyConstantSubtract, constantSubtractCopy, copyConstantSubtractReturn, SubtractValues,
                           1)
    RXS_CONSTANT_OPERATION(constantMultiply, copyConstantMultiply, constantMultiplyCopy, copyConstantMultiplyReturn, MultiplyValues,
                           2)
    RXS_CONSTANT_OPERATION(constantBitAnd, copyConstantBitAnd, constantBitAndCopy, copyConstantBitAndReturn, BitAndValues,
                           3)
    RXS_CONSTANT_OPERATION(constantBitOr, copyConstantBitOr, constantBitOrCopy, copyConstantBitOrReturn, BitOrValues,
                           4)
    RXS_CONSTANT_OPERATION(constantBitXor, copyConstantBitXor, constantBitXorCopy, copyConstantBitXorReturn, BitXorValues,
                           5)
#undef RXS_CONSTANT_OPERATION
  // A division by a constant, on two numbers (a real, as the value operation makes it) into
  // registers that hold no reference; anything else runs the first instruction alone, and the
  // rest as their run words say.
  copyConstantDivide:
    if (DivideByConstant(RXS_R(2), RXS_K(5), RXS_R(4), RXS_R(1))) RXS_NEXT(9);
    AssignRegister(RXS_R(1), RXS_R(2));
    RXS_NEXT(3);
  constantDivide:
    if (DivideByConstant(RXS_R(4), RXS_K(2), RXS_R(1), RXS_R(4))) RXS_NEXT(6);
    AssignRegister(RXS_R(1), RXS_K(2));
    RXS_NEXT(3);
  // Two constant operations on a copy: the value stays in a processor register between them.
  // Anything but numbers of one kind runs the copy alone, and the rest as their run words say.
#define RXS_CONSTANT_CHAIN(label, copied)                                                           \
  label:                                                                                            \
    if (ChainedNumberOperations(ip, RXS_R(2), RXS_K(5), RXS_K(11), RXS_R(1), RXS_R(4), RXS_R(10),   \
                                copied ? &RXS_R(16) : nullptr))                                     \
      RXS_NEXT(copied ? 18 : 15);                                                                   \
    AssignRegister(RXS_R(1), RXS_R(2));                                                             \
    RXS_NEXT(3);
    RXS_CONSTANT_CHAIN(copyConstantChain, false)
    RXS_CONSTANT_CHAIN(copyConstantChainCopy, true)
#undef RXS_CONSTANT_CHAIN
  // The chain on two real constants, its operations known: only the copied value's kind and the
  // registers written are left to test.
#define RXS_REAL_CHAIN(label, first, second, copied)                                              \
  label:                                                                                          \
    if (RealChain<first, second>(RXS_R(2), RXS_K(5), RXS_K(11), RXS_R(1), RXS_R(4), RXS_R(10),     \
                                 copied ? &RXS_R(16) : nullptr))                                  \
      RXS_NEXT(copied ? 18 : 15);                                                                 \
    AssignRegister(RXS_R(1), RXS_R(2));                                                           \
    RXS_NEXT(3);
#define RXS_REAL_CHAINS(first, firstName)                                                      \
  RXS_REAL_CHAIN(realChain##firstName##Add, first, VM_ADD, false)                              \
  RXS_REAL_CHAIN(realChain##firstName##Subtract, first, VM_SUB, false)                         \
  RXS_REAL_CHAIN(realChain##firstName##Multiply, first, VM_MUL, false)                         \
  RXS_REAL_CHAIN(realChain##firstName##AddCopy, first, VM_ADD, true)                           \
  RXS_REAL_CHAIN(realChain##firstName##SubtractCopy, first, VM_SUB, true)                      \
  RXS_REAL_CHAIN(realChain##firstName##MultiplyCopy, first, VM_MUL, true)
    RXS_REAL_CHAINS(VM_ADD, Add)
    RXS_REAL_CHAINS(VM_SUB, Subtract)
    RXS_REAL_CHAINS(VM_MUL, Multiply)
#undef RXS_REAL_CHAINS
#undef RXS_REAL_CHAIN
  // An element read, changed and stored back, on an Array element that is a number of the
  // operation's inline case, into a register that holds no reference: nothing else can run
  // between the three (no finalizer, no handler), so the element changes in place and the read
  // register takes the result as the store leaves it. Anything else runs the three one by one.
#define RXS_ELEMENT_OPERATION(label, operation, inlineCase)                          \
  label:                                                                             \
    if (tRXSVariant *element = ScalarArrayElement(base, ip[2], ip[3])) {             \
      const tRXSVariant &operand = RXS_R(6);                                         \
      tRXSVariant &out = RXS_R(1);                                                   \
      if (inlineCase(*element, operand) && !HoldsReferences(out)) {                  \
        operation(*element, operand);                                                \
        AssignRegister(out, *element);                                               \
        RXS_NEXT(11);                                                                \
      }                                                                              \
    }                                                                                \
    goto elementRead;
    RXS_ELEMENT_OPERATION(elementAdd, AddValues, NumbersOfOneKind)
    RXS_ELEMENT_OPERATION(elementSubtract, SubtractValues, NumbersOfOneKind)
    RXS_ELEMENT_OPERATION(elementMultiply, MultiplyValues, NumbersOfOneKind)
    RXS_ELEMENT_OPERATION(elementBitAnd, BitAndValues, BothIntegers)
    RXS_ELEMENT_OPERATION(elementBitOr, BitOrValues, BothIntegers)
    RXS_ELEMENT_OPERATION(elementBitXor, BitXorValues, BothIntegers)
#undef RXS_ELEMENT_OPERATION
  // A compound assignment to an Array element (a[k] += x) or to a member by name (s += x on a
  // top-level variable, n += k on a member of this), on a slot that is a number of the
  // operation's inline case (`slot` finds it: an element or member that holds no object), the
  // result into a register that holds no reference or none: what the Array's or the object's
  // own operation does to it, in place. Anything else takes the handler.
#define RXS_SLOT_ASSIGN(label, slot, operation, inlineCase)                                  \
  label:                                                                                     \
    if (tRXSVariant *target = (slot)) {                                                      \
      const tRXSVariant &operand = RXS_R(4);                                                 \
      if (inlineCase(*target, operand) && (ip[1] == 0 || !HoldsReferences(RXS_R(1)))) {      \
        operation(*target, operand);                                                         \
        if (ip[1] != 0) AssignRegister(RXS_R(1), *target);                                   \
        RXS_NEXT(5);                                                                         \
      }                                                                                      \
    }                                                                                        \
    goto table;
#define RXS_ELEMENT_SLOT(step) ElementToChange(base, ip, step)
#define RXS_MEMBER_SLOT MemberSlot(*run, engine, base, ip)
    RXS_SLOT_ASSIGN(elementAddAssign, RXS_ELEMENT_SLOT(kEntryNumbersOfOneKind), AddValues, NumbersOfOneKind)
    RXS_SLOT_ASSIGN(elementSubtractAssign, RXS_ELEMENT_SLOT(kEntryNumbersOfOneKind), SubtractValues, NumbersOfOneKind)
    RXS_SLOT_ASSIGN(elementMultiplyAssign, RXS_ELEMENT_SLOT(kEntryNumbersOfOneKind), MultiplyValues, NumbersOfOneKind)
    RXS_SLOT_ASSIGN(elementBitAndAssign, RXS_ELEMENT_SLOT(kEntryIntegers), BitAndValues, BothIntegers)
    RXS_SLOT_ASSIGN(elementBitOrAssign, RXS_ELEMENT_SLOT(kEntryIntegers), BitOrValues, BothIntegers)
    RXS_SLOT_ASSIGN(elementBitXorAssign, RXS_ELEMENT_SLOT(kEntryIntegers), BitXorValues, BothIntegers)
  // s += x on a member that holds text (a top-level text built in a loop), x a text or a number
  // or void: the member's own text appended to in place, as the object's operation appends.
  memberAddAssign:
    if (tRXSVariant *target = RXS_MEMBER_SLOT) {
      const tRXSVariant &operand = RXS_R(4);
      if (NumbersOfOneKind(*target, operand) && (ip[1] == 0 || !HoldsReferences(RXS_R(1)))) {
        AddValues(*target, operand);
        if (ip[1] != 0) AssignRegister(RXS_R(1), *target);
        RXS_NEXT(5);
      }
      if (target->Type() == tRXSVariant::kString &&
          (operand.Type() == tRXSVariant::kString || PlainNumber(operand) || operand.Type() == tRXSVariant::kVoid) &&
          (ip[1] == 0 || !HoldsReferences(RXS_R(1)))) {
        // The text may outgrow its limit: the error stands at this instruction.
        run->Ip = ip;
        target->AddAssign(operand);
        if (ip[1] != 0) AssignRegister(RXS_R(1), *target);
        RXS_NEXT(5);
      }
    }
    goto table;
    RXS_SLOT_ASSIGN(memberSubtractAssign, RXS_MEMBER_SLOT, SubtractValues, NumbersOfOneKind)
    RXS_SLOT_ASSIGN(memberMultiplyAssign, RXS_MEMBER_SLOT, MultiplyValues, NumbersOfOneKind)
    RXS_SLOT_ASSIGN(memberBitAndAssign, RXS_MEMBER_SLOT, BitAndValues, BothIntegers)
    RXS_SLOT_ASSIGN(memberBitOrAssign, RXS_MEMBER_SLOT, BitOrValues, BothIntegers)
    RXS_SLOT_ASSIGN(memberBitXorAssign, RXS_MEMBER_SLOT, BitXorValues, BothIntegers)
#undef RXS_MEMBER_SLOT
#undef RXS_ELEMENT_SLOT
#undef RXS_SLOT_ASSIGN
  // And ++ and -- on a member by name (n++ on a member of this), on a number.
#define RXS_MEMBER_STEP(label, step)                                                       \
  label:                                                                                   \
    if (tRXSVariant *member = MemberSlot(*run, engine, base, ip)) {                        \
      if (PlainNumber(*member) && (ip[1] == 0 || !HoldsReferences(RXS_R(1)))) {            \
        step(*member);                                                                     \
        if (ip[1] != 0) AssignRegister(RXS_R(1), *member);                                 \
        RXS_NEXT(4);                                                                       \
      }                                                                                    \
    }                                                                                      \
    goto table;
    RXS_MEMBER_STEP(memberIncrement, IncrementValue)
    RXS_MEMBER_STEP(memberDecrement, DecrementValue)
#undef RXS_MEMBER_STEP
  elementRead:
    // The group's gpi alone; its opcode word is the group's.
    if (ReadArrayElementInPlace(base, ip)) RXS_NEXT(4);
    run->Ip = ip;
    RunGetByKeyWithFlags(*run, OpcodeInfo(VM_GPI).memberFlags);
    ip = run->Ip;
    RXS_NEXT(0);
  // A plain call the loop runs itself, on a frame it pushes above the caller's: the frame,
  // registers and arguments the callee's own entry would give, `count` arguments from the
  // registers of the words at `argumentWords`, the instruction `callWords` long. A record's
  // engine, its empty argument list (its code never reads one: checked) and its flags out of a
  // try are the same for every call the loop runs: set the first time the record is used, so a
  // record set already is one compare. Past the last record, or where the frame needs a new
  // segment or the nesting is at its limit, the call goes to `fallback`. `held` is taken once
  // the call is sure to enter.
// One argument of a call RXS_ENTER_LOOP_CALL makes: a number or void copied as it stands (no
// count to take), anything else counted or lent (CopyOrLendReference). Code with a call whose
// result goes into a register of its own arguments lends none (the return writes over one).
#define RXS_LOOP_CALL_ARGUMENT(i, argumentWords)                                                       \
  do {                                                                                                 \
    const tRXSVariant &argument = Reg(base, (argumentWords)[i]);                                       \
    if (!HoldsReferences(argument)) [[likely]]                                                         \
      std::memcpy(static_cast<void *>(first - (i)), &argument, sizeof(tRXSVariant));                   \
    else                                                                                               \
      scalars = CopyOrLendReference(first - (i), argument,                                              \
                                    callee->BorrowsArguments && !run->Context->SomeCallResultIsAnArgument, \
                                    scalars);                                                          \
  } while (0)
#define RXS_ENTER_LOOP_CALL(callee, objthis, lendThis, argumentWords, count, callResult, callWords, held, fallback) \
  do {                                                                                                        \
    if (run >= prepared) [[unlikely]] {                                                                       \
      if (run == runs + kLoopCallDepth) goto fallback;                                                        \
      run[1] = {nullptr, engine, nullptr, nullptr, nullptr, nullptr, 0, nullptr, false, false, false, false,   \
                tRXSInterCodeContext::kProxyHoldsUnknown, false, nullptr, nullptr, 0, nullptr};               \
      new (proxyRoom[run - runs]) tRXSObjectProxy;                                                            \
      prepared = run + 1;                                                                                     \
    }                                                                                                         \
    const int32_t n = callee->PlainFrameValues;                                                               \
    tRXSRegisterFrameStack *stack = engine->GetFrameStack();                                                  \
    tRXSRegisterFrameStack::Segment *segment = stack ? stack->TopWithRoom(n) : nullptr;                       \
    if (!segment || engine->CallNesting >= MaxCallNesting()) [[unlikely]] goto fallback;                      \
    tRXSVariant *calleeBase = segment->Values + segment->Used + callee->PlainFrameBelow;                      \
    segment->Used += n;                                                                                       \
    /* Code that never reaches its this registers runs the same on any this. */                              \
    tRXSObjectProxy *proxy = nullptr;                                                                         \
    if ((objthis) == engine->GetGlobal() || !callee->ReadsThisRegisters) {                                    \
      EnterPlainFrame(engine, *callee, calleeBase);                                                           \
      /* The this-proxy register holds the global object, or code that never names it runs: it  */           \
      /* stays so for the whole call where the code never writes it.                            */           \
      run[1].ProxyHolds = callee->ProxyOnGlobalCall;                                                          \
    } else {                                                                                                  \
      proxy = std::launder(reinterpret_cast<tRXSObjectProxy *>(proxyRoom[run - runs]));                       \
      /* Code that only reads its this, called by a caller holding it, borrows it uncounted. */               \
      const bool thisLent = callee->BorrowsThis && (lendThis);                                                \
      run[1].ThisLent = thisLent;                                                                             \
      if (thisLent) EnterLentMethodFrame(engine, calleeBase, (objthis), *proxy);                              \
      else EnterMethodFrame(engine, calleeBase, (objthis), *proxy);                                           \
      run[1].ProxyHolds = callee->ProxyInMethodCall;                                                          \
    }                                                                                                         \
    /* The argument registers hold no references yet (see EnterPlainFrame): each is made a copy in  */        \
    /* place, with no release to look for. A call given as many as the function declares copies    */        \
    /* them here, the usual one to three unrolled (a loop's counters and set-up cost more than      */        \
    /* their copies); any other count, out of line.                                                 */        \
    tRXSVariant *first = calleeBase + kFirstLocalRegister;                                                    \
    /* A frame of scalars writes nothing but numbers and voids into its registers, this registers */        \
    /* aside (checked): so it stays while no argument holds references. A method's return lets go  */        \
    /* of its this registers and proxy, then of nothing else.                                       */        \
    uint8_t scalars = callee->FrameScalarKind;                                                                \
    if (count == callee->ArgumentCount) [[likely]] {                                                          \
      /* A callee that only reads its arguments borrows those holding references: no counts. */            \
      if (count > 0) {                                                                                        \
        RXS_LOOP_CALL_ARGUMENT(0, argumentWords);                                                             \
        if (count > 1) {                                                                                      \
          RXS_LOOP_CALL_ARGUMENT(1, argumentWords);                                                           \
          if (count > 2) {                                                                                    \
            for (int32_t i = 2; i < count; ++i) RXS_LOOP_CALL_ARGUMENT(i, argumentWords);                     \
          }                                                                                                   \
        }                                                                                                     \
      }                                                                                                       \
    } else if (CopyOtherArgumentCount(first, base, argumentWords, count, callee->ArgumentCount)) {            \
      scalars = 0;                                                                                            \
    }                                                                                                         \
    run->Ip = ip;                                                                                             \
    run->CallWords = (callWords);                                                                             \
    if (held) callee->AddRef();                                                                               \
    /* The callee's record: its position and flag are written before they are read. */                        \
    ++run;                                                                                                    \
    const int32_t *code = callee->RunWords.data();                                                            \
    run->Context = callee;                                                                                    \
    run->Base = calleeBase;                                                                                   \
    run->Code = code;                                                                                         \
    run->Result = callResult;                                                                                 \
    run->ScalarFrame = scalars;                                                                               \
    run->Constants = callee->Constants.data();                                                                \
    run->Held = (held) ? callee : nullptr;                                                                    \
    run->Proxy = proxy;                                                                                       \
    base = calleeBase;                                                                                        \
    ip = code;                                                                                                \
    run->Flag = false;                                                                                        \
    /* The callee's first instruction is the same every call: its label is kept with it. */                  \
    const void *entry = callee->LoopCallEntry;                                                                \
    if (!entry) [[unlikely]] {                                                                                \
      const uint32_t firstWord = uint32_t(*code);                                                             \
      if (firstWord >= uint32_t(kFusedOpcodeEnd)) goto invalid;                                               \
      entry = callee->LoopCallEntry = kLabels[firstWord];                                                     \
    }                                                                                                         \
    goto *entry;                                                                                              \
  } while (0)
  call:
    // A script function given a few registers goes straight into its own run, as its FuncCall
    // would take it; every other call takes the handler. So does a result into the function's
    // own register, which needs the handler's hold.
    if (uint32_t(ip[3]) <= uint32_t(kDirectCallArguments)) {
      const tRXSVariant &target = RXS_R(2);
      tRXSVariant *callResult = ip[1] ? &RXS_R(1) : nullptr;
      tRXSInterCodeContext *callee = DirectCallee(target);
      if (callee && callResult != &target) {
        const int32_t count = ip[3];
        iRXSDispatch2 *objthis = EffectiveThisOf(base, target);
        const bool onGlobal = objthis == engine->GetGlobal();
        // One compare for the stop and the trace list: with a trace list every call takes an
        // entry that records it.
        if (engine->CallsNeedTheirEntry()) [[unlikely]] {
          CheckStop(engine);
          goto callEntry;
        }
        if (callee->LoopCallEngine == engine)
          RXS_ENTER_LOOP_CALL(callee, objthis, CallerHoldsThis(base, target, objthis, callResult), ip + 4, count,
                              callResult, 4 + count, false, callEntry);
      callEntry:
        tRXSVariant *list[kDirectCallArguments];
        for (int32_t i = 0; i < count; ++i) list[i] = &RXS_R(4 + i);
        // Where a call-stack trace record of this run reads the call's place.
        run->Ip = ip;
        if (onGlobal && callee->PlainCallEngine == engine) {
          RunPlainCall(*callee, engine, list, count, callResult);
          KeepTrackOfResult(*run, callResult);
          RXS_NEXT(4 + count);
        }
        if (IsFunctionKind(*callee)) {
          callee->RunAsFunction(objthis, list, count, callResult, 0);
          KeepTrackOfResult(*run, callResult);
          RXS_NEXT(4 + count);
        }
      }
    }
    goto table;
  callByName:
    // A function called by its name on an object whose member table the machine may read (a
    // top-level function on the global object, a method of an object or of this): the member's
    // function runs here as a call of a register would, as the object's FuncCall of the name
    // would take it. The member may be given another value during the call: the call holds a
    // count on the function.
    if (uint32_t(ip[4]) <= uint32_t(kDirectCallArguments)) {
      iRXSDispatch2 *objthis;
      tRXSInterCodeContext *callee;
      // A top-level function called from code whose this-proxy holds the global object for the
      // whole run (the top level, a function): the member its name's site keeps, with none of
      // the tests below (the this-proxy register holds an object, never a text).
      if (ip[2] == kThisProxyWord) {
        if (run->ProxyHolds == tRXSInterCodeContext::kProxyHoldsGlobal) [[likely]] {
          callee = GlobalFunctionBySite(*run, engine, base, ip, objthis);
          goto callByNameFound;
        }
        goto callByNameLookUp;
      }
      // A method of a text ("charAt", "substring", ...) runs as the handler would run it, with
      // none of its general set-up.
      if (RXS_R(2).Type() == tRXSVariant::kString && RXS_K(3).Type() == tRXSVariant::kString &&
          RXS_K(3).StringRecord()) {
        const int32_t count = ip[4];
        tRXSVariant *list[kDirectCallArguments];
        for (int32_t i = 0; i < count; ++i) list[i] = &RXS_R(5 + i);
        run->Ip = ip;
        CallStringMethodOfRegister(RXS_R(2), *RXS_K(3).StringRecord(), list, count, ip[1] ? &RXS_R(1) : nullptr);
        // A frame of scalars sees the text its result register may now hold.
        if (run->ScalarFrame & kFrameKindBits) [[unlikely]] KeepTrackOfCall(*run, ip);
        RXS_NEXT(5 + count);
      }
    callByNameLookUp:
      callee = FunctionByName(*run, engine, base, RXS_R(2), ip[3], objthis);
      // A method's first run (MethodByNameFully gives it unprepared) prepares it.
      if (callee && callee->LoopCallEngine != engine) [[unlikely]] {
        if (engine->CallsNeedTheirEntry() || (ip[1] && ip[1] == ip[2])) goto table;
        run->Ip = ip;
        RunFirstCallByName(*run, base, *callee, objthis, ip);
        RXS_NEXT(5 + ip[4]);
      }
    callByNameFound:
      if (callee) {
        const int32_t count = ip[4];
        tRXSVariant *callResult = ip[1] ? &RXS_R(1) : nullptr;
        // A result into the holder's own register needs the handler's hold on the holder.
        if (engine->CallsNeedTheirEntry() || callResult == &RXS_R(2)) [[unlikely]] goto table;
        RXS_ENTER_LOOP_CALL(callee, objthis, CallerHoldsThis(base, RXS_R(2), objthis, callResult), ip + 5, count,
                            callResult, 5 + count, true, callByNameEntry);
      callByNameEntry:
        tRXSVariant *list[kDirectCallArguments];
        for (int32_t i = 0; i < count; ++i) list[i] = &RXS_R(5 + i);
        run->Ip = ip;
        RunHeldCall(*callee, engine, objthis, list, count, callResult);
        KeepTrackOfResult(*run, callResult);
        RXS_NEXT(5 + count);
      }
    }
    goto table;
#undef RXS_ENTER_LOOP_CALL
#undef RXS_LOOP_CALL_ARGUMENT
  getGlobal: {
    // A number read from a top-level variable whose record its name's site keeps, into a
    // register that holds no reference: the copy alone.
    // A top-level Array or instance read as the full path's in-place read reads it. A member of
    // any other object goes straight to its own path.
    if (!GlobalHolder(*run, engine, base, ip[2])) goto otherMember;
    const tRXSCustomObject::Member *m = BoundSiteRecord(*run, ip[3]);
    if (m && (CopyPlainValue(RXS_R(1), m->Value) || ReadOwnObjectInline(m->Value, RXS_R(1)))) [[likely]]
      RXS_NEXT(4);
    goto globalMember;
  }
  setGlobal: {
    // The same for a number written over a number.
    if (!GlobalHolder(*run, engine, base, ip[1])) goto otherMember;
    tRXSCustomObject::Member *m = BoundSiteRecord(*run, ip[2]);
    if (m && !(m->Flags & (tRXSCustomObject::kHidden | tRXSCustomObject::kStatic)) && CopyPlainValue(m->Value, RXS_R(3)))
        [[likely]]
      RXS_NEXT(4);
    goto globalMember;
  }
  globalMember: {
    // A top-level variable read or written by its name: a plain value in the global object's
    // remembered record is read or replaced here, as the handler would; anything else (an
    // object, a property, a member not there) takes the handler.
    const bool read = *ip == VM_GPD;
    const tRXSVariant &holder = read ? RXS_R(2) : RXS_R(1);
    const tRXSVariant &name = read ? RXS_K(3) : RXS_K(2);
    tRXSCustomObject *global = engine->GetGlobal();
    if (holder.Type() == tRXSVariant::kObject && holder.Object() == global && !holder.Context() &&
        name.Type() == tRXSVariant::kString && name.StringRecord()) {
      if (read) {
        // Assign copies the value before it lets go of the register's: no local here, as the
        // label's jump out of a scope would not end it.
        tRXSVariantString *record = name.StringRecord();
        if (const tRXSCustomObject::Member *m = GlobalMember(*run, global, ip[3], record)) {
          if (m->Value.Type() != tRXSVariant::kObject) {
            AssignRegister(RXS_R(1), m->Value);
            RXS_NEXT(4);
          }
          // A top-level Array, instance or class: the record just found is read, not looked
          // for again.
          if (ReadOwnObjectInline(m->Value, RXS_R(1)) || ReadGlobalObjectInPlace(m->Value, RXS_R(1))) RXS_NEXT(4);
        }
      } else if (global->StorePlainAt(GlobalMember(*run, global, ip[2], name.StringRecord()), RXS_R(3))) {
        RXS_NEXT(4);
      }
    }
    goto otherMember;
  }
  memberElementRead: {
    // A member read (a top-level variable, a member of this) and an element read of the Array
    // it holds, in place: one step. Anything else runs the member read as its own label would,
    // then the element read as its run word says.
    const tRXSVariant *value = FusedMemberValue(*run, engine, base, ip);
    if (value) {
      // A number of an Array the member holds as itself, into registers that hold no reference
      // or the Array itself (whose counts there are not its last: the member holds it): in line.
      const tRXSVariant *element = ArrayElementInline(*value, RXS_R(7));
      tRXSVariant &out = RXS_R(5);
      if (element && !HoldsReferences(*element) && (!HoldsReferences(out) || HoldsItself(out, value->Object())) &&
          ReadOwnObjectInline(*value, RXS_R(1))) {
        AssignRegister(out, *element);
        RXS_NEXT(8);
      }
      if (const int32_t done = ReadMemberArrayElement(base, *value, ip)) RXS_NEXT(done);
    }
    goto fusedMemberRead;
  }
  memberElementWrite: {
    // The same for a store of a number over a number in the Array, as the store's in-place
    // write makes it; anything else runs the member read alone, then the store as its run word
    // says.
    const tRXSVariant *value = FusedMemberValue(*run, engine, base, ip);
    if (value) {
      tRXSVariant *element = ArrayElementInline(*value, RXS_R(6));
      const tRXSVariant &stored = RXS_R(7);
      if (element && !HoldsReferences(*element) && !HoldsReferences(stored) && ReadOwnObjectInline(*value, RXS_R(1))) {
        AssignRegister(*element, stored);
        RXS_NEXT(8);
      }
      // An element there holding an object, or an object stored (a store past the end grows the
      // Array: the store's own path).
      if (element && WriteMemberArrayElement(base, *value, ip, false)) RXS_NEXT(8);
    }
    goto fusedMemberRead;
  }
  fusedMemberRead: {
    // The member read of a fused pair run alone, as its own label and handler would run it.
    if (const tRXSVariant *value = FusedMemberValue(*run, engine, base, ip)) {
      if (value->Type() != tRXSVariant::kObject) {
        AssignRegister(RXS_R(1), *value);
        RXS_NEXT(4);
      }
      if (ReadGlobalObjectInPlace(*value, RXS_R(1))) RXS_NEXT(4);
    }
    run->Ip = ip;
    RunGetByNameWithFlags(*run, OpcodeInfo(VM_GPD).memberFlags);
    ip = run->Ip;
    RXS_NEXT(0);
  }
  getByKey: {
    // An Array element by integer key, in place (a number into a register that holds no
    // reference in line); anything else takes the handler.
    // The register may hold the Array itself, as one that read it from its variable often does.
    const tRXSVariant *element = ArrayElementInline(RXS_R(2), RXS_R(3));
    if (element && !HoldsReferences(*element) &&
        (!HoldsReferences(RXS_R(1)) || HoldsItself(RXS_R(1), RXS_R(2).Object()))) {
      AssignRegister(RXS_R(1), *element);
      RXS_NEXT(4);
    }
    if (ReadArrayElementInPlace(base, ip)) RXS_NEXT(4);
    goto table;
  }
  setByKey: {
    tRXSVariant *element = ArrayElementInline(RXS_R(1), RXS_R(2));
    const tRXSVariant &value = RXS_R(3);
    if (element && !HoldsReferences(*element) && !HoldsReferences(value)) {
      AssignRegister(*element, value);
      RXS_NEXT(4);
    }
    if (WriteArrayElementInPlace(base, ip)) RXS_NEXT(4);
    goto table;
  }
  returnValue:
    if (run->Result) AssignRegister(*run->Result, RXS_R(1));
    RXS_NEXT(2);
  returnValueLeave:
    if (run->Result) AssignRegister(*run->Result, RXS_R(1));
    ip += 2;
  leave:
    // Back to the caller's call instruction, the callee's frame let go of. The record of this
    // run's own code has no frame of scalars.
    if (run->ScalarFrame == tRXSInterCodeContext::kFrameOfNumbers && ForgetGlobalThis(engine, *run->Context, base))
        [[likely]] {
      // Nothing in the frame to let go of, so no finalizer and no error (a frame of scalars
      // runs on the global object, whose counts its this registers held are none its last).
      PopPlainFrame(engine, *run->Context);
      tRXSInterCodeContext *held = run->Held;
      tRXSVariant *result = run->Result;
      --run;
      ip = run->Ip;
      base = run->Base;
      KeepTrackOfResult(*run, result);
      // The function's last count (its member replaced during the call) takes its release
      // out of line; its error stands at the caller's call.
      if (held && !held->ReleaseUnlessLast(1)) [[unlikely]] ReleaseHeldFunction(held);
      RXS_NEXT(run->CallWords);
    }
    if (run == runs) return int32_t(ip - run->Code) + 1;
    --run;
    ip = run->Ip;
    base = run->Base;
    KeepTrackOfResult(*run, run[1].Result);
    // The error of a finalizer in the callee's frame stands at the caller's call.
    LeaveLoopCallFrame(run[1]);
    RXS_NEXT(run->CallWords);
  setEnsured:
    // spde and spds (a member made where it is not there: a class's fields as an instance is made).
    // An instance's member that is there takes a number as the store without the flag does.
    if (StorePlainNumberInline(RXS_R(1), RXS_K(2), RXS_R(3))) [[likely]] RXS_NEXT(4);
    if (WriteEnsuredMemberInPlace(base, run->Constants, ip)) RXS_NEXT(4);
    goto table;
  otherMember:
    // A member of another object (this in a method, an object in a register), or one of the
    // global object's that holds an object.
    // First a class instance's member found by its name record, in line: a number copied
    // over a register that holds no count (the null a test against null left there too) or an
    // Array or instance whose counts there are not its last (a temporary of an earlier step),
    // any other value by the rest of the read.
    // An Array's (`a.count`) goes straight to the Array's read, its class told once.
    if (*ip == VM_GPD) {
      if (iRXSDispatch2 *o = RXS_R(2).Object(); RXS_R(2).Type() == tRXSVariant::kObject && o) {
        const std::type_info *type = &typeid(*o);
        if (type == &typeid(tRXSArrayObject)) {
          if (ReadArrayMemberInPlace(*static_cast<tRXSArrayObject *>(o), RXS_K(3), RXS_R(1))) [[likely]]
            RXS_NEXT(4);
          goto table;
        }
        if (const tRXSCustomObject::Member *m = InstanceHeadMember(o, type, RXS_K(3))) {
          if (m->Value.Type() != tRXSVariant::kObject &&
              (CopyUncounted(RXS_R(1), m->Value) || ReplaceHeldObjectByNumber(RXS_R(1), m->Value))) [[likely]]
            RXS_NEXT(4);
          if (ReadFoundMemberInPlace(m->Value, RXS_R(1))) RXS_NEXT(4);
          goto table;
        }
      }
      if (ReadMemberInPlace(base, run->Constants, ip)) RXS_NEXT(4);
    } else {
      if (StorePlainNumberInline(RXS_R(1), RXS_K(2), RXS_R(3))) [[likely]] RXS_NEXT(4);
      if (WriteMemberInPlace(base, run->Constants, ip)) RXS_NEXT(4);
    }
    goto table;
  invalid:
    Invalid(*run);
  table:
    run->Ip = ip;
    // The opcode is read again here rather than kept from the dispatch: one register fewer
    // for the whole loop.
    kHandlers[uint32_t(*ip)](*run);
    // A frame of scalars takes nothing but calls to the handlers that may leave other values.
    if (run->ScalarFrame & kFrameKindBits) [[unlikely]] KeepTrackOfCall(*run, ip);
    ip = run->Ip;
    if (run->Done) [[unlikely]] {
      if (run == runs) return run->Position();
      run->Done = false;
      goto leave;
    }
    RXS_NEXT(0);
  // Placed after the rest of the loop, so that the code of the groups above keeps its place.
  // A test against a constant: the const's own step, then straight into its pair; a register
  // or constant that holds a reference takes the const's own label, which then dispatches the
  // pair.
// A strict test's constant may be null (p !== null): copied with no count as well.
#define RXS_CONSTANT_COMPARE_JUMP_WITH(label, pair, copy) \
  label:                                                  \
    if (copy(RXS_R(1), RXS_K(2))) [[likely]] {            \
      ip += 3;                                            \
      goto pair;                                          \
    }                                                     \
    goto constant;
#define RXS_CONSTANT_COMPARE_JUMP(label, pair) RXS_CONSTANT_COMPARE_JUMP_WITH(label, pair, CopyPlainValue)
    RXS_CONSTANT_COMPARE_JUMP(constantLessJumpIfFlag, lessJumpIfFlag)
    RXS_CONSTANT_COMPARE_JUMP(constantLessJumpIfNotFlag, lessJumpIfNotFlag)
    RXS_CONSTANT_COMPARE_JUMP(constantGreaterJumpIfFlag, greaterJumpIfFlag)
    RXS_CONSTANT_COMPARE_JUMP(constantGreaterJumpIfNotFlag, greaterJumpIfNotFlag)
    RXS_CONSTANT_COMPARE_JUMP(constantLooseEqualsJumpIfFlag, looseEqualsJumpIfFlag)
    RXS_CONSTANT_COMPARE_JUMP(constantLooseEqualsJumpIfNotFlag, looseEqualsJumpIfNotFlag)
    RXS_CONSTANT_COMPARE_JUMP_WITH(constantStrictEqualsJumpIfFlag, strictEqualsJumpIfFlag, CopyUncounted)
    RXS_CONSTANT_COMPARE_JUMP_WITH(constantStrictEqualsJumpIfNotFlag, strictEqualsJumpIfNotFlag, CopyUncounted)
  // A for loop's step and jump back onto its test against a constant bound: an integer counter
  // and an integer bound are tested with the value just stepped, after the const's own step;
  // the rest go into the constant's group as the jump would.
#define RXS_INCREMENT_CONSTANT_COMPARE_JUMP(label, group, integerTest, jumpWhen) \
  RXS_STEP_JUMP_TEST(label, group, integerTest, jumpWhen, RXS_K(2), CopyPlainValue(RXS_R(1), bound), 6)
    RXS_INCREMENT_CONSTANT_COMPARE_JUMP(incrementConstantLessJumpIfFlag, constantLessJumpIfFlag, <, true)
    RXS_INCREMENT_CONSTANT_COMPARE_JUMP(incrementConstantLessJumpIfNotFlag, constantLessJumpIfNotFlag, <, false)
    RXS_INCREMENT_CONSTANT_COMPARE_JUMP(incrementConstantGreaterJumpIfFlag, constantGreaterJumpIfFlag, >, true)
    RXS_INCREMENT_CONSTANT_COMPARE_JUMP(incrementConstantGreaterJumpIfNotFlag, constantGreaterJumpIfNotFlag, >, false)
    RXS_INCREMENT_CONSTANT_COMPARE_JUMP(incrementConstantLooseEqualsJumpIfFlag, constantLooseEqualsJumpIfFlag, ==,
                                        true)
    RXS_INCREMENT_CONSTANT_COMPARE_JUMP(incrementConstantLooseEqualsJumpIfNotFlag, constantLooseEqualsJumpIfNotFlag,
                                        ==, false)
    RXS_INCREMENT_CONSTANT_COMPARE_JUMP(incrementConstantStrictEqualsJumpIfFlag, constantStrictEqualsJumpIfFlag, ==,
                                        true)
    RXS_INCREMENT_CONSTANT_COMPARE_JUMP(incrementConstantStrictEqualsJumpIfNotFlag,
                                        constantStrictEqualsJumpIfNotFlag, ==, false)
#undef RXS_INCREMENT_CONSTANT_COMPARE_JUMP
  // A <= or >= test on two integers, or two reals neither of them a NaN, in one step: where its
  // instructions would leave the flag and `ip` (its jf, its jnf, or past its last cdeq, as the
  // values are greater, less or equal for >=). Anything else runs its first compare alone.
#define RXS_OR_EQUAL_COMPARE(label, strictTest, oppositeTest, alone)                                   \
  label: {                                                                                            \
    const tRXSVariant &a = RXS_R(1), &b = RXS_R(2);                                                   \
    if (BothIntegers(a, b)) [[likely]] {                                                              \
      run->Flag = true;                                                                               \
      if (a.Integer() strictTest b.Integer()) goto label##Strict;                                     \
      if (a.Integer() oppositeTest b.Integer()) goto label##Opposite;                                 \
      RXS_NEXT(19);                                                                                   \
    }                                                                                                 \
    if (!BothReals(a, b) || std::isnan(a.Real()) || std::isnan(b.Real())) goto alone;                 \
    run->Flag = true;                                                                                 \
    if (a.Real() strictTest b.Real()) goto label##Strict;                                             \
    if (a.Real() oppositeTest b.Real()) goto label##Opposite;                                         \
    RXS_NEXT(19);                                                                                     \
  label##Strict:                                                                                      \
    ip += 3;                                                                                          \
    goto jump;                                                                                        \
  label##Opposite:                                                                                    \
    run->Flag = false;                                                                                \
    ip += 9;                                                                                          \
    goto jump;                                                                                        \
  }
    RXS_OR_EQUAL_COMPARE(lessOrEqual, <, >, less)
    RXS_OR_EQUAL_COMPARE(greaterOrEqual, >, <, greater)
#undef RXS_OR_EQUAL_COMPARE
    RXS_CONSTANT_COMPARE_JUMP(constantLessOrEqual, lessOrEqual)
    RXS_CONSTANT_COMPARE_JUMP(constantGreaterOrEqual, greaterOrEqual)
#undef RXS_CONSTANT_COMPARE_JUMP
#undef RXS_CONSTANT_COMPARE_JUMP_WITH
  // A top-level Array's element read or written where the member read's register is a temporary
  // written over before any read: the Array stays where the member holds it, so long as the
  // register holds no count (nothing there lives longer) or the Array itself.
  memberElementReadDead: {
    // Anything else runs as memberElementRead runs it, the member not looked for again.
    if (const tRXSVariant *value = FusedMemberValue(*run, engine, base, ip)) {
      const tRXSVariant *element = ArrayElementInline(*value, RXS_R(7));
      tRXSVariant &out = RXS_R(5);
      if (element && !HoldsReferences(*element) && (!HoldsReferences(out) || HoldsItself(out, value->Object())) &&
          (HoldsNoCount(RXS_R(1)) || HoldsItself(RXS_R(1), value->Object()) || ReadOwnObjectInline(*value, RXS_R(1)))) {
        AssignRegister(out, *element);
        RXS_NEXT(8);
      }
      if (const int32_t done = ReadMemberArrayElementOverDead(base, *value, ip)) RXS_NEXT(done);
    }
    goto fusedMemberRead;
  }
  memberElementWriteDead: {
    if (const tRXSVariant *value = FusedMemberValue(*run, engine, base, ip)) {
      tRXSVariant *element = ArrayElementInline(*value, RXS_R(6));
      const tRXSVariant &stored = RXS_R(7);
      if (element && !HoldsReferences(*element) && !HoldsReferences(stored) &&
          (HoldsNoCount(RXS_R(1)) || HoldsItself(RXS_R(1), value->Object()) || ReadOwnObjectInline(*value, RXS_R(1)))) {
        AssignRegister(*element, stored);
        RXS_NEXT(8);
      }
      if (element && WriteMemberArrayElement(base, *value, ip, true)) RXS_NEXT(8);
    }
    goto fusedMemberRead;
  }
  // A member of an object other than the global object read straight into the variable it is
  // copied to, where the temporary holds no count (so nothing there lives longer); anything
  // else runs the read as its own label would, then the copy.
  memberReadCopyDead:
    if (HoldsNoCount(RXS_R(1)) && !HoldsGlobalObject(RXS_R(2), engine->GetGlobal()) &&
        ReadMemberInPlaceInto(base, run->Constants, ip, ip[5]))
      RXS_NEXT(7);
    goto fusedMemberRead;
  // A member's number under a constant operation: the member read in place, x op k into the
  // read's register (and the copy's, for the copying form) and k into the constant's, as the
  // instructions give them one by one. Anything else runs the read alone, then the constant's
  // group as its run word says.
#define RXS_MEMBER_CONSTANT_OPERATION(label, labelCopy, index)                                    \
  label:                                                                                           \
    if (const tRXSVariant *value = FusedMemberValue(*run, engine, base, ip)) {                    \
      if (NumberOperation<index>(*value, RXS_K(6), RXS_R(5), RXS_R(1), nullptr)) RXS_NEXT(10);      \
    }                                                                                              \
    goto fusedMemberRead;                                                                          \
  labelCopy:                                                                                       \
    if (const tRXSVariant *value = FusedMemberValue(*run, engine, base, ip)) {                    \
      if (NumberOperation<index>(*value, RXS_K(6), RXS_R(5), RXS_R(1), &RXS_R(11))) RXS_NEXT(13); \
    }                                                                                              \
    goto fusedMemberRead;
    RXS_MEMBER_CONSTANT_OPERATION(memberConstantAdd, memberConstantAddCopy, 0)
    RXS_MEMBER_CONSTANT_OPERATION(memberConstantSubtract, memberConstantSubtractCopy, 1)
    RXS_MEMBER_CONSTANT_OPERATION(memberConstantMultiply, memberConstantMultiplyCopy, 2)
    RXS_MEMBER_CONSTANT_OPERATION(memberConstantBitAnd, memberConstantBitAndCopy, 3)
    RXS_MEMBER_CONSTANT_OPERATION(memberConstantBitOr, memberConstantBitOrCopy, 4)
    RXS_MEMBER_CONSTANT_OPERATION(memberConstantBitXor, memberConstantBitXorCopy, 5)
#undef RXS_MEMBER_CONSTANT_OPERATION
  // x % k and x \ k by a constant, of a temporary, a copy and a member read in place, on two
  // integers (IntegerByConstant); anything else runs the first instruction alone, and the rest
  // as their run words say.
#define RXS_CONSTANT_INTEGER_DIVISION(label, copyLabel, memberLabel, modulo)         \
  label:                                                                             \
    if (IntegerByConstant<modulo>(RXS_R(4), RXS_K(2), RXS_R(1), RXS_R(4))) RXS_NEXT(6); \
    AssignRegister(RXS_R(1), RXS_K(2));                                              \
    RXS_NEXT(3);                                                                     \
  copyLabel:                                                                         \
    if (IntegerByConstant<modulo>(RXS_R(2), RXS_K(5), RXS_R(4), RXS_R(1))) RXS_NEXT(9); \
    AssignRegister(RXS_R(1), RXS_R(2));                                              \
    RXS_NEXT(3);                                                                     \
  memberLabel:                                                                       \
    if (const tRXSVariant *value = FusedMemberValue(*run, engine, base, ip)) {      \
      if (IntegerByConstant<modulo>(*value, RXS_K(6), RXS_R(5), RXS_R(1))) RXS_NEXT(10); \
    }                                                                                \
    goto fusedMemberRead;
    RXS_CONSTANT_INTEGER_DIVISION(constantModulo, copyConstantModulo, memberConstantModulo, true)
    RXS_CONSTANT_INTEGER_DIVISION(constantIntDivide, copyConstantIntDivide, memberConstantIntDivide, false)
#undef RXS_CONSTANT_INTEGER_DIVISION
  // An operation of two variables on a copy of the first, on numbers: the constant steps above
  // with the second variable as the constant, which they write back unchanged (the fusion keeps
  // it apart from the copy). Anything else runs the copy alone, then the operation.
#define RXS_COPY_OPERATION(label, step)                  \
  label:                                                 \
    if (step(RXS_R(2), RXS_R(5), RXS_R(5), RXS_R(1))) RXS_NEXT(6); \
    goto copy;
#define RXS_NUMBER_OPERATION(index) [](const tRXSVariant &x, const tRXSVariant &y, tRXSVariant &r, tRXSVariant &out) { \
  return NumberOperation<index>(x, y, r, out, nullptr);                                                                 \
}
    RXS_COPY_OPERATION(copyAdd, RXS_NUMBER_OPERATION(0))
    RXS_COPY_OPERATION(copySubtract, RXS_NUMBER_OPERATION(1))
    RXS_COPY_OPERATION(copyMultiply, RXS_NUMBER_OPERATION(2))
    RXS_COPY_OPERATION(copyBitAnd, RXS_NUMBER_OPERATION(3))
    RXS_COPY_OPERATION(copyBitOr, RXS_NUMBER_OPERATION(4))
    RXS_COPY_OPERATION(copyBitXor, RXS_NUMBER_OPERATION(5))
    RXS_COPY_OPERATION(copyModulo, IntegerByConstant<true>)
    RXS_COPY_OPERATION(copyIntDivide, IntegerByConstant<false>)
#undef RXS_NUMBER_OPERATION
#undef RXS_COPY_OPERATION
  // A test of a value's truth and its branch, the branch on the test's own result.
#define RXS_TEST_JUMP(label, truth, jumpWhen)        \
  label: {                                           \
    const bool result = (truth) == Truth(RXS_R(1));  \
    run->Flag = result;                              \
    ip += 2;                                         \
    if (result != (jumpWhen)) RXS_NEXT(2);           \
    goto jump;                                       \
  }
    RXS_TEST_JUMP(trueJumpIfFlag, true, true)
    RXS_TEST_JUMP(trueJumpIfNotFlag, true, false)
    RXS_TEST_JUMP(falseJumpIfFlag, false, true)
    RXS_TEST_JUMP(falseJumpIfNotFlag, false, false)
#undef RXS_TEST_JUMP
  copyJump:
    AssignRegister(RXS_R(1), RXS_R(2));
    ip += 3;
    goto jump;
  // An element of a member's Array at a made key (MemberKeyElement); anything else runs the member
  // read alone, then the rest as their run words say.
#define RXS_MEMBER_KEY_ELEMENT(label, withVariable, store)                                               \
  label:                                                                                                 \
    if (const int32_t words = MemberKeyElement<withVariable, store>(*run, engine, base, ip)) RXS_NEXT(words); \
    goto fusedMemberRead;
    RXS_MEMBER_KEY_ELEMENT(memberKeyElementRead, false, false)
    RXS_MEMBER_KEY_ELEMENT(memberKeyElementWrite, false, true)
    RXS_MEMBER_KEY_ELEMENT(memberPairKeyElementRead, true, false)
    RXS_MEMBER_KEY_ELEMENT(memberPairKeyElementWrite, true, true)
#undef RXS_MEMBER_KEY_ELEMENT
  // memberElementReadDead where the element is an instance one member read takes at once: the
  // Array stays where the member holds it, and the pair's own step reads the element and its
  // member. Anything else runs as memberElementReadDead runs it.
  memberElementMemberReadDead: {
    if (const tRXSVariant *value = FusedMemberValue(*run, engine, base, ip)) {
      const tRXSVariant *element = ArrayElementInline(*value, RXS_R(7));
      if (element && (HoldsNoCount(RXS_R(1)) || HoldsItself(RXS_R(1), value->Object()) || LetGoOfDeadRegister(RXS_R(1)))) {
        if (const int32_t done = ReadElementMemberInPlace(base, run->Constants, *element, ip + 4)) RXS_NEXT(4 + done);
      }
    }
    goto memberElementReadDead;
  }
  // memberElementReadDead whose element is copied on into a variable: the element straight
  // there where the element's temporary holds no count (or into the temporary, the copy left to
  // run); anything else runs as memberElementReadDead runs it, then the copy.
  memberElementReadCopyDead:
    if (const tRXSVariant *value = FusedMemberValue(*run, engine, base, ip)) {
      if (const int32_t done = ReadMemberElementIntoVariable(base, *value, ip)) RXS_NEXT(done);
    }
    goto memberElementReadDead;
  // An element read and a member read of the instance it reads: one step where the element is
  // a class instance of an Array held as itself; anything else runs the element read as its
  // own label would (elementRead: the opcode word is the pair's), then the member read as its
  // run word says.
  elementMemberRead: {
    if (const tRXSVariant *element = ArrayElementInline(RXS_R(2), RXS_R(3))) {
      if (const int32_t done = ReadElementMemberInPlace(base, run->Constants, *element, ip)) RXS_NEXT(done);
    }
    goto elementRead;
  }
  // An element read copied into a variable, its temporary written over before any read: the
  // element goes straight into the variable where the temporary holds no count (nothing there
  // lives longer); anything else runs the element read alone, then the copy.
  elementReadCopyDead:
    if (ReadElementIntoVariable(base, ip)) RXS_NEXT(7);
    goto elementRead;
  // A member read tested at once, its temporary written over before any read: the member
  // compared where it stands, the pair's flag and jump as the pair gives them; anything else
  // runs the read alone, then the pair.
  memberCompareJumpDead: {
    const int32_t result = CompareMemberInPlace(*run, base, ip);
    if (result < 0) {
      // The read alone, as the member read's own label takes it.
      if (!GlobalHolder(*run, engine, base, ip[2]) && ReadMemberInPlace(base, run->Constants, ip)) RXS_NEXT(4);
      goto fusedMemberRead;
    }
    const bool jumpWhen = ((ip[4] - kFusedCompareJump) & 1) == 0;
    run->Flag = result != 0;
    ip += 7;
    if ((result != 0) != jumpWhen) RXS_NEXT(2);
    goto jump;
  }
#undef RXS_STEP_JUMP_TEST
  // Placed last, so that the code of the steps above keeps its place.
  // ++ and -- on an element (counts[k]++), on a number: an Array's by an integer key or a
  // Dictionary's by a text key, as their own operations step it; anything else takes the
  // handler.
#define RXS_ELEMENT_STEP(label, step)                                                      \
  label:                                                                                   \
    if (tRXSVariant *element = ElementToChange(base, ip, kEntryIncrement)) {               \
      if (PlainNumber(*element) && (ip[1] == 0 || !HoldsReferences(RXS_R(1)))) {           \
        step(*element);                                                                    \
        if (ip[1] != 0) AssignRegister(RXS_R(1), *element);                                \
        RXS_NEXT(4);                                                                       \
      }                                                                                    \
    }                                                                                      \
    goto table;
    RXS_ELEMENT_STEP(elementIncrement, IncrementValue)
    RXS_ELEMENT_STEP(elementDecrement, DecrementValue)
#undef RXS_ELEMENT_STEP
#undef RXS_K
#undef RXS_R
#undef RXS_NEXT
  } catch (const eRXSSilent &) {
    RXS_POP_CALLS_PASSING_ERROR(nullptr);
    throw;
  } catch (eRXSScriptError &e) {
    e.AppendTrace(run->Context, int32_t(ip - run->Code));
    RXS_POP_CALLS_PASSING_ERROR(&e);
    throw;
  } catch (const eRXSError &e) {
    message = e.GetMessageText();
  } catch (const std::exception &e) {
    message = NativeErrorMessage(e);
  } catch (const char *text) {
    message = tRXSString(std::string(text ? text : ""));
  } catch (...) {
    RXS_POP_CALLS_PASSING_ERROR(nullptr);
    throw;
  }
  // Past the loop only `run` is read, so the loop's registers go to what it uses most.
  const int32_t position = int32_t(ip - run->Code);
  if (run->InTry) {
    if (auto logger = spdlog::get("rxs2")) logger->debug("{}", Utf16ToUtf8(message.c_str()));
  } else {
    // The report is a courtesy: failing to print it (memory) must not replace the error.
    try {
      run->Context->ReportFault(position, run->Base);
    } catch (...) {
    }
  }
  if (run != runs) {
    // The error stands where it happened; the callers the loop ran it for are in its trace.
    try {
      ThrowScriptErrorAtCode(message, run->Context, position);
    } catch (eRXSScriptError &e) {
      RXS_POP_CALLS_PASSING_ERROR(&e);
      throw;
    }
  }
  ThrowScriptErrorAtCode(message, run->Context, position);
#undef RXS_POP_CALLS_PASSING_ERROR
}

}  // namespace RXS
