// A property set on its own, outside any composition (nothing to report to).
#pragma once

#include "bindings/sorvath/hosting/properties/s3d_scene_custom_property.h"

namespace sorvath_hosting_test {

class NoCompositionHost : public Sorvath::S3DSceneCustomProperty {
 public:
  MovenaGL::S3DSceneComposer::Composition *GetComposition() override { return nullptr; }
};

}  // namespace sorvath_hosting_test
