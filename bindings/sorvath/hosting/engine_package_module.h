// The engine package as a module of the built-in plug-in list: "@import RuxalTez4" compiles the
// package source into the importing machine, once, as "@include "ruxaltez4.svs"" does.
#pragma once

#include "sorvath/vm/l_module_producer.h"

namespace Sorvath {

inline constexpr const char32_t *kEnginePackageModuleName = U"RuxalTez4";

class LEnginePackageModule : public LModule {
 public:
  // The machine's own search list first (a game's copy wins), else the library's own source.
  void ImportTo(LVirtualMachine *vm) override;
};

}  // namespace Sorvath
