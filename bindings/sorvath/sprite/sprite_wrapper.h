// A new wrapper of a sprite the engine keeps (a child, a parent, one found by its id path), of
// the class the sprite names for itself. It owns nothing: it reads null once the sprite dies.
#pragma once

namespace MovenaGL {
class MGLSprite;
}

namespace Sorvath {

class LContext;

// Null gives the null object. A sprite whose own class the machine has not loaded is wrapped
// as a plain "RuxalTez4.Sprite".
void ReturnSpriteWrapper(LContext &context, MovenaGL::MGLSprite *sprite);

}  // namespace Sorvath
