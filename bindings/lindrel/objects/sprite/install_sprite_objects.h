// Fills the runtime's "Sprite" factory row; called once when the engine's libraries start.
#pragma once

namespace BVSSpriteObjects {

void InstallSpriteObjects();

}  // namespace BVSSpriteObjects
