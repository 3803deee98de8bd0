// The resource procedures of scene files, made by the composition managers by "proc_id".
#include "scene3d/composer/procedures/s3d_atlas_procedures.h"
#include "scene3d/composer/procedures/s3d_composition_baker_procedure.h"
#include "scene3d/composer/procedures/s3d_image_filter_procedures.h"
#include "scene3d/composer/procedures/s3d_perlin_procedure.h"
#include "scene3d/composer/s3d_composition_manager.h"

namespace MovenaGL {

namespace {

// Each row pairs a "proc_id" name with the class record to create from. A new procedure needs its
// header above and a row here; the count follows from sizeof.
const S3DCompositionManager::ClassRegistration kProcedures[] = {
    {L"atlas_texture", &S3DResourceAtlasTextureProc::kClassRecord},
    {L"texture3d_builder", &S3DRsrc3DTextureBuilderProc::kClassRecord},
    {L"image_rep", &S3DRsrcImageRepeaterProc::kClassRecord},
    {L"perlin_image", &S3DRsrcImagePerlinProc::kClassRecord},
    {L"image_inverser", &S3DRsrcImageNormalInverseProc::kClassRecord},
    {L"bump_normal", &S3DRsrcImageBumpNormalProc::kClassRecord},
    {L"comp_baker", &S3DResourceCompositionBakerProc::kClassRecord},
};

// The constructor of this global object registers the table during static initialisation. Objects
// in one source file are initialised in order of definition, so it stays below kProcedures.
struct ProcedureRegistration {
  ProcedureRegistration() {
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kProcedureRegistry, kProcedures,
                                             sizeof(kProcedures) / sizeof(kProcedures[0]));
  }
} kProcedureRegistration;

}  // namespace

}  // namespace MovenaGL
