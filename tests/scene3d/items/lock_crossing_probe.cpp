/*
 * Defines the probe's runtime class, listing its controller base and both interfaces for casts by
 * class record.
 */
#include "tests/scene3d/items/lock_crossing_probe.h"

namespace items_test {

BSL_IMPLEMENT_RUNTIME_CLASS(CrossingProbe, "CrossingProbe", MovenaGL::S3DSceneComposer::Controller,
                            MovenaGL::S3DPotentialInstancingInterface,
                            MovenaGL::S3DItemInstancingSerializer::MultiRenderer)

}  // namespace items_test
