#include "calmeth/corelib/machine/cm_value_words.h"

#include <vector>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

CMValueWords::~CMValueWords() {
  // The code that held references can no longer run with this context: what it never gave
  // back goes with the table's own reference.
  for (auto &entry : values_) {
    CMObject *value = entry.first;
    for (uint64_t k = 0; k <= entry.second; ++k) {
      if (value->DropReference()) {
        if (!value->IsHostOwned()) delete value;
        break;
      }
    }
  }
}

uint64_t CMValueWords::Enter(CMContext *ctx, CMObject *value, uint64_t codeReferences) {
  if (value == nullptr) return 0;
  auto found = values_.find(value);
  if (found != values_.end()) {
    found->second += codeReferences;
    return reinterpret_cast<uintptr_t>(value);
  }
  // The table grows only with values compiled code still holds.
  if (values_.size() >= pruneAt_) {
    Prune(ctx);
    pruneAt_ = values_.size() * 2 + 1024;
  }
  value->AddRef();
  values_.emplace(value, codeReferences);
  return reinterpret_cast<uintptr_t>(value);
}

uint64_t CMValueWords::HandOut(CMContext *ctx, CMObject *value) { return Enter(ctx, value, 1); }
uint64_t CMValueWords::Lend(CMContext *ctx, CMObject *value) { return Enter(ctx, value, 0); }

void CMValueWords::AddCodeReference(CMObject *value) {
  auto found = values_.find(value);
  if (found == values_.end()) return;
  value->AddRef();
  ++found->second;
}

bool CMValueWords::TakeCodeReference(CMObject *value) {
  auto found = values_.find(value);
  if (found == values_.end() || found->second == 0) return false;
  --found->second;
  return true;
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
  for (const auto &entry : values_) {
    if (entry.second == 0 && entry.first->GetReferenceCount() <= 1) dead.push_back(entry.first);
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
