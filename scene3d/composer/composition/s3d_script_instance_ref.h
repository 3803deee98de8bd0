// A script object an item or composition keeps: a Calmeth object with the context that owns
// its count, and a Sorvath value. Both languages lie above the scene system, so releasing goes
// through the hooks they installed.
#pragma once

#include <cstdint>

namespace Calmeth {
class CMContext;
class CMObject;
}  // namespace Calmeth

namespace Sorvath {
class LValue;
}  // namespace Sorvath

namespace MovenaGL {

struct ScriptInstanceRef {
  int32_t language = -1;  // 1 while it holds a Sorvath value
  Calmeth::CMObject *calmethObject = nullptr;  // one count held
  Calmeth::CMContext *calmethContext = nullptr;
  Sorvath::LValue *sorvathValue = nullptr;  // made by the language, emptied through its hooks

  ScriptInstanceRef() = default;
  ScriptInstanceRef(const ScriptInstanceRef &) = delete;
  ScriptInstanceRef &operator=(const ScriptInstanceRef &) = delete;
  ~ScriptInstanceRef() { Release(); }

  // Drops the Sorvath value, then the Calmeth object; a second call does nothing.
  void Release();
};

}  // namespace MovenaGL
