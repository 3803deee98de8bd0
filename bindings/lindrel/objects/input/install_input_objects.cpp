#include "bindings/lindrel/objects/input/install_input_objects.h"

#include <new>

#include "bindings/lindrel/objects/input/bvs_input_filter.h"
#include "lindrel/runtime/setup/script_runtime.h"

namespace {

BVSObject *CreateInputFilterObject(BVSContextServices *) { return new (std::nothrow) BVSInputFilter(); }

}  // namespace

namespace BVSScriptObjects {

void InstallInputObjects() { BVSRuntime::InstallPlatformObjectFactory(L"InputFilter", &CreateInputFilterObject); }

}  // namespace BVSScriptObjects
