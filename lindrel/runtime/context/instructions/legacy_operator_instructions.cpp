// Opcodes 10 to 16: element references by constant and computed index, operators,
// comparisons, and the container and special operators.
#include <new>
#include "lindrel/runtime/context/hot_code.h"

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/context/instructions/legacy_handlers.h"
#include "lindrel/runtime/context/instructions/legacy_instruction_support.h"
#include "lindrel/runtime/context/instructions/legacy_number_operands.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/setup/object_link_lock.h"
#include "lindrel/runtime/strings/bvs_string.h"

namespace BVSLegacy {

namespace {

const char kNoContainer[] = "要素参照命令にオペランドが指定されていません。";
const char kBadSelector[] = "不正な型による要素参照です。";
const char kNoIndex[] = "間接要素参照命令で指標オペランドが指定されていません。";
const char kNoIndirectContainer[] = "間接要素参照命令にオペランドが指定されていません。";
const char kBadIndex[] = "整数でも文字列でもないオブジェクトが指標に使用されています。";
const char kNoSource[] = "演算命令にソースオペランドが指定されていません。";
const char kNoDestination[] = "演算命令にディステーネーションオペランドが指定されていません。";
const char kNoCopy[] = "演算命令でオペランドの複製に失敗しました。";
const char kNoCompareDestination[] = "比較命令にディステーネーションオペランドが指定されていません。";
const char kNoCompareSource[] = "比較命令にソースオペランドが指定されていません。";
const char kUndefinedComparison[] = "定義されていない比較演算子です。";
const char kNotArray[] = "配列を生成できませんでした。";
const char kNotHash[] = "Hash コンテナを設定できませんでした。";
const char kNoArrayObject[] = "配列を生成するオブジェクトが見つかりませんでした。";

// Deepest array a dimension list may describe.
constexpr int32_t kMaxDimensions = 256;

bool IsReference(const BVSObject *object) {
  return object != nullptr && object->GetKind() == BVSKind::kReference;
}

// A temporary reference that holds its object alone (a call's result that took its receiver
// or argument over): the object goes when the operand is released.
bool GoesWithOperand(BVSObject *container) {
  BVSObject *held = static_cast<BVSReference *>(container)->GetHeld();
  return held != nullptr && held->GetReferrers() == container &&
         static_cast<BVSReference *>(container)->GetNextReferrer() == nullptr;
}

// A reference or pointer with a target.
bool LeadsSomewhere(BVSObject *object) {
  if (object == nullptr) return false;
  const int32_t kind = object->GetKind();
  return (kind == BVSKind::kReference || kind == BVSKind::kPointerReference || kind == BVSKind::kPointer) &&
         static_cast<BVSReference *>(object)->GetTarget() != nullptr;
}

// Pushes the container's element `index` (a reference to it, or a copy when the container is
// a temporary), or a pending reference when it does not exist yet (an empty one when the
// container does not outlive the operand); the container is released.
// *missing is set when the container leads to nothing: it is then left to the caller, which
// composes the message.
[[gnu::always_inline]] inline const char *TakeElementObject(BVSContext &c, BVSObject *container, BVSObject *element,
                                                            int32_t index, bool *missing) {
  *missing = false;
  const char *failed = nullptr;
  if (element != nullptr) {
    // A store into the element of a container that outlives the operand (one the reference
    // does not hold) may go straight into the element.
    if (!IsReference(container) || GoesWithOperand(container)) {
      failed = Push(c, element->Duplicate());
    } else if (static_cast<BVSReference *>(container)->GetHeld() != nullptr || !NextIsStoredLoad(c) ||
               !JoinVariableStore(c, element, &failed)) {
      // The container's own operand, which nothing else sees, becomes the element's (a failed
      // push lets it go).
      auto *operand = static_cast<BVSReference *>(container);
      if (operand->RepointOperand(element)) return Push(c, operand);
      failed = PushReference(c, element);
    }
  } else {
    BVSObject *owner = FollowReferences(container);
    if (owner == nullptr) {
      *missing = true;
      return nullptr;
    }
    // A container that goes with the operand (a temporary, or one the operand reference
    // holds) cannot take the element later: the reference then stands for nothing instead of
    // naming a container that is about to be deleted.
    const bool lasting = IsReference(container) && static_cast<BVSReference *>(container)->GetHeld() == nullptr;
    BVSReference *pending = NewReference(c, nullptr);
    if (pending != nullptr && lasting) pending->SetReference(nullptr, &c, 0, -1, 0, owner, index);
    failed = Push(c, pending);
  }
  c.ReleaseTemporary(container);
  return failed;
}

// The message of an element the container leads to nothing for, as the element reference by a
// constant or a computed index reports it; the container is released.
[[gnu::noinline]] const char *MissingElement(BVSContext &c, BVSObject *container, int32_t index, bool computed) {
  Message message;
  message.Add(container->GetTypeName());
  if (computed) {
    message.Add(" 型オブジェクトに指定された要素が見つかりませんでした。");
  } else {
    message.Add(" 型オブジェクトの要素").AddNumber(index).Add(" が見つかりませんでした。");
  }
  const char *failed = message.Store(c);
  c.ReleaseTemporary(container);
  return failed;
}

// The element of the container at a resolved index (the container's failure to resolve it, or
// nothing there, reported as the element reference by a constant or a computed index reports
// them); the container is released.
const char *TakeResolvedElement(BVSContext &c, BVSObject *container, int32_t index, const char *failed,
                                bool computed) {
  if (failed != nullptr) {
    c.ReleaseTemporary(container);
    return failed;
  }
  bool missing = false;
  failed = TakeElementObject(c, container, container->GetElementAt(index), index, &missing);
  return missing ? MissingElement(c, container, index, computed) : failed;
}

// As TakeResolvedElement, for an element the caller found already (a Hash's by its key; null
// with `index` its entry's position).
const char *TakeFoundElement(BVSContext &c, BVSObject *container, BVSObject *element, int32_t index,
                             const char *failed, bool computed) {
  if (failed != nullptr) {
    c.ReleaseTemporary(container);
    return failed;
  }
  bool missing = false;
  failed = TakeElementObject(c, container, element, index, &missing);
  return missing ? MissingElement(c, container, index, computed) : failed;
}

// The Hash a keyed element reference reaches in one find: the container itself or the target
// of a reference to it, of the Hash class itself (a script class derived from Hash, a chain of
// references and anything else resolve the name and take the element apart).
BVSHash *PlainHashOf(BVSObject *container) {
  BVSObject *target = container;
  if (container->GetKind() == BVSKind::kReference) target = static_cast<BVSReference *>(container)->GetTarget();
  return target != nullptr && target->GetRuntimeClass() == BSL_RUNTIME_CLASS(BVSHash) ? static_cast<BVSHash *>(target)
                                                                                      : nullptr;
}

// A plain value copy of x for an operator: integers as plain 64-bit integers, reals and
// strings as temporaries, anything else its duplicate.
BVSObject *OperandCopy(BVSContext &c, BVSObject *x) {
  switch (x->GetKind()) {
    case BVSKind::kInteger:
      return NewInteger(c, static_cast<BVSInteger *>(x)->GetValue());
    case BVSKind::kReal:
      return NewReal(c, static_cast<BVSReal *>(x)->GetValue());
    case BVSKind::kString:
      return NewString(c, static_cast<BVSString *>(x)->GetText());
    default:
      return x->Duplicate();
  }
}

// Changes a reference's view, keeping what it refers to (held, pending or plain).
void SetView(BVSContext &c, BVSReference *reference, int32_t memberBase, int32_t memberCount,
             int32_t functionBase) {
  if (reference->GetHeld() != nullptr) {
    reference->SetOwnedTarget(reference->GetHeld(), &c, memberBase, memberCount, functionBase);
  } else {
    reference->SetReference(reference->GetTarget(), &c, memberBase, memberCount, functionBase,
                            reference->GetContainer(), reference->GetIndex());
  }
}

// X as a reference: itself, or a new temporary reference that owns it.
BVSReference *AsReference(BVSContext &c, BVSObject *x) {
  if (IsReference(x)) return static_cast<BVSReference *>(x);
  BVSReference *wrapper = NewReference(c, nullptr);
  if (wrapper == nullptr) {
    c.ReleaseTemporary(x);
    return nullptr;
  }
  wrapper->SetOwnedTarget(x, &c, 0, -1, 0);
  return wrapper;
}

// Pushes what an operation on `object` came to: the replacement result it left (the object
// is released), else the object itself.
const char *PushOutcome(BVSContext &c, BVSObject *object) {
  if (BVSObject *replacement = object->TakeResult()) {
    c.ReleaseTemporary(object);
    return Push(c, replacement);
  }
  return Push(c, object);
}


// Pushes an integer outcome without making a temporary for it: into an operand that is a
// temporary integer of its own (not a reference), else into a new one; the operands go back.
// `keep` is the operand whose mask the outcome takes (the left one, when it is not a
// reference), or null for a full 64-bit integer.
const char *PushIntegerOutcome(BVSContext &c, BVSObject *left, BVSObject *right, BVSInteger *keep, int64_t value) {
  BVSInteger *into = keep;
  if (into == nullptr && right->GetKind() == BVSKind::kInteger) {
    into = static_cast<BVSInteger *>(right);
    into->Set(value, BVSInteger::kFull);
  } else if (into != nullptr) {
    into->SetValue(value);
  }
  if (into == nullptr) {
    c.ReleaseTemporary(left);
    c.ReleaseTemporary(right);
    return PushInteger(c, value);
  }
  if (left != into) c.ReleaseTemporary(left);
  if (right != into) c.ReleaseTemporary(right);
  return Push(c, into);
}

// Pushes a Real outcome into an operand that is a temporary Real of its own, else into a new
// one; the operands go back.
const char *PushRealOutcome(BVSContext &c, BVSObject *left, BVSObject *right, double value) {
  BVSReal *into = AsReal(left) != nullptr ? AsReal(left) : AsReal(right);
  if (into == nullptr) {
    c.ReleaseTemporary(left);
    c.ReleaseTemporary(right);
    return Push(c, NewReal(c, value));
  }
  into->SetValue(value);
  if (left != into) c.ReleaseTemporary(left);
  if (right != into) c.ReleaseTemporary(right);
  return Push(c, into);
}
// The two operands an operator pops, taken at once where both lie above the innermost
// namespace's base (where its pops find them) and are there: true then. False, with nothing
// taken, for the pops to report what is missing.
bool TakeOperandPair(BVSContext &c, BVSObject **left, BVSObject **right) {
  ObjectList &elements = c.objectStack.Elements();
  const uint32_t count = elements.count;
  const uint32_t blocks = c.objectStack.GetBlockCount();
  const BVSStack::EStackBlock *innermost = blocks != 0 ? c.objectStack.GetBlock(blocks - 1) : nullptr;
  if (count < 2 || (innermost != nullptr && count - 2 < innermost->base)) return false;
  BVSObject *top = elements.items[count - 1];
  BVSObject *below = elements.items[count - 2];
  if (top == nullptr || below == nullptr) return false;
  elements.items[count - 1] = nullptr;
  elements.items[count - 2] = nullptr;
  elements.count = count - 2;
  *left = below;
  *right = top;
  return true;
}

// Text and text (`"w" + n.Format( )`, `s + ","`, each `+` of `a + b + c`; x and y what the
// operands lead to, two Strings): the right one's text appended where the general way appends
// it (into a String temporary on the left, else into a copy of the left variable's text),
// without the call through the objects' operator; the outcome pushed.
const char *AppendStrings(BVSContext &c, BVSObject *left, BVSObject *right, BVSString *x, BVSString *y) {
  BVSString *into = x;
  if (left != x) {
    bool joined = false;
    into = NewJoinedString(c, x->GetText(), *y, &joined);
    c.ReleaseTemporary(left);
    if (into == nullptr) {
      c.ReleaseTemporary(right);
      return kNoCopy;
    }
    if (joined) {
      c.ReleaseTemporary(right);
      return Push(c, into);
    }
  }
  if (const char *failed = into->AppendText(*y)) {
    c.ReleaseTemporary(right);
    c.ReleaseTemporary(into);
    return failed;
  }
  c.ReleaseTemporary(right);
  return Push(c, into);
}

}  // namespace

bool JoinConstantAppend(BVSContext &c, const BVSString *constant, const char **failed) {
  const uint32_t at = c.ip;
  const uint32_t length = c.GetCodeLength();
  if (!c.JoinsSteps() || length < 2 || at > length - 2) return false;
  const uint8_t *code = c.GetCode();
  if (code[at] != kOpOperate || code[at + 1] != BVSOp::kAdd) return false;
  // The left operand is the entry the operator would find below the constant: above the
  // innermost frame's base, as TakeOperandPair takes the pair.
  ObjectList &elements = c.objectStack.Elements();
  const uint32_t count = elements.count;
  const uint32_t blocks = c.objectStack.GetBlockCount();
  const BVSStack::EStackBlock *innermost = blocks != 0 ? c.objectStack.GetBlock(blocks - 1) : nullptr;
  if (count == 0 || (innermost != nullptr && count - 1 < innermost->base)) return false;
  BVSObject *left = elements.items[count - 1];
  if (left == nullptr) return false;
  // The shape OpOperate hands to AppendStrings: a String, or a reference to one.
  BVSObject *x = FollowReferences(left);
  if (x == nullptr || x == constant || x->GetKind() != BVSKind::kString ||
      (x != left && left->GetKind() != BVSKind::kReference)) {
    return false;
  }
  c.NoteJoinedStep(at, kOpOperate);
  c.ip = at + 2;
  auto *into = static_cast<BVSString *>(x);
  if (left != x) {
    bool joined = false;
    into = NewJoinedString(c, into->GetText(), *constant, &joined);
    if (into == nullptr) {
      elements.items[--elements.count] = nullptr;
      c.ReleaseTemporary(left);
      *failed = kNoCopy;
      return true;
    }
    c.ReleaseTemporary(left);
    elements.items[count - 1] = into;
    if (joined) {
      *failed = nullptr;
      return true;
    }
  }
  if ((*failed = into->AppendText(*constant)) != nullptr) {
    elements.items[--elements.count] = nullptr;
    c.ReleaseTemporary(into);
  }
  return true;
}

const char *OpElementReference(BVSContext &c) {
  CodeReader in = Operands(c);
  BVSObject *container = c.PopAboveFrame();
  if (container == nullptr) return kNoContainer;
  uint8_t selector = 0;
  int32_t index = 0;
  const char *failed = nullptr;
  if (!in.Byte(selector)) {
    failed = OutsideCode();
  } else if (selector == kSelectIndex) {
    int32_t subscript = 0;
    failed = in.Int32(subscript) ? container->ResolveElementIndex(&index, subscript) : OutsideCode();
  } else if (selector == kSelectName) {
    const wchar_t *name = nullptr;
    BVSHash *hash = nullptr;
    if (!ReadName(c, in, name)) {
      failed = OutsideCode();
    } else if ((hash = PlainHashOf(container)) != nullptr) {
      BVSObject *element = nullptr;
      if (const char *notFound = hash->BVSHash::ResolveKeyedElement(&element, &index, name)) {
        failed = Message().Add("メンバ参照：\n").AddResult(notFound).Store(c);
      }
      return TakeFoundElement(c, container, element, index, failed, false);
    } else if (const char *notFound = container->ResolveElementName(&index, name)) {
      failed = Message().Add("メンバ参照：\n").AddResult(notFound).Store(c);
    }
  } else {
    failed = kBadSelector;
  }
  return TakeResolvedElement(c, container, index, failed, false);
}

const char *OpIndirectElementReference(BVSContext &c) {
  BVSObject *indexOperand = c.PopAboveFrame();
  BVSObject *j = FollowReferences(indexOperand);
  if (j == nullptr) {
    c.ReleaseTemporary(indexOperand);
    return kNoIndex;
  }
  BVSObject *container = c.PopAboveFrame();
  if (container == nullptr) {
    c.ReleaseTemporary(indexOperand);
    return kNoIndirectContainer;
  }
  int32_t index = 0;
  const char *failed = nullptr;
  if (j->GetKind() == BVSKind::kString) {
    const wchar_t *text = static_cast<BVSString *>(j)->GetText();
    if (BVSHash *hash = PlainHashOf(container)) {
      BVSObject *element = nullptr;
      if (const char *notFound = hash->BVSHash::ResolveKeyedElement(&element, &index, text)) {
        failed = Message().Add("間接メンバ参照：").Add(text).Add("\n").AddResult(notFound).Store(c);
      }
      c.ReleaseTemporary(indexOperand);
      return TakeFoundElement(c, container, element, index, failed, true);
    }
    if (const char *notFound = container->ResolveElementName(&index, text)) {
      failed = Message().Add("間接メンバ参照：").Add(text).Add("\n").AddResult(notFound).Store(c);
    }
  } else if (j->GetKind() == BVSKind::kInteger) {
    failed = container->ResolveElementIndex(&index,
                                            static_cast<int32_t>(static_cast<BVSInteger *>(j)->GetValue()));
  } else {
    int64_t value = 0;
    failed = j->ToInteger(&value) != nullptr
                 ? kBadIndex
                 : container->ResolveElementIndex(&index, static_cast<int32_t>(value));
  }
  c.ReleaseTemporary(indexOperand);
  return TakeResolvedElement(c, container, index, failed, true);
}

const char *IndirectElementByInteger(BVSContext &c, int64_t subscript) {
  BVSObject *container = c.PopAboveFrame();
  if (container == nullptr) return kNoIndirectContainer;
  int32_t index = 0;
  const char *failed = container->ResolveElementIndex(&index, static_cast<int32_t>(subscript));
  return TakeResolvedElement(c, container, index, failed, true);
}

RUXAL_LINDREL_HOT const char *OpOperate(BVSContext &c) {
  CodeReader in = Operands(c);
  uint8_t code = 0;
  if (!in.Byte(code)) return OutsideCode();
  const uint32_t operation = code == 255 ? static_cast<uint32_t>(-1) : code;
  BVSObject *left = nullptr;
  BVSObject *right = nullptr;
  if (!TakeOperandPair(c, &left, &right)) {
    right = c.PopAboveFrame();
    if (right == nullptr) return kNoSource;
    left = c.PopAboveFrame();
    if (left == nullptr) {
      c.ReleaseTemporary(right);
      return kNoDestination;
    }
  }
  // Numbers on both sides: the value is computed here, with no copy of the left operand.
  BVSObject *x = FollowReferences(left);
  BVSObject *y = FollowReferences(right);
  if (BVSInteger *xi = AsInteger(x)) {
    BVSInteger *yi = AsInteger(y);
    int64_t r = 0;
    if (yi != nullptr && IntegerResult(operation, xi->GetValue(), yi->GetValue(), r)) {
      const char *failed = PushIntegerOutcome(c, left, right, x == left ? xi : nullptr, r);
      return failed != nullptr ? failed : JoinResultStore(c);
    }
  }
  double v = 0, w = 0, r = 0;
  if ((AsReal(x) != nullptr || AsReal(y) != nullptr) && NumberOf(x, v) && NumberOf(y, w) &&
      RealResult(operation, v, w, r)) {
    const char *failed = PushRealOutcome(c, left, right, r);
    return failed != nullptr ? failed : JoinResultStore(c);
  }
  if (operation == BVSOp::kAdd && x != nullptr && y != nullptr && x != y && x->GetKind() == BVSKind::kString &&
      y->GetKind() == BVSKind::kString && (x == left || left->GetKind() == BVSKind::kReference)) {
    return AppendStrings(c, left, right, static_cast<BVSString *>(x), static_cast<BVSString *>(y));
  }
  BVSObject *accumulator = left;
  if (left->GetKind() == BVSKind::kPointerReference || left->GetKind() == BVSKind::kReference) {
    BVSObject *x = left->GetKind() == BVSKind::kReference ? FollowReferences(left) : left;
    accumulator = x == nullptr ? nullptr : x == left ? left->Duplicate() : OperandCopy(c, x);
    c.ReleaseTemporary(left);
    if (accumulator == nullptr) {
      c.ReleaseTemporary(right);
      return kNoCopy;
    }
  }
  if (const char *failed = accumulator->BinaryOperation(&c, operation, right)) {
    c.ReleaseTemporary(right);
    c.ReleaseTemporary(accumulator);
    return failed;
  }
  return PushOutcome(c, accumulator);
}

const char *OpUnaryOperate(BVSContext &c) {
  CodeReader in = Operands(c);
  uint8_t code = 0;
  if (!in.Byte(code)) return OutsideCode();
  BVSObject *operand = c.PopAboveFrame();
  if (operand == nullptr) return kNoDestination;
  if (IsReference(operand)) {
    BVSObject *copy = operand->Duplicate();
    c.ReleaseTemporary(operand);
    if (copy == nullptr) return kNoCopy;
    operand = copy;
  } else if (operand->GetKind() == BVSKind::kPointerReference) {
    // A view of naked bytes (a naked function's reference result) is read, not negated in place.
    if (BVSObject *copy = operand->Duplicate()) {
      c.ReleaseTemporary(operand);
      operand = copy;
    }
  }
  if (const char *failed = operand->UnaryOperation(&c, code)) {
    c.ReleaseTemporary(operand);
    return failed;
  }
  return PushOutcome(c, operand);
}

RUXAL_LINDREL_HOT const char *OpCompare(BVSContext &c) {
  CodeReader in = Operands(c);
  uint8_t code = 0;
  if (!in.Byte(code)) return OutsideCode();
  BVSObject *right = c.PopAboveFrame();
  BVSObject *left = c.PopAboveFrame();
  if (left == nullptr) {
    c.ReleaseTemporary(right);
    return kNoCompareDestination;
  }
  int32_t truth = 0;
  const char *failed = nullptr;
  BVSObject *x = code < BVSOp::kNotSame ? FollowReferences(left) : nullptr;
  BVSObject *y = x != nullptr ? FollowReferences(right) : nullptr;
  BVSInteger *xi = AsInteger(x), *yi = AsInteger(y);
  double v = 0, w = 0;
  if (xi != nullptr && yi != nullptr) {
    const int64_t a = xi->GetValue(), b = yi->GetValue();
    truth = CompareIntegers(code, a, b) ? -1 : 0;
  } else if ((AsReal(x) != nullptr || AsReal(y) != nullptr) && NumberOf(x, v) && NumberOf(y, w)) {
    truth = CompareReals(code, v, w) ? -1 : 0;
  } else {
    x = nullptr;
  }
  if (x != nullptr) {
    // The truth is a full 64-bit integer, as PushInteger makes it.
    BVSInteger *reuse = left == xi ? xi : nullptr;
    if (reuse != nullptr) reuse->Set(truth, BVSInteger::kFull);
    const char *pushed = PushIntegerOutcome(c, left, right, reuse, truth);
    return pushed != nullptr ? pushed : JoinConditionalJump(c);
  }
  if (code < BVSOp::kNotSame) {
    if (FollowReferences(right) == nullptr) {
      failed = kNoCompareSource;
    } else {
      failed = left->Compare(&c, &truth, code, right);
    }
  } else if (code == BVSOp::kNotSame || code == BVSOp::kSame) {
    const bool same = FollowReferences(left) == FollowReferences(right);
    truth = (code == BVSOp::kSame) == same ? -1 : 0;
  } else {
    failed = kUndefinedComparison;
  }
  c.ReleaseTemporary(right);
  c.ReleaseTemporary(left);
  if (failed != nullptr) return failed;
  if (const char *pushed = PushInteger(c, truth)) return pushed;
  return JoinConditionalJump(c);
}

const char *OpContainerOperate(BVSContext &c) {
  CodeReader in = Operands(c);
  uint8_t operation = 0;
  if (!in.Byte(operation)) return OutsideCode();
  BVSObject *value = c.PopAboveFrame();
  if (value == nullptr) return kNoSpecialOperand;
  BVSObject *container = Top(c);
  const char *failed = nullptr;
  switch (operation) {
    case 0:
    case 1: {
      BVSObject *target = FollowReferences(container);
      if (target == nullptr) {
        failed = kNoArrayObject;
        break;
      }
      // The template stays inside the container. One that refers to something (compiled code
      // hands over a fresh value, or a reference or pointer to nothing) could refer to the
      // container itself: once a pointer that owned the container let go of it, the template
      // would take it over and the two keep each other for ever.
      const bool refersOn = LeadsSomewhere(value);
      if (operation == 1) {
        auto *hash = static_cast<BVSHash *>(target->DynamicCast(BSL_RUNTIME_CLASS(BVSHash)));
        if (hash == nullptr || refersOn) {
          failed = kNotHash;
          break;
        }
        hash->SetTemplate(value);
        return nullptr;
      }
      auto *array = static_cast<BVSArray *>(target->DynamicCast(BSL_RUNTIME_CLASS(BVSArray)));
      if (array == nullptr || target->GetKind() != BVSKind::kArray || refersOn) {
        failed = kNotArray;
        break;
      }
      int32_t count = 0;
      if (!in.Int32(count)) {
        failed = OutsideCode();
        break;
      }
      if (count < 1 || count > kMaxDimensions) {
        failed = kNotArray;
        break;
      }
      int32_t sizes[kMaxDimensions];
      for (int32_t i = 0; i < count && failed == nullptr; ++i) {
        if (!in.Int32(sizes[i])) failed = OutsideCode();
      }
      if (failed != nullptr) break;
      array->SetDimensions(sizes, count, value);
      return nullptr;
    }
    case 2: {
      BVSObject *inner = IsReference(container) ? static_cast<BVSReference *>(container)->GetTarget() : nullptr;
      if (!IsReference(inner)) break;
      auto *variable = static_cast<BVSReference *>(inner);
      if (!IsReference(value)) {
        variable->SetOwnedTarget(value, &c, 0, -1, 0);
        return nullptr;
      }
      // One reference level of the value is skipped.
      BVSReference *from = static_cast<BVSReference *>(value);
      if (IsReference(from->GetTarget())) from = static_cast<BVSReference *>(from->GetTarget());
      if (from != variable) {
        variable->SetReference(from->GetTarget(), &c, from->GetMemberOffset(), from->GetMemberCount(),
                               from->GetFunctionOffset());
      }
      break;
    }
    default:
      failed = kUndefinedSpecial;
      break;
  }
  c.ReleaseTemporary(value);
  return failed;
}

namespace {

// Special operation 6: a plain copy of what a reference leads to.
BVSObject *ValueCopy(BVSContext &c, BVSObject *target) {
  switch (target->GetKind()) {
    case BVSKind::kInteger: {
      auto *integer = static_cast<BVSInteger *>(target);
      return BVSInteger::Create(&c, integer->GetValue(), integer->GetMask());
    }
    case BVSKind::kPointer: {
      auto *from = static_cast<BVSPointer *>(target);
      BVSPointer *copy = NewPointer(c);
      if (copy == nullptr) return nullptr;
      copy->SetReference(from->GetTarget(), &c, from->GetMemberOffset(), from->GetMemberCount(),
                         from->GetFunctionOffset());
      copy->SetByteOffset(from->GetByteOffset());
      copy->SetElementType(from->GetElementType());
      copy->SetFlag(from->GetFlag());
      return copy;
    }
    default:
      return OperandCopy(c, target);
  }
}

// Special operation 7: the owner of the pointer's target lets it go, and it is released.
void DeletePointee(BVSContext &c, BVSPointer *pointer, BVSObject *operand) {
  BVSObject *released = nullptr;
  {
    BVSRuntime::ObjectLinkLock lock;
    BVSObject *target = pointer->GetTarget();
    if (target == nullptr) return;
    BVSReference *owner = pointer->GetHeld() == target ? pointer : BVSReference::FindHolder(target);
    if (owner != nullptr) released = owner->TakeHeldObject();
  }
  // The operand itself is released by the caller.
  if (released != operand) c.ReleaseTemporary(released);
}

// The conditional jump after a truth (`a != b && ...`), joined: it decides on the truth where
// it lies instead of a pushed Integer it would pop, read and release, as its handler would on
// that Integer. Its own failures are its own, with the Integer on the stack as it would stand.
const char *JumpOnTruth(BVSContext &c, int64_t value) {
  c.NoteJoinedStep(c.ip, kOpJumpIf);
  ++c.ip;
  CodeReader in = Operands(c);
  uint8_t flags = 0;
  int32_t offset = 0;
  if (!in.Byte(flags) || !in.Int32(offset)) {
    if (const char *failed = PushInteger(c, value)) return failed;
    return OutsideCode();
  }
  // The Integer's own truth.
  const int32_t truth = value != 0 ? -1 : 0;
  if ((truth != 0) != ((flags & 1) != 0)) return nullptr;
  uint32_t target = 0;
  if (!in.RelativeTarget(offset, target)) return OutsideCode();
  c.ip = target;
  return (flags & 2) != 0 ? PushInteger(c, truth) : nullptr;
}

}  // namespace

const char *OpSpecialOperate(BVSContext &c) {
  CodeReader in = Operands(c);
  uint8_t operation = 0;
  if (!in.Byte(operation)) return OutsideCode();
  BVSObject *x = c.PopAboveFrame();
  if (x == nullptr) return kNoSpecialOperand;
  switch (operation) {
    case 0: {
      BVSObject *inner = IsReference(x) ? static_cast<BVSReference *>(x)->GetTarget() : nullptr;
      BVSObject *owned = IsReference(inner) ? static_cast<BVSReference *>(inner)->TakeHeldObject() : nullptr;
      c.ReleaseTemporary(x);
      return owned != nullptr ? Push(c, owned) : PushReference(c, nullptr);
    }
    case 1:
    case 2: {
      int64_t value = 0;
      const char *failed = nullptr;
      if (operation == 1) {
        int32_t truth = 0;
        failed = x->ToBoolean(&truth);
        value = truth;
      } else {
        failed = x->SizeOf(&value);
      }
      if (failed != nullptr) {
        c.ReleaseTemporary(x);
        return failed;
      }
      c.ReleaseTemporary(x);
      if (operation == 1 && NextIs(c, kOpJumpIf)) return JumpOnTruth(c, value);
      return PushInteger(c, value);
    }
    case 3: {
      BVSString *name = NewString(c, x->GetValueTypeName());
      c.ReleaseTemporary(x);
      return Push(c, name);
    }
    case 4: {
      int32_t a = 0;
      int32_t b = 0;
      int32_t d = 0;
      if (!in.Int32(a) || !in.Int32(b) || !in.Int32(d)) {
        c.ReleaseTemporary(x);
        return OutsideCode();
      }
      BVSReference *reference = AsReference(c, x);
      if (reference == nullptr) return kOutOfMemory;
      SetView(c, reference, static_cast<int32_t>(static_cast<uint32_t>(reference->GetMemberOffset()) + a), b,
              static_cast<int32_t>(static_cast<uint32_t>(reference->GetFunctionOffset()) + d));
      return Push(c, reference);
    }
    case 5: {
      const wchar_t *name = nullptr;
      if (!ReadName(c, in, name)) {
        c.ReleaseTemporary(x);
        return OutsideCode();
      }
      BVSReference *reference = AsReference(c, x);
      if (reference == nullptr) return kOutOfMemory;
      BVSObject *target = reference->GetTarget();
      if (target != nullptr) {
        CastResult cast = {};
        if (target->CastTo(&cast, name) != nullptr || cast.object == nullptr) {
          reference->SetReference(nullptr, &c);
        } else if (cast.object == target) {
          SetView(c, reference, cast.memberOffset, cast.memberCount, cast.functionOffset);
        } else {
          // What the reference owned lives until the reference has moved on.
          BVSObject *owned = reference->TakeHeldObject();
          BVSReference *keeper = owned != nullptr ? NewReference(c, nullptr) : nullptr;
          if (keeper != nullptr) keeper->SetOwnedTarget(owned, &c, 0, -1, 0);
          reference->SetReference(cast.object, &c, cast.memberOffset, cast.memberCount,
                                  cast.functionOffset);
          if (keeper != nullptr) {
            c.ReleaseTemporary(keeper);
          } else {
            c.ReleaseTemporary(owned);
          }
        }
      }
      return Push(c, reference);
    }
    case 6: {
      BVSObject *target = IsReference(x) ? FollowReferences(x) : nullptr;
      if (target == nullptr) return Push(c, x);
      BVSObject *copy = ValueCopy(c, target);
      c.ReleaseTemporary(x);
      return Push(c, copy);
    }
    case 7: {
      BVSObject *target = FollowReferences(x);
      if (target != nullptr && target->GetKind() == BVSKind::kPointer) {
        DeletePointee(c, static_cast<BVSPointer *>(target), x);
      }
      c.ReleaseTemporary(x);
      return Push(c, NewPointer(c));
    }
    default:
      c.ReleaseTemporary(x);
      return kUndefinedSpecial;
  }
}

}  // namespace BVSLegacy
