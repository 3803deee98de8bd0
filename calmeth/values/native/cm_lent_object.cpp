#include "calmeth/values/native/cm_lent_object.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMLentObject, "Calmeth::CMLentObject", SSystem::SObject)

CMLentObject::CMLentObject(SSystem::SObject *engine) : lent_(engine) { NotifyLastReference(); }

CMLentObject::Lease::Lease(SSystem::SObject *engine) {
  if (engine != nullptr) hold_.Attach(new CMLentObject(engine));
}

CMLentObject::Lease::~Lease() { End(); }

SSystem::SObject *CMLentObject::Lease::Node() const { return hold_.GetTarget(); }

void CMLentObject::Lease::End() {
  CMLentObject *node = NodeOf(hold_.GetTarget());
  if (node == nullptr) return;
  // Cut first, under the lock the values read the node under; the node itself goes with the
  // last value still referring to it (this hold, when the script kept none).
  node->lent_.Detach();
  hold_.Detach();
}

}  // namespace Calmeth
