// Function calls: the overload choice, the const and synchronized rules, the this cast of
// structure methods, native callbacks and script bodies with their parameter binding, and
// the caller's completion state saved around every call.
#include <vector>

#include "calmeth/corelib/cm_structured_pointer_class.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/cm_function_prototype.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/interpreter/functions/cm_compiled_function.h"
#include "calmeth/interpreter/context/cm_debug_hook.h"
#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

namespace {

// The same bit is tested on the this pointer in CallPrototype and set on the this reference of a
// const method in RunScriptBody, so constness carries over into calls made from inside that
// method.
constexpr uint32_t kConstBit = 0x400;
// Up to 31 arguments are unpacked into a stack array in InvokeFunction; the 32nd moves them all to
// a vector.
constexpr uint32_t kFixedArguments = 31;

SSystem::SString Joined(const SSystem::SString &a, const wchar_t *b) {
  SSystem::SString out(a);
  out += b;
  return out;
}

}  // namespace

// Code 2 is a return in progress. Its value is moved out of the context so that a nested call can
// set its own return value without disturbing it. The saved record then owns that value until
// Restore.
CMContext::SSavedCompletion CMContext::SaveCompletion() {
  SSavedCompletion saved{this, GetCompletionCode(), nullptr};
  if (saved.code == 2) saved.value = TakeReturnValue();
  return saved;
}

void CMContext::SSavedCompletion::Restore() {
  // The saved value is dropped when the caller was not returning, when an exception is pending, or
  // when the call left a non-zero code behind. In the other case the caller's return resumes with
  // its value.
  if (code != 2 || ctx->pendingException_ != nullptr || ctx->GetCompletionCode() != 0) {
    ctx->ReleaseObject(value);
    value = nullptr;
    ctx->SetCompletionUnlessStopped(code);
    return;
  }
  ctx->ReleaseObject(ctx->returnValue_);
  // What goes back is the target of a pointer or reference, not the wrapper. The target gets its
  // own reference before the saved value is released, since that value may be what keeps it alive.
  ctx->returnValue_ = value != nullptr ? value->Dereference() : nullptr;
  CMObject::AddRef(ctx->returnValue_);
  ctx->ReleaseObject(value);
  value = nullptr;
  ctx->SetCompletionUnlessStopped(2);
}

// The found argument chooses how a mismatch is told. With null it raises an exception; otherwise
// it becomes false and nothing is raised. True only says that an overload matched: the call itself
// may still end in an exception.
CMObject *CMContext::CallFunctionObject(CMFunctionObject *function, CMObject *thisValue,
                                        CMObject **arguments, uint32_t count, uint8_t castThis,
                                        bool *found) {
  CMFunctionPrototype *prototype = function != nullptr ? function->FindPrototype(arguments, count) : nullptr;
  if (prototype == nullptr) {
    if (found != nullptr) {
      *found = false;
    } else {
      ThrowException(L"関数の呼び出しで引数がプロトタイプに一致しません", nullptr);
    }
    return nullptr;
  }
  if (found != nullptr) *found = true;
  return CallPrototype(prototype, thisValue, arguments, count, castThis);
}

// Unpacks a script array into a plain C array and goes on to CallFunctionObject. A null array
// counts as no arguments.
CMObject *CMContext::InvokeFunction(CMFunctionObject *function, CMObject *thisValue, CMObject *arguments,
                                    uint8_t castThis, bool *found) {
  const uint32_t count = arguments != nullptr ? arguments->GetElementCount() : 0;
  CMObject *fixed[kFixedArguments];
  std::vector<CMObject *> grown;
  CMObject **values = fixed;
  if (count > kFixedArguments) {
    // The size is rounded up to a multiple of 8, so 32 arguments take 32 slots and 33 take 40.
    // Only the first count slots are filled and released.
    grown.assign((static_cast<size_t>(count) + 7) & ~size_t{7}, nullptr);
    values = grown.data();
  }
  // Each element read here holds a reference for the length of the call and is given back in the
  // loop after it.
  for (uint32_t i = 0; i < count; ++i) values[i] = arguments->GetElement(this, static_cast<int32_t>(i));
  CMObject *result = CallFunctionObject(function, thisValue, values, count, castThis, found);
  for (uint32_t i = 0; i < count; ++i) ReleaseObject(values[i]);
  return result;
}

// With found given, a missing method and a method without a matching overload both answer false,
// so the caller cannot tell them apart.
CMObject *CMContext::CallMethod(CMObject *thisValue, CMClass *cls, const wchar_t *name, CMObject **arguments,
                                uint32_t count, uint8_t castThis, bool *found) {
  CMFunctionObject *method = cls != nullptr ? cls->FindMethodFunction(name) : nullptr;
  if (method == nullptr) {
    if (found != nullptr) {
      *found = false;
    } else {
      ThrowException(Joined(SSystem::SString(name), L" メソッドが見つかりません").GetWideCharArray(), nullptr);
    }
    return nullptr;
  }
  CMObject *result = CallFunctionObject(method, thisValue, arguments, count, castThis, found);
  // The lookup's reference is kept until the call is over, so the function object outlives its own
  // running body.
  ReleaseObject(method);
  return result;
}

CMObject *CMContext::CallMethodOnValue(CMObject *value, const wchar_t *name, CMObject **arguments,
                                       uint32_t count, uint8_t castThis, bool *found) {
  CMObject *object = value != nullptr ? value->Dereference() : nullptr;
  // A null target raises an exception even when found is given, and found then keeps whatever the
  // caller had put in it.
  if (object == nullptr) {
    ThrowException(L"null への不正なメソッド呼び出しです", nullptr);
    return nullptr;
  }
  return CallMethod(object, object->GetClass(), name, arguments, count, castThis, found);
}

CMObject *CMContext::InvokeBinding(CMContext *ctx, CMFunctionObject *function, CMObject *thisValue,
                                   CMObject **arguments, uint32_t count) {
  return ctx->CallFunctionObject(function, thisValue, arguments, count);
}

// The order matters: the stop check comes before anything is saved, the const check before the
// monitor is taken, and the this cast after it. Every way out after SaveCompletion passes through
// Restore, which gives the caller its state back.
CMObject *CMContext::CallPrototype(CMFunctionPrototype *prototype, CMObject *thisValue, CMObject **arguments,
                                   uint32_t count, uint8_t castThis) {
  if (prototype == nullptr) return nullptr;
  // The const bit marks a const pointer or reference; an object's own declaration flags
  // don't make calls on it const.
  // A stopped context runs nothing more: the stop travels out to the entry point.
  if (GetCompletionCode() == 1) return nullptr;
  // Read from thisValue itself, because the dereferenced object no longer shows through which
  // pointer it was reached.
  const bool constThis = thisValue != nullptr &&
                         (thisValue->GetKind() == kKindReference || thisValue->GetKind() == kKindPointer) &&
                         (thisValue->GetDeclarationFlags() & kConstBit) != 0;
  CMObject *object = thisValue != nullptr ? thisValue->Dereference() : nullptr;
  SSavedCompletion saved = SaveCompletion();
  // The callee must start from 0. A caller's leftover 2 would look like the callee's own return at
  // the end of RunScriptBody.
  SetCompletionUnlessStopped(0);
  CMObject *result = nullptr;
  if (constThis && (prototype->flags & kProtoConst) == 0) {
    ThrowException(L"const ポインタから非 const な関数を呼び出しています", nullptr);
    saved.Restore();
    return nullptr;
  }
  CMMonitorOwner monitor;
  // Kept apart from object, which the this cast below may replace; the monitor has to be left on
  // the same object it was entered on.
  CMObject *monitored = object;
  bool held = false;
  if (object != nullptr && (prototype->flags & kProtoSynchronized) != 0) {
    // A non-zero answer means the monitor was not obtained, so the body is not run and there is
    // nothing to leave.
    if (CMObject::MonitorEnter(object, &monitor, this) != 0) {
      saved.Restore();
      return nullptr;
    }
    held = true;
  }
  CMObject *cast = nullptr;
  bool ready = true;
  if (castThis != 0 && object != nullptr) {
    auto *owner = BSLCast<CMStructuredPointerClass>(static_cast<CMObject *>(prototype->ownerClass));
    // No cast is made when the owner is not a structured pointer class or is the cached structure
    // class itself; the object is then passed as it is.
    if (owner != nullptr && owner != cached_[kCachedStructure]) {
      cast = owner->CastObject(this, object, false);
      if (cast == nullptr) {
        ThrowException(Joined(owner->GetName(), L" へ変換できません").GetWideCharArray(), nullptr);
        // A failed cast skips the body but not the cleanup below, so a held monitor is still left.
        ready = false;
      }
      object = cast;
    }
  }
  if (ready) {
    // A native callback wins over everything else. Register code needs both an address and an
    // attached register machine; without the machine the same prototype falls back to its script
    // body.
    if (prototype->callback != nullptr) {
      result = prototype->callback(this, prototype->callbackValue, object, arguments, count);
    } else if (prototype->codeAddress != -1 && machine_->GetRegisterMachine() != nullptr) {
      result = RunRegisterCode(prototype, object, arguments, count);
    } else {
      result = RunScriptBody(prototype, object, arguments, count);
    }
  }
  if (held) CMObject::MonitorExit(monitored, this);
  ReleaseObject(cast);
  saved.Restore();
  return result;
}

CMObject *CMContext::RunScriptBody(CMFunctionPrototype *prototype, CMObject *object, CMObject **arguments,
                                   uint32_t count) {
  // A runaway recursion ends at the evaluator's nesting bound: every script call is made from
  // inside an expression.
  auto *body = static_cast<CMParenthesis *>(const_cast<void *>(prototype->body));
  // A method or constructor over its object's whole-number members runs compiled, its body
  // read once: no scope is made for it. Any call it cannot finish is walked from its start.
  if (object != nullptr && body != nullptr) {
    CMObject *compiled = nullptr;
    if (CMCompiledFunction::TryRunMethod(this, prototype, object, arguments, count, compiled)) {
      // A fresh value of the result's class already: the cast would make its copy.
      if (compiled != nullptr && compiled->GetClass() == prototype->resultClass) return compiled;
      // CastResult takes over the reference held in compiled.
      return CastResult(prototype, compiled);
    }
  }
  // The caller's place and class are kept here because running the body moves them. They are put
  // back before the result is cast, so an error in that cast is raised at the call, not inside the
  // callee.
  CMParenthesis *savedGroup = currentGroup_;
  const uint64_t savedIndex = currentIndex_;
  CMClass *savedClass = currentClass_;
  currentGroup_ = body;
  CMObject *closure = prototype->GetClosure();
  CMObject::AddRef(closure);
  // Two scopes are pushed, the closure's outside and one with this and the parameters inside. The
  // two PopScope calls after the body match them, whether or not an exception came up.
  PushScope(nullptr, closure, 2, 1, prototype);
  CMObject *self = object;
  if (object != nullptr) {
    object->AddRef();
    // Inside a const method, this is a reference carrying the const bit, so CallPrototype refuses
    // calls from it to methods that are not const.
    if ((prototype->flags & kProtoConst) != 0) {
      self = NewReference(object);
      self->SetDeclarationFlags(kConstBit);
    }
  }
  CMNamespace *local = NewScope();
  PushScope(self, local, 2, 0, nullptr);
  currentClass_ = prototype->ownerClass;

  const uint32_t names = prototype->GetParameterCount();
  for (uint32_t i = 0; i < names && pendingException_ == nullptr; ++i) {
    const SSystem::SString *name = prototype->GetParameterName(i);
    if (name == nullptr) break;
    CMClass *cls = prototype->GetParameterClass(i);
    CMObject *variable = nullptr;
    // With two parameters and one argument, index 0 is bound from the arguments and index 1 from
    // its default. Arguments beyond the named parameters get no variable here.
    if (i < count) {
      CMObject *argument = arguments != nullptr ? arguments[i] : nullptr;
      if (cls != nullptr) {
        // A null for a typed parameter becomes a null pointer of that class; no default value is
        // built and nothing is assigned.
        if (argument == nullptr || argument->Dereference() == nullptr) {
          variable = NewPointer(nullptr, cls);
        } else {
          // A typed parameter is a new variable that the argument is assigned to, so the class's
          // own assignment decides about conversion.
          variable = cls->NewDefaultValue(this);
          if (variable == nullptr) variable = NewPointer(nullptr, cls);
          ReleaseObject(variable->Assign(this, argument));
        }
      } else {
        // An untyped parameter points at the caller's object itself, so changes made to that
        // object in the body are seen by the caller.
        CMObject::AddRef(argument);
        variable = NewPointer(argument, nullptr);
      }
    } else {
      CMObject *initial = prototype->GetDefaultValue(i);
      if (cls != nullptr) {
        // Only a typed parameter must have an argument or a default. An untyped one without either
        // becomes a null pointer.
        if (initial == nullptr) {
          ThrowException(L"関数の引数が不足しています", nullptr);
          break;
        }
        variable = cls->NewDefaultValue(this);
        if (variable == nullptr) variable = NewPointer(nullptr, cls);
        CMObject *target = initial->Dereference();
        // The stored default is used again by later calls, so a typed parameter is assigned a deep
        // copy of it. The untyped branch below points at the stored object directly.
        CMObject *copy = target != nullptr ? target->CloneDeep(this) : nullptr;
        if (copy != nullptr) ReleaseObject(variable->Assign(this, copy));
        ReleaseObject(copy);
      } else {
        CMObject::AddRef(initial);
        variable = NewPointer(initial, nullptr);
      }
    }
    ReleaseObject(local->DefineMember(this, prototype->GetParameterWideName(i), variable));
  }

  if (debugHook_ != nullptr && debugHook_->functionEntered != nullptr) {
    debugHook_->functionEntered(debugHook_->user, this, prototype);
  }
  // A body of whole-number work runs compiled; any it cannot finish is walked from its start.
  CMObject *compiled = nullptr;
  if (pendingException_ == nullptr && body != nullptr &&
      CMCompiledFunction::TryRun(this, prototype, arguments, count, compiled)) {
    // The compiled result is filed as an ordinary return, so the steps after the body are the same
    // for both ways of running it.
    ReleaseObject(returnValue_);
    returnValue_ = compiled;
    SetCompletionUnlessStopped(2);
  } else if (pendingException_ == nullptr) {
    if (body == nullptr) {
      ThrowException(L"純粋仮想関数を呼び出しています", nullptr);
    } else {
      CMCodeStream stream(body);
      ExecuteStream(stream, nullptr);
    }
  }
  const int32_t code = GetCompletionCode();
  // A break or continue still set here found no loop in this body. It is turned into an exception
  // and cleared so that it cannot act as the caller's own.
  if (code == 3 || code == 4) {
    ThrowException(code == 4 ? L"continue 文が反復文の内側にありません" : L"break 文が反復文の内側にありません",
                   nullptr);
    SetCompletionUnlessStopped(0);
  }
  PopScope();
  PopScope();
  currentClass_ = savedClass;
  currentGroup_ = savedGroup;
  currentIndex_ = savedIndex;

  CMObject *value = TakeReturnValue();
  // The return ends at this function. Restore hands back a caller's saved return only when it
  // finds 0 here; a stop, code 1, is left in place.
  if (GetCompletionCode() == 2) SetCompletionUnlessStopped(0);
  CMObject *result = CastResult(prototype, value);
  // A call that ends in an exception gets no functionLeft. The place reported is the caller's, as
  // it was put back above.
  if (debugHook_ != nullptr && debugHook_->functionLeft != nullptr && pendingException_ == nullptr) {
    debugHook_->functionLeft(debugHook_->user, this, HookScriptOf(currentGroup_), currentIndex_);
  }
  return result;
}

// Takes over the reference to value and answers one the caller owns. When the cast fails, the
// exception is set and the uncast value still comes back, so it must be released as usual.
CMObject *CMContext::CastResult(CMFunctionPrototype *prototype, CMObject *value) {
  if (value == nullptr || prototype->resultClass == nullptr) return value;
  CMObject *cast = prototype->resultClass->CastObject(this, value, false);
  if (cast == nullptr) {
    SSystem::SString message(value->GetScriptClassName());
    message += L" から ";
    message += prototype->resultClass->GetName();
    message += L" へキャストできません";
    ThrowException(message.GetWideCharArray(), nullptr);
    return value;
  }
  ReleaseObject(value);
  return cast;
}

// Not cached: a group's address may come back for another script once the first is gone.
CMScript *CMContext::HookScriptOf(CMParenthesis *group) {
  while (group != nullptr && BSLCast<CMScript>(group) == nullptr) group = group->GetParent();
  return BSLCast<CMScript>(group);
}

}  // namespace Calmeth
