/*
 * Registers the factory that makes a BVSResource for the type name "Resource".
 */
#include "script/runtime/resources/install_resource_objects.h"

#include <new>

#include "script/runtime/context/bvs_context.h"
#include "script/runtime/resources/bvs_resource.h"

namespace {

// Both arguments are ignored, and a failed allocation gives null.
BVSObject *CreateResourceObject(BVSContext &, const wchar_t *) { return new (std::nothrow) BVSResource(); }

}  // namespace

namespace BVSScriptObjects {

void InstallResourceObjects() { BVSContext::InstallSystemObjectFactory(L"Resource", &CreateResourceObject); }

}  // namespace BVSScriptObjects
