// The instance matrices and colours of particles handed to an instancing target: sprites by
// their size, aspect, direction and roll, runs by their head position and 3x3 matrix. Every
// target of particles (mesh buffers, multi-models, mesh-editor items) turns them the same way.
#pragma once

#include <cstdint>

#include "scene3d/composer/particles/s3d_particle_serializer.h"
#include "scene3d/items/instancing/s3d_instance_record.h"

namespace MovenaGL {

// Fills count matrices and colours; positions hold 4 floats a sprite, orientations 4 (a
// direction and a roll), sizes, aspects and colour pairs one a sprite, each optional.
void S3DParticleSpriteInstances(uint64_t count, const float *positions, const uint32_t *colours, const float *sizes,
                                const float *orientations, const float *aspects, S3DInstanceMatrix *matrices,
                                Color3D *outColours);

// One instance a run that has a head (firstPosition 0 or more); the track points after it are not
// instances. rotations: 3 rows of 4 floats a run, optional. Answers how many were filled.
uint64_t S3DParticleRunInstances(uint64_t count, const float *positions,
                                 const S3DParticleSerializer::ParticleInstance *instances, const uint32_t *colours,
                                 const float *rotations, S3DInstanceMatrix *matrices, Color3D *outColours);

}  // namespace MovenaGL
