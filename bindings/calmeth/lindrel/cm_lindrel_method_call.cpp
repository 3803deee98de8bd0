// Calls of Lindrel member functions from Calmeth. Native members run at once and leave their
// value on the context's object stack. A member that is a script function of a structure's
// type runs to its return in the wrapper's context, as the engine's callbacks run script
// functions, and its value is the result.
#include "bindings/calmeth/lindrel/cm_lindrel_func_object.h"
#include "bindings/calmeth/lindrel/cm_lindrel_nesting.h"
#include "bindings/calmeth/lindrel/cm_lindrel_object.h"
#include "calmeth/interpreter/cm_context.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/structures/member_calls.h"

namespace Calmeth {

namespace {

constexpr char kPreparedOnly[] = "このメンバ関数は Calmeth から呼び出せません";

// Takes everything above depth off the stack; the topmost one goes to *top when asked.
void TrimStack(BVSContextServices *context, ObjectList &stack, uint32_t depth, BVSObject **top) {
  if (top != nullptr && stack.count > depth) {
    *top = stack.items[--stack.count];
    stack.items[stack.count] = nullptr;
  }
  while (stack.count > depth) {
    BVSObject *extra = stack.items[--stack.count];
    stack.items[stack.count] = nullptr;
    if (extra != nullptr) context->ReleaseTemporary(extra);
  }
}

// The image function behind a structure's member, or null when the member is no script
// function of its type (or the context runs no image).
const FunctionEntry *ScriptMember(BVSContextServices *context, BVSObject *receiver, int32_t functionIndex,
                                  const wchar_t *name) {
  // The reference's own members come first.
  if (receiver->GetKind() == BVSKind::kReference && functionIndex < BVSReference::kOwnFunctionCount) return nullptr;
  BVSObject *target = FollowReferences(receiver);
  auto *structure =
      target != nullptr ? static_cast<BVSStructure *>(target->DynamicCast(BSL_RUNTIME_CLASS(BVSStructure))) : nullptr;
  if (structure == nullptr || BVSMemberCalls::ExecutionContextOf(context) == nullptr) return nullptr;
  return BVSMemberCalls::FindTypeFunction(BVSMemberCalls::ImageOf(context), structure->GetTypeName(), name);
}

// Runs the script function to its return: the value it hands back, or null.
const char *RunScriptMember(BVSContext *context, const FunctionEntry &entry, const ObjectList &arguments,
                            BVSObject **value) {
  ObjectList &stack = context->objectStack.Elements();
  const uint32_t savedIp = context->ip;
  const uint32_t depth = stack.count;
  // The marker is the call's return address: the function's return takes it off and leaves its
  // value in its place.
  context->PushObject(BVSInteger::Create(context, -1, BVSInteger::kFull));
  context->ReleaseReturnValue();
  const char *failure = context->CallFunction(entry.entry.address, arguments);
  if (failure == nullptr) {
    TrimStack(context, stack, depth, value);
    if (*value == nullptr && context->resultObject != nullptr) {
      *value = context->resultObject;
      context->resultObject = nullptr;
    }
  }
  TrimStack(context, stack, depth, nullptr);
  context->ClearArguments();
  context->ip = savedIp;
  return failure;
}

// Runs a native member at once: its value is what it left on the stack.
const char *RunNativeMember(BVSContextServices *context, BVSObject *receiver, int32_t functionIndex,
                            ObjectList &arguments, BVSObject **value) {
  ObjectList &stack = context->GetStack()->Elements();
  const uint32_t depth = stack.count;
  BVSContext *running = BVSMemberCalls::ExecutionContextOf(context);
  const uint32_t savedIp = running != nullptr ? running->ip : 0;
  const char *failure = receiver->InvokeMemberFunction(context, functionIndex, arguments);
  if (running != nullptr && running->ip != savedIp) {
    // A call only prepared in the running context (a script function reached another way):
    // it must not run on from the middle of the caller's instruction.
    running->ip = savedIp;
    if (failure == nullptr) failure = kPreparedOnly;
  }
  TrimStack(context, stack, depth, failure == nullptr ? value : nullptr);
  return failure;
}

}  // namespace

CMObject *CallLindrelMethod(CMContext *ctx, void *callbackValue, CMObject *thisValue, CMObject **arguments,
                            uint32_t count) {
  auto *self = thisValue != nullptr ? BSLCast<CMLindrelObject>(thisValue->Dereference()) : nullptr;
  const auto *name = static_cast<const wchar_t *>(callbackValue);
  if (self == nullptr || self->object_ == nullptr || name == nullptr) {
    ctx->ThrowException(L"this オブジェクトが不正です", nullptr);
    return nullptr;
  }
  if (!self->OnOwnThread()) {
    ctx->ThrowException(CMLindrelObject::kWrongThreadMessage, nullptr);
    return nullptr;
  }
  BVSContextServices *context = self->context_;
  ObjectList list;
  auto releaseList = [&] {
    for (uint32_t i = 0; i < list.count; ++i) context->ReleaseTemporary(list.items[i]);
    list.Clear();
  };
  // Element 0 is the receiver, as every member call of the runtime has it.
  BVSObject *receiver = AimedLindrelTemporary(context, self->object_);
  if (receiver == nullptr || list.Add(receiver) < 0) {
    context->ReleaseTemporary(receiver);
    ctx->ThrowException(CMContext::kOutOfMemoryMessage, nullptr);
    return nullptr;
  }
  for (uint32_t i = 0; i < count; ++i) {
    BVSObject *argument = self->ToLindrelValue(arguments != nullptr ? arguments[i] : nullptr);
    const bool fits = argument != nullptr && LindrelNestingWithin(argument, CMLindrelObject::kMaxNesting);
    if (!fits || list.Add(argument) < 0) {
      context->ReleaseTemporary(argument);
      releaseList();
      ctx->ThrowException(L"関数引数が不正です", nullptr);
      return nullptr;
    }
  }
  int32_t functionIndex = 0;
  const char *failure = self->object_->ResolveMemberFunction(context, &functionIndex, name);
  BVSObject *value = nullptr;
  if (failure == nullptr) {
    if (const FunctionEntry *entry = ScriptMember(context, self->object_, functionIndex, name)) {
      failure = RunScriptMember(BVSMemberCalls::ExecutionContextOf(context), *entry, list, &value);
    } else {
      failure = RunNativeMember(context, self->object_, functionIndex, list, &value);
    }
  }
  releaseList();
  if (failure != nullptr) {
    context->ReleaseTemporary(value);
    CMLindrelObject::RaiseLindrelFailure(ctx, failure);
    return nullptr;
  }
  return new CMLindrelObject(self->GetClassField(), context, value);
}

}  // namespace Calmeth
