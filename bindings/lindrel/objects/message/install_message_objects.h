// Fills the runtime's "MessageSprite" factory row; called once when the engine's libraries start.
#pragma once

namespace BVSMessageObjects {

void InstallMessageObjects();

}  // namespace BVSMessageObjects
