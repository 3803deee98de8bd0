// fuzz-libs: ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Sprite commands as XML text: the first byte picks how the rest becomes characters (0: one
// byte each; 1: four bytes each, any 32-bit value); the text goes to InvokeCommands of a
// sprite with a child.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  SSystem::CreateSystemLocks();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  std::vector<wchar_t> text;
  if (data[0] % 2 == 0) {
    for (size_t i = 1; i < size; ++i) text.push_back(static_cast<wchar_t>(data[i]));
  } else {
    for (size_t i = 1; i + 4 <= size; i += 4) {
      uint32_t c = 0;
      std::memcpy(&c, data + i, 4);
      text.push_back(static_cast<wchar_t>(c));
    }
  }
  // The text ends at its first 0.
  text.push_back(0);
  MovenaGL::MGLSprite sprite;
  auto *child = new MovenaGL::MGLSprite();
  sprite.AddOwnedChild(child);
  SSystem::SXMLDocument reply;
  const int32_t result = sprite.InvokeCommands(text.data(), &reply);
  if (result != 0 && result != 1) __builtin_trap();
  child->InvokeCommands(text.data(), nullptr);
  return 0;
}
