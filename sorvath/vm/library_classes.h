// The library classes every machine declares after its standard ones, in this order. The
// machine knows only their names and bases; the standard library installs the makers at
// start-up, and a row without a maker is left out.
#pragma once

#include <cstddef>

#include "sorvath/objects/l_obj_ptr.h"

namespace Sorvath {

class LClass;
class LVirtualMachine;

// A new class object (one creation reference) of the given class, parent and name.
using LLibraryClassMaker = LClass *(*)(LVirtualMachine *vm, const LObjPtr &parent, LClass *cls,
                                       const char32_t *name);

struct LLibraryClassRow {
  const char32_t *pwszName;
  bool bStructure;  // derives from Structure, not Object
  LLibraryClassMaker pfnMake;
};

constexpr size_t kLibraryClassCount = 7;
// "Console", "DateTime", "Clock", "Math", "File", "OutputStream", "Sorvath".
extern LLibraryClassRow g_libraryClasses[kLibraryClassCount];

// Fills the maker of the row with that name; false when no row has it.
bool SetLibraryClassMaker(const char32_t *name, LLibraryClassMaker make);

}  // namespace Sorvath
