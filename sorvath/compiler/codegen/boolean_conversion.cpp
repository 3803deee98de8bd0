#include "sorvath/classes/builtin_operators.h"
#include "sorvath/compiler/codegen/operand_forms.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/types/l_expr_value.h"

namespace Sorvath {

namespace {

constexpr uint32_t kCannotConvert = 124;
constexpr uint32_t kImplicitConversion = 165;

}  // namespace

std::shared_ptr<LExprValue> LCompiler::ConvertToBoolean(std::shared_ptr<LExprValue> value) {
  if (value && MayNeedLoad(*value)) value = LoadReferenceValue(std::move(value));
  if (value && MayResolveConstant(*value)) value = ResolveConstOperand(std::move(value));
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
  // A pointer, as every other object, is true when it is not null. Its fetched address would
  // not do: the unchecked address word pushes nothing for a null pointer.
  return CompileOperatorCall(LType(LType::typeBoolean), std::move(value),
                             LExprValue::MakePrimitive(LType::typeObject, 0, true), kOpNotSame,
                             OpObjectNotIdentical, 0, nullptr);
}

}  // namespace Sorvath
