// The script objects an engine object that a wrapper owns keeps counted on the engine's side:
// a composition's script instance (the owner a script gave it). A cycle collection follows
// them, so an owner that keeps its own composition is freed with it.
#pragma once

#include "base/bsl_object.h"
#include "sorvath/objects/object.h"

namespace Sorvath {

class LReference;

void VisitScriptObjectsKeptBy(const LReference &reference, Object::HeldObjectVisit visit, void *data);
// Whether the engine object is of a kind that keeps script objects.
bool MayKeepScriptObjects(BSLObject *object);

}  // namespace Sorvath
