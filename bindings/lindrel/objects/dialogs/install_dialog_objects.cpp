#include "bindings/lindrel/objects/dialogs/install_dialog_objects.h"

#include <new>

#include "lindrel/runtime/context/bvs_context.h"
#include "bindings/lindrel/objects/dialogs/bvs_setup.h"
#include "bindings/lindrel/objects/dialogs/lspi_object.h"
#include "lindrel/runtime/setup/script_runtime.h"

namespace {

BVSObject *CreateSetupObject(BVSContextServices *) { return new (std::nothrow) BVSSetup(); }

// Names that no other factory knows: the system objects, then the named sprites.
BVSObject *CreateDialogSystemObject(BVSContext &context, const wchar_t *name) {
  return CreateSystemObject(&context, name);
}

}  // namespace

namespace BVSScriptObjects {

void InstallDialogObjects() {
  BVSRuntime::InstallPlatformObjectFactory(L"Setup", &CreateSetupObject);
  BVSContext::InstallWindowObjectFactory(&CreateDialogSystemObject);
}

}  // namespace BVSScriptObjects
