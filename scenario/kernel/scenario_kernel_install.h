// Start-up of the scenario kernel: the scene system's module hooks and the scenario classes.
#pragma once

namespace SellundraGL {

// Safe to call more than once.
void InstallScenarioKernel();

}  // namespace SellundraGL
