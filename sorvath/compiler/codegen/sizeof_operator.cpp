#include "sorvath/classes/l_class.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/objects/l_object.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"

namespace Sorvath {

namespace {

constexpr uint32_t kNullPointer = 1;
constexpr uint32_t kSizeofObject = 49;
constexpr uint32_t kParenthesis = 60;

// The element count an object has at run time, 0 for null.
uint64_t ElementCountOf(uint64_t object, uint64_t) {
  auto *o = reinterpret_cast<LObject *>(static_cast<uintptr_t>(object));
  return o != nullptr ? o->GetElementCount() : 0;
}

bool HasDataSize(const LType &type) {
  return type.IsPrimitive() || type.IsDataArray() || type.IsStructure();
}

}  // namespace

std::shared_ptr<LExprValue> LCompiler::CompileSizeofType(const LType &type) {
  if (!HasDataSize(type)) {
    OnError(kSizeofObject, type.GetTypeName().c_str(), nullptr);
    return LExprValue::MakePrimitive(LType::typeUint8, 0, true);
  }
  return LExprValue::MakeInteger(static_cast<int64_t>(type.GetSizeOf()));
}

std::shared_ptr<LExprValue> LCompiler::CompileSizeof(std::shared_ptr<LExprValue> operand) {
  if (!operand) return LExprValue::MakePrimitive(LType::typeUint8, 0, true);
  if (operand->IsConstExpr() && operand->m_exprForm <= LExprValue::exprNamespace &&
      operand->m_type.m_type >= LType::typeObject) {
    if (auto *cls = dynamic_cast<LClass *>(operand->m_pObject.Get())) {
      return CompileSizeofType(LType(LType::typeObject, 0, cls));
    }
  }
  if (HasDataSize(operand->m_type)) return CompileSizeofType(operand->m_type);
  if (operand->IsConstExpr()) {
    if (!operand->m_pObject) {
      OnError(kNullPointer, nullptr, nullptr);
      return LExprValue::MakePrimitive(LType::typeUint8, 0, true);
    }
    return LExprValue::MakeInteger(static_cast<int64_t>(operand->m_pObject->GetElementCount()));
  }
  if ((operand->m_type.m_accMod & LType::modFetchAddr) != 0) {
    OnError(kSizeofObject, operand->m_type.GetTypeName().c_str(), nullptr);
    return LExprValue::MakePrimitive(LType::typeUint8, 0, true);
  }
  return CompileUnaryOperatorCall(LType(LType::typeUint64), std::move(operand), kOpSizeOf,
                                  ElementCountOf, 0, nullptr);
}

std::shared_ptr<LExprValue> LCompiler::ParseSizeofExpression(LStringParser &source,
                                                             const std::vector<LNamespace *> *extra,
                                                             const char32_t *terminators) {
  const uint64_t start = source.m_index;
  if (source.CheckNextChars(U"(") != 0) {
    source.SkipIndex(1);
    LType type;
    if (ParseTypeInExpression(source, type, false, extra, true)) {
      if (source.CheckNextChars(U")") != 0) {
        source.SkipIndex(1);
        return CompileSizeofType(type);
      }
      OnError(kParenthesis, nullptr, nullptr);
      source.PassToChars(terminators != nullptr ? terminators : U";", nullptr);
      return LExprValue::MakePrimitive(LType::typeUint8, 0, true);
    }
  }
  source.m_index = start;
  auto operand = ParseExpression(source, extra, terminators, 14);
  if (m_nPendingError != 0) return LExprValue::MakePrimitive(LType::typeUint8, 0, true);
  return CompileSizeof(std::move(operand));
}

}  // namespace Sorvath
