#include "sorvath/classes/class_maker_hooks.h"

namespace Sorvath {

namespace {
ClassMakerHooks g_classMakerHooks;
}  // namespace

const ClassMakerHooks &GetClassMakerHooks() { return g_classMakerHooks; }

// Installed once at start-up, before any compiler or machine thread runs.
void SetClassMakerHooks(const ClassMakerHooks &hooks) { g_classMakerHooks = hooks; }

}  // namespace Sorvath
