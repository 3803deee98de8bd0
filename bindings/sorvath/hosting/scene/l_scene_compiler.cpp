/*
 * Sends compiler output to the composer's error report, dropping it when there is no composer, and
 * releases the source a kept wrapper object holds.
 */
#include "bindings/sorvath/hosting/scene/l_scene_compiler.h"

#include "scene3d/composer/s3d_scene_composer.h"
#include "sorvath/text/l_source_file.h"

BSL_IMPLEMENT_RUNTIME_CLASS(Sorvath::LSourceFilePtrObj, "Sorvath::LSourceFilePtrObj", SSystem::SObject)

namespace Sorvath {

void LSceneCompiler::OnOutput(const LString &line) {
  if (composer != nullptr) composer->ReportError(reinterpret_cast<const wchar_t *>(line.c_str()), nullptr, 0, nullptr);
}

LSourceFilePtrObj::~LSourceFilePtrObj() { source.reset(); }

}  // namespace Sorvath
