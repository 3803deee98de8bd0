/*
 * Hands the runtime two plain functions, one that makes windows and one that turns a script object
 * into an input filter's view of its window.
 */
#include "bindings/lindrel/objects/window/install_window_objects.h"

#include <new>

#include "lindrel/runtime/objects/script_type_part.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "bindings/lindrel/objects/window/bvs_window.h"

namespace {

// A failed allocation of the object gives null rather than std::bad_alloc.
BVSObject *CreateWindowObject(BVSContextServices *) { return new (std::nothrow) BVSWindow(); }

InputFilterWindow *ResolveFilterWindow(BVSObject *object) {
  // The implicit upcast adjusts the pointer to BVSWindow's second base; null stays null.
  return AsScriptNative<BVSWindow>(object, L"Window");
}

}  // namespace

namespace BVSScriptObjects {

void InstallWindowObjects() {
  BVSRuntime::InstallPlatformObjectFactory(L"Window", &CreateWindowObject);
  BVSInputFilter::InstallWindowResolver(&ResolveFilterWindow);
}

}  // namespace BVSScriptObjects
