#include "base/bsl_object.h"

#include <cstring>

const BSLClassRecord BSLObject::kClassRecord{"BSLObject", nullptr, nullptr};

const BSLClassRecord* BSLObject::GetRuntimeClass() const { return &kClassRecord; }

const char* BSLObject::GetClassName() const { return kClassRecord.name; }

bool BSLObject::IsKindOf(const BSLClassRecord* cls) const {
  return cls != nullptr && cls == &kClassRecord;
}

void* BSLObject::DynamicCast(const BSLClassRecord* cls) {
  return (cls != nullptr && cls == &kClassRecord) ? static_cast<void*>(this) : nullptr;
}

bool BSLObject::IsKindOfName(const char* name) const {
  if (name == nullptr) return false;
  for (const BSLClassRecord* rec = GetRuntimeClass(); rec != nullptr; rec = rec->base) {
    if (rec->name != nullptr && std::strcmp(rec->name, name) == 0) return true;
  }
  return false;
}
