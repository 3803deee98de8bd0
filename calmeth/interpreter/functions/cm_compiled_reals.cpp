// The doubles of a compiled method: its double parameters and locals, its this's double
// members and the double members of the objects its members lead to, read and stored as the
// Number class works them out. Their values travel as a double's bits in the frame's words;
// only the statements that store a double read a double expression, so nothing that takes a
// whole number ever meets one. A double met in its 32-bit form (an Integer stored into it)
// fails the call: the walker makes it, the class's way.
#include <bit>
#include <cmath>
#include <cwchar>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/cm_function_prototype.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/interpreter/context/cm_operator_codes.h"
#include "calmeth/interpreter/functions/cm_compiled_code.h"
#include "calmeth/interpreter/functions/cm_compiled_function.h"
#include "calmeth/corelib/system/cm_math_class.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/number/cm_number.h"
#include "calmeth/values/number/cm_number_arithmetic.h"
#include "calmeth/values/objects/cm_script_instance.h"
#include "calmeth/values/object/cm_value_kind.h"

namespace Calmeth {

namespace {

using namespace CompiledCode;

constexpr uint32_t kWordThis = 40;
constexpr uint32_t kWordDouble = 39;
constexpr uint32_t kRealConstant = 5;  // a kConstant's how
constexpr uint32_t kRealSlotRead = 4;  // a kSlot's how
constexpr uint32_t kRealMember = 2;    // a kMember's or kMemberField's how
constexpr uint32_t kRealBoundRead = 4;  // a kBoundRead's how
constexpr uint32_t kRealBoundEither = 5;  // a kBoundRead's how that takes the 32-bit form too
constexpr uint32_t kRealMethodCall = 3;  // a kMethodCall's how
constexpr uint32_t kListComma = 44;

CMParenthesis *SquareGroupOf(CMCode *node) {
  return node != nullptr && node->GetKind() == CMCode::kindParenthesis &&
                 static_cast<CMParenthesis *>(node)->GetBracketKind() == CMParenthesis::kSquare
             ? static_cast<CMParenthesis *>(node)
             : nullptr;
}
constexpr uint32_t kMinusCode = 1;
constexpr uint32_t kAndCode = 22;  // &&
constexpr uint32_t kOrCode = 23;   // ||

bool IsControlWord(const CMCode *node, uint32_t code) {
  return node != nullptr && node->GetKind() == CMCode::kindControl &&
         static_cast<const CMCodeControl *>(node)->GetCode() == code;
}

bool IsDoubleValue(const CMObject *value) {
  return value != nullptr && value->GetKind() == kKindNumber && !static_cast<const CMNumber *>(value)->IsIntegerForm();
}

// The binary operator at the stream when it is one of the codes, else -1.
int32_t OperatorAt(CMCodeStream &stream, uint32_t first, uint32_t last) {
  CMCode *op = stream.Peek(0);
  if (op == nullptr || op->GetKind() != CMCode::kindOperator) return -1;
  const uint32_t code = static_cast<CMCodeOperator *>(op)->GetCode();
  return code >= first && code <= last ? static_cast<int32_t>(code) : -1;
}

}  // namespace

bool CMCompiledFunction::IsReal(int32_t node) const {
  const Node &n = nodes_[node];
  return (n.op == kConstant && n.how == kRealConstant) || (n.op == kSlot && n.how == kRealSlotRead) ||
         ((n.op == kMember || n.op == kMemberField) && n.how == kRealMember) || n.op == kToReal ||
         n.op == kRealArithmetic || (n.op == kBoundRead && n.how == kRealBoundRead) ||
         (n.op == kMethodCall && n.how == kRealMethodCall) || (n.op == kText && n.how == kTextMapGetReal) ||
         (n.op == kObjectMember && n.how == kRealMember) || (n.op == kFieldOf && n.how == kRealMethodCall) ||
         (n.op == kElement && n.how == kSharedReals) || n.op == kMixedRead ||
         (n.op == kMemberNumber && n.how == 2) || (n.op == kFieldNumber && n.how == 2) ||
         (n.op == kBoundRead && n.how == kRealBoundEither) || (n.op == kCall && functions_[n.a].realResult) ||
         n.op == kRealMath || n.op == kMixedArithmetic;
}

bool CMCompiledFunction::IsRealClass(CMClass *cls) {
  return cls != nullptr && cls == ctx_->FindClass(L"double");
}

bool CMCompiledFunction::IsRealMember(int32_t index) const {
  CMObject *start = MemberStart(index);
  return IsDoubleValue(start) && start->GetClassField() != nullptr &&
         start->GetClassField() == ctx_->FindClass(L"double");
}

bool CMCompiledFunction::IsRealMemberOf(CMClass *cls, const wchar_t *name) {
  CMObject *model = cls != nullptr ? cls->GetInstanceTemplate() : nullptr;
  CMObject *member = model != nullptr ? model->GetMember(ctx_, name) : nullptr;
  const bool real = IsDoubleValue(member) && IsRealClass(member->GetClassField());
  ctx_->ReleaseObject(member);
  return real;
}

CMNumber *CMCompiledFunction::RealMemberAt(int32_t index, bool storing) const {
  CMObject *value = self_->CompactMember(ctx_, static_cast<uint32_t>(index));
  if (!IsDoubleValue(value) || (storing && (value->GetDeclarationFlags() & kDeclConst) != 0)) {
    failed_ = true;
    return nullptr;
  }
  return static_cast<CMNumber *>(value);
}

int32_t CMCompiledFunction::ParseRealMath(CMCodeStream &stream, uint32_t depth) {
  CMCode *math = stream.Peek(0);
  CMCode *name = stream.Peek(2);
  CMCode *group = stream.Peek(3);
  // The walker's lookup of the name from the call's scopes is the first function's (a loop's),
  // a method's past its members through its closure; a callee's is not read here.
  if (current_ != 0 || math == nullptr || math->GetKind() != CMCode::kindSymbol ||
      !IsOperator(stream.Peek(1), kOperatorMember) || name == nullptr || name->GetKind() != CMCode::kindSymbol ||
      group == nullptr || group->GetKind() != CMCode::kindParenthesis ||
      static_cast<CMParenthesis *>(group)->GetBracketKind() != CMParenthesis::kRound) {
    return -2;
  }
  const CMMathClass::UnaryFunction function = CMMathClass::UnaryFunctionOf(static_cast<CMCodeSymbol *>(name)->GetWideName());
  const auto *symbol = static_cast<const CMCodeSymbol *>(math);
  if (function == nullptr || symbol->GetWideName() == nullptr || NameOf(symbol->GetWideName()) != nullptr) return -2;
  // No variable of the name (noted, so that the kept form asks again; a method's: no member,
  // no method and nothing its closure reaches), and the machine's own Math class, as the
  // kernel finds it.
  CMObject *value = nullptr;
  if (layout_ == nullptr) {
    value = Find(symbol->GetWideName());
  } else if (MemberOf(symbol->GetWideName()) >= 0) {
    return -2;
  } else {
    CMClass *owner = functions_[0].prototype->ownerClass;
    value = owner != nullptr ? static_cast<CMObject *>(owner->FindMethodFunction(symbol->GetWideName())) : nullptr;
    CMObject *closure = functions_[0].prototype->GetClosure();
    if (value == nullptr && closure != nullptr) value = closure->GetMember(ctx_, symbol->GetWideName());
    if (value == nullptr && closure == nullptr) return -2;
  }
  ctx_->ReleaseObject(value);
  CMClass *cls = ctx_->FindClassOfSymbol(symbol, false);
  if (value != nullptr || cls == nullptr || cls != ctx_->FindClassOfSymbol(symbol, true) ||
      BSLCast<CMMathClass>(static_cast<CMObject *>(cls)) == nullptr) {
    return -2;
  }
  for (int i = 0; i < 4; ++i) stream.Next();
  // Its parameter is a double: any number is bound to it as one.
  CMCodeStream inner(static_cast<CMParenthesis *>(group));
  int32_t argument = ParseRealSum(inner, depth + 1);
  if (argument < 0 || inner.Peek(0) != nullptr || IsTruth(argument) || IsText(argument) || IsReference(argument)) {
    return -1;
  }
  if (!IsReal(argument)) argument = AddNode(MakeNode(kToReal, 0, argument));
  if (argument < 0) return -1;
  Node call = MakeNode(kRealMath, 0, argument);
  call.constant = reinterpret_cast<int64_t>(function);
  return AddNode(call);
}

int32_t CMCompiledFunction::ParseRealElement(CMCodeStream &stream, const Name &entry, uint32_t depth) {
  CMCode *square = stream.Next();
  if (square == nullptr || square->GetKind() != CMCode::kindParenthesis ||
      static_cast<CMParenthesis *>(square)->GetBracketKind() != CMParenthesis::kSquare) {
    return -1;
  }
  CMCodeStream inner(static_cast<CMParenthesis *>(square));
  const int32_t index = ParseExpression(inner, 0, depth + 1);
  if (index < 0 || IsTruth(index) || IsReal(index) || inner.Peek(0) != nullptr) return -1;
  return AddNode(MakeNode(kElement, kSharedReals, entry.slot, index));
}

int64_t CMCompiledFunction::RealBits(const CMObject *value) const {
  if (!IsDoubleValue(value)) {
    failed_ = true;
    return 0;
  }
  return std::bit_cast<int64_t>(static_cast<const CMNumber *>(value)->GetDoubleValue());
}

CMNumber *CMCompiledFunction::BoundRealAt(int64_t word) const {
  auto *real = reinterpret_cast<CMNumber *>(word);
  if (real->IsIntegerForm()) {
    failed_ = true;
    return nullptr;
  }
  return real;
}

bool CMCompiledFunction::BindReal(CMObject *argument, int64_t &value) {
  // As the parameter's assignment binds a double; an Integer would give it the 32-bit form.
  CMObject *target = argument != nullptr ? argument->Dereference() : nullptr;
  if (!IsDoubleValue(target)) return false;
  value = std::bit_cast<int64_t>(static_cast<CMNumber *>(target)->GetDoubleValue());
  return true;
}

bool CMCompiledFunction::IsSureReal(int32_t node) const {
  const Node &n = nodes_[node];
  return IsReal(node) && n.op != kToReal && !(n.op == kMixedRead && n.how != 0) && n.op != kMixedArithmetic &&
         !(n.op == kBoundRead && n.how == kRealBoundEither);
}

bool CMCompiledFunction::IsDoubleAlways(int32_t node) const {
  const Node &n = nodes_[node];
  // A double beside anything is a double; a read of a 32-bit form fails rather than be one.
  if (n.op == kRealArithmetic) return IsDoubleAlways(n.a) || IsDoubleAlways(n.b);
  return IsSureReal(node) && n.op != kMixedRead;
}

bool CMCompiledFunction::TakesWholeSides(int32_t node, uint32_t depth) const {
  const Node &n = nodes_[node];
  if (n.op == kMixedRead) return true;
  const auto op = static_cast<CMArithmetic>(n.how);
  if (depth >= kMaxParseDepth || n.op != kRealArithmetic || IsDoubleAlways(node) ||
      (op != CMArithmetic::kAdd && op != CMArithmetic::kSubtract && op != CMArithmetic::kMultiply)) {
    return false;
  }
  for (const int32_t side : {n.a, n.b}) {
    if (!IsDoubleAlways(side) && nodes_[side].op != kToReal && !TakesWholeSides(side, depth + 1)) return false;
  }
  return true;
}

void CMCompiledFunction::MarkWholeSides(int32_t node) {
  Node &n = nodes_[node];
  if (n.op == kMixedRead) {
    n.how = 2;
    return;
  }
  n.op = kMixedArithmetic;
  n.handler = 0;
  n.constant = 0;
  for (int i = 0; i < 2; ++i) {
    const int32_t side = i == 0 ? n.a : n.b;
    int64_t sort = 0;
    if (nodes_[side].op == kToReal) {
      sort = 1;
    } else if (!IsDoubleAlways(side)) {
      MarkWholeSides(side);
      sort = 2;
    }
    nodes_[node].constant |= sort << (2 * i);
  }
}

void CMCompiledFunction::WholeSidesBeside(int32_t side, int32_t other) {
  // A read alone beside a double takes either form as a double already.
  if (nodes_[side].op != kMixedRead && IsDoubleAlways(other) && !IsDoubleAlways(side) && TakesWholeSides(side, 0)) {
    MarkWholeSides(side);
  }
}

int64_t CMCompiledFunction::MixedSide(int32_t node, uint32_t sort, int64_t *frame, bool &whole) const {
  // A variable read in either form, or another such operation, taken here without the
  // evaluator's dispatch: the sides of a sum of squares are both.
  const Node &side = nodes_[node];
  if (side.op == kMixedRead && side.how == 2) {
    whole = sort == 1 || (sort == 2 && frame[side.a + 1] != 0);
    return frame[side.a];
  }
  const int64_t bits = side.op == kMixedArithmetic ? EvaluateMixed(side, frame) : Evaluate(node, frame);
  whole = sort == 1 || (sort == 2 && wholeResult_);
  return bits;
}

int64_t CMCompiledFunction::EvaluateMixed(const Node &node, int64_t *frame) const {
  bool wholeA = false, wholeB = false;
  const double a = std::bit_cast<double>(MixedSide(node.a, static_cast<uint32_t>(node.constant & 3), frame, wholeA));
  const double b =
      std::bit_cast<double>(MixedSide(node.b, static_cast<uint32_t>((node.constant >> 2) & 3), frame, wholeB));
  double result = ApplyDouble(static_cast<CMArithmetic>(node.how), a, b);
  const bool whole = wholeA && wholeB;
  if (whole) {
    // The walker's Integer arithmetic: the doubles give it exactly while the sides and the
    // result stay within 2^53; its zero has no sign.
    constexpr double kExact = 9007199254740992.0;
    if (!(std::fabs(a) <= kExact && std::fabs(b) <= kExact && std::fabs(result) <= kExact)) {
      failed_ = true;
      return 0;
    }
    if (result == 0) result = 0.0;
  }
  wholeResult_ = whole;
  return std::bit_cast<int64_t>(result);
}

void CMCompiledFunction::ReadEitherForm(int32_t side, int32_t other) {
  Node &n = nodes_[side];
  if (!IsSureReal(other)) return;
  if (n.op == kMixedRead) n.how = 1;
  if (n.op == kBoundRead && n.how == kRealBoundRead) n.how = kRealBoundEither;
  // A map's value beside a double: any number it holds meets it as a double.
  if (n.op == kText && n.how == kTextMapGet) n.how = kTextMapGetReal;
}

int32_t CMCompiledFunction::CombineReal(uint32_t code, int32_t left, int32_t right) {
  if (left < 0 || right < 0) return -1;
  // One side at a time: the other must stay sure.
  ReadEitherForm(left, right);
  ReadEitherForm(right, left);
  if (!IsReal(left) && !IsReal(right)) return Combine(code, left, right);
  // An Integer beside a double is a double; a remainder of one is the class's own.
  CMArithmetic arithmetic{};
  if (code > 3 || !CMArithmeticOfCode(code, arithmetic)) return -1;
  if (!IsReal(left)) left = AddNode(MakeNode(kToReal, 0, left));
  if (left >= 0 && !IsReal(right)) right = AddNode(MakeNode(kToReal, 0, right));
  if (left < 0 || right < 0) return -1;
  WholeSidesBeside(left, right);
  WholeSidesBeside(right, left);
  return AddNode(MakeNode(kRealArithmetic, static_cast<uint8_t>(arithmetic), left, right));
}

int32_t CMCompiledFunction::ParseRealTerms(CMCodeStream &stream, uint32_t depth, uint32_t level) {
  // + and - (codes 0 and 1) over *, / and % (2 to 4).
  auto term = [&] { return level == 0 ? ParseRealTerms(stream, depth, 1) : ParseRealFactor(stream, depth); };
  int32_t left = term();
  for (int32_t code; left >= 0 && (code = level == 0 ? OperatorAt(stream, 0, 1) : OperatorAt(stream, 2, 4)) >= 0;) {
    stream.Next();
    left = CombineReal(static_cast<uint32_t>(code), left, term());
  }
  return left;
}

int32_t CMCompiledFunction::ParseRealLiteral(CMCodeStream &stream) {
  CMCode *node = stream.Peek(0);
  if (node == nullptr || node->GetKind() != CMCode::kindLiteral ||
      !IsDoubleValue(static_cast<CMCodeLiteral *>(node)->GetValue())) {
    return -1;
  }
  stream.Next();
  Node constant = MakeNode(kConstant, kRealConstant);
  constant.constant =
      std::bit_cast<int64_t>(static_cast<CMNumber *>(static_cast<CMCodeLiteral *>(node)->GetValue())->GetDoubleValue());
  return AddNode(constant);
}

int32_t CMCompiledFunction::ParseRealFactor(CMCodeStream &stream, uint32_t depth) {
  if (!RealsAllowed() || depth >= kMaxParseDepth) return -1;
  CMCode *node = stream.Peek(0);
  if (node == nullptr) return -1;
  if (const int32_t literal = ParseRealLiteral(stream); literal >= 0) return literal;
  if (const int32_t math = ParseRealMath(stream, depth); math != -2) return math;
  if (IsOperator(node, kMinusCode)) {
    // "-x" of a double is the class's negation, x * -1.0 bit for bit; of a whole number it is
    // read the common way.
    const int64_t cursor = stream.GetCursor();
    const uint32_t nodes = nodeCount_, reads = outsideReads_;
    stream.Next();
    const int32_t value = ParseRealFactor(stream, depth + 1);
    if (value >= 0 && IsSureReal(value)) {
      Node minusOne = MakeNode(kConstant, kRealConstant);
      minusOne.constant = std::bit_cast<int64_t>(-1.0);
      const int32_t factor = AddNode(minusOne);
      return factor < 0 ? -1 : AddNode(MakeNode(kRealArithmetic, static_cast<uint8_t>(CMArithmetic::kMultiply), value, factor));
    }
    stream.SetCursor(cursor);
    nodeCount_ = nodes;
    outsideReads_ = reads;
  }
  if (node->GetKind() == CMCode::kindParenthesis &&
      static_cast<CMParenthesis *>(node)->GetBracketKind() == CMParenthesis::kRound) {
    stream.Next();
    CMCodeStream inner(static_cast<CMParenthesis *>(node));
    const int32_t value = ParseRealSum(inner, depth + 1);
    return value >= 0 && inner.Peek(0) == nullptr ? value : -1;
  }
  int32_t member = -1;
  if (IsControlWord(node, kWordThis)) {
    member = ParseThisMember(stream);
    if (member < 0) return -1;
  } else if (node->GetKind() == CMCode::kindSymbol) {
    const wchar_t *name = static_cast<CMCodeSymbol *>(node)->GetWideName();
    CMCode *after = stream.Peek(1);
    const bool called = after != nullptr && after->GetKind() == CMCode::kindParenthesis &&
                        static_cast<CMParenthesis *>(after)->GetBracketKind() == CMParenthesis::kRound;
    // A loop's names from outside are bound on first sight.
    const Name *entry = name == nullptr ? nullptr : rounds_ && !called ? LookUp(name) : NameOf(name);
    if (entry != nullptr && entry->kind == kRealSlot) {
      stream.Next();
      return AddNode(MakeNode(kSlot, kRealSlotRead, entry->slot));
    }
    if (entry != nullptr && entry->kind == kMixedReal) {
      stream.Next();
      return AddNode(MakeNode(kMixedRead, 0, entry->slot));
    }
    if (entry != nullptr && entry->kind == kBoundReal) {
      stream.Next();
      return AddNode(MakeNode(kBoundRead, kRealBoundRead, entry->slot));
    }
    if (entry != nullptr && entry->kind == kSharedReals) {
      stream.Next();
      // Its length() is a whole number.
      if (!IsLengthCall(stream)) return ParseRealElement(stream, *entry, depth);
      for (int i = 0; i < 3; ++i) stream.Next();
      return AddNode(MakeNode(kArrayLength, kSharedReals, entry->slot));
    }
    // An element of a member's double[] no local hides.
    if (entry == nullptr && name != nullptr && !called && (member = MemberOf(name)) >= 0 &&
        SquareGroupOf(stream.Peek(1)) != nullptr && IsRealArrayMember(member)) {
      stream.Next();
      CMCodeStream inner(SquareGroupOf(stream.Next()));
      const int32_t index = ParseExpression(inner, 0, depth + 1);
      if (index < 0 || IsTruth(index) || IsReal(index) || inner.Peek(0) != nullptr) return -1;
      touchesObjects_ = true;
      return AddNode(ClassNode(MakeNode(kMemberNumber, 2, member, index), ctx_->FindClass(L"double")));
    }
    // A member no local hides, not called.
    if (entry == nullptr && name != nullptr && !called && (member = MemberOf(name)) >= 0 &&
        (IsRealMember(member) || IsPointerMember(member))) {
      stream.Next();
    } else {
      member = -1;
    }
  }
  int32_t value = -1;
  if (member >= 0 && IsRealMember(member)) {
    value = AddNode(MakeNode(kMember, kRealMember, member));
  } else if (member >= 0 && IsPointerMember(member)) {
    value = ParsePointerMember(stream, member, true);
  } else if (member >= 0) {
    value = MemberNode(member);
  } else {
    // Anything else is a whole number as the compiled form reads one, or an object's method
    // of a double result.
    const int32_t outer = realCallDepth_;
    realCallDepth_ = static_cast<int32_t>(depth + 1);
    value = ParseOperand(stream, depth + 1);
    realCallDepth_ = outer;
  }
  if (value < 0 || IsTruth(value) || IsReference(value) || IsText(value)) return -1;
  return value;
}

int32_t CMCompiledFunction::ParseRealStore(CMCodeStream &stream, int32_t load, Node store, bool needsEnd,
                                           uint32_t depth) {
  CMCode *op = stream.Next();
  if (load < 0 || op == nullptr || op->GetKind() != CMCode::kindOperator) return -1;
  const uint32_t code = static_cast<CMCodeOperator *>(op)->GetCode();
  int32_t value = -1;
  if (code == kOperatorAssign) {
    value = ParseRealSum(stream, depth + 1);
  } else if (const int32_t plain = CompoundOperatorCode(code); plain >= 0 && plain <= 3) {
    value = CombineReal(static_cast<uint32_t>(plain), load, ParseRealSum(stream, depth + 1));
  }
  // A whole number stored gives the variable its 32-bit form: the walker's.
  if (value < 0 || !IsReal(value)) return -1;
  if (needsEnd ? !IsOperator(stream.Next(), kOperatorSemicolon) : stream.Peek(0) != nullptr) return -1;
  if (store.op == kMemberFieldStore || store.op == kElementStore || store.op == kFieldNumberStore) {
    store.c = value;
  } else {
    store.b = value;
  }
  return AddNode(store);
}

int32_t CMCompiledFunction::ParseRealDeclaration(CMCodeStream &stream, uint32_t depth, bool needsEnd) {
  // "double name = value;" of a double value: "double s = 0;" starts s in its 32-bit form.
  stream.Next();
  CMCode *name = stream.Next();
  const wchar_t *wide = name != nullptr && name->GetKind() == CMCode::kindSymbol
                            ? static_cast<CMCodeSymbol *>(name)->GetWideName()
                            : nullptr;
  if (wide == nullptr || SlotOf(wide) >= 0 || !IsRealClass(ctx_->FindClass(kReservedWords[kWordDouble])) ||
      !IsOperator(stream.Next(), kOperatorAssign) || MentionsName(stream, wide, 0)) {
    return -1;
  }
  int32_t value = ParseRealSum(stream, depth + 1);
  // A whole-number literal within 32 bits starts it in that form (a larger one would start it
  // as a double: the walker's).
  const bool whole = value >= 0 && nodes_[value].op == kConstant && nodes_[value].how == 0 &&
                     nodes_[value].constant >= -2147483647 && nodes_[value].constant <= 2147483647;
  if (value < 0 || (!IsReal(value) && !whole)) return -1;
  if (needsEnd ? !IsOperator(stream.Next(), kOperatorSemicolon) : stream.Peek(0) != nullptr) return -1;
  // The name counts from its declaration on, as the walker defines it there.
  if (!whole) {
    const int32_t slot = DeclareSlot(wide, kRealSlot);
    return slot < 0 ? -1 : AddNode(MakeNode(kStore, 0, slot, value));
  }
  Function &function = functions_[current_];
  const int32_t slot = function.slots + 1 < kMaxSlots ? DeclareSlot(wide, kMixedReal) : -1;
  if (slot < 0) return -1;
  ++function.slots;  // the form's
  nodes_[value].constant = std::bit_cast<int64_t>(static_cast<double>(nodes_[value].constant));
  nodes_[value].how = kRealConstant;
  Node one = MakeNode(kConstant, 0);
  one.constant = 1;
  const int32_t store = AddNode(MakeNode(kStore, 0, slot, value));
  const int32_t form = AddNode(MakeNode(kStore, 0, slot + 1, AddNode(one)));
  if (store < 0 || form < 0) return -1;
  nodes_[store].next = form;
  return store;
}

int32_t CMCompiledFunction::ParseMixedStore(CMCodeStream &stream, const Name &entry, uint32_t depth, bool needsEnd) {
  // A double stored: the double form from here on.
  const int32_t store = ParseRealStore(stream, AddNode(MakeNode(kMixedRead, 0, entry.slot)),
                                       MakeNode(kStore, 0, entry.slot), needsEnd, depth);
  const int32_t zero = store >= 0 ? AddNode(MakeNode(kConstant, 0)) : -1;
  const int32_t form = zero >= 0 ? AddNode(MakeNode(kStore, 0, entry.slot + 1, zero)) : -1;
  if (form < 0) return -1;
  nodes_[store].next = form;
  return store;
}

int32_t CMCompiledFunction::ParseRealComparison(CMCodeStream &stream, int32_t level, uint32_t depth) {
  // Only where a comparison stands at this level of the expression.
  bool compares = false;
  for (int64_t i = 0; !compares; ++i) {
    CMCode *node = stream.Peek(i);
    if (node == nullptr || IsOperator(node, kOperatorSemicolon) || IsOperator(node, kListComma) ||
        IsOperator(node, kAndCode) || IsOperator(node, kOrCode)) {
      break;
    }
    CMComparison comparison{};
    compares = node->GetKind() == CMCode::kindOperator &&
               CMComparisonOfCode(static_cast<CMCodeOperator *>(node)->GetCode(), comparison);
  }
  if (!compares || !RealsAllowed() || realTries_ >= kMaxRealTries || depth >= kMaxParseDepth) return -2;
  ++realTries_;
  const int64_t cursor = stream.GetCursor();
  const uint32_t nodes = nodeCount_, reads = outsideReads_, sites = siteCount_, others = otherCount_;
  auto untried = [&] {
    stream.SetCursor(cursor);
    nodeCount_ = nodes;
    outsideReads_ = reads;
    siteCount_ = sites;
    otherCount_ = others;
    return -2;
  };
  int32_t left = ParseRealSum(stream, depth + 1);
  CMCode *op = stream.Peek(0);
  CMComparison comparison{};
  if (left < 0 || op == nullptr || op->GetKind() != CMCode::kindOperator) return untried();
  const uint32_t code = static_cast<CMCodeOperator *>(op)->GetCode();
  const int32_t binding = CompiledBinaryLevel(code);
  if (!CMComparisonOfCode(code, comparison) || binding <= level) return untried();
  stream.Next();
  int32_t right = ParseRealSum(stream, depth + 1);
  // What follows binds looser than the comparison: the comparison is a side of it.
  CMCode *after = stream.Peek(0);
  const bool ends = after == nullptr || IsOperator(after, kOperatorSemicolon) || IsOperator(after, kListComma) ||
                    (after->GetKind() == CMCode::kindOperator &&
                     CompiledBinaryLevel(static_cast<CMCodeOperator *>(after)->GetCode()) > 0 &&
                     CompiledBinaryLevel(static_cast<CMCodeOperator *>(after)->GetCode()) < binding);
  if (right >= 0) {
    ReadEitherForm(left, right);
    ReadEitherForm(right, left);
  }
  if (right < 0 || !ends || (!IsReal(left) && !IsReal(right))) return untried();
  if (!IsReal(left)) left = AddNode(MakeNode(kToReal, 0, left));
  if (left >= 0 && !IsReal(right)) right = AddNode(MakeNode(kToReal, 0, right));
  if (left < 0 || right < 0) return untried();
  WholeSidesBeside(left, right);
  WholeSidesBeside(right, left);
  return AddNode(MakeNode(kRealCompare, static_cast<uint8_t>(comparison), left, right));
}

}  // namespace Calmeth
