/*
 * Compiles a new expression for primitives, structures and data arrays into a pointer object with
 * a buffer behind it; other types are passed to ParseNewObject. The type and dimensions are read
 * first, and the element count is scaled to bytes. The pointer is then pushed and its buffer
 * allocated. If construction arguments follow, a loop is emitted that walks the buffer and
 * initializes the elements one by one. The count and its byte size are kept as separate values,
 * since the allocation needs one and the loop the other.
 */
#include <limits>
#include <vector>

#include "sorvath/classes/builtin_operators.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_type_classes.h"
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

constexpr uint32_t kSyntax = 31;
constexpr uint32_t kBracket = 61;
constexpr uint32_t kBadCount = 68;
constexpr uint32_t kNoInitialValueFits = 100;
constexpr uint32_t kNotAPointer = 120;
// As many dimensions as a data-array type may be written with.
constexpr size_t kMaxDataArrayDimensions = 256;

// The table ends at a record with operator -1. Records without a function are passed over, so a
// result that is not null can be called.
const LUnaryOperatorDesc *FindNative(const LUnaryOperatorDesc *records, int32_t op) {
  for (const LUnaryOperatorDesc *r = records; r->m_op != -1; ++r) {
    if (r->m_op == op && r->m_pfnFunc != nullptr) return r;
  }
  return nullptr;
}

// Walks a copy of the new pointer over the elements while a copy of their number counts down,
// constructing or storing into each one in address order.
void FillElements(LCompiler &c, const std::shared_ptr<LExprValue> &pointer,
                  const std::shared_ptr<LExprValue> &elements, const LType &type, LFunctionObj *constructor,
                  std::vector<std::shared_ptr<LExprValue>> arguments, LClass *walkerClass = nullptr) {
  // The loop steps its pointer and counter by native functions whose addresses are placed in the
  // instructions. Both are looked up before any code is emitted.
  const LUnaryOperatorDesc *advance = FindNative(s_PointerUnaryOperators, kOpIncrement);
  const LUnaryOperatorDesc *countDown = FindNative(s_LongUnaryOperators, kOpDecrement);
  if (advance == nullptr || countDown == nullptr) {
    c.OnError(kSyntax, U"(", nullptr);
    return;
  }
  // A copy is advanced because the original pointer is the result of the expression and must keep
  // pointing at the first element.
  auto element = c.PushValueCopy(pointer);
  // Over data arrays of structures the copy walks the structures themselves.
  if (walkerClass != nullptr) element->m_type = LType(LType::typeObject, 0, walkerClass);
  auto number = c.PushValueCopy(c.CastExprTo(c.LoadReferenceValue(elements), LType(LType::typeInt64), false));
  if (c.m_nPendingError != 0) return;
  // Temporaries are released before the loop's top is marked, so that they are not part of the
  // stack the loop repeats on.
  c.FlushFreeStack();
  const std::shared_ptr<LCompiler::CodePoint> top = c.MakeCodePoint(true);
  // The test comes before the first element, so a count of 0 constructs nothing. A count of 3
  // passes it at 3, 2 and 1 and leaves at 0.
  auto exit = c.AddJumpIfFalse(c.CompileBinaryOperator(number, kOpGreater, LExprValue::MakeInteger(0)));
  if (constructor != nullptr) {
    // The arguments are passed as a copy of the vector. The values must stay on the stack for the
    // next pass, and the references kept here prevent the flush below from freeing them.
    auto constructed = c.CallFunctionObject(element, constructor, arguments);
    constructed.reset();
  } else {
    c.StoreValue(c.CompileElementAccess(element, LExprValue::MakeInteger(0)), arguments[0], true);
  }
  c.FlushFreeStack();
  if (c.m_nPendingError != 0) return;
  // Offsets are taken after the flush, because they depend on what lies on the stack at this
  // moment.
  const int64_t p = c.GetStackOffset(element.get());
  const int64_t n = c.GetStackOffset(number.get());
  // Each result is pushed on top, which moves its old slot from p to p + 1. Both must fit in an
  // operand of at most 255, so 254 is the last offset accepted.
  if (p < 0 || p + 1 > 255 || n < 0 || n + 1 > 255) {
    c.OnError(kTooComplex, nullptr, nullptr);
    return;
  }
  // The size of one element goes to the increment as its operand data. Over data arrays it is the
  // size of the innermost structure, not of a whole row.
  const auto bytes = static_cast<int64_t>(type.GetSizeOf());
  const auto next = static_cast<int64_t>(reinterpret_cast<uintptr_t>(advance->m_pfnFunc));
  const auto less = static_cast<int64_t>(reinterpret_cast<uintptr_t>(countDown->m_pfnFunc));
  // The advanced pointer replaces the old one in its slot, which is released first.
  c.AddCode(opSetOperatorData, 0, 0, LType::typeInt64, 0, &bytes);
  c.AddCode(opUnaryOperator, static_cast<int>(p), 0, kOpIncrement, 0, &next);
  c.AddCode(opRelease, static_cast<int>(p + 1));
  c.AddCode(opMove, 0, static_cast<int>(p + 1), 0, 1);
  // The counter is replaced in the same way, but as a plain integer it needs no release first.
  c.AddCode(opUnaryOperator, static_cast<int>(n), 0, kOpDecrement, 0, &less);
  c.AddCode(opMove, 0, static_cast<int>(n + 1), 0, 1);
  c.AddJump(top);
  if (exit) c.LinkJump(exit, c.MakeCodePoint(true));
  // Letting go of the walker, the counter and the arguments comes before the flush, which can then
  // free their slots.
  element.reset();
  number.reset();
  arguments.clear();
  c.FlushFreeStack();
}

}  // namespace

// Emits the creation of an object of the class and tracks its stack slot. If the instruction
// cannot be added, the value is returned without being pushed, so callers go by the pending error
// or the missing stack offset.
std::shared_ptr<LExprValue> LCompiler::PushNewObject(LClass *cls) {
  auto value = MakePooled<LExprValue>();
  value->m_type = LType(LType::typeObject, 0, cls);
  const auto address = static_cast<int64_t>(reinterpret_cast<uintptr_t>(cls));
  if (!AddCode(opNewObject, 0, 0, 0, 0, &address)) return value;
  PushStack(value);
  RegisterObjectEntry(value);
  return value;
}

// Emits the allocation of a buffer of the given number of bytes for a pointer. The pointer is
// changed in place, so nothing is returned.
void LCompiler::AllocatePointerBuffer(std::shared_ptr<LExprValue> pointer,
                                      std::shared_ptr<LExprValue> bytes) {
  if (!pointer || !pointer->m_type.IsPointer() ||
      (pointer->m_type.m_accMod & LType::modFetchAddr) != 0) {
    OnError(kNotAPointer, nullptr, nullptr);
    return;
  }
  pointer = EvaluateToStack(std::move(pointer));
  bytes = EvaluateToStack(std::move(bytes));
  // Both offsets are read once both values are on the stack, since pushing the byte count moves
  // the pointer further down.
  const int64_t p = GetStackOffset(pointer.get());
  const int64_t n = GetStackOffset(bytes.get());
  LType element = pointer->m_type.GetElementType();
  // Rows of structures take the structure's image in each of their elements.
  if (const auto *rows = dynamic_cast<const LDataArrayClass *>(element.GetClass())) {
    element = LDataArrayClass::GetBaseElementType(*rows);
  }
  // Stays null for primitive elements, which makes the layout operand 0. A structure without a
  // class of its own takes the general structure class.
  LClass *structure = nullptr;
  if (element.m_type == LType::typeStructure && m_pVM != nullptr) structure = m_pVM->m_pStructureClass;
  else if (element.IsStructure()) structure = element.GetClass();
  if (p < 0 || p > 255 || n < 0 || n > 255) {
    // With a code buffer the operands lie too deep to be addressed; without one the expression was
    // required to be constant.
    OnError(m_spContext && m_spContext->m_spCode ? kTooComplex : kNotConstant, nullptr, nullptr);
    return;
  }
  const auto layout = static_cast<int64_t>(reinterpret_cast<uintptr_t>(structure));
  AddCode(opAllocBuffer, static_cast<int>(p), static_cast<int>(n), 0, 0, &layout);
}

// Reads the dimensions behind the first one and multiplies them into product, which may already
// hold the dimensions of a data-array type. For int[n][3][4], starting from 1, dims becomes 3, 4
// and product 12.
bool LCompiler::ParseFurtherDimensions(LStringParser &source, const std::vector<LNamespace *> *extra,
                                       std::vector<uint64_t> &dims, uint64_t &product) {
  while (source.CheckNextChars(U"[") != 0) {
    source.SkipIndex(1);
    auto dim = LoadReferenceValue(ParseExpression(source, extra, U"]};", 1));
    if (m_nPendingError != 0) return false;
    if (source.CheckNextChars(U"]") == 0) {
      OnError(kBracket, nullptr, nullptr);
      return false;
    }
    source.SkipIndex(1);
    // Only the first dimension may be computed at run time: the others make the element type.
    const bool fits = dim->IsConstExpr() && dim->m_type.IsIntegerKind() && dim->GetInt() >= 0 &&
                      dims.size() < kMaxDataArrayDimensions;
    const auto n = fits ? static_cast<uint64_t>(dim->GetInt()) : 0;
    // The limit is divided by n so that the check cannot overflow itself. A dimension of 0 is
    // allowed, skips the division and makes the product 0.
    if (!fits || (n != 0 && product > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) / n)) {
      OnError(kBadCount, nullptr, nullptr);
      return false;
    }
    dims.push_back(n);
    product *= n;
  }
  return true;
}

// Yields the pointer to the new elements, or a void value after an error. Without brackets a
// single element is made, and without parentheses the elements get no construction code.
std::shared_ptr<LExprValue> LCompiler::ParseNewExpression(LStringParser &source,
                                                          const std::vector<LNamespace *> *extra) {
  LType type;
  if (!ParseTypeInExpression(source, type, true, extra, false)) return LExprValue::MakeVoid();
  if (!type.IsPrimitive() && !type.IsStructure() && !type.IsDataArray()) return ParseNewObject(source, type, extra);
  // A data-array type is rows of its base element: `new Row[n]` for Row = int[3] makes what
  // `new int[n][3]` makes.
  const auto *rows = type.IsDataArray() ? dynamic_cast<const LDataArrayClass *>(type.GetClass()) : nullptr;
  if (type.IsDataArray() && rows == nullptr) {
    OnError(kSyntax, type.GetTypeName().c_str(), nullptr);
    return LExprValue::MakeVoid();
  }
  // The element named after new; with further dimensions the elements are data arrays of it.
  const LType named = rows != nullptr ? LDataArrayClass::GetBaseElementType(*rows) : type;
  bool arrays = rows != nullptr;
  // Counts the base elements in one outer element: 1 for a plain type, 3 for a row type int[3],
  // and more as further dimensions are read.
  uint64_t product = 1;
  if (rows != nullptr) {
    for (uint64_t d : rows->m_vecDims) {
      if (d != 0 && product > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) / d) {
        OnError(kBadCount, nullptr, nullptr);
        return LExprValue::MakeVoid();
      }
      product *= d;
    }
  }
  std::shared_ptr<LExprValue> count = LExprValue::MakeInteger(1);
  if (source.CheckNextChars(U"[") != 0) {
    source.SkipIndex(1);
    count = LoadReferenceValue(ParseExpression(source, extra, U"]};", 1));
    if (m_nPendingError != 0) return LExprValue::MakeVoid();
    if (source.CheckNextChars(U"]") == 0) {
      OnError(kBracket, nullptr, nullptr);
      return LExprValue::MakeVoid();
    }
    source.SkipIndex(1);
    // Words are signed 64-bit numbers whatever the kind: -1 folds to an unsigned literal's kind.
    const bool negative = count->IsConstExpr() && count->GetInt() < 0;
    if (!count->m_type.IsIntegerKind() || negative) {
      OnError(kBadCount, nullptr, nullptr);
      return LExprValue::MakeVoid();
    }
    std::vector<uint64_t> dims;
    if (!ParseFurtherDimensions(source, extra, dims, product)) return LExprValue::MakeVoid();
    if (!dims.empty()) {
      // Over a data-array type its own dimensions come after these.
      LType base = type;
      // Only const is carried into the element type of the new array class; the other flags do not
      // belong to it.
      base.m_accMod &= LType::modConst;
      LClass *shape = m_pVM != nullptr ? m_pVM->GetDataArrayClassAs(base, dims) : nullptr;
      if (shape == nullptr) {
        OnError(kBadCount, nullptr, nullptr);
        return LExprValue::MakeVoid();
      }
      type = LType(LType::typeObject, 0, shape);
      arrays = true;
    }
  }
  // This is the size of one outer element. For new int[n][3] with a 4-byte int the type is int[3]
  // and the size 12, so n * 12 bytes are allocated.
  const uint64_t size = type.GetSizeOf();
  // The element number outlives the byte count it scales.
  const std::shared_ptr<LExprValue> elements = count;
  if (size != 1) {
    // A constant count may not overflow when scaled to bytes.
    if (count->IsConstExpr() &&
        count->m_value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) / size) {
      OnError(kBadCount, nullptr, nullptr);
      return LExprValue::MakeVoid();
    }
    count = CompileBinaryOperator(std::move(count), kOpMul,
                                  LExprValue::MakeInteger(static_cast<int64_t>(size)));
  }
  LClass *pointerClass = m_pVM != nullptr ? m_pVM->GetPointerClassAs(type) : nullptr;
  if (pointerClass == nullptr) {
    OnError(kNotAPointer, nullptr, nullptr);
    return LExprValue::MakeVoid();
  }
  // The pointer object exists before its buffer: it is pushed first, then given the bytes.
  auto pointer = PushNewObject(pointerClass);
  AllocatePointerBuffer(pointer, std::move(count));
  if (m_nPendingError != 0 || source.CheckNextChars(U"(") == 0) return pointer;

  std::vector<std::shared_ptr<LExprValue>> arguments;
  if (!ReadConstructionArguments(source, extra, arguments)) return LExprValue::MakeVoid();
  const std::vector<LType> types = GetArgumentTypes(arguments);
  // The argument types are written out as text for the error messages below.
  LString list;
  for (size_t i = 0; i < types.size(); ++i) {
    if (i != 0) list.Append(LString(U","));
    list.Append(types[i].GetTypeName());
  }
  // A primitive element takes exactly one initial value; a structure needs a fitting constructor.
  LClass *structure = named.IsStructure() ? named.GetClass() : nullptr;
  // An initial value for arrays of primitives is refused, so new int[n][3](0) is an error while
  // new int[n](0) is accepted.
  if (arrays && structure == nullptr) {
    // Data arrays are constructed element by element only when they hold structures.
    OnError(kSyntax, nullptr, list.c_str());
    return LExprValue::MakeVoid();
  }
  LFunctionObj *constructor = structure != nullptr ? FindConstructor(structure, types) : nullptr;
  if ((named.IsPrimitive() && arguments.size() != 1) || (structure != nullptr && constructor == nullptr)) {
    OnError(kNoInitialValueFits, structure != nullptr ? structure->GetFullName().c_str() : U"", list.c_str());
    return LExprValue::MakeVoid();
  }
  if (!arrays) {
    // The loop counts elements, not bytes, so it gets the number kept from before the scaling.
    FillElements(*this, pointer, elements, named, constructor, std::move(arguments));
    return m_nPendingError != 0 ? LExprValue::MakeVoid() : pointer;
  }
  // The structures of the data arrays, one after another from the first.
  LClass *walkerClass = m_pVM != nullptr ? m_pVM->GetPointerClassAs(named) : nullptr;
  if (walkerClass == nullptr) {
    OnError(kNotAPointer, nullptr, nullptr);
    return LExprValue::MakeVoid();
  }
  // The outer count times the elements in each: new S[n][3][4] constructs n * 12 structures. With
  // a product of 1 the count is used as it is and no multiplication is emitted.
  auto all = product == 1 ? elements
                          : CompileBinaryOperator(elements, kOpMul,
                                                  LExprValue::MakeInteger(static_cast<int64_t>(product)));
  if (m_nPendingError != 0) return LExprValue::MakeVoid();
  // The walker class makes the copied pointer step over single structures, while the returned
  // pointer keeps its data-array element type.
  FillElements(*this, pointer, all, named, constructor, std::move(arguments), walkerClass);
  return m_nPendingError != 0 ? LExprValue::MakeVoid() : pointer;
}

}  // namespace Sorvath
