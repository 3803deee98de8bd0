#include "calmeth/corelib/machine/cm_value_words.h"

#include <vector>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

CMValueWords::~CMValueWords() {
  for (CMObject *value : values_) CMObject::ReleaseDirect(value);
}

uint64_t CMValueWords::HandOut(CMContext *ctx, CMObject *value) {
  if (value == nullptr) return 0;
  if (values_.insert(value).second) {
    value->AddRef();
    // The table grows only with values compiled code still holds.
    if (values_.size() >= pruneAt_) {
      Prune(ctx);
      pruneAt_ = values_.size() * 2 + 1024;
    }
  }
  return reinterpret_cast<uintptr_t>(value);
}

CMObject *CMValueWords::Resolve(uint64_t word) const {
  if (word == 0) return nullptr;
  auto *value = reinterpret_cast<CMObject *>(static_cast<uintptr_t>(word));
  return values_.count(value) != 0 ? value : nullptr;
}

void CMValueWords::AllowPrototype(const CMFunctionPrototype *prototype) {
  if (prototype != nullptr) prototypes_.insert(prototype);
}

const CMFunctionPrototype *CMValueWords::ResolvePrototype(uint64_t word) const {
  auto *prototype = reinterpret_cast<const CMFunctionPrototype *>(static_cast<uintptr_t>(word));
  return word != 0 && prototypes_.count(prototype) != 0 ? prototype : nullptr;
}

void CMValueWords::AllowGroup(const void *group) {
  if (group != nullptr) groups_.insert(group);
}

bool CMValueWords::IsKnownGroup(uint64_t word) const {
  return word != 0 && groups_.count(reinterpret_cast<const void *>(static_cast<uintptr_t>(word))) != 0;
}

void CMValueWords::Prune(CMContext *ctx) {
  std::vector<CMObject *> dead;
  for (CMObject *value : values_) {
    if (value->GetReferenceCount() <= 1) dead.push_back(value);
  }
  for (CMObject *value : dead) {
    values_.erase(value);
    if (ctx != nullptr) {
      ctx->ReleaseObject(value);
    } else {
      CMObject::ReleaseDirect(value);
    }
  }
}

}  // namespace Calmeth
