// Elements of the arrays of numbers another object's members lead to ("s.marks[k]",
// "all[i].counts[d] += 1"), read and stored in place as the walker's index reads and stores
// them. The member is found by name in the layout of each object met; the array it leads to
// must be of the element class the member is declared of, each element a plain value of it.
// Every store keeps the element's first value by its array and position, so a call or round
// that cannot finish gives it back before the walker runs it.
#include <algorithm>
#include <bit>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/interpreter/context/cm_operator_codes.h"
#include "calmeth/interpreter/functions/cm_compiled_code.h"
#include "calmeth/interpreter/functions/cm_compiled_function.h"
#include "calmeth/corelib/cm_array_class.h"
#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/number/cm_integer.h"
#include "calmeth/values/number/cm_number.h"
#include "calmeth/values/object/cm_value_kind.h"
#include "calmeth/values/object/cm_value_word.h"
#include "calmeth/values/objects/cm_script_instance.h"
#include "calmeth/values/reference/cm_reference.h"

namespace Calmeth {

namespace {

using namespace CompiledCode;

CMParenthesis *SquareGroupOf(CMCode *node) {
  return node != nullptr && node->GetKind() == CMCode::kindParenthesis &&
                 static_cast<CMParenthesis *>(node)->GetBracketKind() == CMParenthesis::kSquare
             ? static_cast<CMParenthesis *>(node)
             : nullptr;
}

constexpr uint8_t kFieldIntegers = 0;
constexpr uint8_t kFieldTruths = 1;
constexpr uint8_t kFieldReals = 2;
constexpr int32_t kLongKind = 7;

// The class a member of the class's instances is declared with (its template's pointer), or
// null when the member is not a declared pointer.
CMClass *DeclaredMemberClass(CMContext *ctx, CMClass *cls, const wchar_t *name) {
  CMObject *model = cls != nullptr && name != nullptr ? cls->GetInstanceTemplate() : nullptr;
  CMObject *member = model != nullptr ? model->GetMember(ctx, name) : nullptr;
  CMClass *declared = member != nullptr && member->GetKind() == kKindPointer
                          ? static_cast<CMPointer *>(member)->GetDeclaredClass()
                          : nullptr;
  ctx->ReleaseObject(member);
  return declared;
}

}  // namespace

int32_t CMCompiledFunction::FieldArrayKind(CMClass *cls, const wchar_t *name, CMClass *&element) {
  element = nullptr;
  CMClass *declared = DeclaredMemberClass(ctx_, cls, name);
  if (declared == nullptr) return -1;
  if ((element = ElementClassOf(declared)) != nullptr) {
    return element == ctx_->GetCachedClass(kCachedBoolean) ? kFieldTruths : kFieldIntegers;
  }
  CMClass *real = ctx_->FindClass(L"double");
  if (real != nullptr && declared == real->GetCachedArrayClass()) {
    element = real;
    return kFieldReals;
  }
  return -1;
}

bool CMCompiledFunction::AtFieldElement(CMCodeStream &stream, CMClass *cls) {
  CMCode *name = stream.Peek(1);
  CMClass *element = nullptr;
  return IsOperator(stream.Peek(0), kOperatorMember) && name != nullptr && name->GetKind() == CMCode::kindSymbol &&
         SquareGroupOf(stream.Peek(2)) != nullptr &&
         FieldArrayKind(cls, static_cast<CMCodeSymbol *>(name)->GetWideName(), element) >= 0;
}

int32_t CMCompiledFunction::ParseFieldElement(CMCodeStream &stream, int32_t object, const wchar_t *name, CMClass *cls,
                                              uint32_t depth, bool storing) {
  CMClass *element = nullptr;
  const int32_t kind = FieldArrayKind(cls, name, element);
  CMParenthesis *group = SquareGroupOf(stream.Peek(0));
  if (object < 0 || kind < 0 || group == nullptr || otherCount_ >= kMaxOtherMembers) return -1;
  // A double only where an expression of doubles reads it.
  if (kind == kFieldReals && !storing && static_cast<int32_t>(depth) != realCallDepth_) return -1;
  stream.Next();
  CMCodeStream inner(group);
  const int32_t index = ParseExpression(inner, 0, depth + 1);
  if (index < 0 || IsTruth(index) || IsReal(index) || IsReference(index) || IsText(index) ||
      inner.Peek(0) != nullptr) {
    return -1;
  }
  others_[otherCount_] = OtherMember{name, nullptr, 0};
  touchesObjects_ = true;
  const int32_t array =
      AddNode(ClassNode(MakeNode(kFieldArray, storing ? 1 : 0, object, static_cast<int32_t>(otherCount_++)), element));
  return array < 0 ? -1 : AddNode(MakeNode(kFieldNumber, static_cast<uint8_t>(kind), array, index));
}

CMClass *CMCompiledFunction::ObjectElementClassOf(CMClass *arrayClass) {
  auto *cls = BSLCast<CMArrayClass>(static_cast<CMObject *>(arrayClass));
  CMClass *element = cls != nullptr ? cls->GetElementClass() : nullptr;
  return element != nullptr && IsPlainClass(element) ? element : nullptr;
}

CMClass *CMCompiledFunction::FieldObjectsClass(CMClass *cls, const wchar_t *name) {
  CMClass *declared = DeclaredMemberClass(ctx_, cls, name);
  auto *arrayClass = BSLCast<CMArrayClass>(static_cast<CMObject *>(declared));
  CMClass *element = arrayClass != nullptr ? arrayClass->GetElementClass() : nullptr;
  return element != nullptr && IsPlainClass(element) ? element : nullptr;
}

bool CMCompiledFunction::AtFieldObject(CMCodeStream &stream, CMClass *cls) {
  CMCode *name = stream.Peek(1);
  return IsOperator(stream.Peek(0), kOperatorMember) && name != nullptr && name->GetKind() == CMCode::kindSymbol &&
         SquareGroupOf(stream.Peek(2)) != nullptr &&
         FieldObjectsClass(cls, static_cast<CMCodeSymbol *>(name)->GetWideName()) != nullptr;
}

int32_t CMCompiledFunction::ParseFieldObject(CMCodeStream &stream, int32_t object, CMClass *cls, uint32_t depth,
                                             bool storing, CMClass *&element) {
  element = nullptr;
  if (object < 0 || !AtFieldObject(stream, cls)) return -1;
  stream.Next();
  const wchar_t *name = static_cast<CMCodeSymbol *>(stream.Next())->GetWideName();
  return ParseFieldObjectAt(stream, object, cls, name, depth, storing, element);
}

int32_t CMCompiledFunction::ParseFieldObjectAt(CMCodeStream &stream, int32_t object, CMClass *cls, const wchar_t *name,
                                               uint32_t depth, bool storing, CMClass *&element) {
  element = FieldObjectsClass(cls, name);
  CMParenthesis *group = SquareGroupOf(stream.Peek(0));
  if (object < 0 || element == nullptr || group == nullptr || otherCount_ >= kMaxOtherMembers) return -1;
  stream.Next();
  CMCodeStream inner(group);
  const uint32_t indexFrom = nodeCount_;
  const int32_t index = ParseExpression(inner, 0, depth + 1);
  // A compound store works the object out twice: an index that calls is the walker's, which
  // calls it once.
  if (index < 0 || IsTruth(index) || IsReal(index) || IsReference(index) || IsText(index) ||
      inner.Peek(0) != nullptr || (storing && CallsAmong(indexFrom, nodeCount_))) {
    return -1;
  }
  others_[otherCount_] = OtherMember{name, nullptr, 0};
  touchesObjects_ = true;
  const int32_t array =
      AddNode(ClassNode(MakeNode(kFieldArray, 0, object, static_cast<int32_t>(otherCount_++)), element));
  return array < 0 ? -1 : AddNode(MakeNode(kFieldObject, 0, array, index));
}

int32_t CMCompiledFunction::ParseObjectStore(CMCodeStream &stream, int32_t object, CMClass *cls, uint32_t depth,
                                             bool needsEnd) {
  // Through the elements of member arrays of objects to the member stored into.
  for (uint32_t steps = 0; object >= 0 && AtFieldObject(stream, cls); ++steps) {
    if (steps == kMaxParseDepth) return -1;
    CMClass *element = nullptr;
    object = ParseFieldObject(stream, object, cls, depth, true, element);
    cls = element;
  }
  if (object < 0) return -1;
  return AtFieldElement(stream, cls) ? ParseFieldStore(stream, object, cls, depth, needsEnd)
                                     : ParseFieldMemberStore(stream, object, cls, depth, needsEnd);
}

int64_t CMCompiledFunction::FieldObjectValue(const Node &node, int64_t *frame) const {
  CMArray *array = FieldArray(nodes_[node.a], frame);
  const int64_t at = failed_ ? 0 : Operand(node.b, frame);
  if (failed_) return 0;
  // Within the array's length, one not made yet made as the walker's read makes it; an element
  // of another class is the walker's.
  CMObject *element = ObjectElementAt(array, at);
  int64_t instance = 0;
  return element != nullptr && InstanceOf(element->Dereference(), array->GetElementClass(), instance) ? instance : 0;
}

int32_t CMCompiledFunction::ParseFieldStore(CMCodeStream &stream, int32_t object, CMClass *cls, uint32_t depth,
                                            bool needsEnd) {
  if (object < 0 || !AtFieldElement(stream, cls)) return -1;
  stream.Next();
  const wchar_t *name = static_cast<CMCodeSymbol *>(stream.Next())->GetWideName();
  // The element as the store's own read finds it: a compound store reads it first, and so
  // works its index out twice (one that calls a function is the walker's, which calls it once).
  const uint32_t indexFrom = nodeCount_;
  const int32_t load = ParseFieldElement(stream, object, name, cls, depth, true);
  if (load < 0 || (!IsOperator(stream.Peek(0), kOperatorAssign) && CallsAmong(indexFrom, nodeCount_))) return -1;
  const uint8_t kind = nodes_[load].how;
  Node store = MakeNode(kFieldNumberStore, kind, nodes_[load].a, nodes_[load].b);
  CMCode *op = stream.Peek(0);
  if (op == nullptr || op->GetKind() != CMCode::kindOperator) return -1;
  const uint32_t code = static_cast<CMCodeOperator *>(op)->GetCode();
  // The target's old value is not read by a plain "=": a call in the value does not outlive it.
  if (code == kOperatorAssign) outsideReads_ -= ReadWeight(nodes_[load]);
  if (kind == kFieldReals) return ParseRealStore(stream, load, store, needsEnd, depth);
  stream.Next();
  const bool truths = kind == kFieldTruths;
  int32_t value = -1;
  if (code == kOperatorAssign) {
    value = ParseExpression(stream, 2, depth + 1);
    if (value >= 0 && IsTruth(value) != truths) value = -1;
  } else {
    value = SteppedOrCompound(code, load, stream, depth, truths);
  }
  if (value < 0 || (!truths && IsTruth(value)) || IsReal(value) || IsReference(value) || IsText(value)) return -1;
  if (needsEnd ? !IsOperator(stream.Next(), kOperatorSemicolon) : stream.Peek(0) != nullptr) return -1;
  store.c = value;
  return AddNode(store);
}

int32_t CMCompiledFunction::ParseFieldMemberStore(CMCodeStream &stream, int32_t object, CMClass *cls, uint32_t depth,
                                                  bool needsEnd) {
  const wchar_t *name = object >= 0 ? ParseMemberName(stream) : nullptr;
  CMCode *op = stream.Next();
  if (name == nullptr || MemberKindOf(cls, name) != 0 || op == nullptr || op->GetKind() != CMCode::kindOperator) {
    return -1;
  }
  const uint32_t code = static_cast<CMCodeOperator *>(op)->GetCode();
  others_[otherCount_] = OtherMember{name, nullptr, 0};
  const auto other = static_cast<int32_t>(otherCount_++);
  touchesObjects_ = true;
  int32_t value = -1;
  if (code == kOperatorAssign) {
    value = ParseExpression(stream, 2, depth + 1);
  } else {
    const int32_t load = AddNode(MakeNode(kFieldOf, 0, object, other));
    if (load < 0) return -1;
    value = SteppedOrCompound(code, load, stream, depth, false);
  }
  if (value < 0 || IsTruth(value) || IsReal(value) || IsReference(value) || IsText(value)) return -1;
  if (needsEnd ? !IsOperator(stream.Next(), kOperatorSemicolon) : stream.Peek(0) != nullptr) return -1;
  return AddNode(MakeNode(kFieldStore, 0, object, other, value));
}

bool CMCompiledFunction::StoreField(const Node &node, int64_t *frame) const {
  const int64_t value = Evaluate(node.c, frame);
  auto *object = failed_ ? nullptr : reinterpret_cast<CMScriptInstance *>(Evaluate(node.a, frame));
  // A null object's member is the walker's error, a const member its to refuse.
  CMObject *member = failed_ || object == nullptr ? nullptr : InstanceMember(object, others_[node.b], true);
  if (member == nullptr || member->GetKind() != kKindInteger) {
    failed_ = true;
    return false;
  }
  auto *integer = static_cast<CMInteger *>(member);
  if (!KeepMember(integer, integer->GetValue(), false)) return false;
  // Narrowed to the member's kind, as its assignment narrows.
  integer->StoreNarrowed(CMInteger::Narrow(value, integer->GetIntegerKind()));
  return true;
}

CMArray *CMCompiledFunction::FieldArray(const Node &node, int64_t *frame) const {
  auto *object = reinterpret_cast<CMScriptInstance *>(Evaluate(node.a, frame));
  // A null object's member is the walker's error; a store's member may not be const.
  CMObject *member = failed_ || object == nullptr ? nullptr : InstanceMember(object, others_[node.b], node.how == 1);
  CMObject *target = member != nullptr && member->GetKind() == kKindPointer ? member->Dereference() : nullptr;
  auto *array = target != nullptr && target->GetKind() == kKindArray ? BSLCast<CMArray>(target) : nullptr;
  if (array == nullptr || array->GetElementClass() != reinterpret_cast<CMClass *>(node.constant)) {
    failed_ = true;
    return nullptr;
  }
  return array;
}

CMArray::IntegerWord CMCompiledFunction::FieldIntegerAt(CMArray *array, int64_t at) const {
  CMArray::IntegerWord word;
  // Within the walker's bounds; a position not made yet made as its read makes it.
  if (static_cast<uint64_t>(at) < std::min<uint64_t>(array->GetLength(), 0x7FFFFFFF)) {
    const auto position = static_cast<uint32_t>(at);
    word = array->IntegerWordAt(position);
    if (word.word == nullptr && array->IsEmptyOrPast(position) && array->MakePosition(ctx_, position)) {
      word = array->IntegerWordAt(position);
    }
  }
  if (word.word == nullptr) failed_ = true;
  return word;
}

double *CMCompiledFunction::FieldRealAt(CMArray *array, int64_t at) const {
  double *real = nullptr;
  if (static_cast<uint64_t>(at) < std::min<uint64_t>(array->GetLength(), 0x7FFFFFFF)) {
    const auto position = static_cast<uint32_t>(at);
    real = array->RealWordAt(position);
    if (real == nullptr && array->IsEmptyOrPast(position) && array->MakePosition(ctx_, position)) {
      real = array->RealWordAt(position);
    }
  }
  // Any other form (a whole number stored, which the walker keeps in the 32-bit form) is the
  // walker's.
  if (real == nullptr) failed_ = true;
  return real;
}

int64_t CMCompiledFunction::FieldNumberValue(const Node &node, int64_t *frame) const {
  CMArray *array = FieldArray(nodes_[node.a], frame);
  const int64_t at = failed_ ? 0 : Operand(node.b, frame);
  if (failed_) return 0;
  if (node.how == kFieldIntegers) {
    const CMArray::IntegerWord word = FieldIntegerAt(array, at);
    return word.word != nullptr ? LoadValueWord(*word.word) : 0;
  }
  if (node.how == kFieldReals) {
    const double *real = FieldRealAt(array, at);
    return real != nullptr ? std::bit_cast<int64_t>(LoadValueWord(*real)) : 0;
  }
  CMObject *element = PlainElement(ObjectElementAt(array, at), true);
  return element != nullptr && static_cast<CMNumber *>(element)->GetIntegerValue() != 0 ? 1 : 0;
}

bool CMCompiledFunction::StoreFieldNumber(const Node &node, int64_t *frame) const {
  // The value first, then the element, as the other element stores go.
  const int64_t value = Evaluate(node.c, frame);
  CMArray *array = failed_ ? nullptr : FieldArray(nodes_[node.a], frame);
  const int64_t at = failed_ ? 0 : Operand(node.b, frame);
  if (failed_) return false;
  const auto position = static_cast<uint32_t>(at);
  if (node.how == kFieldIntegers) {
    const CMArray::IntegerWord word = FieldIntegerAt(array, at);
    if (word.word == nullptr || !KeepElement(array, position, LoadValueWord(*word.word))) return false;
    // Narrowed to the element's kind, as an Integer's assignment narrows.
    StoreValueWord(*word.word, word.kind == kLongKind ? value : CMInteger::Narrow(value, word.kind));
    return true;
  }
  if (node.how == kFieldReals) {
    double *real = FieldRealAt(array, at);
    if (real == nullptr || !KeepElement(array, position, std::bit_cast<int64_t>(LoadValueWord(*real)), true)) {
      return false;
    }
    StoreValueWord(*real, std::bit_cast<double>(value));
    return true;
  }
  auto *truth = static_cast<CMNumber *>(PlainElement(ObjectElementAt(array, at), true));
  if (truth == nullptr || !KeepMember(truth, truth->GetIntegerValue(), true)) return false;
  truth->StoreInt32(value != 0 ? 1 : 0);
  return true;
}

}  // namespace Calmeth
