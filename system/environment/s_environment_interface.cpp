/*
 * Registers the runtime class of the abstract environment, starts the process-wide pointer at null
 * and gives the default "no write target" answer.
 */
#include "system/environment/s_environment_interface.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SEnvironmentInterface, "SSystem::SEnvironmentInterface",
                            BSLObject)

namespace SSystem {

std::atomic<SEnvironmentInterface *> CurrentEnvironment{nullptr};

int32_t SEnvironmentInterface::GetWriteTargetPath(SString &, const wchar_t *) { return 1; }

}  // namespace SSystem
