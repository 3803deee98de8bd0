#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/vm/l_opcode.h"

namespace Sorvath {

using namespace codegen_errors;

std::shared_ptr<LExprValue> LCompiler::LoadReferenceValue(std::shared_ptr<LExprValue> value) {
  if (!value || !value->m_bLocalVar) return value;
  auto *local = dynamic_cast<LLocalVar *>(value.get());
  if (local == nullptr) return value;
  // Structures and data arrays are used through their address.
  if (value->m_type.IsStructure() || value->m_type.IsDataArray()) return value;
  if (value->m_bConstExpr) {
    auto constant = std::make_shared<LExprValue>();
    static_cast<LValue &>(*constant) = local->Clone();
    constant->m_bConstExpr = true;
    return constant;
  }
  auto loaded = std::make_shared<LExprValue>();
  loaded->m_type = value->m_type;
  loaded->m_type.m_accMod &= ~static_cast<uint32_t>(LType::modConst);
  const int64_t slot = local->m_iSlot;
  if (!AddCode(opLoadLocal, 0, 0, value->m_type.m_type, 0, &slot)) return loaded;
  if (loaded->IsCountedObject()) AddCode(opAddRef, 0);
  PushStack(loaded);
  RegisterObjectEntry(loaded);
  return loaded;
}

}  // namespace Sorvath
