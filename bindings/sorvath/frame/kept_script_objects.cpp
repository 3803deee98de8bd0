/*
 * Lets a cycle collection see the script object that a composition holds on the engine's side; the
 * first function tells by kind alone, the second visits the object itself.
 */
#include "bindings/sorvath/frame/kept_script_objects.h"

#include "bindings/sorvath/hosting/l_reference.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "sorvath/types/l_value.h"

namespace Sorvath {

using Composition = MovenaGL::S3DSceneComposer::Composition;

bool MayKeepScriptObjects(BSLObject *object) {
  return object != nullptr && object->DynamicCast(BSL_RUNTIME_CLASS(Composition)) != nullptr;
}

void VisitScriptObjectsKeptBy(const LReference &reference, Object::HeldObjectVisit visit, void *data) {
  auto *composition = static_cast<Composition *>(reference.GetTargetAs(BSL_RUNTIME_CLASS(Composition)));
  if (composition == nullptr) return;
  composition->ReadScriptInstance([&](const MovenaGL::ScriptInstanceRef &holder) {
    // Null objects are skipped, so the visitor gets at most one object, and never a null one.
    if (holder.sorvathValue != nullptr && holder.sorvathValue->m_pObject) visit(holder.sorvathValue->m_pObject.Get(), data);
  });
}

}  // namespace Sorvath
