#include "lindrel/runtime/context/instructions/legacy_instruction_support.h"
#include "lindrel/runtime/context/hot_code.h"

#include <cwchar>
#include <new>
#include <vector>

#include "base/e_string.h"
#include "base/e_wide_string.h"
#include "base/text_encoding.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/context/instructions/legacy_number_operands.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "system/memory/script_limits.h"

namespace BVSLegacy {

const char kNoThis[] = "this オブジェクトが見つかりません。";
const char kMissingArgument[] = "関数呼出し命令で引数が取得できませんでした。";
const char kBadReturnAddress[] = "関数の復帰アドレスが不正です。";
const char kNoSpecialOperand[] = "特殊演算子にオペランドが指定されていません。";
const char kUndefinedSpecial[] = "定義されていない特殊演算子です。";
const char kOutOfMemory[] = "メモリが不足しています。";

namespace {

BVSStack::EStackBlock *InnermostFrame(BVSContext &c) {
  const uint32_t frames = c.objectStack.GetBlockCount();
  return frames != 0 ? c.objectStack.GetBlock(frames - 1) : nullptr;
}

}  // namespace

const char *PushFailed(BVSContext &c, BVSObject *object) {
  if (object != nullptr) c.ReleaseTemporary(object);
  return kOutOfMemory;
}

RUXAL_LINDREL_HOT BVSReference *NewReference(BVSContext &c, BVSObject *target) {
  BVSObject *pooled = c.GetPool(BVSContext::kReferencePool).Take();
  auto *reference = static_cast<BVSReference *>(pooled != nullptr ? pooled : c.NewTemporary(BVSKind::kReference));
  if (reference == nullptr || reference->PointFreshAt(target)) return reference;
  // A parameter or `this` pushed as an operand.
  if (target != nullptr && target->GetKind() == BVSKind::kReference &&
      reference->PointFreshAtReference(static_cast<BVSReference *>(target))) {
    return reference;
  }
  reference->SetReference(target, &c);
  return reference;
}

RUXAL_LINDREL_HOT BVSInteger *NewInteger(BVSContext &c, int64_t value) {
  // The pool by kind, without the calls through the services: only integers have that kind.
  if (BVSObject *pooled = c.GetPool(BVSContext::kIntegerPool).Take()) {
    auto *integer = static_cast<BVSInteger *>(pooled);
    integer->Set(value, BVSInteger::kFull);
    return integer;
  }
  return new (std::nothrow) BVSInteger(value, BVSInteger::kFull);
}

RUXAL_LINDREL_HOT BVSReal *NewReal(BVSContext &c, double value) {
  // Only Reals have that kind, as only Integers have theirs.
  if (BVSObject *pooled = c.GetPool(BVSContext::kRealPool).Take()) {
    auto *real = static_cast<BVSReal *>(pooled);
    real->SetValue(value);
    return real;
  }
  return new (std::nothrow) BVSReal(value);
}

BVSPointer *NewPointer(BVSContext &c) {
  auto *pointer = static_cast<BVSPointer *>(c.NewTemporary(BVSKind::kPointer));
  if (pointer != nullptr) pointer->SetByteOffset(0);
  return pointer;
}

BVSPointerReference *NewPointerReference(BVSContext &c) {
  return static_cast<BVSPointerReference *>(c.NewTemporary(BVSKind::kPointerReference));
}

BVSString *NewString(BVSContext &c, const wchar_t *text) { return NewStringWithRoom(c, text, 0); }

BVSString *NewStringWithRoom(BVSContext &c, const wchar_t *text, uint32_t more) {
  auto *string = static_cast<BVSString *>(c.NewTemporary(BVSKind::kString));
  if (string == nullptr) return nullptr;
  if (text == nullptr) text = L"";
  // A pooled String takes back the room it parked when the text fits it; anything else (a new
  // String, a longer text) is assigned as ever.
  BVSSourceStream &stream = string->Stream();
  const size_t length = std::wcslen(text);
  if (length > UINT32_MAX || !stream.AssignIntoParked(text, static_cast<uint32_t>(length), more)) stream = text;
  return string;
}

BVSString *NewJoinedString(BVSContext &c, const wchar_t *text, const BVSString &tail, bool *joined) {
  *joined = false;
  auto *string = static_cast<BVSString *>(c.NewTemporary(BVSKind::kString));
  if (string == nullptr) return nullptr;
  if (text == nullptr) text = L"";
  BVSSourceStream &stream = string->Stream();
  // Measured as NewStringWithRoom measures it: up to its first zero code.
  const size_t length = std::wcslen(text);
  const uint32_t more = tail.GetLength();
  if (length <= UINT32_MAX && length + more <= SSystem::MaxScriptStringUnits() &&
      stream.AssignJoinedIntoParked(text, static_cast<uint32_t>(length), tail.GetText(), more)) {
    *joined = true;
    return string;
  }
  if (length > UINT32_MAX || !stream.AssignIntoParked(text, static_cast<uint32_t>(length), more)) stream = text;
  return string;
}

RUXAL_LINDREL_HOT const char *PushReference(BVSContext &c, BVSObject *target) {
  return Push(c, NewReference(c, target));
}

const char *PushInteger(BVSContext &c, int64_t value) { return Push(c, NewInteger(c, value)); }

namespace {

// Widens n UTF-16 units into out: units outside the surrogate range directly, anything else
// by the base library's decoder (pairs combined, lone surrogates kept).
void Widen(const uint8_t *bytes, uint32_t n, std::wstring &out) {
  out.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    const auto unit = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      std::vector<char16_t> units(n);
      for (uint32_t k = 0; k < n; ++k) units[k] = static_cast<char16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8);
      EWideString decoded;
      if (!DecodeUTF16ToWide(units.data(), n, decoded)) decoded = L"";
      out.assign(decoded.GetText() != nullptr ? decoded.GetText() : L"");
      return;
    }
    out[i] = static_cast<wchar_t>(unit);
  }
}

// A string operand: an image constant (*constant; null for an index out of range) or the units
// widened into `units`. False when the operand is cut.
bool ReadStringOperand(BVSContext &c, CodeReader &in, const BVSString **constant, std::wstring &units) {
  *constant = nullptr;
  units.clear();
  uint32_t n = 0;
  if (!in.UInt32(n)) return false;
  if (n == kConstantStringMark) {
    uint32_t index = 0;
    if (!in.UInt32(index)) return false;
    const BVSExecutionImage *image = c.GetImage();
    if (image != nullptr) *constant = image->GetConstantStrings().GetAt(index);
    return true;
  }
  const uint8_t *bytes = nullptr;
  if (!in.Units(n, bytes)) return false;
  Widen(bytes, n, units);
  return true;
}

}  // namespace

bool ReadName(BVSContext &c, CodeReader &in, const wchar_t *&text) {
  const uint32_t at = in.Position();
  uint32_t end = 0;
  if (const wchar_t *known = c.RememberedCodeName(at, end)) {
    if (!in.Skip(end - at)) return false;
    text = known;
    return true;
  }
  const BVSString *constant = nullptr;
  if (!ReadStringOperand(c, in, &constant, c.legacyNameScratch)) return false;
  text = constant != nullptr ? constant->GetText() : c.FindNamedString(c.legacyNameScratch.c_str());
  if (text == nullptr) text = c.FindNamedString(L"");
  // Only interned texts are remembered: they live as long as the context.
  if (constant == nullptr && text != nullptr) c.RememberCodeName(at, in.Position(), text);
  return true;
}

BVSString *ReadStringValue(BVSContext &c, CodeReader &in, bool *cut) {
  const BVSString *constant = nullptr;
  *cut = !ReadStringOperand(c, in, &constant, c.legacyNameScratch);
  if (*cut) return nullptr;
  if (constant == nullptr) return NewString(c, c.legacyNameScratch.c_str());
  // The image's constant stays unchanged while the image runs: read where it lies until the
  // String is written.
  auto *string = static_cast<BVSString *>(c.NewTemporary(BVSKind::kString));
  if (string != nullptr) string->Stream().ShareConstant(constant->Stream());
  return string;
}

RUXAL_LINDREL_HOT BVSObject *ThisSlot(BVSContext &c) {
  BVSStack::EStackBlock *frame = c.objectStack.GetCurrentBlock();
  if (frame == nullptr || frame->GetLength() == 0) return nullptr;
  const wchar_t *first = frame->GetAt(0);
  // Unit by unit in line: every member of the this object a method reads asks.
  if (first == nullptr || first[0] != L't' || first[1] != L'h' || first[2] != L'i' || first[3] != L's' ||
      first[4] != L'\0') {
    return nullptr;
  }
  return c.objectStack.Elements().GetAt(frame->base);
}

Message &Message::Add(const char *utf8) {
  if (utf8 != nullptr) text_ += utf8;
  return *this;
}

Message &Message::Add(const wchar_t *text) {
  EString bytes;
  EString::StoreEncodedText(bytes, EWideString(text != nullptr ? text : L""), kEncodingUTF8);
  if (bytes.GetText() != nullptr) text_ += bytes.GetText();
  return *this;
}

Message &Message::AddResult(const char *result) { return Add(BVSContext::ResultText(result)); }

Message &Message::AddNumber(int64_t value) {
  text_ += std::to_string(value);
  return *this;
}

// ---- the call protocol ----

namespace {

// The arguments moved from the top of the stack into the empty, reserved list in one go, as
// one pop after another would put them there. The caller has found them all above the
// innermost frame; an empty place among them is left to the pops (false, nothing moved).
bool MoveArgumentsAtOnce(BVSContext &c, uint32_t count, ObjectList &list) {
  ObjectList &elements = c.objectStack.Elements();
  const uint32_t first = elements.count - count;
  for (uint32_t i = 0; i < count; ++i) {
    if (elements.items[first + i] == nullptr) return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    list.items[i] = elements.items[first + i];
    elements.items[first + i] = nullptr;
  }
  list.count = count;
  elements.count = first;
  return true;
}

}  // namespace

RUXAL_LINDREL_HOT const char *CollectArguments(BVSContext &c, uint32_t count, bool keepLocals) {
  c.ClearArguments();
  // Only the objects above the innermost frame can be arguments: a count beyond them fails
  // before the argument array is sized for it, and the objects stay where they are.
  const ObjectList &elements = c.objectStack.Elements();
  const uint32_t floor = FrameFloor(c);
  const uint32_t available = elements.count > floor ? elements.count - floor : 0;
  if (count > available) return kMissingArgument;
  ObjectList &list = c.arguments.Elements();
  if (!list.Reserve(count)) return kOutOfMemory;
  const bool empty = list.count == 0;
  if (empty && !keepLocals && MoveArgumentsAtOnce(c, count, list)) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    BVSObject *argument = c.PopAboveFrame();
    if (argument == nullptr) return kMissingArgument;
    if (keepLocals) argument = KeepReturnedLocalAlive(c, argument, c.objectStack.Elements().count);
    if (!empty) {
      list.SetAt(count - 1 - i, argument);
      continue;
    }
    // Into the reserved list as SetAt fills it: the first (the last argument) lengthens it
    // with empty slots, each later one takes an empty slot.
    if (i == 0) {
      for (uint32_t j = 0; j < count; ++j) list.items[j] = nullptr;
      list.count = count;
    }
    list.items[count - 1 - i] = argument;
  }
  return nullptr;
}

const char *EnterCall(BVSContext &c, uint32_t target) {
  if (!c.IsCodeAddress(target)) return OutsideCode();
  if (const char *failed = PushInteger(c, c.ip)) return failed;
  if (BVSStack::EStackBlock *frame = InnermostFrame(c)) frame->flags |= BVSStack::EStackBlock::kFrameBegins;
  c.ip = target;
  return nullptr;
}

namespace {

// Lets go of the block's topmost elements while their release runs nothing of a script's or
// a class's, as ReleaseTemporary lets them go: plain numbers and Strings nobody refers to,
// operand references that hold nothing, class objects kept quietly for the next of their
// class. Letting those go before the block is popped changes nothing; PopBlock lets go of the
// rest (another object's release may run a destructor, which must find the block gone).
[[gnu::always_inline]] inline void ReleaseQuietTop(BVSContext &c, uint32_t base) {
  ObjectList &elements = c.objectStack.Elements();
  while (elements.count > base) {
    BVSObject *element = elements.items[elements.count - 1];
    if (element == nullptr) return;
    const int32_t kind = element->GetKind();
    if (kind == BVSKind::kInteger || kind == BVSKind::kReal) {
      if (element->GetReferrers() != nullptr) return;
      elements.items[--elements.count] = nullptr;
      c.ReleaseNumber(element, kind);
    } else if (kind == BVSKind::kReference) {
      if (!static_cast<BVSReference *>(element)->ClearAsOperand()) return;
      elements.items[--elements.count] = nullptr;
      BVSContext::ETemporaryStack &references = c.GetPool(BVSContext::kReferencePool);
      if (references.IsFull()) {
        delete element;
      } else {
        references.Push(element);
      }
    } else if (kind == BVSKind::kString) {
      if (element->GetReferrers() != nullptr) return;
      elements.items[--elements.count] = nullptr;
      c.ReleaseTemporary(element);
    } else if (kind == BVSKind::kByName) {
      // Only while one more can be kept (a recursion deeper than the kept ones would ask each
      // object twice); one that does not go quietly is put back as it was, for PopBlock.
      if (!c.HasRoomForKeptStructure()) return;
      elements.items[--elements.count] = nullptr;
      if (!c.KeepQuietStructure(element)) {
        elements.items[elements.count++] = element;
        return;
      }
    } else {
      return;
    }
  }
}

// The unwind of any shape of blocks; `callee` the block CalleeFrameBlock gave, or null.
[[gnu::noinline]] void UnwindBlocksToCaller(BVSContext &c, BVSStack::EStackBlock *callee) {
  // A callee's frame of one block whose other elements go quietly too (Strings, kept class
  // objects): still in one pass.
  if (callee != nullptr) {
    ReleaseQuietTop(c, callee->base);
    if (c.objectStack.PopCalleeFrame(callee)) return;
  }
  while (c.objectStack.GetBlockCount() != 0) {
    BVSStack::EStackBlock *frame = InnermostFrame(c);
    if (frame != nullptr && (frame->flags & BVSStack::EStackBlock::kFrameBegins) != 0) {
      frame->flags &= ~BVSStack::EStackBlock::kFrameBegins;
      break;
    }
    if (frame != nullptr) ReleaseQuietTop(c, frame->base);
    if (!c.objectStack.PopEmptiedBlock()) c.objectStack.PopBlock(nullptr, &c);
  }
  c.objectStack.UpdateFrameAfterReturn();
}

}  // namespace

// A callee's frame of one block whose elements are numbers and operand references nobody
// refers to (a function's parameters and locals of numbers, a method's `this`) goes back to the
// pools and the spares here; what stops that (any other element, a full pool, another shape of
// blocks) takes the general unwind from where it stopped.
RUXAL_LINDREL_HOT void UnwindToCaller(BVSContext &c) {
  BVSStack::EStackBlock *callee = c.objectStack.CalleeFrameBlock();
  if (callee == nullptr) [[unlikely]] {
    UnwindBlocksToCaller(c, nullptr);
    return;
  }
  ObjectList &elements = c.objectStack.Elements();
  const uint32_t base = callee->base;
  uint32_t count = elements.count;
  while (count > base) {
    BVSObject *element = elements.items[count - 1];
    if (element == nullptr || element->GetReferrers() != nullptr) break;
    const int32_t kind = element->GetKind();
    BVSContext::ETemporaryStack *pool = nullptr;
    if (kind == BVSKind::kInteger) {
      pool = &c.GetPool(BVSContext::kIntegerPool);
    } else if (kind == BVSKind::kReal) {
      pool = &c.GetPool(BVSContext::kRealPool);
    } else if (kind == BVSKind::kReference && static_cast<BVSReference *>(element)->ClearAsOperand()) {
      // Left cleared if its pool is full: the general unwind's release deletes it as it is.
      pool = &c.GetPool(BVSContext::kReferencePool);
    } else {
      break;
    }
    if (pool->IsFull()) break;
    elements.items[--count] = nullptr;
    pool->Push(element);
  }
  elements.count = count;
  if (count == base && c.objectStack.PopCalleeFrame(callee)) return;
  UnwindBlocksToCaller(c, callee);
}

const char *DropBadReturnAddress(BVSObject *top) {
  delete top;
  return kBadReturnAddress;
}

uint32_t FunctionBase(BVSContext &c) {
  for (uint32_t i = c.objectStack.GetBlockCount(); i-- > 0;) {
    BVSStack::EStackBlock *frame = c.objectStack.GetBlock(i);
    if (frame != nullptr && frame->name != nullptr && frame->name[0] != L'\0') return frame->base;
  }
  return 0;
}

namespace {

// Reference locals a returned reference is followed through, at most.
constexpr int kLocalChainDepth = 16;

// How CopyStackTarget treats a reference of the stack that is no declared reference local (a
// parameter, `this`): as the object it stands for, or as no local at all.
enum class StackReferences { kCopied, kPassed };

// A reference to an object of the object stack from `from` to `end` becomes a copy of it. A
// declared reference local there that holds nothing is no object of its own: the reference is
// pointed past it at what it names, which is looked at in turn.
BVSObject *CopyStackTarget(BVSContext &c, BVSObject *value, uint64_t from, uint64_t end,
                           StackReferences others = StackReferences::kCopied, int depth = 0) {
  if (value == nullptr || value->GetKind() != BVSKind::kReference) return value;
  BVSObject *target = static_cast<BVSReference *>(value)->GetTarget();
  if (target == nullptr) return value;
  const ObjectList &elements = c.objectStack.Elements();
  if (end > elements.count) end = elements.count;
  for (uint64_t i = from; i < end; ++i) {
    if (elements.items[i] != target) continue;
    BVSObject *copy = nullptr;
    if (target->GetKind() == BVSKind::kReference) {
      auto *local = static_cast<BVSReference *>(target);
      if (local->IsDeclared() && local->GetHeld() == nullptr && local->GetTarget() != nullptr) {
        if (depth >= kLocalChainDepth) return value;
        BVSReference *past = NewReference(c, nullptr);
        if (past == nullptr) return value;
        past->SetReference(local->GetTarget(), &c, local->GetMemberOffset(), local->GetMemberCount(),
                           local->GetFunctionOffset(), local->GetContainer(), local->GetIndex());
        c.ReleaseTemporary(value);
        return CopyStackTarget(c, past, from, end, others, depth + 1);
      }
      if (others == StackReferences::kPassed && !local->IsDeclared()) return value;
      // A declared reference's copy would name what it holds, which goes with it.
      if (local->IsDeclared() && local->GetHeld() != nullptr) copy = local->GetHeld()->Duplicate();
    }
    if (copy == nullptr) copy = target->Duplicate();
    if (copy == nullptr) return value;
    c.ReleaseTemporary(value);
    return copy;
  }
  return value;
}

}  // namespace

BVSObject *KeepReturnedLocalAlive(BVSContext &c, BVSObject *value, uint32_t position) {
  return CopyStackTarget(c, value, FunctionBase(c), position);
}

namespace {

// Objects nested deeper than this are not searched for a returned member.
constexpr int kMemberSearchDepth = 16;

bool IsMemberOf(BVSObject *object, const BVSObject *member, int depth);

// Whether the object has members or elements to look into.
inline bool HoldsMembers(const BVSObject *object) {
  if (object == nullptr) return false;
  const int32_t kind = object->GetKind();
  return kind == BVSKind::kByName || kind == BVSKind::kArray || kind == BVSKind::kHash;
}

bool IsMemberOfAny(const ObjectList &elements, const BVSObject *member, int depth) {
  for (uint32_t i = 0; i < elements.count; ++i) {
    BVSObject *element = elements.items[i];
    if (element == member || (HoldsMembers(element) && IsMemberOf(element, member, depth + 1))) return true;
  }
  return false;
}

// Whether member is a member of object's structure or an element of its array or hash, at any
// depth: what goes when object goes.
bool IsMemberOf(BVSObject *object, const BVSObject *member, int depth) {
  if (object == nullptr || depth > kMemberSearchDepth) return false;
  switch (object->GetKind()) {
    case BVSKind::kByName: {
      auto *structure = dynamic_cast<BVSStructure *>(object);
      return structure != nullptr && IsMemberOfAny(structure->Elements(), member, depth);
    }
    case BVSKind::kArray:
      // An element kept as a plain number is no object anyone can name.
      return IsMemberOfAny(static_cast<BVSArray *>(object)->ObjectElements(), member, depth);
    case BVSKind::kHash: {
      const BVSWStrTagArray &entries = static_cast<BVSHash *>(object)->Entries();
      for (uint32_t i = 0, n = entries.GetLength(); i < n; ++i) {
        const BVSHashEntry *entry = entries.GetAt(i);
        BVSObject *element = entry != nullptr ? entry->GetValue() : nullptr;
        if (element != nullptr && (element == member || (HoldsMembers(element) && IsMemberOf(element, member, depth + 1)))) {
          return true;
        }
      }
      return false;
    }
    default:
      return false;
  }
}

// What a frame element takes with it when it goes: itself, or the object a reference holds
// alone.
BVSObject *LeavingWith(BVSObject *element) {
  if (element == nullptr || element->GetKind() != BVSKind::kReference) return element;
  auto *reference = static_cast<BVSReference *>(element);
  BVSObject *held = reference->GetHeld();
  if (held == nullptr || held->GetReferrers() != reference || reference->GetNextReferrer() != nullptr) return nullptr;
  return held;
}

bool IsOnStackFrom(const ObjectList &elements, const BVSObject *object, uint64_t from) {
  for (uint64_t i = from; i < elements.count; ++i) {
    if (elements.items[i] == object) return true;
  }
  return false;
}

// KeepMemberOfLeavingObject for the objects of the stack from `from` up.
BVSObject *CopyMemberOfLeavingObject(BVSContext &c, BVSObject *value, uint64_t from, StackReferences others,
                                     int depth = 0) {
  if (value == nullptr) return value;
  const int32_t kind = value->GetKind();
  // A view of naked bytes names the object that holds them, which goes with the frame even
  // when something else refers to it: the view becomes the value it reads.
  const bool view = kind == BVSKind::kPointerReference;
  if (!view && kind != BVSKind::kReference) return value;
  auto *reference = static_cast<BVSReference *>(value);
  BVSObject *target = reference->GetTarget();
  const ObjectList &elements = c.objectStack.Elements();
  if (target == nullptr) {
    // An element still to be made in a container that goes: the reference stands for nothing,
    // as one into a temporary container does.
    BVSObject *container = reference->GetContainer();
    if (view || container == nullptr) return value;
    for (uint64_t i = from; i < elements.count; ++i) {
      BVSObject *leaving = LeavingWith(elements.items[i]);
      if (leaving != container && !IsMemberOf(leaving, container, 0)) continue;
      BVSReference *nothing = NewReference(c, nullptr);
      if (nothing == nullptr) return value;
      c.ReleaseTemporary(value);
      return nothing;
    }
    return value;
  }
  // One look over the frames being left: the target is one of their objects, or a member or
  // element of one.
  bool member = false;
  for (uint64_t i = from; i < elements.count && !member; ++i) {
    BVSObject *element = elements.items[i];
    if (element == target && !view) {
      // A local, or a reference local that names past itself at what it names.
      BVSObject *copied = CopyStackTarget(c, value, from, elements.count, others);
      return copied != value && depth < kLocalChainDepth
                 ? CopyMemberOfLeavingObject(c, copied, from, others, depth + 1)
                 : copied;
    }
    if (element == target) {
      member = true;
    } else if (BVSObject *leaving = LeavingWith(element); HoldsMembers(leaving)) {
      member = IsMemberOf(leaving, target, 0);
    }
  }
  if (!member) return value;
  // A member that something else refers to lives on through that; a reference local of the
  // frames being left goes with them.
  if (!view) {
    for (BVSReference *other = target->GetReferrers(); other != nullptr; other = other->GetNextReferrer()) {
      if (other != reference && !IsOnStackFrom(elements, other, from)) return value;
    }
  }
  BVSObject *copy = view ? value->Duplicate() : target->Duplicate();
  if (copy == nullptr) return value;
  c.ReleaseTemporary(value);
  return copy;
}

}  // namespace

BVSObject *KeepReferencedMemberOfLeavingObject(BVSContext &c, BVSObject *value) {
  // A parameter or `this` the frame refers through hands its referrers on to what it names.
  return CopyMemberOfLeavingObject(c, value, FunctionBase(c), StackReferences::kPassed);
}

BVSObject *KeepUnwoundLocalAlive(BVSContext &c, BVSObject *value, uint64_t kept) {
  return CopyMemberOfLeavingObject(c, value, kept, StackReferences::kCopied);
}

BVSClassInfo *ClassAt(BVSContext &c, uint32_t index) {
  const BVSExecutionImage *image = c.GetImage();
  return image != nullptr ? image->GetClasses().GetAt(index) : nullptr;
}

const char *CallConstructor(BVSContext &c, BVSObject *object, int32_t constructor) {
  if (const char *failed = EnterCall(c, static_cast<uint32_t>(constructor))) return failed;
  c.ClearArguments();
  BVSReference *self = NewReference(c, object);
  if (self == nullptr || c.arguments.Elements().Add(self) < 0) {
    c.ReleaseTemporary(self);
    return kOutOfMemory;
  }
  return nullptr;
}

const char *ThrowToTryFrame(BVSContext &c, bool *caught) {
  *caught = false;
  uint32_t frames = c.objectStack.GetBlockCount();
  uint32_t at = frames;
  bool found = false;
  while (!found && at-- > c.catchFloor) {
    BVSStack::EStackBlock *frame = c.objectStack.GetBlock(at);
    found = frame != nullptr && (frame->flags & BVSStack::EStackBlock::kHasExitPosition) != 0;
  }
  if (!found) return nullptr;
  BVSStack::EStackBlock *tryFrame = c.objectStack.GetBlock(at);
  if (!c.IsCodeAddress(tryFrame->exitPosition)) return OutsideCode();
  // A thrown local, parameter or caught value dies with the frames unwound below: the value
  // travels as a copy, the way a returned local does.
  const uint64_t kept = uint64_t{tryFrame->base} + tryFrame->count;
  ObjectList &thrown = c.arguments.Elements();
  for (uint32_t i = 0; i < thrown.count; ++i) {
    thrown.items[i] = KeepUnwoundLocalAlive(c, thrown.items[i], kept);
  }
  while (c.objectStack.GetBlockCount() > at + 1) c.objectStack.PopBlock(nullptr, &c);
  if (const char *failed = c.objectStack.TrimToBlock(&c)) return failed;
  c.objectStack.UpdateCurrentFrame();
  tryFrame->flags &= ~(BVSStack::EStackBlock::kFrameBegins | BVSStack::EStackBlock::kHasExitPosition);
  c.ip = tryFrame->exitPosition;
  tryFrame->exitPosition = 0;
  *caught = true;
  return nullptr;
}

}  // namespace BVSLegacy
