// The Calmeth table of the scene layer's script conditions: a text compiled as a function on
// the machine of the composition's manager, and run for its truth at each evaluation.
#pragma once

namespace Calmeth {

void InstallSceneConditionHooks();

}  // namespace Calmeth
