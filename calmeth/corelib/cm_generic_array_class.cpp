/*
 * The empty override keeps CMArrayClass::DeclareMembers from running for typed array classes.
 */
#include "calmeth/corelib/cm_generic_array_class.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMGenericArrayClass, "Calmeth::CMGenericArrayClass", CMArrayClass)

void CMGenericArrayClass::DeclareMembers(CMContext *) {}

}  // namespace Calmeth
