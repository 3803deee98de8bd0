// The class objects of the library groups that the core library implements, by name.
#pragma once

#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

// Makes the class object of one library class; the engine bindings register theirs at start-up.
using CMLibraryClassMaker = CMClass *(*)(CMClass *metaClass, const wchar_t *name);

// Enters (or replaces) the maker of a library class name; a null maker removes it. Machines
// initialised afterwards build the class with it.
void RegisterLibraryClassMaker(const wchar_t *name, CMLibraryClassMaker maker);
// The registered maker of the name, or null.
CMLibraryClassMaker FindLibraryClassMaker(const wchar_t *name);

// A new class object for the name: the registered maker's, else the built-in kind, else a plain
// class for the names nothing implements (so the registry holds every name either way).
CMClass *NewLibraryClass(CMClass *metaClass, const wchar_t *name);

}  // namespace Calmeth
