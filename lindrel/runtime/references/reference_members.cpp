// The reference's own member functions: GetType, SetReference, DetachReference, IsIdentity,
// Duplicate (indexes 0-4); higher indexes go to the target's members.
#include <new>

#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"

namespace {

// Prefers an object from the context's pool and allocates a new one when the pool gives null.
BVSObject *EmptyReference(BVSContextServices *context) {
  auto *pooled = static_cast<BVSReference *>(
      TakePooled(context, BVSKind::kReference, BSL_RUNTIME_CLASS(BVSReference)));
  return pooled != nullptr ? pooled : new BVSReference();
}

}  // namespace

const char *BVSReference::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                               ObjectList &arguments) {
  // The count includes one entry ahead of the script's own arguments: 1 means a call without
  // arguments, and items[1] is the first one passed.
  const uint32_t count = arguments.count;
  switch (functionIndex) {
    case 0: {  // GetType
      if (count != 1) return BVSMessage::kArgumentCount;
      BVSObject *object = FollowReferences(this);
      const wchar_t *name = object != nullptr ? object->GetTypeName() : nullptr;
      context->PushObject(new BVSString(name != nullptr ? name : L""));
      return nullptr;
    }
    case 1: {  // SetReference
      if (count != 1 && count != 2) return BVSMessage::kArgumentCount;
      // Without an argument this passes null, so the innermost reference ends up pointing at
      // nothing.
      Innermost()->SetReference(count == 2 ? arguments.items[1] : nullptr, context);
      context->PushObject(BVSInteger::Create(context, 0, -1));
      return nullptr;
    }
    case 2: {  // DetachReference
      if (count != 1) return BVSMessage::kArgumentCount;
      BVSReference *inner = Innermost();
      BVSObject *held = inner->held_ != nullptr ? inner->TakeHeldObject() : nullptr;
      // With no held object to hand over, the link itself is dropped and the caller receives an
      // empty reference.
      if (held == nullptr) inner->SetReference(nullptr, context);
      context->PushObject(held != nullptr ? held : EmptyReference(context));
      return nullptr;
    }
    case 3: {  // IsIdentity
      if (count != 1 && count != 2) return BVSMessage::kArgumentCount;
      // With no argument other stays null, so the answer is -1 when this reference leads to no
      // object and 0 when it leads to one.
      BVSObject *other = count == 2 ? FollowReferences(arguments.items[1]) : nullptr;
      const bool same = FollowReferences(this) == other;
      context->PushObject(BVSInteger::Create(context, same ? -1 : 0, -1));
      return nullptr;
    }
    case 4: {  // Duplicate
      if (count != 1) return BVSMessage::kArgumentCount;
      // Copies the object at the end of the chain, not the reference itself; an empty chain yields
      // an empty reference.
      BVSObject *object = FollowReferences(this);
      BVSObject *copy = object != nullptr ? object->Duplicate() : nullptr;
      context->PushObject(copy != nullptr ? copy : EmptyReference(context));
      return nullptr;
    }
    default:
      break;
  }
  // A negative index stops here too. With five own functions, index 6 reaches the target as its
  // function 1, and the arguments go along unchanged.
  if (target_ == nullptr || functionIndex < kOwnFunctionCount) {
    return "参照先のないオブジェクトに対してメンバ関数を呼び出そうとしています。";
  }
  return target_->InvokeMemberFunction(context, functionIndex - kOwnFunctionCount, arguments);
}
