// The class objects of the library groups that the core library implements, by name.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

// A new class object of the built-in kind for the name, or a plain class for the names this
// library does not implement.
CMClass *NewLibraryClass(CMClass *metaClass, const wchar_t *name);

}  // namespace Calmeth
