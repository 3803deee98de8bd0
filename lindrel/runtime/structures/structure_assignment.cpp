// Assignment, operators and comparison with a structure on the left. Static structures assign
// member by member and know no operators. A dynamic structure of type T may define them as
// script functions "T::@Move", "T::@UnaryOperate", "T::@Operate" and "T::@Compare" (the hooks),
// which run to their end inside the operation; without a hook it asks its "parent".
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/containers/element_copy.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/structures/member_calls.h"

const char BVSStructure::kNoAssignSource[] = "代入元のオブジェクトが存在しません。";
const char BVSStructure::kUndefinedAssignment[] = "構造体への定義されていない代入操作です。";
const char BVSStructure::kUndefinedOperation[] = "構造体への定義されていない演算操作です。";
const char BVSStructure::kUndefinedComparison[] = "構造体への定義されていない比較操作です。";

namespace {

struct Hook {
  const wchar_t *suffix;
  const char *failed;  // the message of a hook that returns a non-zero integer
};
const Hook kMoveHook{L"@Move", "@Move オーバーロード関数がエラーを返しました。"};
const Hook kUnaryHook{L"@UnaryOperate", "@UnaryOperate オーバーロード関数がエラーを返しました。"};
const Hook kOperateHook{L"@Operate", "@Operate オーバーロード関数がエラーを返しました。"};
const Hook kCompareHook{L"@Compare", "@Compare オーバーロード関数がエラーを返しました。"};

BVSReference *AimedReference(BVSContext *context, BVSObject *target) {
  BVSReference *reference = BVSElements::PooledReference(context);
  if (reference != nullptr && target != nullptr) reference->SetReference(target, context);
  return reference;
}

// One hook call. The arguments (owned by the list) are deleted afterwards; *compareResult,
// when given, receives the value the hook left in its result integer. Null, or the message.
const char *CallHook(BVSContext *context, const FunctionEntry &entry, const Hook &hook,
                     ObjectList &arguments, BVSInteger *resultInteger, int32_t *compareResult) {
  // The hook's error is the operation's: the try blocks of the code around the operation are
  // out of its reach while it runs (CallFunction's nested run unwinds only to its own).
  BVSStack &stack = context->objectStack;
  const uint32_t savedIp = context->ip;
  const uint32_t depth = stack.Elements().count;
  const uint32_t blocks = stack.GetBlockCount();
  if (resultInteger != nullptr) context->PushObject(resultInteger);
  context->PushObject(BVSInteger::Create(context, -static_cast<int64_t>(context->ip), BVSInteger::kFull));
  const char *message = context->CallFunction(entry.entry.address, arguments);
  if (message != nullptr) {
    // A failed hook leaves its blocks and what it pushed: they go, and the operation goes on
    // from where it called.
    const bool leftBlocks = stack.GetBlockCount() > blocks;
    while (stack.GetBlockCount() > blocks) stack.PopBlock(nullptr, context);
    if (leftBlocks) stack.UpdateCurrentFrame();
    arguments.DeleteAll();
    ObjectList &elements = stack.Elements();
    while (elements.count > depth) {
      BVSObject *left = elements.items[--elements.count];
      elements.items[elements.count] = nullptr;
      context->ReleaseTemporary(left);
    }
    context->ip = savedIp;
    return message;
  }
  BVSObject *returned = context->PopAboveFrame();
  BVSObject *result = nullptr;
  if (resultInteger != nullptr) {
    result = context->PopAboveFrame();
    if (result != nullptr && result->GetKind() == BVSKind::kInteger) {
      *compareResult = static_cast<int32_t>(static_cast<BVSInteger *>(result)->GetValue());
    }
  }
  BVSObject *value = FollowReferences(returned);
  if (value != nullptr && value->GetKind() == BVSKind::kString &&
      static_cast<BVSString *>(value)->GetLength() > 0) {
    const EString text(static_cast<BVSString *>(value)->GetText());
    message = text.GetLength() > 0 ? context->SetErrorText(text) : nullptr;
  } else if (value != nullptr && value->GetKind() == BVSKind::kInteger &&
             static_cast<BVSInteger *>(value)->GetValue() != 0) {
    message = hook.failed;
  }
  if (message == nullptr) context->SetExecutionState(BVSContext::kRun);
  // The arguments may refer to the result integer: they go first.
  arguments.DeleteAll();
  if (returned != nullptr) context->ReleaseTemporary(returned);
  if (result != nullptr) context->ReleaseTemporary(result);
  return message;
}

// The hook of this type, or null (also without an execution image).
const FunctionEntry *FindHook(BVSContext *context, const wchar_t *typeName, const Hook &hook) {
  return context != nullptr ? BVSMemberCalls::FindTypeFunction(context->GetImage(), typeName, hook.suffix)
                            : nullptr;
}

}  // namespace

const char *BVSStructure::Assign(BVSContextServices *services, BVSObject *source) {
  // Only a hook needs the context (a cast through the services, some 190 instructions): a
  // class object's copy, member by member, goes without it.
  if (!IsStatic()) {
    BVSContext *context = BVSMemberCalls::ExecutionContextOf(services);
    if (const FunctionEntry *entry = FindHook(context, typeName_, kMoveHook)) {
      ObjectList arguments;
      arguments.Add(AimedReference(context, this));
      arguments.Add(AimedReference(context, source));
      const char *message = CallHook(context, *entry, kMoveHook, arguments, nullptr, nullptr);
      if (message == nullptr) context->ReleaseTemporary(source);
      return message;
    }
  }
  BVSObject *object = FollowReferences(source);
  if (object == nullptr) return kNoAssignSource;
  const wchar_t *objectType = object->GetTypeName();
  auto *other = static_cast<BVSStructure *>(object->DynamicCast(BSL_RUNTIME_CLASS(BVSStructure)));
  // Objects of a class mostly share its name's text: the comparison only when they do not.
  if (other != nullptr && (objectType == typeName_ || EWideString::Compare(objectType, typeName_) == 0)) {
    if (other->GetClassInfo() == GetClassInfo()) {
      // Members are paired by position; an Integer onto an Integer (most members) in line.
      const ObjectList &from = other->Elements();
      ObjectList &to = Elements();
      for (uint32_t k = 0; k < from.count; ++k) {
        BVSObject *value = from.items[k];
        BVSObject *member = k < to.count ? to.items[k] : nullptr;
        if (value != nullptr && member != nullptr && value->GetKind() == BVSKind::kInteger &&
            member->GetKind() == BVSKind::kInteger) {
          static_cast<BVSInteger *>(member)->SetValue(static_cast<BVSInteger *>(value)->GetValue());
          continue;
        }
        if (const char *message = AssignMemberAt(services, static_cast<int32_t>(k), value)) return message;
      }
    } else {
      for (uint32_t k = 0; k < other->GetCount(); ++k) {
        const BVSStrTagArray &names = other->GetNameTable();
        const wchar_t *name = k < names.GetLength() ? names.GetAt(k) : nullptr;
        if (name == nullptr) continue;
        const int j = GetNameTable().FindTag(name);
        if (j < 0) continue;
        if (const char *message = AssignMemberAt(services, j, other->Elements().items[k])) return message;
      }
    }
  } else if (auto *hash = static_cast<BVSHash *>(object->DynamicCast(BSL_RUNTIME_CLASS(BVSHash)))) {
    for (uint32_t k = 0; k < hash->GetCount(); ++k) {
      auto *entry = hash->Entries().GetAt(k);
      if (entry == nullptr) continue;
      const int j = GetNameTable().FindTag(entry->GetTag().GetText());
      if (j < 0) continue;
      if (const char *message = AssignMemberAt(services, j, entry->GetValue())) return message;
    }
  } else {
    return kUndefinedAssignment;
  }
  if (services != nullptr) services->ReleaseTemporary(source);
  return nullptr;
}

const char *BVSStructure::AssignMemberAt(BVSContextServices *context, int32_t index, BVSObject *value) {
  if (value == nullptr || index < 0 || static_cast<uint32_t>(index) >= GetCount()) return nullptr;
  BVSObject *member = Elements().items[index];
  if (member == nullptr) return nullptr;
  if (member->GetKind() == value->GetKind()) {
    switch (member->GetKind()) {
      case BVSKind::kString:
        // The text, then the read position and the stream state that follows it.
        if (member != value) static_cast<BVSString *>(member)->Stream() = static_cast<BVSString *>(value)->Stream();
        return nullptr;
      case BVSKind::kReal:
        static_cast<BVSReal *>(member)->SetValue(static_cast<BVSReal *>(value)->GetValue());
        return nullptr;
      case BVSKind::kInteger:
        static_cast<BVSInteger *>(member)->SetValue(static_cast<BVSInteger *>(value)->GetValue());
        return nullptr;
      default: break;
    }
  }
  BVSReference *reference = BVSElements::PooledReference(context);
  if (reference == nullptr) return "メモリが不足しています。";
  reference->SetReference(value, context);
  const char *message = member->Assign(context, reference);
  if (message != nullptr) BVSElements::Release(context, reference);
  return message;
}

const char *BVSStructure::UnaryOperation(BVSContextServices *services, uint32_t code) {
  if (IsStatic()) return kUndefinedOperation;
  BVSContext *context = BVSMemberCalls::ExecutionContextOf(services);
  if (const FunctionEntry *entry = FindHook(context, typeName_, kUnaryHook)) {
    ObjectList arguments;
    arguments.Add(AimedReference(context, this));
    arguments.Add(BVSInteger::Create(context, code, BVSInteger::kFull));
    return CallHook(context, *entry, kUnaryHook, arguments, nullptr, nullptr);
  }
  BVSObject *parent = Parent();
  return parent != nullptr ? parent->UnaryOperation(services, code) : kUndefinedOperation;
}

const char *BVSStructure::BinaryOperation(BVSContextServices *services, uint32_t code, BVSObject *operand) {
  if (IsStatic()) return kUndefinedOperation;
  BVSContext *context = BVSMemberCalls::ExecutionContextOf(services);
  if (const FunctionEntry *entry = FindHook(context, typeName_, kOperateHook)) {
    ObjectList arguments;
    arguments.Add(AimedReference(context, this));
    arguments.Add(BVSInteger::Create(context, code, BVSInteger::kFull));
    arguments.Add(AimedReference(context, operand));
    const char *message = CallHook(context, *entry, kOperateHook, arguments, nullptr, nullptr);
    if (message == nullptr) context->ReleaseTemporary(operand);
    return message;
  }
  BVSObject *parent = Parent();
  return parent != nullptr ? parent->BinaryOperation(services, code, operand) : kUndefinedOperation;
}

const char *BVSStructure::Compare(BVSContextServices *services, int32_t *truth, uint32_t code,
                                  BVSObject *operand) {
  if (IsStatic()) return kUndefinedComparison;
  BVSContext *context = BVSMemberCalls::ExecutionContextOf(services);
  if (const FunctionEntry *entry = FindHook(context, typeName_, kCompareHook)) {
    BVSInteger *result = BVSInteger::Create(context, 0, BVSInteger::kFull);
    ObjectList arguments;
    arguments.Add(AimedReference(context, this));
    arguments.Add(AimedReference(context, result));
    arguments.Add(BVSInteger::Create(context, code, BVSInteger::kFull));
    arguments.Add(AimedReference(context, operand));
    return CallHook(context, *entry, kCompareHook, arguments, result, truth);
  }
  BVSObject *parent = Parent();
  return parent != nullptr ? parent->Compare(services, truth, code, operand) : kUndefinedComparison;
}
