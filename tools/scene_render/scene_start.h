// What a scene's run installs before the engine starts: the hosting of the scene script
// languages (Sorvath and Calmeth) and the scenario kernel's module hooks, so that the engine's
// start finds them linked and a scene's composers hold their scenario modules.
#pragma once

namespace scene_render {

// Safe to call more than once.
void InstallSceneScriptHosting();

}  // namespace scene_render
