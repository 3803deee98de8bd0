// What a compiled plain call reads and stores outside its frames: the globals its functions
// find by name (whole-number variables and arrays of whole numbers or truths, bound once and
// read or stored where they live), and the record that keeps an expression from holding a
// value read outside across a call that may store into it.
#include <algorithm>
#include <cwchar>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/functions/cm_compiled_function.h"
#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/number/cm_boolean_class.h"
#include "calmeth/values/object/cm_value_kind.h"

namespace Calmeth {

const CMCompiledFunction::Name *CMCompiledFunction::OutsideOf(const wchar_t *name) {
  // A method reads no names past its members, a loop's compiled call none at all; a loop's
  // own names are bound by the loop.
  if (layout_ != nullptr || fromLoop_ || (rounds_ && current_ == 0)) return nullptr;
  for (uint32_t i = 0; i < outsideCount_; ++i) {
    if (outside_[i].function == current_ && std::wcscmp(outside_[i].entry.name, name) == 0) return &outside_[i].entry;
  }
  Function &function = functions_[current_];
  if (outsideCount_ >= kMaxOutside || function.presetCount >= kMaxPresetsPerFunction || function.slots >= kMaxSlots) {
    return nullptr;
  }
  // What the walker's lookup finds: the first function's from the call's scopes, a callee's
  // through its closure; noted, so that a kept body asks again before each run.
  CMObject *value = current_ == 0 ? Find(name) : FindThroughClosure(name);
  if (value == nullptr) return nullptr;
  CMObject *target = value->Dereference();
  auto *array = target != nullptr && target->GetKind() == kKindArray ? BSLCast<CMArray>(target) : nullptr;
  const bool constant = (value->GetDeclarationFlags() & kDeclConst) != 0;
  Name entry{name, static_cast<int32_t>(function.slots), kBoundInteger, nullptr};
  int64_t word = 0;
  if (!constant && value->GetKind() == kKindInteger) {
    // The variable's own Integer, read and stored in place as the walker stores into it.
    word = reinterpret_cast<int64_t>(value);
    MarkLive(value);
  } else if (!constant && array != nullptr && ElementClassOf(array->GetClass()) != nullptr &&
             (word = SharedArrayOf(value, array->GetClass())) >= 0) {
    entry.elementClass = shared_[word].elementClass;
    entry.kind = shared_[word].booleans ? kSharedBooleans : kSharedIntegers;
  } else {
    // Read another way (a String, a constant), or not at all.
    ForgetLastSeen(value);
    ctx_->ReleaseObject(value);
    return nullptr;
  }
  ctx_->ReleaseObject(value);
  // Changed without the value lock, as handed arrays and objects are.
  touchesObjects_ = true;
  function.presets[function.presetCount++] = Preset{entry.slot, word};
  ++function.slots;
  outside_[outsideCount_] = Outside{current_, entry};
  return &outside_[outsideCount_++].entry;
}

bool CMCompiledFunction::ReadsOutside(const Node &node) {
  switch (node.op) {
    case kBoundRead:
    case kObjectMember:
    case kReferenceMember:
    case kFieldOf:
    case kMemberTarget:
    case kMemberField:
    case kObjectElement:
    case kMemberNumber:
    case kFieldNumber:
    case kFieldObject:
    case kArrayLength:
    case kMemberElement: return true;
    case kElement: return node.how >= kSharedIntegers;
    case kText:
      return node.how == kTextOutside || node.how == kTextOutsideInteger || node.how == kTextElement ||
             node.how == kTextObjectField || node.how == kTextOwnMember ||
             node.how == kTextMapGet || node.how == kTextMapGetReal || node.how == kTextMapIsEmpty ||
             node.how == kTextMapSize ||
             node.how == kTextArrayLength;
    default: return false;
  }
}

bool CMCompiledFunction::StoresOutside(const Node &node) {
  switch (node.op) {
    case kBoundStore:
    case kObjectMemberStore:
    case kMemberFieldStore:
    case kMemberStore:
    case kMemberReferenceStore:
    case kMemberNumberStore:
    case kFieldNumberStore:
    case kFieldStore:
    case kMemberElementStore: return true;
    case kElementStore: return node.how >= kSharedIntegers;
    case kTextStore: return node.a == -1 || node.how == 6;
    case kText: return node.how == kTextMapPut;
    default: return false;
  }
}

uint32_t CMCompiledFunction::ReadWeight(const Node &node) {
  // A whole-number variable's read apart from the others: no store into an array's element
  // can change a variable.
  if (!ReadsOutside(node)) return 0;
  return node.op == kBoundRead && node.how == 0 ? kVariableRead : kOtherRead;
}

void CMCompiledFunction::NoteOutside(const Node &node) {
  outsideReads_ += ReadWeight(node);
  if (!StoresOutside(node)) return;
  storing_ |= uint32_t{1} << current_;
  if (node.op != kElementStore) storingOthers_ |= uint32_t{1} << current_;
}

void CMCompiledFunction::NoteCall(int32_t callee, uint32_t readsBefore) {
  callees_[current_] |= uint32_t{1} << callee;
  // A value read outside earlier in the statement and not used yet: the walker uses what
  // the variable holds after the call.
  if (readsBefore > statementReads_) heldAcross_ |= uint32_t{1} << callee;
  if (readsBefore / kOtherRead > statementReads_ / kOtherRead) heldAcrossOthers_ |= uint32_t{1} << callee;
}

bool CMCompiledFunction::ReadsStayTrue() const {
  // The functions that store outside their frame, themselves or through what they call;
  // and those that store anything but elements of arrays.
  const uint32_t storing = CallersOf(storing_);
  const uint32_t storingOthers = CallersOf(storingOthers_);
  // A whole-number variable read before a call may be held across a call that stores only
  // elements.
  return (heldAcrossOthers_ & storing) == 0 && (heldAcross_ & storingOthers) == 0;
}

uint32_t CMCompiledFunction::CallersOf(uint32_t functions) const {
  for (bool grew = true; grew;) {
    grew = false;
    for (uint32_t i = 0; i < functionCount_; ++i) {
      if ((functions >> i & 1) == 0 && (callees_[i] & functions) != 0) {
        functions |= uint32_t{1} << i;
        grew = true;
      }
    }
  }
  return functions;
}

void CMCompiledFunction::ReadyOutsideArrays() {
  // A kept body's arrays from outside, as they stand now: the walker may have made elements
  // since its last run.
  for (uint32_t i = 0; i < sharedCount_; ++i) {
    shared_[i].count = shared_[i].array->GetElementCount();
    shared_[i].length = std::min<uint64_t>(shared_[i].array->GetLength(), 0x7FFFFFFF);
  }
}

void CMCompiledFunction::EndArrayChanges(bool undo) {
  for (const Undo &change : undo_) {
    shared_[change.array].changed[change.index / 64] &= ~(uint64_t{1} << (change.index % 64));
  }
  if (undo) {
    UndoChanges();
  } else {
    undo_.clear();
  }
}

}  // namespace Calmeth
