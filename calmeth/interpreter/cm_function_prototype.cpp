/*
 * Holds one overload's parameters in parallel lists, tests whether given arguments fit them and
 * prints them as text. It owns one reference to each default value and to the closure, which
 * copying adds and destruction gives back. Classes, body and callback value are plain pointers
 * that it does not release. The list of defaults may be longer than the list of parameters.
 */
#include "calmeth/interpreter/cm_function_prototype.h"

#include <atomic>

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMFunctionPrototype, "Calmeth::CMFunctionPrototype", BSLObject)

CMFunctionPrototype::CMFunctionPrototype(const CMFunctionPrototype &other)
    : BSLObject(),
      flags(other.flags),
      resultClass(other.resultClass),
      body(other.body),
      codeAddress(other.codeAddress),
      callback(other.callback),
      callbackValue(other.callbackValue),
      ownerClass(other.ownerClass),
      function(other.function),
      documentation(other.documentation),
      classes_(other.classes_),
      names_(other.names_),
      wideNames_(other.wideNames_),
      defaults_(other.defaults_),
      closure_(other.closure_) {
  // The vectors were copied as bare pointers, and both destructors will release them. serial_ is
  // missing from the list above, so the copy draws a new one.
  for (CMObject *value : defaults_) CMObject::AddRef(value);
  CMObject::AddRef(closure_);
}

uint64_t CMFunctionPrototype::NextSerial() {
  static std::atomic<uint64_t> serials{0};
  // Numbers start at 1. Relaxed order is enough, since only uniqueness matters and no other data
  // is published through the counter.
  return serials.fetch_add(1, std::memory_order_relaxed) + 1;
}

CMFunctionPrototype::~CMFunctionPrototype() {
  ReleaseClosure();
  for (CMObject *value : defaults_) CMObject::ReleaseDirect(value);
}

void CMFunctionPrototype::AddName(const SSystem::SString &name) {
  names_.push_back(name);
  const char16_t *units = name.GetText();
  // Widened unit by unit, so a surrogate pair stays two elements and the length is unchanged.
  wideNames_.emplace_back(units != nullptr ? std::wstring(units, units + name.GetLength()) : std::wstring());
}

void CMFunctionPrototype::AddParameter(CMClass *cls, const wchar_t *name) {
  classes_.push_back(cls);
  AddName(SSystem::SString(name));
  // Only ever grows: a default set earlier for index 2 has already made the list 3 long and is
  // kept.
  if (defaults_.size() < classes_.size()) defaults_.resize(classes_.size(), nullptr);
}

void CMFunctionPrototype::SetDefaultValue(uint32_t index, CMObject *value) {
  if (index >= defaults_.size()) defaults_.resize(static_cast<size_t>(index) + 1, nullptr);
  CMObject *old = defaults_[index];
  defaults_[index] = value;
  CMObject::ReleaseDirect(old);
}

bool CMFunctionPrototype::HasSameParameters(const CMFunctionPrototype &other) const {
  // Names, defaults and result class do not count, so (int a) and (int b = 0) are the same
  // overload.
  return classes_ == other.classes_ && (flags & kProtoVariadic) == (other.flags & kProtoVariadic);
}

// With three parameters and a default on the last only, 2 or 3 arguments can fit, 1 or 0 cannot,
// and 4 needs the variadic bit.
bool CMFunctionPrototype::Accepts(CMObject **arguments, uint32_t count) const {
  const uint32_t k = GetParameterCount();
  if (count == 0) {
    for (uint32_t i = 0; i < k; ++i) {
      if (GetDefaultValue(i) == nullptr) return false;
    }
    return true;
  }
  if (k < count && (flags & kProtoVariadic) == 0) return false;
  for (uint32_t i = count; i < k; ++i) {
    if (GetDefaultValue(i) == nullptr) return false;
  }
  // Arguments beyond the declared parameters are not checked against a class, and an untyped
  // parameter takes any value.
  for (uint32_t j = 0; j < count && j < k; ++j) {
    CMClass *cls = classes_[j];
    if (cls != nullptr && !cls->AcceptsValue(arguments != nullptr ? arguments[j] : nullptr, false)) {
      return false;
    }
  }
  return true;
}

SSystem::SString CMFunctionPrototype::ToText() const {
  SSystem::SString out;
  for (uint32_t i = 0; i < GetParameterCount(); ++i) {
    if (i != 0) out += L", ";
    if (classes_[i] != nullptr) {
      out += classes_[i]->GetFullName();
      out += L" ";
    }
    out += names_[i];
    SSystem::SString initial = CMClass::FormatInitialValue(GetDefaultValue(i));
    if (!initial.IsEmpty()) {
      out += L" = ";
      out += initial;
    }
  }
  // The separator is dropped when no parameter was printed, giving "..." alone.
  if ((flags & kProtoVariadic) != 0) out += out.IsEmpty() ? L"..." : L", ...";
  return out;
}

void CMFunctionPrototype::SetClosure(CMObject *closure) {
  CMObject *old = closure_;
  // The new scope is in place before the old one is released, so code reached by that release
  // never finds the old pointer here.
  closure_ = closure;
  CMObject::ReleaseDirect(old);
}

void CMFunctionPrototype::ReleaseClosure() { SetClosure(nullptr); }

}  // namespace Calmeth
