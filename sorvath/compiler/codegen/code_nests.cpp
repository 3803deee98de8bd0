#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"

namespace Sorvath {

std::shared_ptr<LCompiler::CodeNest> LCompiler::OpenNest(int32_t type) {
  auto nest = MakePooled<CodeNest>(nullptr, type);
  if (!m_spContext) {
    OnError(codegen_errors::kNoContext, nullptr, nullptr);
    return nest;
  }
  nest->m_spParent = m_spContext->m_spNest;
  m_spContext->m_spNest = nest;
  // Taken after the nest is current, so the start point belongs to it.
  if (m_spContext->m_spCode) nest->m_spStartPoint = MakeCodePoint(true);
  return nest;
}

}  // namespace Sorvath
