#include "sorvath/vm/library_classes.h"

#include <string_view>

namespace Sorvath {

// Constant-initialised, so makers installed by other units' static initialisers are never
// overwritten.
constinit LLibraryClassRow g_libraryClasses[kLibraryClassCount] = {
    {U"Console", false, nullptr}, {U"DateTime", true, nullptr},     {U"Clock", false, nullptr},
    {U"Math", false, nullptr},    {U"File", false, nullptr},        {U"OutputStream", false, nullptr},
    {U"Sorvath", false, nullptr},
};

bool SetLibraryClassMaker(const char32_t *name, LLibraryClassMaker make) {
  for (LLibraryClassRow &row : g_libraryClasses) {
    if (std::u32string_view(row.pwszName) == name) {
      row.pfnMake = make;
      return true;
    }
  }
  return false;
}

}  // namespace Sorvath
