// Registers "MimicDevice" and "MimicSprite" with the runtime's platform-object factory and
// wires the motion runtime to the engine: the script Window's native window for GL parent
// captures, and the GL window registry for the runtime's parent check.
#pragma once

namespace BVSMotionObjects {

void InstallMotionObjects();

}  // namespace BVSMotionObjects
