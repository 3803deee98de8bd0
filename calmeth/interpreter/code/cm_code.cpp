#include "calmeth/interpreter/code/cm_code.h"

#include <cstdlib>
#include <new>

#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMCode, "Calmeth::CMCode", BSLObject)
BSL_IMPLEMENT_RUNTIME_CLASS(CMCodeLiteral, "Calmeth::CMCodeLiteral", CMCode)
BSL_IMPLEMENT_RUNTIME_CLASS(CMCodeControl, "Calmeth::CMCodeControl", CMCode)
BSL_IMPLEMENT_RUNTIME_CLASS(CMCodeOperator, "Calmeth::CMCodeOperator", CMCode)
BSL_IMPLEMENT_RUNTIME_CLASS(CMCodeSymbol, "Calmeth::CMCodeSymbol", CMCode)
BSL_IMPLEMENT_RUNTIME_CLASS(CMParenthesis, "Calmeth::CMParenthesis", CMCode)

CMCodeSymbol::CMCodeSymbol(const SSystem::SString &name, uint64_t position)
    : CMCode(kindSymbol, position), name_(name) {
  const char16_t *units = name_.GetText();
  if (units != nullptr) wide_.assign(units, units + name_.GetLength());
}

CMCodeLiteral::~CMCodeLiteral() { CMObject::ReleaseDirect(value_); }

CMParenthesis::~CMParenthesis() {
  for (uint32_t i = 0; i < count_; ++i) delete children_[i];
  std::free(children_);
}

void CMParenthesis::AppendChild(CMCode *child) {
  if (count_ == capacity_) {
    if (capacity_ >= UINT32_MAX / 2) {
      // A tree this large cannot be held; the node is dropped rather than overflowing.
      delete child;
      return;
    }
    uint32_t grown = capacity_ == 0 ? 8 : capacity_ * 2;
    auto *items = static_cast<CMCode **>(std::realloc(children_, sizeof(CMCode *) * grown));
    if (items == nullptr) throw std::bad_alloc();
    children_ = items;
    capacity_ = grown;
  }
  children_[count_++] = child;
}

}  // namespace Calmeth
