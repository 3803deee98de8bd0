/*
 * Reads and writes the ten real values of a physics record by ordinal, through one shared table of
 * member pointers; an ordinal past the table reads 0 and writes nothing.
 */
#include "scene3d/mesh_editor/skeleton/s3d_phys_material_fields.h"

namespace MovenaGL {

namespace PhysMaterialFields {

namespace {

// Must keep the order of the reals in Descriptors: ordinal 3 is min_stretch in both.
double S3DPhysMaterialParam::*const kReals[kRealCount] = {
    &S3DPhysMaterialParam::attenuation,      &S3DPhysMaterialParam::shrinkable,
    &S3DPhysMaterialParam::elasticity,       &S3DPhysMaterialParam::min_stretch,
    &S3DPhysMaterialParam::max_stretch,      &S3DPhysMaterialParam::hardness,
    &S3DPhysMaterialParam::effect,           &S3DPhysMaterialParam::limited_angle,
    &S3DPhysMaterialParam::collision_radius, &S3DPhysMaterialParam::frictional_resistance,
};

}  // namespace

double GetReal(const S3DPhysMaterialParam &record, uint32_t ordinal) {
  return ordinal < kRealCount ? record.*kReals[ordinal] : 0;
}

void SetReal(S3DPhysMaterialParam &record, uint32_t ordinal, double value) {
  if (ordinal < kRealCount) record.*kReals[ordinal] = value;
}

}  // namespace PhysMaterialFields

}  // namespace MovenaGL
