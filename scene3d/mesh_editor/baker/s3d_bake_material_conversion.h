// Gives a baked model its own materials and textures for the scene's materials: a material id
// already in the model is reused, and each source texture object is converted once per bake.
#pragma once

#include <cstdint>

#include "scene3d/mesh_editor/baker/s3d_bake_tables.h"

namespace MovenaGL {

class S3DMaterial;

// The model's material under the id (made from the source when new), or null when strict
// conversion meets a layer that names a texture it does not have.
S3DMaterial *ConvertMaterial(S3DModelBuffer &model, S3DSceneComposer::Composition *composition,
                             BakeTextureMap &textures, S3DMaterial &source, const wchar_t *materialId,
                             uint32_t options);

// Converts the texture of one layer (0-4) of one side (0 front, 1 back) of the source onto the
// same layer of the new material.
void ConvertMaterialTexture(S3DModelBuffer &model, S3DSceneComposer::Composition *composition,
                            BakeTextureMap &textures, S3DMaterial &material, const S3DMaterial &source,
                            uint32_t layer, uint32_t side, const wchar_t *materialId, uint32_t options);

}  // namespace MovenaGL
