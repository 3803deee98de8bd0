// Whole programs on a machine whose library classes come from the engine bindings.
#pragma once

#include "bindings/calmeth/cm_engine_hooks.h"
#include "tests/calmeth/program_fixture.h"

namespace CalmethBindingsTest {

// Installed before any test builds a machine, as the engine and the runner do at start-up.
inline const bool kEngineHooksInstalled = (Calmeth::InstallEngineHooks(), true);

using ProgramTest = CalmethTest::ProgramTest;

}  // namespace CalmethBindingsTest
