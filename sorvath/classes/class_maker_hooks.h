// The classes the machine makes on demand (array and map classes of an element class, data-array
// and pointer classes of a type), for the class objects that refer to them. The machine
// installs these when it starts; without them there are none.
#pragma once

#include <cstdint>
#include <vector>

namespace Sorvath {

class LClass;
class LType;

struct ClassMakerHooks {
  LClass *(*pfnArrayClassAs)(LClass *element) = nullptr;
  LClass *(*pfnMapClassAs)(LClass *element) = nullptr;
  LClass *(*pfnDataArrayClassAs)(const LType &element, const std::vector<uint64_t> &dims) = nullptr;
  LClass *(*pfnPointerClassAs)(const LType &pointed) = nullptr;
};

const ClassMakerHooks &GetClassMakerHooks();
void SetClassMakerHooks(const ClassMakerHooks &hooks);

}  // namespace Sorvath
