// The environment-map target and the screen-effect items: creatable by class name, and by their
// scene-file tags in every composition manager made afterwards.
#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/effects/s3d_cube_environment_map_serializer.h"
#include "scene3d/items/effects/s3d_curtain_effect_serializer.h"
#include "scene3d/items/effects/s3d_delay_light_serializer.h"
#include "scene3d/items/effects/s3d_depth_of_field_effect_serializer.h"
#include "scene3d/items/effects/s3d_glow_effect_serializer.h"
#include "scene3d/items/effects/s3d_ss_global_illumination_serializer.h"

namespace MovenaGL {

namespace {

// These objects do their work in their constructors, during static initialisation, so no function
// has to be called to register the classes. A new item class needs an object here as well as a row
// in the tag table below.
const MGLClassRegistration kEnvironmentMapRegistration(S3DCubeEnvironmentMapSerializer::kClassRecord);
const MGLClassRegistration kDelayLightRegistration(S3DDelayLightSerializer::kClassRecord);
const MGLClassRegistration kGlobalIlluminationRegistration(S3DSSGlobalIlluminationSerializer::kClassRecord);
const MGLClassRegistration kGlowRegistration(S3DGlowEffectSerializer::kClassRecord);
const MGLClassRegistration kDepthOfFieldRegistration(S3DDepthOfFieldEffectSerializer::kClassRecord);
const MGLClassRegistration kCurtainRegistration(S3DCurtainEffectSerializer::kClassRecord);

// ssgi_effect, glow_effector and dof_effector are also the names those items' constructors pass to
// their base, so a change to one has to be made in both places. The curtain class goes under
// shading_effector.
const S3DCompositionManager::ClassRegistration kEffectItemTags[] = {
    {L"envmap_target", &S3DCubeEnvironmentMapSerializer::kClassRecord},
    {L"delay_light", &S3DDelayLightSerializer::kClassRecord},
    {L"ssgi_effect", &S3DSSGlobalIlluminationSerializer::kClassRecord},
    {L"glow_effector", &S3DGlowEffectSerializer::kClassRecord},
    {L"dof_effector", &S3DDepthOfFieldEffectSerializer::kClassRecord},
    {L"shading_effector", &S3DCurtainEffectSerializer::kClassRecord},
};

struct EffectItemTagTables {
  EffectItemTagTables() {
    // The count is taken from the array itself, so a new row needs no other change here.
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kItemRegistry, kEffectItemTags,
                                             sizeof(kEffectItemTags) / sizeof(kEffectItemTags[0]));
  }
};
// Defined after the table it passes on; constructing it makes the one AddBuiltinClasses call.
const EffectItemTagTables kEffectItemTagTables;

}  // namespace

}  // namespace MovenaGL
