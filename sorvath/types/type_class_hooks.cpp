#include "sorvath/types/type_class_hooks.h"

namespace Sorvath {

namespace {
TypeClassHooks g_typeClassHooks;
}  // namespace

const TypeClassHooks &GetTypeClassHooks() { return g_typeClassHooks; }

// Installed once at start-up, before any compiler or machine thread runs.
void SetTypeClassHooks(const TypeClassHooks &hooks) { g_typeClassHooks = hooks; }

}  // namespace Sorvath
