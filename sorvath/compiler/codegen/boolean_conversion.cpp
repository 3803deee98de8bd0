#include <iterator>

#include "sorvath/classes/builtin_operators.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/types/l_expr_value.h"

namespace Sorvath {

namespace {

constexpr uint32_t kCannotConvert = 124;
constexpr uint32_t kImplicitConversion = 165;

}  // namespace

std::shared_ptr<LExprValue> LCompiler::ConvertToBoolean(std::shared_ptr<LExprValue> value) {
  value = LoadReferenceValue(std::move(value));
  value = ResolveConstOperand(std::move(value));
  if (!value) return value;
  const LType &type = value->m_type;
  if (type.m_type == LType::typeBoolean) return value;
  if (type.IsFloatKind()) {
    OnWarning(kImplicitConversion, 3, type.GetTypeName().c_str(), U"boolean");
  }
  if (type.IsPrimitive()) {
    return CompileBinaryOperator(std::move(value), kOpNotEqual,
                                 LExprValue::MakePrimitive(LType::typeUint8, 0, true));
  }
  if (type.IsDataArray() || type.IsStructure()) {
    OnError(kCannotConvert, type.GetTypeName().c_str(), U"boolean");
    return value;
  }
  if (type.IsPointer()) {
    // A pointer is true when it designates memory: its address, fetched for no bytes, is not null.
    auto null = PushPrimitiveConst(LType::typeInt64, 0);
    null->m_type = LType(LType::typeObject, LType::modFetchAddr);
    auto address = FetchAddress(std::move(value), 0, 0, nullptr, false);
    // Both are raw words: compared as numbers, not as pointers moved by elements.
    const LBinaryOperatorDesc *notEqual = LClass::FindBinaryOperatorIn(
        kOpNotEqual, nullptr, LType(LType::typeInt64), s_LongBinaryOperators, std::size(s_LongBinaryOperators), 1);
    if (notEqual == nullptr) return address;
    return CompileOperatorCall(LType(LType::typeBoolean), std::move(address), std::move(null), kOpNotEqual,
                               notEqual->m_pfnFunc, notEqual->m_nData, nullptr);
  }
  return CompileOperatorCall(LType(LType::typeBoolean), std::move(value),
                             LExprValue::MakePrimitive(LType::typeObject, 0, true), kOpNotSame,
                             OpObjectNotIdentical, 0, nullptr);
}

}  // namespace Sorvath
