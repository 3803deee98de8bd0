// The engine's calls into a sprite's script handlers, one of each kind, for tables whose rows
// each make their own program: a row's '@' stands for its number, so that the machine, which
// keeps the names of the rows before, meets fresh ones.
#pragma once

#include <string>

#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace CalmethBindingsTest {

inline void CallTimer(MovenaGL::MGLSprite *s) { s->OnTimer(7); }
inline void CallLeftButtonDown(MovenaGL::MGLSprite *s) { s->OnButtonDown(1, 1, 0); }
inline void CallKeyDown(MovenaGL::MGLSprite *s) { s->OnKeyDown(0x41, 0); }
inline void CallCommand(MovenaGL::MGLSprite *s) { s->OnCommand(L"go", 1, 2, -1, true); }
inline void CallRender(MovenaGL::MGLSprite *s) { s->Render(nullptr, 0); }

inline std::string NumberedProgram(std::string program, int number) {
  const std::string suffix = std::to_string(number);
  for (size_t at; (at = program.find('@')) != std::string::npos;) program.replace(at, 1, suffix);
  return program;
}

}  // namespace CalmethBindingsTest
