#include "calmeth/interpreter/statements/cm_loop_kernel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cwchar>
#include <memory>
#include <new>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/cm_function_prototype.h"
#include "calmeth/interpreter/functions/cm_compiled_cache.h"
#include "calmeth/interpreter/functions/cm_compiled_function.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/corelib/cm_array_class.h"
#include "calmeth/corelib/cm_structured_pointer_class.h"
#include "calmeth/corelib/system/cm_math_class.h"
#include "calmeth/values/object/cm_cycle_registry.h"
#include "calmeth/interpreter/context/cm_operator_codes.h"
#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/number/cm_boolean_class.h"
#include "calmeth/values/number/cm_integer_class.h"
#include "calmeth/values/number/cm_number_class.h"
#include "calmeth/values/number/cm_integer.h"
#include "calmeth/values/number/cm_number.h"
#include "calmeth/values/number/cm_number_arithmetic.h"
#include "calmeth/values/object/cm_value_kind.h"
#include "system/memory/script_heap.h"
#include "system/memory/script_limits.h"

namespace Calmeth {

namespace {

constexpr uint32_t kIncrement = 12;
constexpr uint32_t kDecrement = 13;
constexpr uint32_t kComma = 44;
constexpr uint32_t kNew = 41;
constexpr uint32_t kLogicalAnd = 22;
constexpr uint32_t kLogicalOr = 23;
constexpr uint32_t kLogicalNot = 24;
constexpr uint32_t kWordIf = 9;
constexpr uint32_t kWordReturn = 20;
constexpr uint32_t kWordElse = 10;
// The evaluator's own nesting bound, whatever the configured call depth.
constexpr uint32_t kMaxEvaluationDepth = 1024;

// Counts one level of nesting for the life of the scope, as the walker's statement and
// expression frames do.
struct Nesting {
  explicit Nesting(uint32_t &depth) : depth_(depth) { ++depth_; }
  ~Nesting() { --depth_; }
  Nesting(const Nesting &) = delete;
  Nesting &operator=(const Nesting &) = delete;
  uint32_t &depth_;
};

// The operators whose meaning on two Integers, or on doubles, is worked out here exactly as
// the number classes do. An Integer division or remainder by zero raises: the round that
// meets one is the walker's.
bool LongArithmetic(uint32_t code, CMArithmetic &op) { return CMArithmeticOfCode(code, op); }

bool Divides(CMArithmetic op) { return op == CMArithmetic::kDivide || op == CMArithmetic::kModulo; }

bool DoubleArithmetic(uint32_t code, CMArithmetic &op) { return code <= 3 && CMArithmeticOfCode(code, op); }

bool Comparison(uint32_t code, CMComparison &op) { return CMComparisonOfCode(code, op); }

}  // namespace

CMLoopKernel::~CMLoopKernel() {
  for (uint32_t i = 0; i < registerCount_; ++i) ctx_->ReleaseObject(registers_[i].object);
  for (uint32_t i = 0; i < arrayCount_; ++i) ctx_->ReleaseObject(arrays_[i]);
  for (uint32_t i = 0; i < callCount_; ++i) {
    ctx_->ReleaseObject(calls_[i].receiver);
    for (uint32_t k = 0; k < calls_[i].count; ++k) ctx_->ReleaseObject(calls_[i].arguments[k]);
  }
  for (uint32_t i = 0; i < makeCount_; ++i) {
    ctx_->ReleaseObject(makes_[i].holder);
    ctx_->ReleaseObject(makes_[i].array);
  }
  ctx_->ReleaseObject(emptyArguments_);
  for (uint32_t i = 0; i < compiledCount_; ++i) delete compiled_[i];
}

int32_t CMLoopKernel::ArrayOf(CMObject *value) {
  // Arrays of Integers, of Booleans or of doubles: their elements are made as values of the
  // element class; and untyped ones, their Integers read.
  CMObject *target = value->Dereference();
  auto *array = target != nullptr && target->GetKind() == kKindArray ? BSLCast<CMArray>(target) : nullptr;
  CMObject *elementClass = array != nullptr ? static_cast<CMObject *>(array->GetElementClass()) : nullptr;
  Elements kind = Elements::kIntegers;
  if (array != nullptr && elementClass == nullptr) {
    kind = Elements::kUntyped;
  } else if (BSLCast<CMBooleanClass>(elementClass) != nullptr) {
    kind = Elements::kBooleans;
  } else if (BSLCast<CMNumberClass>(elementClass) != nullptr &&
             static_cast<CMClass *>(elementClass)->GetName().Compare(L"double") == 0) {
    kind = Elements::kDoubles;
  }
  if (array == nullptr || (BSLCast<CMIntegerClass>(elementClass) == nullptr && kind == Elements::kIntegers)) {
    ctx_->ReleaseObject(value);
    return -1;
  }
  for (uint32_t i = 0; i < arrayCount_; ++i) {
    if (arrays_[i] == array) {
      ctx_->ReleaseObject(value);
      return static_cast<int32_t>(i);
    }
  }
  if (arrayCount_ >= kMaxArrays) {
    ctx_->ReleaseObject(value);
    return -1;
  }
  array->AddRef();
  ctx_->ReleaseObject(value);
  undoable_ = true;  // an element outside those made fails the round
  elements_[arrayCount_] = kind;
  arrays_[arrayCount_] = array;
  return static_cast<int32_t>(arrayCount_++);
}

int32_t CMLoopKernel::LocalOf(const wchar_t *name) const {
  for (uint32_t i = localCount_; i > 0; --i) {
    if (std::wcscmp(locals_[i - 1].name, name) == 0) return locals_[i - 1].reg;
  }
  return -1;
}

CMObject *CMLoopKernel::ElementOf(int32_t array, int64_t index) const {
  // As the walker reads an element: of a plain Integer, or a Boolean; one not made yet among
  // the positions the array has is made as the walker's read makes it, its class's default.
  if (static_cast<uint64_t>(index) > 0x7FFFFFFF) return nullptr;
  CMObject *element = arrays_[array]->ElementAt(static_cast<uint32_t>(index));
  if (element == nullptr && MakeElement(array, static_cast<uint32_t>(index))) {
    element = arrays_[array]->ElementAt(static_cast<uint32_t>(index));
  }
  return element != nullptr && IsPlainElement(array, element) ? element : nullptr;
}

bool CMLoopKernel::ElementWord(int32_t array, int64_t index, int64_t &value, int32_t &kind) const {
  if (static_cast<uint64_t>(index) > 0x7FFFFFFF) return false;
  const auto at = static_cast<uint32_t>(index);
  const CMArray *values = arrays_[array];
  switch (elements_[array]) {
    case Elements::kBooleans: {
      CMObject *element = ElementOf(array, index);
      if (element == nullptr) return false;
      value = ElementValue(array, element);
      return true;
    }
    case Elements::kDoubles: {
      const double *real = values->RealWordAt(at);
      if (real == nullptr && values->IsEmptyOrPast(at) && MakeElement(array, at)) real = values->RealWordAt(at);
      if (real == nullptr) return false;
      value = std::bit_cast<int64_t>(LoadValueWord(*real));
      return true;
    }
    case Elements::kIntegers:
    case Elements::kUntyped: break;
  }
  CMArray::IntegerWord word = values->IntegerWordAt(at);
  if (word.word == nullptr && values->IsEmptyOrPast(at) && MakeElement(array, at)) word = values->IntegerWordAt(at);
  if (word.word == nullptr) return false;
  value = LoadValueWord(*word.word);
  kind = word.kind;
  return true;
}

void CMLoopKernel::StorePending(const Pending &pending) const {
  CMArray *values = arrays_[pending.array];
  const auto at = static_cast<uint32_t>(pending.index);
  switch (elements_[pending.array]) {
    case Elements::kBooleans: static_cast<CMNumber *>(pending.element)->StoreInt32(pending.value != 0 ? 1 : 0); return;
    case Elements::kDoubles:
      if (double *real = values->RealWordAt(at)) StoreValueWord(*real, std::bit_cast<double>(pending.value));
      return;
    case Elements::kIntegers:
    case Elements::kUntyped: break;
  }
  if (const CMArray::IntegerWord word = values->IntegerWordAt(at); word.word != nullptr) {
    StoreValueWord(*word.word, pending.value);
  }
}

bool CMLoopKernel::IsPlainElement(int32_t array, CMObject *element) const {
  switch (elements_[array]) {
    case Elements::kBooleans:
      return element->GetKind() == kKindBoolean && static_cast<CMNumber *>(element)->IsIntegerForm();
    case Elements::kDoubles:
      return element->GetKind() == kKindNumber && !static_cast<CMNumber *>(element)->IsIntegerForm();
    case Elements::kIntegers:
    case Elements::kUntyped: break;
  }
  return element->GetKind() == kKindInteger;
}

__attribute__((noinline)) bool CMLoopKernel::MakeElement(int32_t array, uint32_t index) const {
  // Refused (memory): the walker's read raises it again.
  CMArray *values = arrays_[array];
  return index < values->GetElementCount() && values->MakePosition(ctx_, index);
}

bool CMLoopKernel::IsUnmade(int32_t array, int64_t index) const {
  CMArray *values = arrays_[array];
  const auto position = static_cast<uint64_t>(index);
  return index >= 0 && position >= values->GetElementCount() && position < values->GetLength() &&
         position < values->GetLimit() && position < SSystem::MaxScriptElements();
}

int64_t CMLoopKernel::NarrowToElementKind(int32_t array, int64_t value) const {
  const auto *cls = BSLCast<CMIntegerClass>(static_cast<CMObject *>(arrays_[array]->GetElementClass()));
  return cls != nullptr ? CMInteger::Narrow(value, cls->GetIntegerKind()) : value;
}

bool CMLoopKernel::MakePendingElements() {
  for (uint32_t i = 0; i < pendingCount_; ++i) {
    Pending &pending = pending_[i];
    if (!pending.unmade) continue;
    const auto index = static_cast<uint32_t>(pending.index);
    CMArray *values = arrays_[pending.array];
    // An earlier store of the round may have made it; refused (memory), the walker's store
    // raises it again.
    if (values->IsEmptyOrPast(index) && !values->MakePosition(ctx_, index)) return false;
    int64_t value = 0;
    int32_t kind = 7;
    if (!ElementWord(pending.array, pending.index, value, kind)) return false;
    if (elements_[pending.array] == Elements::kBooleans) pending.element = values->ElementAt(index);
    if (elements_[pending.array] == Elements::kIntegers) pending.value = CMInteger::Narrow(pending.value, kind);
    pending.unmade = false;
  }
  return true;
}

int64_t CMLoopKernel::ElementValue(int32_t array, CMObject *element) const {
  switch (elements_[array]) {
    case Elements::kBooleans: return static_cast<CMNumber *>(element)->GetIntegerValue() != 0 ? 1 : 0;
    case Elements::kDoubles: return std::bit_cast<int64_t>(static_cast<CMNumber *>(element)->GetDoubleValue());
    case Elements::kIntegers:
    case Elements::kUntyped: break;
  }
  return static_cast<CMInteger *>(element)->GetValue();
}

bool CMLoopKernel::Allowed(const CMContext *ctx) {
  return ctx->UsesLoopKernels() && ctx->GetDebugHook() == nullptr && ctx->GetStatementBudget() < 0 &&
         (ctx->GetOptions() & CMContext::kOptionNumberOnly) == 0 && ctx->GetPendingException() == nullptr &&
         ctx->GetCompletionCode() == 0;
}

CMLoopKernel::Node CMLoopKernel::MakeNode(Op op, Type type, uint8_t how, int32_t a, int32_t b, int64_t constant) {
  Node node{};
  node.op = op;
  node.type = type;
  node.how = how;
  node.a = a;
  node.b = b;
  node.constant.i = constant;
  return node;
}

int32_t CMLoopKernel::AddNode(const Node &node) {
  if (nodeCount_ >= kMaxNodes) return -1;
  nodes_[nodeCount_] = node;
  return static_cast<int32_t>(nodeCount_++);
}

int32_t CMLoopKernel::RegisterOf(CMObject *value) {
  // Two names for one value share its register, so each sees the other's stores.
  for (uint32_t i = 0; i < registerCount_; ++i) {
    if (registers_[i].object == value) {
      ctx_->ReleaseObject(value);
      return static_cast<int32_t>(i);
    }
  }
  Register reg{value, false, 7, false};
  if (value->GetKind() == kKindInteger) {
    reg.integer = true;
    reg.integerKind = static_cast<CMInteger *>(value)->GetIntegerKind();
  } else if (value->GetKind() != kKindNumber) {
    // A Number is read as a double: a round that starts with one in its 32-bit form (which
    // changes form as it is used, "double s = 0;") is the walker's, and the rounds after it
    // the kernel's once the walker's has made it a double.
    ctx_->ReleaseObject(value);
    return -1;
  }
  if (registerCount_ >= kMaxRegisters) {
    ctx_->ReleaseObject(value);
    return -1;
  }
  registers_[registerCount_] = reg;
  return static_cast<int32_t>(registerCount_++);
}

int32_t CMLoopKernel::CastKindOf(CMCodeStream &inner) const {
  CMCode *word = inner.Peek(0);
  if (word == nullptr || word->GetKind() != CMCode::kindControl || inner.Peek(1) != nullptr) return -1;
  const uint32_t code = static_cast<CMCodeControl *>(word)->GetCode();
  if (code >= kReservedWordCount) return -1;
  auto *integer = BSLCast<CMIntegerClass>(static_cast<CMObject *>(ctx_->FindClass(kReservedWords[code])));
  return integer != nullptr ? CMInteger::CheckedKind(integer->GetIntegerKind()) : -1;
}

int32_t CMLoopKernel::ParseMathCall(CMCodeStream &stream, uint32_t depth) {
  CMCode *name = stream.Peek(1);
  CMCode *group = stream.Peek(2);
  if (depth >= kMaxDepth || name == nullptr || name->GetKind() != CMCode::kindSymbol ||
      group == nullptr || group->GetKind() != CMCode::kindParenthesis ||
      static_cast<CMParenthesis *>(group)->GetBracketKind() != CMParenthesis::kRound) {
    return -1;
  }
  // One of its functions of one double, the one its native calls.
  const CMMathClass::UnaryFunction function =
      CMMathClass::UnaryFunctionOf(static_cast<CMCodeSymbol *>(name)->GetWideName());
  if (function == nullptr) return -1;
  stream.Next();
  stream.Next();
  stream.Next();
  CMCodeStream inner(static_cast<CMParenthesis *>(group));
  int32_t argument = ParseExpression(inner, 2, depth + 1);
  if (argument < 0 || inner.Peek(0) != nullptr || nodes_[argument].type == kBool) return -1;
  if (nodes_[argument].type == kLong) argument = AddNode(MakeNode(kToDouble, kDouble, 0, argument, -1));
  Node call = MakeNode(kMath, kDouble, 0, argument, -1);
  call.constant.i = reinterpret_cast<intptr_t>(function);
  return argument < 0 ? -1 : AddNode(call);
}

bool CMLoopKernel::IsLengthCall(CMCodeStream &stream) {
  CMCode *name = stream.Peek(1);
  CMCode *group = stream.Peek(2);
  if (!IsOperator(stream.Peek(0), kOperatorMember) || name == nullptr || name->GetKind() != CMCode::kindSymbol ||
      group == nullptr || group->GetKind() != CMCode::kindParenthesis ||
      static_cast<CMParenthesis *>(group)->GetBracketKind() != CMParenthesis::kRound) {
    return false;
  }
  const wchar_t *wide = static_cast<CMCodeSymbol *>(name)->GetWideName();
  return wide != nullptr && std::wcscmp(wide, L"length") == 0 &&
         CMCodeStream(static_cast<CMParenthesis *>(group)).Peek(0) == nullptr;
}

int32_t CMLoopKernel::ParseOperand(CMCodeStream &stream, uint32_t depth) {
  CMCode *node = stream.Peek(0);
  if (node == nullptr) return -1;
  if (node->GetKind() == CMCode::kindSymbol) {
    stream.Next();
    const wchar_t *name = static_cast<CMCodeSymbol *>(node)->GetWideName();
    if (name == nullptr) return -1;
    CMCode *after = stream.Peek(0);
    const bool indexed = after != nullptr && after->GetKind() == CMCode::kindParenthesis &&
                         static_cast<CMParenthesis *>(after)->GetBracketKind() == CMParenthesis::kSquare;
    const bool called = after != nullptr && after->GetKind() == CMCode::kindParenthesis &&
                        static_cast<CMParenthesis *>(after)->GetBracketKind() == CMParenthesis::kRound;
    if (parameters_ != nullptr) {
      // An inlined body sees its parameters and nothing else.
      for (uint32_t i = 0; i < parameterCount_; ++i) {
        if (!indexed && !called && std::wcscmp(parameters_[i].name, name) == 0) {
          return AddNode(MakeNode(kRegister, kLong, 0, parameters_[i].reg, -1));
        }
      }
      return -1;
    }
    if (const int32_t local = LocalOf(name); local >= 0) {
      if (indexed || called) return -1;
      return AddNode(MakeNode(kRegister, registers_[local].integer ? kLong : kDouble, 0, local, -1));
    }
    ctx_->SetBoundObject(nullptr);
    CMObject *value = ctx_->FindSymbol(static_cast<CMCodeSymbol *>(node)->GetWideName());
    ctx_->SetBoundObject(nullptr);
    if (ctx_->GetPendingException() != nullptr) {
      // The walker raises this when it gets here; the kernel leaves it to it.
      ctx_->ReleaseObject(value);
      ctx_->ClearPendingException();
      return -1;
    }
    if (value == nullptr && IsOperator(after, kOperatorMember)) {
      // A class's name: the Math class of the machine, no script class of that name.
      const auto *symbol = static_cast<CMCodeSymbol *>(node);
      CMClass *cls = ctx_->FindClassOfSymbol(symbol, false);
      const bool isMath = cls != nullptr && cls == ctx_->FindClassOfSymbol(symbol, true) &&
                          BSLCast<CMMathClass>(static_cast<CMObject *>(cls)) != nullptr;
      return isMath ? ParseMathCall(stream, depth) : -1;
    }
    if (value == nullptr) {
      // As the evaluator reads a name nothing defines and no class has: true and false.
      const bool yes = std::wcscmp(name, L"true") == 0;
      if (indexed || called || (!yes && std::wcscmp(name, L"false") != 0) ||
          ctx_->FindClassOfSymbol(static_cast<CMCodeSymbol *>(node), true) != nullptr) {
        return -1;
      }
      return AddNode(MakeNode(kConstant, kBool, 0, -1, -1, yes ? 1 : 0));
    }
    if (called) {
      stream.Next();
      return ParseCall(value, static_cast<CMParenthesis *>(after), depth);
    }
    if (IsLengthCall(stream)) {
      // "name.length()" of an array the kernel indexes: its count as the native reads it.
      const int32_t array = ArrayOf(value);
      if (array < 0 || BSLCast<CMArrayClass>(static_cast<CMObject *>(arrays_[array]->GetClass())) == nullptr) {
        return -1;
      }
      stream.Next();
      stream.Next();
      stream.Next();
      return AddNode(MakeNode(kArrayLength, kLong, 0, array, -1));
    }
    if (indexed) {
      stream.Next();
      const int32_t array = ArrayOf(value);
      if (array < 0 || depth >= kMaxDepth) return -1;
      CMCodeStream inner(static_cast<CMParenthesis *>(after));
      const int32_t index = ParseExpression(inner, 0, depth + 1);
      if (index < 0 || inner.Peek(0) != nullptr || nodes_[index].type != kLong) return -1;
      const Type type = elements_[array] == Elements::kBooleans  ? kBool
                        : elements_[array] == Elements::kDoubles ? kDouble
                                                                 : kLong;
      return AddNode(MakeNode(kElement, type, 0, array, index));
    }
    const int32_t reg = RegisterOf(value);
    if (reg < 0) return -1;
    const Node load = MakeNode(kRegister, registers_[reg].integer ? kLong : kDouble, 0, reg, -1);
    return AddNode(load);
  }
  if (IsOperator(node, kLogicalNot)) {
    // "!" binds before every binary operator: it takes the operand after it.
    stream.Next();
    if (depth >= kMaxDepth) return -1;
    const int32_t operand = ParseOperand(stream, depth + 1);
    return operand < 0 ? -1 : AddNode(MakeNode(kNot, kBool, 0, operand, -1));
  }
  if (node->GetKind() == CMCode::kindLiteral) {
    stream.Next();
    CMObject *value = static_cast<CMCodeLiteral *>(node)->GetValue();
    if (value == nullptr) return -1;
    Node constant = MakeNode(kConstant, kLong, 0, -1, -1);
    if (value->GetKind() == kKindInteger) {
      constant.constant.i = static_cast<CMInteger *>(value)->GetValue();
    } else if (value->GetKind() == kKindBoolean) {
      // true and false: only Boolean elements take them, and conditions.
      constant.type = kBool;
      constant.constant.i = value->GetBoolean() ? 1 : 0;
    } else if (value->GetKind() == kKindNumber && !static_cast<CMNumber *>(value)->IsIntegerForm()) {
      constant.type = kDouble;
      constant.constant.d = static_cast<CMNumber *>(value)->GetDoubleValue();
    } else {
      return -1;
    }
    return AddNode(constant);
  }
  if (node->GetKind() == CMCode::kindParenthesis &&
      static_cast<CMParenthesis *>(node)->GetBracketKind() == CMParenthesis::kRound) {
    stream.Next();
    if (depth >= kMaxDepth) return -1;
    CMCodeStream inner(static_cast<CMParenthesis *>(node));
    if (const int32_t kind = CastKindOf(inner); kind >= 0) {
      // "(long) operand": a whole number narrowed to the kind, a double rounded first, as the
      // Integer class's explicit cast makes them.
      const int32_t operand = ParseOperand(stream, depth + 1);
      if (operand < 0 || nodes_[operand].type == kBool) return -1;
      return AddNode(MakeNode(kToInteger, kLong, static_cast<uint8_t>(kind), operand, -1));
    }
    const int32_t value = ParseExpression(inner, 0, depth + 1);
    if (value < 0 || inner.Peek(0) != nullptr) return -1;
    return value;
  }
  return -1;
}

int32_t CMLoopKernel::Combine(uint32_t code, int32_t left, int32_t right) {
  const Type lt = nodes_[left].type;
  const Type rt = nodes_[right].type;
  if (code == kLogicalAnd || code == kLogicalOr) {
    return AddNode(MakeNode(kLogical, kBool, code == kLogicalOr ? 1 : 0, left, right));
  }
  if (lt == kBool || rt == kBool) return -1;  // a Boolean is a Number of its own class
  CMArithmetic arithmetic{};
  CMComparison comparison{};
  if (lt == kLong && rt == kLong) {
    if (LongArithmetic(code, arithmetic)) {
      if (Divides(arithmetic)) undoable_ = true;
      return AddNode(MakeNode(kLongArithmetic, kLong, static_cast<uint8_t>(arithmetic), left, right));
    }
    if (Comparison(code, comparison)) {
      return AddNode(MakeNode(kLongCompare, kBool, static_cast<uint8_t>(comparison), left, right));
    }
    return -1;
  }
  // One side a double: both as doubles, as the classes do when either is no whole number.
  const bool arithmeticOp = DoubleArithmetic(code, arithmetic);
  const bool comparisonOp = !arithmeticOp && Comparison(code, comparison);
  if (!arithmeticOp && !comparisonOp) return -1;
  if (lt == kLong) left = AddNode(MakeNode(kToDouble, kDouble, 0, left, -1));
  if (rt == kLong) right = AddNode(MakeNode(kToDouble, kDouble, 0, right, -1));
  if (left < 0 || right < 0) return -1;
  if (arithmeticOp) return AddNode(MakeNode(kDoubleArithmetic, kDouble, static_cast<uint8_t>(arithmetic), left, right));
  return AddNode(MakeNode(kDoubleCompare, kBool, static_cast<uint8_t>(comparison), left, right));
}

int32_t CMLoopKernel::ParseExpression(CMCodeStream &stream, int32_t level, uint32_t depth) {
  if (depth >= kMaxDepth) return -1;
  int32_t value = ParseOperand(stream, depth);
  if (value < 0) return -1;
  for (;;) {
    CMCode *next = stream.Peek(0);
    if (next == nullptr || IsOperator(next, kOperatorSemicolon)) return value;
    if (next->GetKind() != CMCode::kindOperator) return -1;
    const uint32_t code = static_cast<CMCodeOperator *>(next)->GetCode();
    const int32_t binding = CompiledBinaryLevel(code);
    if (binding == 0) return -1;
    if (binding <= level) return value;
    stream.Next();
    const int32_t right = ParseExpression(stream, binding, depth + 1);
    if (right < 0) return -1;
    value = Combine(code, value, right);
    if (value < 0) return -1;
  }
}

bool CMLoopKernel::AddStore(int32_t target, int32_t value) {
  if (value < 0 || storeCount_ >= kMaxStores) return false;
  if (target < 0) {
    // An element: the node that reads it names the array and the index.
    const Node &element = nodes_[-1 - target];
    // An untyped array's store converts nothing and may replace the element: the walker's.
    if (nodes_[value].type != element.type || elements_[element.a] == Elements::kUntyped) return false;
    stores_[storeCount_] = Store{-1, value, element.a, element.b, false, 7, nullptr, nullptr, nullptr};
    stores_[storeCount_++].guard = currentGuard_;
    return true;
  }
  Register &reg = registers_[target];
  // The value keeps the variable's form: an Integer takes a whole number, a double Number a
  // double (an Integer stored into a Number would switch it to its 32-bit form).
  if (nodes_[value].type != (reg.integer ? kLong : kDouble)) return false;
  if (reg.object != nullptr && (reg.object->GetDeclarationFlags() & kDeclConst) != 0) return false;
  reg.written = true;
  Store store{target, value, -1, -1, reg.integer && reg.integerKind != 7, reg.integerKind, nullptr, nullptr, nullptr};
  if (reg.object != nullptr && !reg.integer) store.number = static_cast<CMNumber *>(reg.object);
  store.guard = currentGuard_;
  stores_[storeCount_++] = store;
  return true;
}

// Only a variable's register or an array element can be stored to; anything else an operand can
// be (a call worked out in place, a constant) is left to the tree walker, which says what it is.
bool CMLoopKernel::IsStoreTarget(int32_t node) const {
  return nodes_[node].op == kRegister || nodes_[node].op == kElement;
}

bool CMLoopKernel::ParseStatement(CMCodeStream &stream, bool needsEnd) {
  auto ends = [&] {
    CMCode *next = stream.Peek(0);
    if (!needsEnd) return next == nullptr;
    if (!IsOperator(next, kOperatorSemicolon)) return false;
    stream.Next();
    return true;
  };
  CMCode *first = stream.Peek(0);
  if (IsOperator(first, kIncrement) || IsOperator(first, kDecrement)) {
    // ++name: on an Integer, the value one step on, narrowed to its kind.
    const uint32_t code = static_cast<CMCodeOperator *>(first)->GetCode();
    stream.Next();
    CMCode *name = stream.Peek(0);
    if (name == nullptr || name->GetKind() != CMCode::kindSymbol) return false;
    const int32_t load = ParseOperand(stream, 0);
    if (load < 0 || nodes_[load].type != kLong || !IsStoreTarget(load)) return false;
    const int32_t one = AddNode(MakeNode(kConstant, kLong, 0, -1, -1, 1));
    const int32_t target = nodes_[load].op == kElement ? -1 - load : nodes_[load].a;
    if (one < 0 || !AddStore(target, Combine(code == kIncrement ? 0 : 1, load, one))) return false;
    return ends();
  }
  if (first != nullptr && first->GetKind() == CMCode::kindControl && needsEnd) {
    const uint32_t word = static_cast<CMCodeControl *>(first)->GetCode();
    if (word == kWordIf) return ParseIf(stream);
    if (word == kWordReturn) {
      // The walker returns from the round that gets here; its value is the walker's to read.
      // One outside any if returns from the first round: the walker's loop.
      if (storeCount_ >= kMaxStores || currentGuard_ < 0) return false;
      stream.Next();
      if (!IsOperator(stream.Peek(0), kOperatorSemicolon)) stream.SkipExpression(0);
      stores_[storeCount_] = Store{kLeaveTarget, -1, -1, -1, false, 7, nullptr, nullptr, nullptr};
      stores_[storeCount_++].guard = currentGuard_;
      undoable_ = true;
      return ends();
    }
    // A branch's own names live in its block: the walker's.
    if (currentGuard_ >= 0) return false;
    return ParseDeclaration(stream, word);
  }
  if (first == nullptr || first->GetKind() != CMCode::kindSymbol) return false;
  if (ctx_->FindClassOfSymbol(static_cast<CMCodeSymbol *>(first), false) != nullptr) return false;  // a declaration
  // A call or a make the walker may take over is found by its place in the loop's body.
  const bool branch = currentGuard_ >= 0;
  if (IsOperator(stream.Peek(1), kOperatorMember)) return !branch && ParseMethodCall(stream, needsEnd);
  if (CMCode *group = stream.Peek(1); group != nullptr && group->GetKind() == CMCode::kindParenthesis &&
                                      static_cast<CMParenthesis *>(group)->GetBracketKind() == CMParenthesis::kSquare &&
                                      IsOperator(stream.Peek(2), kOperatorAssign)) {
    // An element made in each round; any other element store stays with the Integer arrays.
    CMCode *value = stream.Peek(3);
    const bool literal = value != nullptr && value->GetKind() == CMCode::kindParenthesis &&
                         static_cast<CMParenthesis *>(value)->GetBracketKind() == CMParenthesis::kSquare;
    if (literal || IsOperator(value, kNew)) return !branch && ParseElementMake(stream, needsEnd);
  }
  const int32_t load = ParseOperand(stream, 0);
  if (load < 0 || !IsStoreTarget(load)) return false;
  const int32_t target = nodes_[load].op == kElement ? -1 - load : nodes_[load].a;
  CMCode *op = stream.Next();
  if (op == nullptr || op->GetKind() != CMCode::kindOperator) return false;
  const uint32_t code = static_cast<CMCodeOperator *>(op)->GetCode();
  if (code == kIncrement || code == kDecrement) {
    if (nodes_[load].type != kLong) return false;  // a Number's step goes through 32 bits
    const int32_t one = AddNode(MakeNode(kConstant, kLong, 0, -1, -1, 1));
    if (one < 0 || !AddStore(target, Combine(code == kIncrement ? 0 : 1, load, one))) return false;
    return ends();
  }
  int32_t value = -1;
  if (code == kOperatorAssign) {
    value = ParseExpression(stream, 2, 0);
  } else if (const int32_t plain = CompoundOperatorCode(code); plain >= 0) {
    // An Integer's "/=" is its class's own.
    if (plain == 3 && nodes_[load].type == kLong) return false;
    const int32_t right = ParseExpression(stream, 2, 0);
    value = right < 0 ? -1 : Combine(static_cast<uint32_t>(plain), load, right);
  } else {
    return false;
  }
  if (!AddStore(target, value)) return false;
  return ends();
}

int32_t CMLoopKernel::ParseCall(CMObject *value, CMParenthesis *group, uint32_t depth) {
  // The walker's call: one overload, typed Integer parameters, every argument given, no
  // result class but var, a body that is one return of its parameters. Anything else is its own.
  CMObject *target = value->Dereference();
  auto *function =
      target != nullptr && target->GetKind() == kKindFunction ? BSLCast<CMFunctionObject>(target) : nullptr;
  CMFunctionPrototype *prototype =
      function != nullptr && function->GetPrototypeCount() == 1 ? function->GetPrototype(0) : nullptr;
  ctx_->ReleaseObject(value);  // the function stays held by the name that found it
  if (prototype != nullptr && prototype->body != nullptr && depth < kMaxDepth) {
    // A body of more than its one return: compiled whole, or the walker's.
    CMCodeStream probe(static_cast<CMParenthesis *>(const_cast<void *>(prototype->body)));
    if (probe.ExpectReservedWord(20) == nullptr) return ParseCompiledCall(prototype, group, depth);
  }
  // "function" declares its result as var, which passes a number on as it is.
  if (prototype == nullptr || prototype->flags != 0 ||
      (prototype->resultClass != nullptr && prototype->resultClass != ctx_->GetCachedClass(kCachedVar)) ||
      prototype->callback != nullptr || prototype->codeAddress != -1 || prototype->body == nullptr ||
      depth >= kMaxDepth) {
    return -1;
  }
  // The walker's nesting bound must be far from here, or the call is the walker's to refuse.
  const uint32_t nesting = ctx_->GetEvaluationDepth() + 64;
  if (nesting > 1024 || nesting > SSystem::MaxScriptCallDepth()) return -1;
  const uint32_t count = prototype->GetParameterCount();
  if (count > kMaxLocals || bindingCount_ + count > kMaxLocals) return -1;
  // Its bindings are taken before the arguments are read: a call among them takes the next.
  const uint32_t first = bindingCount_;
  bindingCount_ += count;
  Local parameters[kMaxLocals];
  CMCodeStream list(group);
  for (uint32_t i = 0; i < count; ++i) {
    auto *cls = BSLCast<CMIntegerClass>(static_cast<CMObject *>(prototype->GetParameterClass(i)));
    const wchar_t *name = prototype->GetParameterWideName(i);
    if (cls == nullptr || name == nullptr || registerCount_ >= kMaxRegisters) return -1;
    const int32_t argument = ParseExpression(list, 1, depth + 1);
    if (argument < 0 || nodes_[argument].type != kLong) return -1;
    CMCode *next = list.Peek(0);
    if (i + 1 < count ? !IsOperator(next, 44) : next != nullptr) return -1;
    if (i + 1 < count) list.Next();
    // The overload must take the argument as the walker would find it: an Integer of the
    // variable's kind, or of long when worked out.
    const Node &node = nodes_[argument];
    CMObject *sample = node.op == kRegister && registers_[node.a].object != nullptr
                           ? ctx_->NewInteger(0, registers_[node.a].integerKind)
                           : ctx_->NewInteger(0, 7);
    const bool accepted = sample != nullptr && cls->AcceptsValue(sample, false);
    ctx_->ReleaseObject(sample);
    if (!accepted) return -1;
    registers_[registerCount_] = Register{nullptr, true, CMInteger::CheckedKind(cls->GetIntegerKind()), true};
    parameters[i] = Local{name, static_cast<int32_t>(registerCount_)};
    bindings_[first + i] = Binding{static_cast<int32_t>(registerCount_), argument};
    ++registerCount_;
  }
  if (count == 0 && list.Peek(0) != nullptr) return -1;
  CMCodeStream body(static_cast<CMParenthesis *>(const_cast<void *>(prototype->body)));
  if (body.ExpectReservedWord(20) == nullptr) return -1;
  const Local *outerParameters = parameters_;
  const uint32_t outerCount = parameterCount_;
  parameters_ = parameters;
  parameterCount_ = count;
  const int32_t result = ParseExpression(body, 0, depth + 1);
  parameters_ = outerParameters;
  parameterCount_ = outerCount;
  if (result < 0 || !IsOperator(body.Peek(0), kOperatorSemicolon)) return -1;
  body.Next();
  if (body.Peek(0) != nullptr) return -1;
  Node call = MakeNode(kCall, nodes_[result].type, 0, static_cast<int32_t>(first), result, count);
  return AddNode(call);
}

int32_t CMLoopKernel::ParseCompiledCall(CMFunctionPrototype *prototype, CMParenthesis *group, uint32_t depth) {
  if (compiledCount_ >= kMaxCompiledCalls) return -1;
  // The walker's nesting at the call: the loop's statement, its expression and the call's own.
  CMCompiledFunction *compiled = CMCompiledFunction::CompileForLoop(ctx_, prototype, depth + 4);
  if (compiled == nullptr) return -1;
  compiled_[compiledCount_++] = compiled;
  const uint32_t count = compiled->GetParameterCount();
  const auto first = static_cast<int32_t>(compiledArgumentCount_);
  CMCodeStream list(group);
  for (uint32_t i = 0; i < count; ++i) {
    // Each argument a whole number, as the walker hands a long parameter.
    const int32_t argument = ParseExpression(list, 1, depth + 1);
    if (argument < 0 || nodes_[argument].type != kLong) return -1;
    CMCode *next = list.Peek(0);
    if (i + 1 < count ? !IsOperator(next, kComma) : next != nullptr) return -1;
    if (i + 1 < count) list.Next();
    compiledArguments_[compiledArgumentCount_++] = argument;
  }
  if (count == 0 && list.Peek(0) != nullptr) return -1;
  undoable_ = true;  // a call that cannot finish leaves its round to the walker
  Node call = MakeNode(kCompiledCall, kLong, 0, first, static_cast<int32_t>(compiledCount_ - 1), count);
  return AddNode(call);
}

namespace {

// What a name means where the loop runs, with one reference; null for nothing, an error
// (left to the walker to raise) or a value a call could not be handed as it is.
CMObject *FindPlainValue(CMContext *ctx, const wchar_t *name) {
  ctx->SetBoundObject(nullptr);
  CMObject *value = ctx->FindSymbol(name);
  ctx->SetBoundObject(nullptr);
  if (ctx->GetPendingException() != nullptr) {
    ctx->ReleaseObject(value);
    ctx->ClearPendingException();
    return nullptr;
  }
  // A method found leaves its object bound, a class is a type: the walker's ways.
  if (value != nullptr && (value->GetKind() == kKindFunction || value->GetKind() == kKindClass)) {
    ctx->ReleaseObject(value);
    return nullptr;
  }
  return value;
}

}  // namespace

bool CMLoopKernel::ParseMethodCall(CMCodeStream &stream, bool needsEnd) {
  if (!needsEnd || parameters_ != nullptr || callCount_ >= kMaxCalls) return false;
  const int64_t statement = stream.GetCursor();
  CMCode *name = stream.Next();
  CMCode *dot = stream.Next();
  CMCode *member = stream.Next();
  CMCode *group = stream.Next();
  if (name == nullptr || name->GetKind() != CMCode::kindSymbol || !IsOperator(dot, kOperatorMember) ||
      member == nullptr || member->GetKind() != CMCode::kindSymbol || group == nullptr ||
      group->GetKind() != CMCode::kindParenthesis ||
      static_cast<CMParenthesis *>(group)->GetBracketKind() != CMParenthesis::kRound ||
      !IsOperator(stream.Peek(0), kOperatorSemicolon)) {
    return false;
  }
  stream.Next();
  const wchar_t *receiverName = static_cast<CMCodeSymbol *>(name)->GetWideName();
  const wchar_t *method = static_cast<CMCodeSymbol *>(member)->GetWideName();
  if (receiverName == nullptr || method == nullptr || LocalOf(receiverName) >= 0) return false;
  MethodCall &call = calls_[callCount_];
  call = MethodCall{};
  // Counted at once: the destructor lets go of whatever it holds, however far it got.
  ++callCount_;
  call.receiver = FindPlainValue(ctx_, receiverName);
  // A structure value holds its bytes itself: its class, its members and its methods are
  // its class's, which a round checks again.
  CMObject *receiver = call.receiver;
  if (receiver == nullptr || receiver->GetKind() != kKindStructuredPointer) return false;
  call.cls = receiver->GetClassField();
  if (call.cls == nullptr || receiver->GetClass() != call.cls ||
      BSLCast<CMStructuredPointerClass>(static_cast<CMObject *>(call.cls)) == nullptr) {
    return false;
  }
  // The walker reads "name.method" as a type first, asking the value for a member of that
  // name: for a structure that is a field of its class, and a field makes it no call.
  CMObject *field = receiver->GetMember(ctx_, method);
  const bool isField = field != nullptr || ctx_->GetPendingException() != nullptr;
  ctx_->ReleaseObject(field);
  ctx_->ClearPendingException();
  if (isField) return false;
  CMCodeStream list(static_cast<CMParenthesis *>(group));
  CMCode *last = nullptr;
  while (list.Peek(0) != nullptr) {
    CMCode *argument = list.Next();
    if (argument->GetKind() != CMCode::kindSymbol || call.count >= kMaxCallArguments) return false;
    const wchar_t *argumentName = static_cast<CMCodeSymbol *>(argument)->GetWideName();
    if (argumentName == nullptr || LocalOf(argumentName) >= 0) return false;
    CMObject *value = FindPlainValue(ctx_, argumentName);
    if (value == nullptr) return false;
    call.arguments[call.count++] = value;
    last = argument;
    CMCode *next = list.Peek(0);
    if (next == nullptr) break;
    if (!IsOperator(next, kComma)) return false;
    list.Next();
    if (list.Peek(0) == nullptr) return false;  // a list ending with ","
  }
  // The method must be a native one for these values now; each round finds it again.
  CMFunctionObject *function = call.cls->FindMethodFunction(method);
  CMFunctionPrototype *prototype = function != nullptr && (function->GetDeclarationFlags() & kDeclAccessMask) == 0
                                       ? function->FindPrototype(call.arguments, call.count)
                                       : nullptr;
  ctx_->ReleaseObject(function);
  if (prototype == nullptr || prototype->callback == nullptr) return false;
  call.method = method;
  // Where the walker stands when it calls: at the last argument in the list's group, or
  // without arguments at the member step in the statement's.
  call.group = call.count > 0 ? static_cast<CMParenthesis *>(group) : stream.GetOwner();
  call.index = call.count > 0 ? last->GetPosition() : dot->GetPosition();
  call.doc = name->GetDocumentation();
  call.statement = statement;
  if (storeCount_ >= kMaxStores) return false;
  stores_[storeCount_++] = Store{kCallTarget, static_cast<int32_t>(callCount_ - 1), -1, -1, false, 7, nullptr, nullptr, nullptr};
  return true;
}

template <typename Body>
void CMLoopKernel::InStatementFrame(const CMDocComment *doc, Body &&body) const {
  // The statement's frame as the walker makes it: values made join the machine's registry,
  // past the heap mark unheld cycles go first, memory refused ends it with the script's
  // error; the statement and its expression nested.
  CMContext *ctx = ctx_;
  CMParenthesis *savedGroup = ctx->currentGroup_;
  {
    const uint32_t scopes = ctx->GetScopeCount();
    CMVirtualMachine *machine = ctx->GetMachine();
    CMCycleRegistry::Scope cycles(machine->GetCycleRegistry());
    if (machine->PastCollectionMark()) machine->CollectCyclesAtMark(ctx);
    try {
      Nesting statementDepth(ctx->statementDepth_);
      ctx->currentDoc_ = doc;
      Nesting evaluationDepth(ctx->evaluationDepth_);
      body();
    } catch (const std::bad_alloc &) {
      ctx->RaiseOutOfMemory(scopes);
    }
  }
  ctx->currentGroup_ = savedGroup;
}

bool CMLoopKernel::RunCall(const MethodCall &call) const {
  CMContext *ctx = ctx_;
  CMObject *arguments[kMaxCallArguments];
  for (uint32_t i = 0; i < call.count; ++i) arguments[i] = call.arguments[i];
  // What the walker would find again: the receiver still of its class (and so without a
  // field of the method's name), the method found without an access check, a native
  // overload for the values, the arguments handed straight, the nesting far from its bounds.
  CMFunctionObject *function = nullptr;
  CMFunctionPrototype *prototype = nullptr;
  const uint32_t nestingBound = std::min<uint32_t>(SSystem::MaxScriptCallDepth(), kMaxEvaluationDepth);
  if (call.receiver->GetClassField() == call.cls && ctx->evaluationDepth_ + 2 <= nestingBound &&
      ctx->statementDepth_ < CMContext::kMaxStatementDepth && call.count <= SSystem::MaxScriptElements()) {
    function = call.cls->FindMethodFunction(call.method);
    if (function != nullptr && (function->GetDeclarationFlags() & kDeclAccessMask) == 0) {
      prototype = function->FindPrototype(arguments, call.count);
    }
  }
  if (prototype == nullptr || prototype->callback == nullptr) {
    // Anything else: the walker's statement, which says what it is.
    ctx->ReleaseObject(function);
    return WalkStatement(call.statement);
  }
  // The call nested as from its expression, at the walker's place.
  InStatementFrame(call.doc, [&] {
    ctx->SetCurrentPosition(call.group, call.index);
    ctx->ReleaseObject(ctx->CallPrototype(prototype, call.receiver, arguments, call.count, 1));
    ctx->SetBoundObject(nullptr);
  });
  ctx->ReleaseObject(function);
  return ctx->GetPendingException() == nullptr && ctx->GetCompletionCode() == 0;
}

bool CMLoopKernel::ParseElementMake(CMCodeStream &stream, bool needsEnd) {
  if (!needsEnd || parameters_ != nullptr || makeCount_ >= kMaxCalls || storeCount_ >= kMaxStores) return false;
  const int64_t statement = stream.GetCursor();
  CMCode *name = stream.Next();
  auto *group = static_cast<CMParenthesis *>(stream.Next());
  stream.Next();  // "="
  const int64_t value = stream.GetCursor();
  // The value: an empty array literal, or "new" of a named class without arguments. Either
  // is read by the walker's evaluator in each round; it runs before the store, as the
  // walker's does after finding the element.
  CMCode *first = stream.Next();
  CMCode *cls = nullptr;
  if (first->GetKind() == CMCode::kindParenthesis) {
    if (static_cast<CMParenthesis *>(first)->GetChildCount() != 0) return false;
  } else {
    cls = stream.Next();
    CMCode *arguments = stream.Next();
    if (cls == nullptr || cls->GetKind() != CMCode::kindSymbol || arguments == nullptr ||
        arguments->GetKind() != CMCode::kindParenthesis ||
        static_cast<CMParenthesis *>(arguments)->GetBracketKind() != CMParenthesis::kRound ||
        static_cast<CMParenthesis *>(arguments)->GetChildCount() != 0) {
      return false;
    }
  }
  if (!IsOperator(stream.Peek(0), kOperatorSemicolon)) return false;
  stream.Next();
  const wchar_t *wide = static_cast<CMCodeSymbol *>(name)->GetWideName();
  if (wide == nullptr || LocalOf(wide) >= 0) return false;
  ElementMake &make = makes_[makeCount_];
  make = ElementMake{};
  // Counted at once: the destructor lets go of whatever it holds, however far it got.
  ++makeCount_;
  make.holder = FindPlainValue(ctx_, wide);
  CMObject *target = make.holder != nullptr ? make.holder->Dereference() : nullptr;
  auto *array = target != nullptr && target->GetKind() == kKindArray ? BSLCast<CMArray>(target) : nullptr;
  // An untyped array stores the value as it is; a typed one converts it, the walker's way.
  if (array == nullptr || array->GetElementClass() != nullptr) return false;
  array->AddRef();
  make.array = array;
  CMCodeStream inner(group);
  make.index = ParseExpression(inner, 0, 1);
  if (make.index < 0 || inner.Peek(0) != nullptr || nodes_[make.index].type != kLong) return false;
  make.value = value;
  make.literal = first->GetKind() == CMCode::kindParenthesis ? static_cast<CMParenthesis *>(first) : nullptr;
  make.className = static_cast<CMCodeSymbol *>(cls);
  make.statement = statement;
  make.doc = name->GetDocumentation();
  stores_[storeCount_++] =
      Store{kMakeTarget, static_cast<int32_t>(makeCount_ - 1), -1, -1, false, 7, nullptr, nullptr, nullptr};
  return true;
}

bool CMLoopKernel::WalkStatement(int64_t statement) const {
  CMCodeStream walked(body_);
  walked.SetCursor(statement);
  ctx_->ExecuteStatement(walked, nullptr);
  return ctx_->GetPendingException() == nullptr && ctx_->GetCompletionCode() == 0;
}

bool CMLoopKernel::RunMake(const ElementMake &make) const {
  CMContext *ctx = ctx_;
  const int64_t index = Evaluate(make.index).i;
  // What the walker would find: the name still meaning the array, the index one of its
  // elements and that element empty (the walker assigns to a value that is there), the
  // nesting far from its bounds. Anything else is the walker's statement.
  const uint32_t nestingBound = std::min<uint32_t>(SSystem::MaxScriptCallDepth(), kMaxEvaluationDepth);
  CMArray *array = make.array;
  if (make.holder->Dereference() != array || index < 0 || index >= SSystem::MaxScriptElements() ||
      ctx->evaluationDepth_ + 3 > nestingBound || ctx->statementDepth_ >= CMContext::kMaxStatementDepth) {
    return WalkStatement(make.statement);
  }
  // What runs no script code (an empty array literal, a class made without any) is made first
  // and stored if the element is empty (one look under the value lock), else let go of,
  // unseen, for the walker's statement. A constructor that runs script code may change the
  // array: the element is looked at before it runs.
  // The statement's frame as the walker makes it (as for a native call above); the value
  // read by the evaluator at the level the walker reads an assignment's right side.
  const CMOperatorProperties &assign = kOperatorProperties[kOperatorAssign];
  const int32_t level = assign.binary - ((assign.flags & kOperatorRightAssociative) != 0 ? 1 : 0);
  const auto at = static_cast<uint32_t>(index);
  bool walk = false;
  InStatementFrame(make.doc, [&] {
    CMObject *made = nullptr;
    InstanceMade how = InstanceMade::kUnseen;
    if (make.literal != nullptr) {
      // What the evaluator does for a literal that ends the statement, without its reading.
      ctx->SetBoundObject(nullptr);
      Nesting literalDepth(ctx->evaluationDepth_);
      ctx->currentGroup_ = body_.GetOwner();
      ctx->currentIndex_ = make.literal->GetPosition();
      made = ctx->EvaluateArrayLiteral(make.literal);
    } else {
      made = MakeInstance(make, at, how);
      if (how == InstanceMade::kByEvaluator) {
        CMCodeStream value(body_);
        value.SetCursor(make.value);
        made = ctx->EvaluateExpression(value, level);
      }
    }
    ctx->SetBoundObject(nullptr);
    if (how == InstanceMade::kNotEmpty) {
      walk = true;
    } else if (how == InstanceMade::kUnseen) {
      // Stored, or let go of for the walker.
      if (array->StoreIntoEmpty(at, made)) made = nullptr;
      walk = made != nullptr;
      ctx->ReleaseObject(made);
    } else if (ctx->GetPendingException() == nullptr) {
      // The element's reference is the array's own; the one made comes back to be let go.
      ctx->ReleaseObject(array->SetElement(ctx, static_cast<int32_t>(index), made));
    } else {
      ctx->ReleaseObject(made);
    }
  });
  if (walk) return WalkStatement(make.statement);
  return ctx->GetPendingException() == nullptr && ctx->GetCompletionCode() == 0;
}

CMObject *CMLoopKernel::EmptyArguments() const {
  constexpr uint64_t kNoLimit = 0x7FFFFFFF;
  if (emptyArguments_ != nullptr &&
      (emptyArguments_->GetReferenceCount() != 1 || emptyArguments_->GetElementCount() != 0)) {
    ctx_->ReleaseObject(emptyArguments_);
    emptyArguments_ = nullptr;
  }
  if (emptyArguments_ == nullptr) emptyArguments_ = ctx_->NewArray(kNoLimit, nullptr);
  return emptyArguments_;
}

CMObject *CMLoopKernel::MakeInstance(const ElementMake &make, uint32_t index, InstanceMade &how) const {
  CMContext *ctx = ctx_;
  // The name read as the evaluator's type name reads it: a class the machine knows by it
  // comes first. Anything else (a function's prototype, a value) is the evaluator's.
  CMClass *cls = make.className != nullptr ? ctx->FindClassOfSymbol(make.className, false) : nullptr;
  CMObject *made = nullptr;
  if (cls != nullptr) {
    Nesting newDepth(ctx->evaluationDepth_);
    ctx->currentGroup_ = body_.GetOwner();
    ctx->currentIndex_ = make.className->GetPosition();
    // Past the script heap total nothing new is made, as the evaluator's "new" says; for an
    // element that is not empty the walker's statement says it.
    if (!SSystem::ChargeScriptHeap(0, SSystem::ScriptLanguage::kCalmeth)) {
      if (!make.array->IsEmptyElement(index)) {
        how = InstanceMade::kNotEmpty;
        return nullptr;
      }
      how = InstanceMade::kSeen;
      ctx->ThrowException(CMContext::kOutOfMemoryMessage, nullptr);
      return nullptr;
    }
    made = cls->NewInstanceWithoutScript(ctx);
    if (made != nullptr) {
      how = InstanceMade::kUnseen;
      return made;
    }
  }
  if (!make.array->IsEmptyElement(index)) {
    how = InstanceMade::kNotEmpty;
    return nullptr;
  }
  // A script's own class is a value its scopes hold by the name, found as the evaluator
  // finds it next (after the heap total's check, as its "new" reads); a name that is no class
  // (a function's prototype) stays the evaluator's.
  bool held = false;
  if (cls == nullptr && make.className != nullptr && make.className->IsPlainWord()) {
    ctx->currentGroup_ = body_.GetOwner();
    ctx->currentIndex_ = make.className->GetPosition();
    if (!SSystem::ChargeScriptHeap(0, SSystem::ScriptLanguage::kCalmeth)) {
      how = InstanceMade::kSeen;
      ctx->ThrowException(CMContext::kOutOfMemoryMessage, nullptr);
      return nullptr;
    }
    CMObject *found = ctx->FindSymbol(make.className->GetWideName());
    if (ctx->GetPendingException() != nullptr) {
      // The evaluator's reading would stop at the same exception.
      how = InstanceMade::kSeen;
      ctx->ReleaseObject(found);
      return nullptr;
    }
    if (found != nullptr && found->GetKind() == kKindClass) {
      cls = static_cast<CMClass *>(found);
      held = true;
    } else {
      ctx->ReleaseObject(found);
    }
  }
  if (cls == nullptr) {
    how = InstanceMade::kByEvaluator;
    return nullptr;
  }
  how = InstanceMade::kSeen;
  Nesting newDepth(ctx->evaluationDepth_);
  ctx->currentGroup_ = body_.GetOwner();
  ctx->currentIndex_ = make.className->GetPosition();
  // Held while its constructor runs: the script may declare the class anew meanwhile.
  if (!held) cls->AddRef();
  made = cls->NewInstance(ctx, EmptyArguments());
  ctx->ReleaseObject(cls);
  return made;
}

bool CMLoopKernel::ParseDeclaration(CMCodeStream &stream, uint32_t word) {
  // "long k = ...;" and the like: a variable of the round alone, a register of its own.
  if (word >= kReservedWordCount) return false;
  declaresLocals_ = true;
  CMClass *cls = ctx_->FindClass(kReservedWords[word]);
  Register reg{nullptr, false, 7, false};
  if (auto *integer = BSLCast<CMIntegerClass>(static_cast<CMObject *>(cls))) {
    reg.integer = true;
    reg.integerKind = CMInteger::CheckedKind(integer->GetIntegerKind());
  } else if (BSLCast<CMNumberClass>(static_cast<CMObject *>(cls)) == nullptr ||
             std::wcscmp(kReservedWords[word], L"double") != 0) {
    return false;
  }
  stream.Next();
  CMCode *name = stream.Next();
  if (name == nullptr || name->GetKind() != CMCode::kindSymbol ||
      static_cast<CMCodeSymbol *>(name)->GetWideName() == nullptr || !IsOperator(stream.Next(), kOperatorAssign)) {
    return false;
  }
  const wchar_t *wide = static_cast<CMCodeSymbol *>(name)->GetWideName();
  for (uint32_t i = 0; i < localCount_; ++i) {
    if (std::wcscmp(locals_[i].name, wide) == 0) return false;  // declared twice in one body
  }
  // A name that means something outside the body stays with the walker: which of the two
  // its own initial value reads is the walker's to say.
  ctx_->SetBoundObject(nullptr);
  CMObject *outer = ctx_->FindSymbol(wide);
  const bool shadows = outer != nullptr || ctx_->GetPendingException() != nullptr;
  ctx_->ReleaseObject(outer);
  ctx_->ClearPendingException();
  ctx_->SetBoundObject(nullptr);
  if (shadows) return false;
  const int32_t value = ParseExpression(stream, 2, 0);
  if (value < 0 || registerCount_ >= kMaxRegisters || localCount_ >= kMaxLocals) return false;
  registers_[registerCount_] = reg;
  const int32_t slot = static_cast<int32_t>(registerCount_++);
  if (!AddStore(slot, value)) return false;
  locals_[localCount_++] = Local{wide, slot};
  if (!IsOperator(stream.Peek(0), kOperatorSemicolon)) return false;
  stream.Next();
  return true;
}

bool CMLoopKernel::ParseBranch(CMCodeStream &stream) {
  if (CMParenthesis *block = stream.ExpectGroup(CMParenthesis::kCurly)) {
    CMCodeStream inner(block);
    while (inner.Peek(0) != nullptr) {
      if (!ParseStatement(inner, true)) return false;
    }
    return true;
  }
  return ParseStatement(stream, true);
}

bool CMLoopKernel::ParseIf(CMCodeStream &stream) {
  stream.Next();
  CMParenthesis *group = stream.ExpectGroup(CMParenthesis::kRound);
  if (group == nullptr || guardCount_ + 2 > kMaxGuards || storeCount_ >= kMaxStores) return false;
  CMCodeStream inner(group);
  const int32_t condition = ParseExpression(inner, 0, 0);
  if (condition < 0 || inner.Peek(0) != nullptr) return false;
  const auto taken = static_cast<int32_t>(guardCount_++);
  const auto skipped = static_cast<int32_t>(guardCount_++);
  stores_[storeCount_] = Store{kGuardTarget, condition, taken, skipped, false, 7, nullptr, nullptr, nullptr};
  stores_[storeCount_++].guard = currentGuard_;
  const int32_t outer = currentGuard_;
  currentGuard_ = taken;
  bool read = ParseBranch(stream);
  CMCode *next = stream.Peek(0);
  if (read && next != nullptr && next->GetKind() == CMCode::kindControl &&
      static_cast<CMCodeControl *>(next)->GetCode() == kWordElse) {
    stream.Next();
    currentGuard_ = skipped;
    read = ParseBranch(stream);
  }
  currentGuard_ = outer;
  return read;
}

bool CMLoopKernel::Compile(CMCodeStream condition, CMCodeStream step, CMCodeStream body) {
  condition.SkipLineMarkers();
  if (condition.Peek(0) != nullptr && !IsOperator(condition.Peek(0), kOperatorSemicolon)) {
    condition_ = ParseExpression(condition, 0, 0);
    // A for loop's condition ends at its ";", a while loop's with its group.
    if (condition_ < 0 || (condition.Peek(0) != nullptr && !IsOperator(condition.Peek(0), kOperatorSemicolon))) {
      return false;
    }
  }
  body.SetCursor(0);
  body_ = body;
  while (body.Peek(0) != nullptr) {
    if (!ParseStatement(body, true)) return false;
  }
  localCount_ = 0;  // the step does not see the body's names
  if (step.Peek(0) != nullptr && !ParseStatement(step, false)) return false;
  if (callCount_ > 0 || makeCount_ > 0) {
    // A native call (or a constructor) sees the variables as the walker leaves them: everything stored before
    // it, Integers read again after it. A body's own names (which the walker's scope would
    // show a native), element stores that wait for the round's end and Numbers that may
    // change form under a call stay with the walker.
    if (declaresLocals_ || undoable_) return false;
    for (uint32_t i = 0; i < registerCount_; ++i) {
      if (registers_[i].object != nullptr && !registers_[i].integer) return false;
    }
  }
  return Link();
}

template <int Arithmetic>
CMLoopKernel::Word CMLoopKernel::LongStep(const CMLoopKernel &kernel, const Node &node) {
  Word out;
  out.i = ApplyInteger(static_cast<CMArithmetic>(Arithmetic), kernel.Operand(node.a, node.wordA).i,
                       kernel.Operand(node.b, node.wordB).i);
  return out;
}

template <int Arithmetic>
CMLoopKernel::Word CMLoopKernel::LongWordsStep(const CMLoopKernel &, const Node &node) {
  Word out;
  out.i = ApplyInteger(static_cast<CMArithmetic>(Arithmetic), LoadValueWord(*node.wordA).i,
                       LoadValueWord(*node.wordB).i);
  return out;
}

template <int Comparison>
CMLoopKernel::Word CMLoopKernel::LongCompareWordsStep(const CMLoopKernel &, const Node &node) {
  Word out;
  out.i = Compare<int64_t>(static_cast<CMComparison>(Comparison), LoadValueWord(*node.wordA).i,
                           LoadValueWord(*node.wordB).i);
  return out;
}

template <int Arithmetic>
CMLoopKernel::Word CMLoopKernel::DivideStep(const CMLoopKernel &kernel, const Node &node) {
  Word out;
  const int64_t a = kernel.Operand(node.a, node.wordA).i;
  const int64_t b = kernel.Operand(node.b, node.wordB).i;
  if (b == 0) {
    // The class raises: the round is undone and walked.
    kernel.failed_ = true;
    out.i = 0;
    return out;
  }
  out.i = ApplyInteger(static_cast<CMArithmetic>(Arithmetic), a, b);
  return out;
}

template <int Arithmetic>
CMLoopKernel::Word CMLoopKernel::DoubleStep(const CMLoopKernel &kernel, const Node &node) {
  Word out;
  out.d = ApplyDouble(static_cast<CMArithmetic>(Arithmetic), kernel.Operand(node.a, node.wordA).d,
                      kernel.Operand(node.b, node.wordB).d);
  return out;
}

template <int Comparison>
CMLoopKernel::Word CMLoopKernel::LongCompareStep(const CMLoopKernel &kernel, const Node &node) {
  Word out;
  out.i = Compare<int64_t>(static_cast<CMComparison>(Comparison), kernel.Operand(node.a, node.wordA).i,
                           kernel.Operand(node.b, node.wordB).i);
  return out;
}

template <int Comparison>
CMLoopKernel::Word CMLoopKernel::DoubleCompareStep(const CMLoopKernel &kernel, const Node &node) {
  Word out;
  out.i = Compare<double>(static_cast<CMComparison>(Comparison), kernel.Operand(node.a, node.wordA).d,
                          kernel.Operand(node.b, node.wordB).d);
  return out;
}

bool CMLoopKernel::Truth(int32_t node) const {
  const Word value = Evaluate(node);
  return nodes_[node].type == kDouble ? value.d != 0 : value.i != 0;
}

template <int Or>
CMLoopKernel::Word CMLoopKernel::LogicalStep(const CMLoopKernel &kernel, const Node &node) {
  Word out;
  const bool left = kernel.Truth(node.a);
  out.i = (Or != 0 ? left : !left) ? left : kernel.Truth(node.b);
  return out;
}

CMLoopKernel::Word CMLoopKernel::NotStep(const CMLoopKernel &kernel, const Node &node) {
  Word out;
  out.i = kernel.Truth(node.a) ? 0 : 1;
  return out;
}

CMLoopKernel::Word CMLoopKernel::RegisterStep(const CMLoopKernel &kernel, const Node &node) {
  return LoadValueWord(*kernel.words_[node.a]);
}

CMLoopKernel::Word CMLoopKernel::ConstantStep(const CMLoopKernel &, const Node &node) { return node.constant; }

CMLoopKernel::Word CMLoopKernel::ToDoubleStep(const CMLoopKernel &kernel, const Node &node) {
  Word out;
  out.d = static_cast<double>(kernel.Operand(node.a, node.wordA).i);
  return out;
}

CMLoopKernel::Word CMLoopKernel::ElementStep(const CMLoopKernel &kernel, const Node &node) {
  const int64_t index = kernel.Operand(node.b, node.wordB).i;
  Word out;
  // A store of this round to the same element is what a read sees.
  for (uint32_t i = kernel.pendingCount_; i > 0; --i) {
    const Pending &pending = kernel.pending_[i - 1];
    if (pending.array == node.a && pending.index == index) {
      out.i = pending.value;
      return out;
    }
  }
  int32_t kind = 7;
  if (!kernel.ElementWord(node.a, index, out.i, kind)) {
    kernel.failed_ = true;
    out.i = 0;
  }
  return out;
}

CMLoopKernel::Word CMLoopKernel::DoubleElementStep(const CMLoopKernel &kernel, const Node &node) {
  // The common case inline: no store of the round waiting, a double made already.
  const int64_t index = kernel.Operand(node.b, node.wordB).i;
  if (kernel.pendingCount_ == 0 && static_cast<uint64_t>(index) <= 0x7FFFFFFF) {
    if (const double *real = kernel.arrays_[node.a]->RealWordAt(static_cast<uint32_t>(index)); real != nullptr) {
      Word out;
      out.d = LoadValueWord(*real);
      return out;
    }
  }
  return ElementStep(kernel, node);
}

CMLoopKernel::Word CMLoopKernel::ToIntegerStep(const CMLoopKernel &kernel, const Node &node) {
  const Word operand = kernel.Operand(node.a, node.wordA);
  const int64_t value = kernel.nodes_[node.a].type == kDouble ? RoundToInt64(operand.d, nullptr) : operand.i;
  Word out;
  out.i = node.how == 7 ? value : CMInteger::Narrow(value, node.how);
  return out;
}

CMLoopKernel::Word CMLoopKernel::MathStep(const CMLoopKernel &kernel, const Node &node) {
  Word out;
  out.d = reinterpret_cast<CMMathClass::UnaryFunction>(node.constant.i)(kernel.Operand(node.a, node.wordA).d);
  return out;
}

CMLoopKernel::Word CMLoopKernel::ArrayLengthStep(const CMLoopKernel &kernel, const Node &node) {
  Word out;
  out.i = kernel.arrays_[node.a]->GetElementCount();
  return out;
}

CMLoopKernel::Word CMLoopKernel::CallStep(const CMLoopKernel &kernel, const Node &node) {
  // The parameters bound as the walker binds them, each narrowed to its class's kind.
  const int64_t count = node.constant.i;
  for (int64_t i = 0; i < count; ++i) {
    const Binding &binding = kernel.bindings_[node.a + i];
    const int64_t value = kernel.Evaluate(binding.node).i;
    const int32_t kind = kernel.registers_[binding.reg].integerKind;
    Word word;
    word.i = kind == 7 ? value : CMInteger::Narrow(value, kind);
    StoreValueWord(*kernel.words_[binding.reg], word);
  }
  return kernel.Evaluate(node.b);
}

CMLoopKernel::Word CMLoopKernel::CompiledCallStep(const CMLoopKernel &kernel, const Node &node) {
  int64_t arguments[kMaxCallArguments];
  const int64_t count = node.constant.i;
  for (int64_t i = 0; i < count; ++i) arguments[i] = kernel.Evaluate(kernel.compiledArguments_[node.a + i]).i;
  Word out;
  out.i = 0;
  // A call that cannot finish (a zero divisor, too deep, a stop) fails the round: the walker
  // does it, and its call raises or stops as it does.
  if (kernel.failed_ || !kernel.compiled_[node.b]->Run(arguments, out.i)) kernel.failed_ = true;
  return out;
}

bool CMLoopKernel::Link() {
  using Steps = std::array<Step, 11>;
  static const Steps longSteps = {&LongStep<0>, &LongStep<1>, &LongStep<2>, &LongStep<3>, &LongStep<4>, &LongStep<5>,
                                  &LongStep<6>, &LongStep<7>, &LongStep<8>, &LongStep<9>, &LongStep<10>};
  static const Steps doubleSteps = {&DoubleStep<0>, &DoubleStep<1>, &DoubleStep<2>, &DoubleStep<3>,
                                    &DoubleStep<4>, &DoubleStep<4>, &DoubleStep<4>, &DoubleStep<4>,
                                    &DoubleStep<4>, &DoubleStep<4>, &DoubleStep<4>};
  static const std::array<Step, 6> longCompares = {&LongCompareStep<0>, &LongCompareStep<1>, &LongCompareStep<2>,
                                                   &LongCompareStep<3>, &LongCompareStep<4>, &LongCompareStep<5>};
  // Both operands registers or constants: read straight, no node run.
  static const Steps longWordSteps = {&LongWordsStep<0>, &LongWordsStep<1>, &LongWordsStep<2>, &LongWordsStep<3>,
                                      &LongWordsStep<4>, &LongWordsStep<5>, &LongWordsStep<6>, &LongWordsStep<7>,
                                      &LongWordsStep<8>, &LongWordsStep<9>, &LongWordsStep<10>};
  static const std::array<Step, 6> longCompareWords = {&LongCompareWordsStep<0>, &LongCompareWordsStep<1>,
                                                       &LongCompareWordsStep<2>, &LongCompareWordsStep<3>,
                                                       &LongCompareWordsStep<4>, &LongCompareWordsStep<5>};
  static const std::array<Step, 6> doubleCompares = {&DoubleCompareStep<0>, &DoubleCompareStep<1>,
                                                     &DoubleCompareStep<2>, &DoubleCompareStep<3>,
                                                     &DoubleCompareStep<4>, &DoubleCompareStep<5>};
  const bool inPlace = !undoable_;
  for (uint32_t i = 0; i < registerCount_; ++i) {
    words_[i] = &values_[i];
    CMObject *object = registers_[i].object;
    if (!inPlace || object == nullptr) continue;
    // Word is a union of the two: the value's own storage read through it, as a value word
    // (another script thread may share the value).
    if (registers_[i].integer) {
      words_[i] = reinterpret_cast<Word *>(static_cast<CMInteger *>(object)->ValueWord());
    } else {
      words_[i] = reinterpret_cast<Word *>(const_cast<double *>(static_cast<CMNumber *>(object)->DoubleWord()));
    }
  }
  auto wordOf = [this](int32_t index) -> const Word * {
    if (index < 0) return nullptr;
    const Node &operand = nodes_[index];
    if (operand.op == kRegister) return words_[operand.a];
    if (operand.op == kConstant) return &operand.constant;
    return nullptr;
  };
  for (uint32_t i = 0; i < nodeCount_; ++i) {
    Node &node = nodes_[i];
    // An element's and a call's first field is a table index, not a node.
    node.wordA = node.op == kElement || node.op == kCall || node.op == kRegister || node.op == kCompiledCall ||
                         node.op == kArrayLength
                     ? nullptr
                     : wordOf(node.a);
    if (node.op == kLogical || node.op == kNot) node.wordA = node.wordB = nullptr;  // read through Truth
    node.wordB = node.op == kCompiledCall ? nullptr : wordOf(node.b);
    switch (node.op) {
      case kRegister: node.step = &RegisterStep; break;
      case kConstant: node.step = &ConstantStep; break;
      case kToDouble: node.step = &ToDoubleStep; break;
      case kLongArithmetic:
        if (node.how == static_cast<uint8_t>(CMArithmetic::kDivide)) {
          node.step = &DivideStep<static_cast<int>(CMArithmetic::kDivide)>;
        } else if (node.how == static_cast<uint8_t>(CMArithmetic::kModulo)) {
          node.step = &DivideStep<static_cast<int>(CMArithmetic::kModulo)>;
        } else {
          node.step = node.wordA != nullptr && node.wordB != nullptr ? longWordSteps[node.how] : longSteps[node.how];
        }
        break;
      case kDoubleArithmetic: node.step = doubleSteps[node.how]; break;
      case kLongCompare:
        node.step =
            node.wordA != nullptr && node.wordB != nullptr ? longCompareWords[node.how] : longCompares[node.how];
        break;
      case kDoubleCompare: node.step = doubleCompares[node.how]; break;
      case kElement: node.step = elements_[node.a] == Elements::kDoubles ? &DoubleElementStep : &ElementStep; break;
      case kArrayLength: node.step = &ArrayLengthStep; break;
      case kToInteger: node.step = &ToIntegerStep; break;
      case kMath: node.step = &MathStep; break;
      case kCall: node.step = &CallStep; break;
      case kCompiledCall: node.step = &CompiledCallStep; break;
      case kLogical: node.step = node.how != 0 ? &LogicalStep<1> : &LogicalStep<0>; break;
      case kNot: node.step = &NotStep; break;
    }
    if (node.step == nullptr) return false;
  }
  for (uint32_t s = 0; s < storeCount_; ++s) {
    Store &store = stores_[s];
    if (store.target == kCallTarget || store.target == kMakeTarget || store.target == kGuardTarget ||
        store.target == kLeaveTarget || store.array >= 0) {
      continue;
    }
    const Node &value = nodes_[store.node];
    if (value.op == kLongArithmetic && value.how == static_cast<uint8_t>(CMArithmetic::kAdd) && value.wordA != nullptr &&
        value.wordB != nullptr) {
      store.addA = value.wordA;
      store.addB = value.wordB;
    }
  }
  if (condition_ >= 0 && nodes_[condition_].op == kLongCompare &&
      nodes_[condition_].how == static_cast<uint8_t>(CMComparison::kLessOrEqual) && nodes_[condition_].wordA != nullptr &&
      nodes_[condition_].wordB != nullptr) {
    conditionA_ = nodes_[condition_].wordA;
    conditionB_ = nodes_[condition_].wordB;
  }
  return true;
}

__attribute__((noinline)) bool CMLoopKernel::TryRun(CMContext *ctx, CMCodeStream condition, CMCodeStream step,
                                                     CMCodeStream body, RoundWalker &walker) {
  CMLoopKernel kernel(ctx);
  const bool compiled = kernel.Compile(condition, step, body);
  ctx->SetBoundObject(nullptr);
  if (!compiled) return RunCompiledRounds(ctx, condition, step, body, walker);
  ctx->CountCompiledLoop();
  for (uint32_t i = 0; i < kernel.compiledCount_; ++i) ctx->CountCompiledCall();
  // The walker's round changes values in place (and makes elements), never what a name
  // means: the kernel's registers and arrays still hold, read again as it goes on.
  while (!kernel.Run() && walker.WalkRound()) {
  }
  return true;
}

bool CMLoopKernel::RunCompiledRounds(CMContext *ctx, CMCodeStream &condition, CMCodeStream &step,
                                     CMCodeStream &body, RoundWalker &walker) {
  // A short loop walked again and again (in a walked function called in a loop) is not read
  // again each time: after a few refusals it is the walker's.
  uint32_t &refusals = ctx->GetCompiledCache().RefusalsOf(body.GetOwner(), body.GetStart());
  if (refusals >= kMaxRefusals) return false;
  std::unique_ptr<CMCompiledFunction> rounds = CMCompiledFunction::CompileRounds(ctx, condition, step, body);
  ctx->SetBoundObject(nullptr);
  if (rounds == nullptr) {
    ++refusals;
    return false;
  }
  refusals = 0;
  ctx->CountCompiledRoundLoop();
  // A round the compiled form cannot do is walked, and it goes on from the next while the
  // names it read still find what they found; a loop whose rounds keep failing is walked.
  uint32_t strikes = 0;
  for (;;) {
    const CMCompiledFunction::Rounds outcome = rounds->RunRounds();
    ctx->CountCompiledRounds(rounds->RoundsRun());
    if (outcome == CMCompiledFunction::Rounds::kEnded) return true;
    strikes = rounds->RoundsRun() < kRoundsForAStrike ? strikes + 1 : 0;
    if (outcome == CMCompiledFunction::Rounds::kWalkRest || !walker.WalkRound()) break;
    if (strikes >= kMaxStrikes || !rounds->StillBound()) break;
  }
  while (walker.WalkRound()) {
  }
  return true;
}

bool CMLoopKernel::Run() {
  if (callCount_ > 0 || makeCount_ > 0) return guardCount_ > 0 ? RunRounds<true, true>() : RunRounds<true, false>();
  return guardCount_ > 0 ? RunRounds<false, true>() : RunRounds<false, false>();
}

template <bool kCalls, bool kGuards>
bool CMLoopKernel::RunRounds() {
  // The variables are read at the start of each round and written as they are stored (with
  // element stores, at the round's end): another thread sees them move from round to round,
  // and a round the kernel cannot finish leaves them as they were, for the walker to do from
  // its start.
  CMInteger *integers[kMaxRegisters];
  uint32_t integerRegisters[kMaxRegisters];
  uint32_t integerCount = 0;
  CMNumber *numbers[kMaxRegisters];
  uint32_t numberRegisters[kMaxRegisters];
  uint32_t numberCount = 0;
  for (uint32_t i = 0; i < registerCount_; ++i) {
    const Register &reg = registers_[i];
    if (reg.object == nullptr) continue;
    // An Integer's kind is its declaration's and stays; a Number changes form as it is used.
    if (reg.integer) {
      if (static_cast<CMInteger *>(reg.object)->GetIntegerKind() != reg.integerKind) return false;
      integers[integerCount] = static_cast<CMInteger *>(reg.object);
      integerRegisters[integerCount++] = i;
    } else {
      numbers[numberCount] = static_cast<CMNumber *>(reg.object);
      numberRegisters[numberCount++] = i;
    }
  }
  // Element stores and divisions may fail a round: it is kept in registers until it completes.
  const bool elements = undoable_;
  const Type conditionType = condition_ >= 0 ? nodes_[condition_].type : kBool;
  failed_ = false;
  for (;;) {
    pendingCount_ = 0;
    bool pendingElements = false;
    // A stop from another thread ends the loop between rounds, as it ends the walker's body.
    if (ctx_->GetCompletionCode() != 0) return true;
    // In place, a variable is read where it lives; a Number's form is still checked.
    if (elements) {
      for (uint32_t k = 0; k < integerCount; ++k) values_[integerRegisters[k]].i = integers[k]->GetValue();
    }
    for (uint32_t k = 0; k < numberCount; ++k) {
      // Put in its 32-bit form meanwhile (by another thread): the class's way from here.
      if (numbers[k]->IsIntegerForm()) return false;
      if (elements) values_[numberRegisters[k]].d = numbers[k]->GetDoubleValue();
    }
    if (conditionA_ != nullptr) {
      if (LoadValueWord(*conditionA_).i > LoadValueWord(*conditionB_).i) return true;
    } else if (condition_ >= 0) {
      const Word truth = Evaluate(condition_);
      if (failed_) return false;
      if (conditionType == kDouble ? truth.d == 0 : truth.i == 0) return true;
    }
    for (uint32_t s = 0; s < storeCount_; ++s) {
      const Store &store = stores_[s];
      if (kGuards) {
        if (store.target == kGuardTarget) {
          const bool open = store.guard < 0 || guards_[store.guard] != 0;
          const bool taken = open && Truth(store.node);
          guards_[store.array] = taken ? 1 : 0;
          guards_[store.index] = open && !taken ? 1 : 0;
          continue;
        }
        if (store.guard >= 0 && guards_[store.guard] == 0) continue;
        // A return is always under an if: loops without branches do not look for it.
        if (store.target == kLeaveTarget) {
          failed_ = true;
          break;
        }
      }
      if (kCalls && store.target == kMakeTarget) {
        if (!RunMake(makes_[store.node])) return true;
        continue;
      }
      if (kCalls && store.target == kCallTarget) {
        // The loop ends with an exception or a stop the call leaves, as the walker's body ends.
        // The call saw and may have changed the variables in place.
        if (!RunCall(calls_[store.node])) return true;
        continue;
      }
      Word value;
      if (store.addA != nullptr) {
        value.i = static_cast<int64_t>(static_cast<uint64_t>(LoadValueWord(*store.addA).i) +
                                       static_cast<uint64_t>(LoadValueWord(*store.addB).i));
      } else {
        value = Evaluate(store.node);
      }
      if (store.array >= 0) {
        // Element stores wait in the log until the round completes.
        const int64_t index = Evaluate(store.index).i;
        if (failed_) return false;
        const bool unmade = IsUnmade(store.array, index);
        int64_t old = 0;
        int32_t kind = 7;
        if (unmade || !ElementWord(store.array, index, old, kind)) {
          // A fresh array's first fill: the element is made when the round is done, as the
          // walker's store makes it, and holds the value narrowed to its kind then.
          if (!unmade) return false;
          pendingElements = true;
          pending_[pendingCount_++] =
              Pending{store.array, index, nullptr,
                      elements_[store.array] != Elements::kIntegers ? value.i : NarrowToElementKind(store.array, value.i),
                      true};
          continue;
        }
        // A bare element is a plain value, never const.
        CMObject *element = arrays_[store.array]->ObjectAt(static_cast<uint32_t>(index));
        if (element != nullptr && (element->GetDeclarationFlags() & kDeclConst) != 0) return false;
        const int64_t stored = elements_[store.array] != Elements::kIntegers ? value.i : CMInteger::Narrow(value.i, kind);
        pending_[pendingCount_++] = Pending{store.array, index, element, stored};
        continue;
      }
      if (store.narrow) value.i = CMInteger::Narrow(value.i, store.integerKind);
      // Without elements nothing in the round can fail after its start: stored at once, an
      // Integer in place, a Number through its form.
      if (!elements && store.number != nullptr) {
        store.number->StoreDouble(value.d);
      } else {
        StoreValueWord(*words_[store.target], value);
      }
    }
    if (failed_) return false;
    if (!elements) continue;
    if (pendingElements && !MakePendingElements()) return false;
    for (uint32_t k = 0; k < integerCount; ++k) {
      if (registers_[integerRegisters[k]].written) integers[k]->StoreNarrowed(values_[integerRegisters[k]].i);
    }
    for (uint32_t k = 0; k < numberCount; ++k) {
      if (registers_[numberRegisters[k]].written) numbers[k]->StoreDouble(values_[numberRegisters[k]].d);
    }
    for (uint32_t i = 0; i < pendingCount_; ++i) StorePending(pending_[i]);
  }
}

}  // namespace Calmeth
