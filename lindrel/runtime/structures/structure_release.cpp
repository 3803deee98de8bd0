// Release of structures: the class's destructors run on the object, then its members (or its
// bytes) go.
#include <algorithm>
#include <mutex>

#include "lindrel/runtime/containers/element_copy.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/structures/bvs_buffer_structure.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/structures/member_calls.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "vm/machine/heap_access_scope.h"

namespace BVSMemberCalls {
namespace {

BVSReference *DestructorTarget(BVSContext *context, BVSObject *object,
                               const BVSClassInfo::MemberFunction &entry, bool naked) {
  if (!naked) {
    BVSReference *reference = BVSElements::PooledReference(context);
    if (reference != nullptr) {
      reference->SetReference(object, context, entry.MemberBase, entry.MemberCount, entry.FunctionBase);
    }
    return reference;
  }
  auto *pointer = static_cast<BVSPointerReference *>(
      TakePooled(context, BVSKind::kPointerReference, BSL_RUNTIME_CLASS(BVSPointerReference)));
  if (pointer == nullptr) pointer = new (std::nothrow) BVSPointerReference();
  if (pointer == nullptr) return nullptr;
  pointer->SetReference(object, context, entry.MemberBase, entry.MemberCount, entry.FunctionBase);
  pointer->SetByteOffset(entry.Cast != nullptr ? entry.Cast->Offset : 0);
  return pointer;
}

}  // namespace

void RunDestructors(BVSContextServices *services, BVSObject *object, BVSClassInfo *classInfo,
                    bool naked) {
  // Most classes declare no destructor: their objects, made and dropped in loops, go without
  // the cast, the private context's turn and its look-up.
  if (classInfo == nullptr || classInfo->DestructorList.GetLength() == 0) return;
  BVSContext *context = ExecutionContextOf(services);
  if (context == nullptr) return;
  BVSExecutionImage *image = context->GetImage();
  // The private context is the image's one: a release on another thread waits its turn.
  std::unique_lock<std::recursive_mutex> turn;
  if (image != nullptr) turn = std::unique_lock<std::recursive_mutex>(image->PrivateContextMutex());
  BVSContext *runner = image != nullptr ? image->GetPrivateContext() : context;
  if (runner == nullptr) runner = context;
  for (uint32_t i = 0; i < classInfo->DestructorList.GetLength(); ++i) {
    BVSClassInfo::MemberFunction *entry = classInfo->DestructorList.GetAt(i);
    if (entry == nullptr) continue;
    BVSReference *target = DestructorTarget(context, object, *entry, naked);
    if (target == nullptr) continue;
    const uint32_t savedIp = runner->ip;
    const auto address = static_cast<uint32_t>(entry->FunctionEntry);
    if ((entry->Flags & BVSPrototypeInfo::kNakedCall) != 0 && image != nullptr) {
      uint64_t handle = 0;
      {
        BVSMovena2::HeapAccessScope access;
        handle = image->AddObject(target, 0);
      }
      if (handle != 0) {
        // A runner inside a call (a destructor whose code lets go of a naked object, as a rule
        // while leaving a block or a call): object code the naked destructor calls returns
        // through the block below and clears its frame mark, which the leave still needs.
        BVSStack &stack = runner->objectStack;
        const uint32_t blocks = stack.GetBlockCount();
        BVSStack::EStackBlock *below = blocks != 0 ? stack.GetBlock(blocks - 1) : nullptr;
        const bool marked = runner->GetExecutionState() == BVSContext::kRun && below != nullptr &&
                            (below->flags & BVSStack::EStackBlock::kFrameBegins) != 0;
        runner->CallNakedFunction(address, &handle, 1);
        if (marked && stack.GetBlockCount() >= blocks) {
          if (BVSStack::EStackBlock *block = stack.GetBlock(blocks - 1)) {
            block->flags |= BVSStack::EStackBlock::kFrameBegins;
          }
        }
        image->RemoveObject(handle, context);
      } else {
        context->ReleaseTemporary(target);
      }
    } else {
      ObjectList arguments;
      if (arguments.Add(target) < 0) {
        context->ReleaseTemporary(target);
      } else {
        // A runner already inside a call (a destructor whose code lets go of another object
        // with one) gets a return address that hands back here, as an operator hook does: the
        // inner return ends only its own run, and what it left above the stack it found goes.
        // Its error stays its own, as any nested call's: the outer code's try blocks are out of
        // its reach (CallFunction).
        const bool nested = runner->GetExecutionState() == BVSContext::kRun;
        BVSStack &stack = runner->objectStack;
        const uint32_t depth = stack.Elements().count;
        const uint32_t blocks = stack.GetBlockCount();
        if (nested) {
          runner->PushObject(BVSInteger::Create(runner, -static_cast<int64_t>(savedIp), BVSInteger::kFull));
        }
        runner->CallFunction(address, arguments);
        if (nested) {
          // A failed call leaves its blocks; a return, at most the value it gave back.
          const bool failed = stack.GetBlockCount() > blocks;
          while (stack.GetBlockCount() > blocks) stack.PopBlock(nullptr, runner);
          ObjectList &elements = stack.Elements();
          while (elements.count > depth) {
            BVSObject *left = elements.items[--elements.count];
            elements.items[elements.count] = nullptr;
            runner->ReleaseTemporary(left);
          }
          if (failed) stack.UpdateCurrentFrame();
          runner->SetExecutionState(BVSContext::kRun);
        }
        while (arguments.count > 0) context->ReleaseTemporary(arguments.items[--arguments.count]);
      }
    }
    runner->ip = savedIp;
  }
}

}  // namespace BVSMemberCalls

void BVSStructure::Recycle(BVSContextServices *context) {
  if (IsStatic()) BVSMemberCalls::RunDestructors(context, this, GetClassInfo(), false);
  BVSArray::Recycle(context);
}

BVSStructure::QuietLeave BVSStructure::QuietLeaveOf(BVSObject *element, bool reuse) {
  if (element->GetKind() != BVSKind::kByName || element->GetReferrers() != nullptr ||
      element->GetRuntimeClass() != BSL_RUNTIME_CLASS(BVSStructure)) {
    return QuietLeave::kLoud;
  }
  auto &object = *static_cast<BVSStructure *>(element);
  const BVSClassInfo *info = object.GetClassInfo();
  if (info == nullptr || info->DestructorList.GetLength() != 0) return QuietLeave::kLoud;
  const ObjectList &members = object.Elements();
  const uint32_t typed = info->MemberTypes.GetLength();
  bool integers = reuse && members.count == typed;
  uint32_t i = 0;
  if (integers) {
    // Most objects kept hold Integer members nobody refers to, of Integer types: one pass asks
    // each member and its type once. The first that is anything else is asked again below.
    BVSTypeInfo *const *types = info->MemberTypes.GetData();
    for (; i < members.count; ++i) {
      const BVSObject *member = members.items[i];
      const BVSTypeInfo *type = types[i];
      if (member == nullptr || member->GetKind() != BVSKind::kInteger || member->GetReferrers() != nullptr ||
          type == nullptr || type->TypeObject == nullptr || type->TypeObject->GetKind() != BVSKind::kInteger) {
        integers = false;
        break;
      }
    }
  }
  for (; i < members.count; ++i) {
    const BVSObject *member = members.items[i];
    if (member == nullptr) {
      integers = false;
      continue;
    }
    const int32_t kind = member->GetKind();
    if ((kind != BVSKind::kInteger && kind != BVSKind::kReal && kind != BVSKind::kString) ||
        member->GetReferrers() != nullptr) {
      return QuietLeave::kLoud;
    }
    // Only the Integer class has the Integer kind: the kinds tell the classes without the
    // virtual calls (a loop body's kept object is looked at on every pass).
    if (integers) {
      const BVSTypeInfo *type = info->MemberTypes.GetAt(i);
      integers = kind == BVSKind::kInteger && type != nullptr && type->TypeObject != nullptr &&
                 type->TypeObject->GetKind() == BVSKind::kInteger;
    }
  }
  if (!reuse || object.result_ != nullptr || object.pluginInterface_ != nullptr || object.GetParent() != nullptr ||
      object.names_ != nullptr || object.GetTemplate() != nullptr || object.GetDeclaredSize() != typed) {
    return QuietLeave::kReleased;
  }
  return integers ? QuietLeave::kKeptIntegers : QuietLeave::kKept;
}

void BVSStructure::EmptyCheckedForReuse(BVSContextServices *context, bool integerMembers) {
  if (!integerMembers) BVSArray::Recycle(context);
}

bool BVSStructure::KeptIntegerMembers() const {
  const BVSClassInfo *info = GetClassInfo();
  return info != nullptr && info->MemberTypes.GetLength() != 0 &&
         GetCount() == info->MemberTypes.GetLength();
}

void BVSStructure::ResetIntegerMembers() {
  const BVSClassInfo *info = GetClassInfo();
  ObjectList &members = Elements();
  BVSTypeInfo *const *types = info->MemberTypes.GetData();
  const uint32_t count = std::min(members.count, info->MemberTypes.GetLength());
  for (uint32_t i = 0; i < count; ++i) {
    const auto *type = static_cast<const BVSInteger *>(types[i]->TypeObject);
    static_cast<BVSInteger *>(members.items[i])->Set(type->GetValue(), type->GetMask());
  }
}

void BVSBufferStructure::Recycle(BVSContextServices *context) {
  BVSMemberCalls::RunDestructors(context, this, GetClassInfo(), true);
  BVSBuffer::Recycle(context);
}
